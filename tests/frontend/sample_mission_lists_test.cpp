// The sample data's missions as the front end lists them: the village is offered to the team and
// flag game types it carries and to no other, and never to single play; the gunship mission is the
// second campaign's open first mission, titled from its text bank; the night variant is instant action;
// the 2 km village's day and night missions are the third campaign.
#include <gtest/gtest.h>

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
#include "sample_mp_mission.h"
#include "sample_night.h"
#include "sample_village.h"
#include "scratch.h"

namespace {

class SampleMissionLists : public ::testing::Test {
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
        fixtures::sample_AddMpMission(entries);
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
    const MissionEntry* find(const char* name) {
        for (int32_t i = 0; i < mtable_State.count; ++i)
            if (std::strcmp(mtable_State.missions[i].fileName, name) == 0) return &mtable_State.missions[i];
        return nullptr;
    }
    int32_t indexOf(const char* name) {
        const MissionEntry* e = find(name);
        return e ? int32_t(e - mtable_State.missions) : -1;
    }
};

TEST_F(SampleMissionLists, HostScreenOffersTheVillageToItsGameTypesOnly) {
    struct Case {
        uint32_t typeBit;
        bool offered;
    };
    // Deathmatch, team deathmatch, capture the flag; then king of the hill, co-operative, flagball.
    for (const Case& c : {Case{0x02000000u, true}, Case{0x20000000u, true}, Case{0x10000000u, true},
                          Case{0x04000000u, false}, Case{0x01000000u, false}, Case{0x08000000u, false}}) {
        const int32_t count = spmenu_ScanMissions(c.typeBit);
        EXPECT_EQ(c.offered ? 1 : 0, count) << std::hex << c.typeBit;
        if (!c.offered || count != 1) continue;
        const MissionEntry& e = mtable_State.missions[0];
        EXPECT_STRCASEEQ(fixtures::kSampleMpMissionFile, e.fileName);  // the pack keeps names in capitals
        EXPECT_EQ(0, e.loose);
        EXPECT_STREQ("Village", spmenu_DisplayName(&e));
        EXPECT_NE(nullptr, std::strstr(spmenu_Briefing(&e), "flag"));
    }
}

TEST_F(SampleMissionLists, GunshipMissionOpensTheSecondCampaignAndTheNightIsInstantAction) {
    spmenu_LoadMisList(kSpExcludeMask);
    EXPECT_EQ(nullptr, find(fixtures::kSampleMpMissionFile));
    const MissionEntry* first = find("sample.bms");
    const MissionEntry* gunship = find(fixtures::kSampleGunshipMissionFile);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, gunship);
    EXPECT_LT(first, gunship);  // listed after the first campaign's missions
    EXPECT_EQ(2, gunship->campaign);
    EXPECT_EQ(1, gunship->mission);
    EXPECT_EQ(MIS_LIST_CAMPAIGN, gunship->listBits);  // open: the first mission of its campaign
    EXPECT_STREQ("Gunship Patrol", spmenu_DisplayName(gunship));
    const MissionEntry* night = find(fixtures::kSampleNightMissionFile);
    ASSERT_NE(nullptr, night);
    EXPECT_EQ(MIS_LIST_INSTANT, night->listBits);
    EXPECT_STREQ("Sample Mission by Night", spmenu_DisplayName(night));
    // The second campaign has no final mission: reaching the first one's end still finishes them all.
    EXPECT_EQ(0, spmenu_AllCampaignsDone());
    profile_State.current->highestMission[0] = 2;
    EXPECT_EQ(1, spmenu_AllCampaignsDone());
}

// The village missions: the third campaign, after every row that was there before (the golden runs
// pick the first row), the day mission open and the night one locked behind it, both titled from
// their own text banks.
TEST_F(SampleMissionLists, TheVillageIsTheThirdCampaignAfterTheEarlierRows) {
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
    EXPECT_NE(nullptr, std::strstr(spmenu_Briefing(&first), "guard house"));
}

}  // namespace
