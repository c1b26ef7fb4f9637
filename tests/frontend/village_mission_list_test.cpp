// The village missions as the new-game screen lists them: the third campaign, after every row that
// was there before (the golden runs pick the first row), the day mission open and the night one
// locked behind it, both titled from their own text banks.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "pff_writer.h"
#include "platform/bytes.h"
#include "sample_gunship.h"
#include "sample_menus.h"
#include "sample_night.h"
#include "sample_village.h"
#include "scratch.h"

namespace {

class VillageMissionList : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    PffArchive* archive = nullptr;

    void SetUp() override {
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
        mtable_Reset();
        profile_Reset();
        profile_State.current = &profile_State.pilots[0];
        str_Copy(profile_State.current->name, sizeof profile_State.current->name, "Tester");
        std::vector<fixtures::PffWriterEntry> entries;
        fixtures::sample_AddCampaignMissions(entries);
        fixtures::sample_AddGunshipMission(entries);
        fixtures::sample_AddNightMission(entries);
        fixtures::sample_AddVillageEntries(entries);
        ASSERT_TRUE(fixtures::pff_WriteFile(dir.file("resource.pff"), entries));
        archive = pff_Open("resource.pff");  // the scratch folder is the working folder
        ASSERT_NE(nullptr, archive);
        file_MountArchive(0, archive);
    }
    void TearDown() override {
        mtable_Reset();
        file_MountArchive(0, nullptr);
        if (archive) pff_Close(archive);
    }
    int32_t indexOf(const char* name) {
        for (int32_t i = 0; i < mtable_State.count; ++i)
            if (strcasecmp(mtable_State.missions[i].fileName, name) == 0) return i;
        return -1;
    }
};

TEST_F(VillageMissionList, ThirdCampaignFollowsTheEarlierRows) {
    spmenu_LoadMisList(kSpExcludeMask);
    const int32_t day = indexOf(fixtures::kVillageMissionFile), night = indexOf(fixtures::kVillageNightMissionFile);
    ASSERT_GE(day, 0);
    ASSERT_GE(night, 0);
    EXPECT_EQ(0, indexOf("sample.bms"));  // the golden runs still start the first row
    for (const char* earlier :
         {"camp12.bms", "ia1.bms", fixtures::kSampleGunshipMissionFile, fixtures::kSampleNightMissionFile})
        EXPECT_LT(indexOf(earlier), day) << earlier;
    EXPECT_EQ(day + 1, night);
    const MissionEntry& first = mtable_State.missions[day];
    const MissionEntry& second = mtable_State.missions[night];
    EXPECT_EQ(3, first.campaign);
    EXPECT_EQ(1, first.mission);
    EXPECT_EQ(3, second.campaign);
    EXPECT_EQ(2, second.mission);
    EXPECT_EQ(MIS_LIST_CAMPAIGN, first.listBits);  // open: its campaign's first mission
    EXPECT_NE(0u, second.listBits & MIS_LIST_LOCKED);
    EXPECT_STREQ("The Village", spmenu_DisplayName(&first));
    EXPECT_STREQ("The Village by Night", spmenu_DisplayName(&second));
    EXPECT_NE(nullptr, std::strstr(spmenu_Briefing(&first), "four houses"));
}

}  // namespace
