// The sample data's animation maps against its sequences: every sequence a map names must load
// from the data set. A missing one is not an error in the game (the map falls back to the
// failsafe sequence), so a name stored wrongly would otherwise go unnoticed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "character/animmap.h"
#include "character/bonefile.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/util.h"
#include "sample_data.h"
#include "scratch.h"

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
