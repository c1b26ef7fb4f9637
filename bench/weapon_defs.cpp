// ammodef_LoadAll of 256 full definitions against two util_ReadTextFile passes over the same file
// with an empty line callback (the loader itself reads the file twice: a count pass and a parse pass);
// wpn_LoadDefs of 59 weapons (the second and later loads: action records and items exist) against one
// util_ReadTextFile pass with an empty callback.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ammodef_writer.h"
#include "engine/util.h"
#include "paired.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "world/action.h"

namespace {

const std::string& ammoFile() {
    static const std::string path = [] {
        std::vector<fixtures::AmmoDefBlock> blocks;
        for (int i = 0; i < 256; ++i) blocks.push_back(fixtures::fullAmmoDef("ammo" + std::to_string(i)));
        const std::string p = bench::scratchPath("ammo.def");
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

const std::string& weaponFile() {
    static const std::string path = [] {
        std::vector<fixtures::WeaponDefBlock> blocks;
        for (int i = 0; i < 59; ++i) {
            fixtures::WeaponDefBlock b = fixtures::sampleWeaponDefs()[static_cast<size_t>(i) % 5];
            b.name = "WPN_" + std::to_string(i);
            b.keys.push_back({"tpos", "1 2 3 4 5 6"});
            b.keys.push_back({"soundfireloop", "loop"});
            b.keys.push_back({"targetyawrange", "30"});
            b.actions = {{"fire", {"x 1"}}, {"recoil", {"x 2"}}};
            blocks.push_back(b);
        }
        const std::string p = bench::scratchPath("weapon.def");
        fixtures::writeBytes(p, fixtures::weaponDefFile(fixtures::sampleMaxCarry(), blocks, false));
        return p;
    }();
    return path;
}

void BM_WeaponDefLoadVsOneRead(benchmark::State& state) {
    const std::string& path = weaponFile();
    ammodef_FreeAll();
    ammodef_AllocTable(1);
    ammodef_NewDef("AMMO_RIFLE");
    bench::runPaired(
        state,
        [&] {
            action_ClearAll();  // a fresh action table, as on the first load of a run
            wpn_InitTable();
            wpn_LoadDefs(path.c_str());
            benchmark::DoNotOptimize(wpn_GetDef(1));
        },
        [&] { util_ReadTextFile(path.c_str(), ignoreLine, 0); });
    ammodef_FreeAll();
}
BENCHMARK(BM_WeaponDefLoadVsOneRead)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
