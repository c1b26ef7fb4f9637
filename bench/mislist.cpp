// The single-player mission table over 128 missions: 127 campaign missions in a pack file (the
// list's most: "MisList.txt", each mission's header and its text bank "<name>.bin" with a title and
// a briefing) and one loose mission: spmenu_LoadMisList against reading the same bytes plainly (the
// list whole, each mission's header and information blocks, each bank whole, freed again). Goal:
// within 3x.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "mislist_writer.h"
#include "paired.h"
#include "pff_writer.h"
#include "scratch.h"
#include "world/mission_load.h"

namespace {

constexpr int kMlMissions = 127;  // in the pack; one more is loose

std::string mlName(int i, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "m%03d.%s", i, extension);
    return name;
}

// The pack of 127 campaign missions (campaigns of 16) with their banks and the list, mounted in a
// scratch folder of its own beside one loose mission; `ok` when all 128 are listed.
struct MlCampaigns {
    bool ok = false;
    PffArchive* archive = nullptr;
    std::string cwd;
    MlCampaigns() {
        const std::string dir = bench::scratchPath("mislist");
        std::filesystem::create_directories(dir);
        std::vector<fixtures::PffWriterEntry> entries;
        std::vector<fixtures::MisListBlock> blocks;
        for (int i = 0; i < kMlMissions; ++i) {
            fixtures::BmsMission m;
            m.name = "Mission " + std::to_string(i);
            m.flags = 2;
            entries.push_back({mlName(i, "bms"), fixtures::bmsFile(m)});
            entries.push_back({mlName(i, "bin"),
                               fixtures::missionTextBank("Mission " + std::to_string(i),
                                                         "Take the ridge, hold the bridge and wait for the relief.")});
            blocks.push_back({mlName(i, "bms"), 1 + i / 16, 1 + i % 16, {}, ""});
        }
        fixtures::BmsMission loose;
        loose.name = "Loose Ground";
        loose.flags = 2;
        const std::vector<uint8_t> looseBytes = fixtures::bmsFile(loose);
        std::FILE* f = std::fopen((dir + "/loose.bms").c_str(), "wb");
        if (!f) return;
        std::fwrite(looseBytes.data(), 1, looseBytes.size(), f);
        std::fclose(f);
        const std::string list = fixtures::misListText(blocks);
        entries.push_back({"MisList.txt", std::vector<uint8_t>(list.begin(), list.end())});
        char here[4096];
        if (!getcwd(here, sizeof here) || !fixtures::pff_WriteFile(dir + "/camp.pff", entries) ||
            chdir(dir.c_str()) != 0)
            return;
        cwd = here;
        if (!mem_State.sysHeap.region && mem_InitSys() != 0) return;
        mtable_Reset();
        profile_Reset();
        profile_State.current = &profile_State.pilots[0];
        archive = pff_Open("camp.pff");
        if (!archive) return;
        file_MountArchive(0, archive);
        ok = spmenu_LoadMisList(kSpExcludeMask) == kMlMissions + 1;
    }
    ~MlCampaigns() {
        mtable_Reset();
        file_MountArchive(0, nullptr);
        if (archive) pff_Close(archive);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) std::perror("chdir");
    }
    MlCampaigns(const MlCampaigns&) = delete;
    MlCampaigns& operator=(const MlCampaigns&) = delete;
};

// The same bytes read plainly: the list whole, each mission's header and information blocks, each
// bank whole, and the copies freed.
void mlPlainReads(PffArchive* archive) {
    uint8_t looseHeader[kMissionHeaderSize], looseBlock1[256] = {}, looseBlock2[1024] = {};
    world_ReadMissionInfoFile("loose.bms", looseHeader, looseBlock1, sizeof looseBlock1, looseBlock2,
                              sizeof looseBlock2);
    benchmark::DoNotOptimize(looseHeader);
    void* list = pff_LoadEntry("MisList.txt", archive);
    benchmark::DoNotOptimize(list);
    mem_Free(list);
    for (int i = 0; i < kMlMissions; ++i) {
        uint8_t header[kMissionHeaderSize], block1[256] = {}, block2[1024] = {};
        world_ReadMissionInfo(mlName(i, "bms").c_str(), header, block1, sizeof block1, block2, sizeof block2);
        benchmark::DoNotOptimize(header);
        void* bank = pff_LoadEntry(mlName(i, "bin").c_str(), archive);
        benchmark::DoNotOptimize(bank);
        mem_Free(bank);
    }
}

void BM_LoadMisListVsPlainReads(benchmark::State& state) {
    MlCampaigns campaigns;
    if (!campaigns.ok) {
        state.SkipWithError("the campaign pack does not load");
        return;
    }
    bench::runPaired(
        state, [] { benchmark::DoNotOptimize(spmenu_LoadMisList(kSpExcludeMask)); },
        [&campaigns] { mlPlainReads(campaigns.archive); });
}
BENCHMARK(BM_LoadMisListVsPlainReads)->Iterations(40);

}  // namespace
