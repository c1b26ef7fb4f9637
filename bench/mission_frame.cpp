// The whole mission frame: the sample mission, grown in the bench's own copy of the sample data to
// 32 AI people and 4 AI vehicles, started through the real mission start and run as the program's
// "Game Loop" runs it on the null device (frame_Mission with the world tick, four character ticks,
// frame_MissionDraw with the whole render frame). Reported (milliseconds of this thread's CPU):
//  - frame_min / frame_med: one whole frame (goal: under 4 ms);
//  - tick_min / tick_med and tick_share_med: the world tick's part of it: after each frame one
//    more world step (frame_WorldTick) of the same mission, timed alone;
//  - people / vehicles: the AI people and the AI vehicles the mission holds;
//  - rss_mb / hwm_mb: the process's resident memory and its peak after the frames (goal: under 256 MB);
//  - start_min / start_med (BM_MissionStartToFirstFrame): the mission start through its first
//    frame, the work between the new-game screen's start button and the first mission frame (goal:
//    under 2 s), wall time of `mission_run` for one frame.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "bms_writer.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/scramble.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "model_shot.h"
#include "net/netmode.h"
#include "platform/window.h"
#include "program/frame.h"
#include "program/loop.h"
#include "program/main.h"
#include "program/mission_frame.h"
#include "program/mission_hooks.h"
#include "program/sound_world.h"
#include "scratch.h"
#include "smoke.h"
#include "tool_folder.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kMfU = 0x10000;
constexpr int kMfAiPeople = 32;
constexpr int kMfVehicles = 4;

double mfCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double mfWallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The sample mission with copies of its AI soldiers (a few units beside the originals, fresh mission
// ids) up to 32 AI people, and a copy of its gun truck up to 4 AI vehicles.
fixtures::BmsMission mfGrownMission() {
    fixtures::BmsMission m = fixtures::sampleMission();
    const std::vector<fixtures::BmsObject> soldiers(m.people.begin() + 1, m.people.end());
    for (int k = 0; int(m.people.size()) - 1 < kMfAiPeople && !soldiers.empty(); ++k) {
        fixtures::BmsObject p = soldiers[size_t(k) % soldiers.size()];
        p.missionId = 700 + k;
        p.pos[0] += (2 + k % 3) * kMfU;
        p.pos[1] += (2 + k / 12) * kMfU;
        m.people.push_back(p);
    }
    std::vector<fixtures::BmsObject> vehicles;
    for (const fixtures::BmsObject& it : m.items)
        if (!it.aiName.empty()) vehicles.push_back(it);
    for (int k = 0; int(vehicles.size()) < kMfVehicles && !vehicles.empty(); ++k) {
        fixtures::BmsObject v = vehicles.back();
        v.missionId = 760 + k;
        v.linkNumber = 0;
        v.pos[0] -= 8 * kMfU;
        vehicles.push_back(v);
        m.items.push_back(v);
    }
    return m;
}

// The bench's copy of the sample data with the grown mission, made once.
const std::string& mfDataFolder() {
    static const std::string dir = [] {
        const std::string d = bench::scratchPath("mission_frame");
        const std::string tools = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
        if (std::system((tools + "/tools/make_sample_data " + d + " > /dev/null").c_str()) != 0) return std::string();
        const std::vector<uint8_t> bytes = fixtures::bmsFile(mfGrownMission());
        std::ofstream(d + "/grown.bms", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return d;
    }();
    return dir;
}

// The mission started as mission_run starts it, each frame drawn.
struct MfMission {
    bool ok = false, arrays = false, started = false;
    fixtures::ToolFolder folder;
    fixtures::ShotDevice device;
    std::string cwd;
    MfMission() : device(GFX_BACKEND_NULL, 640, 480) {
        mem_SetHeapSizes(64u << 20, 8u << 20, 8u << 20);  // as mission_run: 12 MB free after loading
        cwd = std::filesystem::current_path().string();
        if (mfDataFolder().empty() || !device.ok() || !folder.open("bench_mission_frame", mfDataFolder().c_str()))
            return;
        if (dcb_AllocArrays() != 1) return;
        arrays = true;
        main_RegisterClasses();
        file_SetLooseFirst(1);
        itemdef_Load("items.def", kScrambleDefinitionSeed);
        itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed);
        itemdef_BindClasses();
        server_SetNetworked(0);
        server_SetHost(1);
        mission_Reset();
        event_Reset();
        program_InstallMissionHooks();
        program_InstallSoundWorld();
        mission_State.localPlayer = 1;
        mission_State.seed = 1;
        mission_State.missionOnDisk = 1;
        std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "grown.bms");
        plat_ScriptAnswerKey(' ');
        mission_InitLoop();
        started = true;
        ok = loop_GetNextState() == nullptr && localperson_State.object != nullptr;
    }
    // The mission ends as the loop ends "Game Loop" (its exit callback) while the device is still
    // there, and the object arrays go: a repetition starts the next mission from nothing.
    ~MfMission() {
        if (started) Vudavo_Clear();
        if (arrays) dcb_FreeArrays();
        if (!cwd.empty()) std::filesystem::current_path(cwd);
    }
    MfMission(const MfMission&) = delete;
    MfMission& operator=(const MfMission&) = delete;

    // One frame as the loop runs it: false when the mission ended.
    bool frame() {
        loop_Timing.firstFrame = 1;
        loop_Timing.lastSteps = 1;
        loop_Timing.framesDue = 1;
        if (frame_Mission() != 0) return false;
        for (int t = 0; t < 4; ++t) mission_Tick();
        frame_MissionDraw();
        return true;
    }
};

double mfMedian(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Kilobytes of a /proc/self/status line ("VmRSS:", "VmHWM:").
double mfStatusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

void BM_MissionFrame(benchmark::State& state) {
    MfMission mission;
    if (!mission.ok) {
        state.SkipWithError("the grown sample mission does not start");
        return;
    }
    for (int i = 0; i < 62; ++i) mission.frame();  // past the start's first scans and decisions
    std::vector<double> frames, ticks;
    for (auto _ : state) {
        const double t0 = mfCpuMs();
        if (!mission.frame()) {
            state.SkipWithError("the mission ended");
            return;
        }
        const double t1 = mfCpuMs();
        frame_WorldTick(mission_tick);
        frames.push_back(t1 - t0);
        ticks.push_back(mfCpuMs() - t1);
    }
    if (frames.empty()) return;
    int people = 0, vehicles = 0;
    for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
        const DCB& p = dcb_Arrays.people[i];
        people += p.def_index && &p != localperson_State.object;
    }
    for (const AIVehicleBlock& b : aiveh_State.blocks) vehicles += b.owner != nullptr;
    state.counters["frame_min"] = *std::min_element(frames.begin(), frames.end());
    state.counters["frame_med"] = mfMedian(frames);
    state.counters["tick_min"] = *std::min_element(ticks.begin(), ticks.end());
    state.counters["tick_med"] = mfMedian(ticks);
    state.counters["tick_share_med"] = mfMedian(frames) > 0 ? mfMedian(ticks) / mfMedian(frames) : 0;
    state.counters["people"] = people;
    state.counters["vehicles"] = vehicles;
    state.counters["rss_mb"] = mfStatusMb("VmRSS:");
    state.counters["hwm_mb"] = mfStatusMb("VmHWM:");
}
BENCHMARK(BM_MissionFrame)->Iterations(bench::fullOr(620, 62));

// The mission start and its first frame, wall time (the start reads files): `mission_run` on the
// grown mission for one frame, a fresh process each iteration, so the time holds the process's own
// start and end too.
void BM_MissionStartToFirstFrame(benchmark::State& state) {
    if (mfDataFolder().empty()) {
        state.SkipWithError("no sample data");
        return;
    }
    const std::string tools = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
    const std::string cmd = tools + "/tools/mission_run " + mfDataFolder() + " grown.bms --frames 1 > /dev/null";
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = mfWallMs();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("mission_run failed on the grown mission");
            return;
        }
        times.push_back(mfWallMs() - t0);
    }
    if (times.empty()) return;
    state.counters["start_min"] = *std::min_element(times.begin(), times.end());
    state.counters["start_med"] = mfMedian(times);
}
BENCHMARK(BM_MissionStartToFirstFrame)->Iterations(bench::fullOr(3, 1))->UseRealTime();

}  // namespace
