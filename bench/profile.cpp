// profile_Read of a full "kqvplr.sav" (five records, every stored binding merged into a 190-entry
// default list) against reading the same 129,764 bytes and copying them; and cfg_Read + cfg_Write
// of the default settings against reading and writing the same bytes with plain calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/profile.h"
#include "paired.h"
#include "pilot_writer.h"
#include "scratch.h"
#include "write_bytes.h"

namespace {

// Two paired benchmarks set the game's own file code beside plain reads, writes and copies of the
// same bytes. One binding list feeds both the default key file and the pilot records, and those
// defaults have to be loaded before the first timed profile read. A setup step that fails skips
// the benchmark, so no failed setup is timed. Both benchmarks share one plain reader for their
// reference side.
std::vector<fixtures::BindingFixture> profileBenchBindings() {
    std::vector<fixtures::BindingFixture> out;
    for (int32_t i = 0; i < kKeyBindings; ++i) {
        fixtures::BindingFixture b;
        b.command = int16_t(i + 1);
        b.index = i;
        b.flags = KEYF_REMAPPABLE | KEYF_DEFAULT;
        // Keys cycle through the 26 codes 0x41 to 0x5A, so binding 26 has the key of binding 0
        // again; the commands stay distinct.
        b.key = int16_t(0x41 + i % 26);
        b.description = "COMMAND_NAME_" + std::to_string(i);
        out.push_back(b);
    }
    return out;
}

// A missing file gives an empty vector and a short one only the bytes present; anything past
// kProfileFileSize is left unread.
std::vector<uint8_t> profileBenchRead(const std::string& path) {
    std::vector<uint8_t> bytes(kProfileFileSize);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

void BM_ProfileReadVsCopy(benchmark::State& state) {
    const std::string path = bench::scratchPath("kqvplr.sav");
    const std::vector<fixtures::BindingFixture> bindings = profileBenchBindings();
    std::vector<fixtures::PilotFixture> pilots(5);
    for (auto& p : pilots) p.bindings = bindings;
    const std::string defaults = bench::scratchPath("def_keys.bin");
    if (!fixtures::writeBytes(path, fixtures::pilotFileBytes(pilots, 1)) ||
        !fixtures::writeBytes(defaults, fixtures::defKeysBytes(bindings)) ||
        !keymap_ReadDefaultsFile(defaults.c_str())) {
        state.SkipWithError("the files cannot be written");
        return;
    }
    static PilotRecord copy[kPilotCount];
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(profile_ReadFrom(path.c_str())); },
        [&] {
            const std::vector<uint8_t> bytes = profileBenchRead(path);
            // The copy starts after the first 16 bytes, and a short read skips it, so memcpy
            // doesn't run past a truncated vector.
            if (bytes.size() == kProfileFileSize) std::memcpy(copy, bytes.data() + 16, sizeof copy);
            benchmark::DoNotOptimize(copy);
        });
}
BENCHMARK(BM_ProfileReadVsCopy)->Iterations(200);

void BM_SettingsReadWriteVsPlain(benchmark::State& state) {
    const std::string path = bench::scratchPath("kqv.cfg");
    const std::string plain = bench::scratchPath("plain.cfg");
    cfg_SetDefaults();
    if (!cfg_WriteTo(path.c_str())) {
        state.SkipWithError("the settings cannot be written");
        return;
    }
    bench::runPaired(
        state,
        [&] {
            // The write goes back to the file just read, so each pass reads what the pass before
            // wrote; the reference writes elsewhere and leaves this input alone.
            cfg_ReadFrom(path.c_str());
            benchmark::DoNotOptimize(cfg_WriteTo(path.c_str()));
        },
        [&] {
            const std::vector<uint8_t> bytes = profileBenchRead(path);
            benchmark::DoNotOptimize(fixtures::writeBytes(plain, bytes));
        });
}
BENCHMARK(BM_SettingsReadWriteVsPlain)->Iterations(200);

}  // namespace
