// ammodef_LoadAll of 256 full definitions against two util_ReadTextFile passes over the same file
// with an empty line callback (the loader itself reads the file twice: a count pass and a parse pass).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/util.h"
#include "paired.h"
#include "textbank_writer.h"
#include "weapons/ammodef.h"

namespace {

const std::string& ammoFile() {
    static const std::string path = [] {
        std::vector<fixtures::AmmoDefBlock> blocks;
        for (int i = 0; i < 256; ++i) blocks.push_back(fixtures::fullAmmoDef("ammo" + std::to_string(i)));
        const std::string p = (std::filesystem::temp_directory_path() / "bench_ammo.def").string();
        fixtures::writeBytes(p, fixtures::ammoDefFile(blocks, false));
        return p;
    }();
    return path;
}

int32_t ignoreLine(const TokenLine*, int32_t) { return 0; }

void BM_AmmoDefLoadVsTwoReads(benchmark::State& state) {
    const std::string& path = ammoFile();
    bench::runPaired(
        state,
        [&] {
            ammodef_FreeAll();
            ammodef_LoadAll(path.c_str());
            benchmark::DoNotOptimize(ammodef_Count());
        },
        [&] {
            util_ReadTextFile(path.c_str(), ignoreLine, 0);
            util_ReadTextFile(path.c_str(), ignoreLine, 0);
        });
    ammodef_FreeAll();
}
BENCHMARK(BM_AmmoDefLoadVsTwoReads)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
