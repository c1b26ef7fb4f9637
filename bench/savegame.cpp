// save_Write of a full mission (256 people, 1200 items, 1200 decorations) against writing the same
// bytes with one write and a rename; save_Read of that file (read, checks and restore), and the
// read with the checks alone, against reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mission/mission.h"
#include "mission/savegame.h"
#include "paired.h"
#include "save_world.h"
#include "scratch.h"
#include "world/dcb.h"

namespace {

// Times the mission save code on a world whose object arrays are filled to their limits. Each
// benchmark builds that world afresh and writes its own file in the scratch folder, so none
// depends on another having run. Plain helpers read and write the same bytes for the reference
// side, which leaves the cost of gathering, checking or restoring the objects as the difference. A
// world that can't be set up skips the benchmark.
bool saveBenchFullWorld() {
    if (!fixtures::saveWorldSetUp()) return false;
    const DcbSpan spans[3] = {
        {dcb_Arrays.people, DCB_PEOPLE}, {dcb_Arrays.items, DCB_ITEMS}, {dcb_Arrays.decorations, DCB_DECORATIONS}};
    for (const DcbSpan& s : spans)
        for (int32_t i = 0; i < s.count; ++i) {
            // Definitions cycle through 9 to 13: object 7 gets 9 + 7 % 5 = 11. The varied fields
            // keep neighbouring records from being identical.
            s.array[i].def_index = 9 + i % 5;
            s.array[i].pos[0] = i << 16;
            // The mask keeps the value within a non-negative int16_t; object 0 of each array gets
            // 0 hit points.
            s.array[i].hit_points = int16_t(i & 0x7FFF);
        }
    dcb_Arrays.peopleCount = DCB_PEOPLE;
    dcb_Arrays.itemCount = DCB_ITEMS;
    dcb_Arrays.decorationCount = DCB_DECORATIONS;
    mission_State.savesAllowed = 9;  // the counters the reader accepts: left never above allowed
    return true;
}

// Seeking to the end gives the size to allocate, and the second resize cuts the vector to what was
// really read. A missing file gives an empty vector.
std::vector<uint8_t> saveBenchRead(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

// Writes beside the target and renames at the end, so the target's name doesn't refer to a
// half-written file while the bytes go out.
void saveBenchRawWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::rename(temp.c_str(), path.c_str());
}

void BM_SaveWrite(benchmark::State& state) {
    if (!saveBenchFullWorld()) return state.SkipWithError("no memory");
    const std::string path = (bench::scratchDir() / "full.bmx").string();
    const std::string raw = (bench::scratchDir() / "raw.bmx").string();
    mission_State.savesLeft = 9;
    save_Write(path.c_str(), "bench");
    // One untimed save supplies the bytes, so the reference writes a real save image without
    // building it.
    const std::vector<uint8_t> bytes = saveBenchRead(path);
    bench::runPaired(
        state,
        [&] {
            // Set again before each save, so every pass starts from the same count, equal to
            // savesAllowed.
            mission_State.savesLeft = 9;
            save_Write(path.c_str(), "bench");
        },
        [&] { saveBenchRawWrite(raw, bytes); });
    state.counters["bytes"] = double(bytes.size());
}

void BM_SaveRead(benchmark::State& state) {
    if (!saveBenchFullWorld()) return state.SkipWithError("no memory");
    const std::string path = (bench::scratchDir() / "read.bmx").string();
    mission_State.savesLeft = 9;
    // Without a good save the loop would time a failed read, so it stops here.
    if (save_Write(path.c_str(), "bench") != SAVE_OK) return state.SkipWithError("no save");
    std::vector<uint8_t> sink;
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(save_Read(path.c_str())); },
        [&] {
            sink = saveBenchRead(path);
            benchmark::DoNotOptimize(sink.data());
        });
}

// Reading and checking alone (what decides whether a load may go ahead), the restore left out.
void BM_SaveReadCheck(benchmark::State& state) {
    if (!saveBenchFullWorld()) return state.SkipWithError("no memory");
    const std::string path = (bench::scratchDir() / "check.bmx").string();
    mission_State.savesLeft = 9;
    if (save_Write(path.c_str(), "bench") != SAVE_OK) return state.SkipWithError("no save");
    std::vector<uint8_t> sink;
    bench::runPaired(
        state,
        [&] {
            // Both sides make this same read, so the gap between them is the cost of
            // save_CheckImage alone.
            sink = saveBenchRead(path);
            benchmark::DoNotOptimize(save_CheckImage(sink));
        },
        [&] {
            sink = saveBenchRead(path);
            benchmark::DoNotOptimize(sink.data());
        });
}

}  // namespace

// A fixed count keeps the library from choosing its own number of passes over these slow file
// operations.
BENCHMARK(BM_SaveWrite)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRead)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReadCheck)->Iterations(12)->Unit(benchmark::kMillisecond);
