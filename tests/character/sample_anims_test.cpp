// The sample data's animation maps against its sequences: every sequence a map names must load
// from the data set. A missing one is not an error in the game (the map falls back to the
// failsafe sequence), so a name stored wrongly would otherwise go unnoticed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/util.h"
#include "sample_data.h"
#include "scratch.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

namespace {

std::vector<std::string> g_sampleSequenceNames;

// Collects the sequence names of a map line as the map reader takes them: the words after an
// action name, up to a comment.
int32_t collectSequenceNames(const TokenLine* line, int32_t) {
    if (!line || line->count < 1 || anim_GetIdByName(line->word[0]) < 0) return 0;
    for (int32_t w = 1; w < line->count && w < kTokenMaxWords; ++w) {
        const char* token = line->word[w];
        if (token[0] == '/') break;
        if (token[0]) g_sampleSequenceNames.push_back(token);
    }
    return 0;
}

bool isAnimationMap(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".adm") == 0;
}

}  // namespace

TEST(SampleAnimations, EverySequenceTheMapsNameLoads) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
    file_Init();
    PffArchive* pack = pff_Open("resource.pff");
    ASSERT_NE(nullptr, pack);
    file_MountArchive(0, pack);
    std::vector<std::string> maps;
    for (uint32_t i = 0; i < pack->header[2]; ++i)
        if (isAnimationMap(pack->entries[i].name)) maps.push_back(pack->entries[i].name);
    EXPECT_GE(maps.size(), 2u);  // the soldier's and the player's at least

    size_t checked = 0;
    for (const std::string& map : maps) {
        g_sampleSequenceNames.clear();
        EXPECT_EQ(0, util_ReadTextFile(map.c_str(), collectSequenceNames, kAnimMapSeed)) << map;
        EXPECT_FALSE(g_sampleSequenceNames.empty()) << map;
        for (const std::string& sequence : g_sampleSequenceNames) {
            const std::string file = sequence + ".bad";
            BonesData* bones = bonefile_LoadBonesFile(file.c_str());
            EXPECT_NE(nullptr, bones) << map << " names " << file << ", which does not load";
            bonefile_Free(bones);
            ++checked;
        }
    }
    EXPECT_GT(checked, 20u);
    file_MountArchive(0, nullptr);
    pff_Close(pack);
}

// The soldiers' fire sequence fires one round a cycle: its event is read on odd world steps only, so
// its first sample must last exactly two steps. One cycle played from any phase, starting on an odd
// or an even step, reads the event on exactly one odd step.
TEST(SampleAnimations, OneCycleOfTheFireSequenceFiresOneRound) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
    file_Init();
    PffArchive* pack = pff_Open("resource.pff");
    ASSERT_NE(nullptr, pack);
    file_MountArchive(0, pack);
    bone_Init(kBoneMaxBones, 62.0f, nullptr);
    BonesData* fire = bonefile_LoadBonesFile("soldier_fire.bad");
    ASSERT_NE(nullptr, fire);
    constexpr uint32_t kFireEvent = 0x8;
    // Steps in one cycle, rounded up: a window that long holds the first sample once.
    const int32_t cycle =
        static_cast<int32_t>(62.0f * static_cast<float>(fire->frames) / static_cast<float>(fire->fps));
    for (int32_t firstStep = 0; firstStep < 2; ++firstStep) {
        for (int32_t k = 0; k < 64; ++k) {
            AnimInstance inst{};
            anim_ResetInstance(&inst, &inst);
            inst.skeleton = inst.bones = fire;
            anim_StartTrack(&inst, fire, ANIMTRACK_USE_FILE_FLAGS, static_cast<float>(k) / 64.0f);
            DCB soldier{};
            int32_t rounds = 0;
            for (int32_t step = firstStep; step < firstStep + cycle; ++step) {
                AnimMotion m{};
                anim_Update(&m, &inst, &soldier);
                if ((step & 1) && (anim_State.lastEvents & kFireEvent)) ++rounds;
            }
            EXPECT_EQ(1, rounds) << "from phase " << k << "/64, first step " << firstStep;
        }
    }
    bonefile_Free(fire);
    file_MountArchive(0, nullptr);
    pff_Close(pack);
}
