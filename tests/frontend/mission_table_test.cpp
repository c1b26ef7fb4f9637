#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "menu_writer.h"
#include "mislist_writer.h"
#include "pff_writer.h"
#include "scratch.h"

namespace {

// A small mission whose header carries a title, a briefing and a mission type.
std::vector<uint8_t> mtMission(const std::string& title, uint32_t type, const std::string& briefing = "") {
    fixtures::BmsMission m;
    m.name = title;
    m.flags = type;
    for (size_t i = 0; i < briefing.size(); ++i)
        m.headerBytes.push_back({296 + static_cast<int>(i), uint8_t(briefing[i])});
    return fixtures::bmsFile(m);
}

class MissionTable : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    PffArchive* archive = nullptr;

    void SetUp() override {
        // The pack reader keeps its records in the system heap.
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
        mtable_Reset();
        profile_Reset();
        profile_State.current = &profile_State.pilots[0];
        str_Copy(profile_State.current->name, sizeof profile_State.current->name, "Tester");
    }
    void TearDown() override {
        mtable_Reset();
        file_MountArchive(0, nullptr);
        if (archive) pff_Close(archive);
    }
    // Campaign missions in a pack file, with "MisList.txt" beside it.
    void campaign(const std::vector<fixtures::MisListBlock>& blocks) {
        std::vector<fixtures::PffWriterEntry> entries;
        for (const auto& b : blocks) entries.push_back({b.fileName, mtMission(b.fileName, 2)});
        const std::string list = fixtures::misListText(blocks);
        entries.push_back({"MisList.txt", std::vector<uint8_t>(list.begin(), list.end())});
        ASSERT_TRUE(fixtures::pff_WriteFile(dir.file("camp.pff"), entries));
        archive = pff_Open("camp.pff");  // the scratch folder is the working folder
        ASSERT_NE(nullptr, archive);
        file_MountArchive(0, archive);
    }
    void complete(int slot, int campaign, int mission) {
        PilotMission& r = profile_State.current->missions[slot];
        r.campaign = uint8_t(campaign);
        r.mission = uint8_t(mission);
        r.attempts = 2;
        r.failed = 1;
    }
    const MissionEntry* find(const char* name) {
        for (int32_t i = 0; i < mtable_State.count; ++i)
            if (std::strcmp(mtable_State.missions[i].fileName, name) == 0) return &mtable_State.missions[i];
        return nullptr;
    }
};

TEST_F(MissionTable, LooseFilesWithAnExcludedTypeBitAreHidden) {
    const auto hidden = mtMission("Hidden", 0x00800000u);
    ASSERT_TRUE(testutil::writeFile(dir.file("hidden.bms"), hidden.data(), hidden.size()));
    const auto open = mtMission("Open Ground", 2, "Hold the ridge.");
    ASSERT_TRUE(testutil::writeFile(dir.file("open.bms"), open.data(), open.size()));

    EXPECT_EQ(1, spmenu_LoadMisList(kSpExcludeMask));
    const MissionEntry* e = find("open.bms");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, e->loose);
    EXPECT_EQ(MIS_LIST_INSTANT, e->listBits);
    // Without a text bank the header's title and briefing stand in.
    EXPECT_STREQ("Open Ground", spmenu_DisplayName(e));
    EXPECT_STREQ("Hold the ridge.", spmenu_Briefing(e));
    // The host table takes missions by the type bit instead.
    EXPECT_EQ(1, spmenu_ScanMissions(0x00800000u));
    EXPECT_STREQ("hidden.bms", mtable_State.missions[0].fileName);
}

TEST_F(MissionTable, LooseMissionTextsComeFromItsBank) {
    const auto m = mtMission("Header Title", 2);
    ASSERT_TRUE(testutil::writeFile(dir.file("banked.bms"), m.data(), m.size()));
    const auto bank = fixtures::missionTextBank("Bank Title", "Bank briefing.");
    ASSERT_TRUE(testutil::writeFile(dir.file("banked.bin"), bank.data(), bank.size()));
    ASSERT_EQ(1, spmenu_LoadMisList(kSpExcludeMask));
    const MissionEntry& e = mtable_State.missions[0];
    EXPECT_STREQ("Bank Title", spmenu_DisplayName(&e));
    EXPECT_STREQ("Bank briefing.", spmenu_Briefing(&e));
    ASSERT_NE(nullptr, e.bank);
}

TEST_F(MissionTable, CampaignProgressLocksAndCompletes) {
    campaign({{"c1m1.bms", 1, 1, {}, ""},
              {"c1m2.bms", 1, 2, {}, ""},
              {"c1m3.bms", 1, 3, {}, ""},
              {"c1m4.bms", 1, 4, {"CHECKPOINT"}, ""},
              {"c1m5.bms", 1, 5, {"ALWAYS_AVAILABLE", "FINAL_MIS"}, ""}});
    EXPECT_EQ(5, spmenu_LoadMisList(kSpExcludeMask));
    struct Case {
        const char* name;
        uint32_t bits;
    };
    // Nothing completed: mission 1 and the always-available one are open; the rest locked.
    for (const Case& c : {Case{"c1m1.bms", MIS_LIST_CAMPAIGN}, Case{"c1m2.bms", MIS_LIST_CAMPAIGN | MIS_LIST_LOCKED},
                          Case{"c1m4.bms", MIS_CHECKPOINT | MIS_LIST_CAMPAIGN | MIS_LIST_LOCKED},
                          Case{"c1m5.bms", MIS_LIST_CAMPAIGN | MIS_ALWAYS_AVAILABLE | MIS_FINAL_MISSION}}) {
        ASSERT_NE(nullptr, find(c.name)) << c.name;
        EXPECT_EQ(c.bits, find(c.name)->listBits) << c.name;
    }
    EXPECT_EQ(0, spmenu_AllCampaignsDone());

    // Two of the three before the checkpoint done: still locked; all three: open. Completed
    // missions move to instant action.
    complete(0, 1, 1);
    complete(1, 1, 2);
    spmenu_LoadMisList(kSpExcludeMask);
    EXPECT_EQ(MIS_LIST_INSTANT, find("c1m1.bms")->listBits);
    EXPECT_EQ(MIS_LIST_CAMPAIGN, find("c1m3.bms")->listBits);
    EXPECT_EQ(MIS_CHECKPOINT | MIS_LIST_CAMPAIGN | MIS_LIST_LOCKED, find("c1m4.bms")->listBits);
    complete(2, 1, 3);
    spmenu_LoadMisList(kSpExcludeMask);
    EXPECT_EQ(MIS_CHECKPOINT | MIS_LIST_CAMPAIGN, find("c1m4.bms")->listBits);

    // A failed attempt does not count.
    PilotMission& failed = profile_State.current->missions[3];
    failed = PilotMission{};
    failed.campaign = 1;
    failed.mission = 4;
    failed.attempts = 1;
    failed.failed = 1;
    EXPECT_FALSE(spmenu_MissionCompleted(profile_State.current, 1, 4));

    profile_State.current->highestMission[0] = 5;
    EXPECT_EQ(1, spmenu_AllCampaignsDone());
}

TEST_F(MissionTable, MisListReaderBoundsItsTables) {
    std::vector<fixtures::MisListBlock> blocks;
    for (int i = 0; i < 140; ++i)
        blocks.push_back({"m" + std::to_string(i) + ".bms", 1, i + 1, {"PLAY_BINK"}, "x.BIK"});
    blocks[0].fileName = std::string(60, 'n');  // cut to 31 characters
    ASSERT_TRUE(testutil::writeFile(dir.file("MisList.txt"), fixtures::misListText(blocks)));
    EXPECT_EQ(kMisListEntries - 1, spmenu_ReadMisList("MisList.txt"));
    EXPECT_EQ(140 - (kMisListEntries - 1), mtable_State.misListDropped);
    EXPECT_EQ(31u, std::strlen(mtable_State.misList[0].fileName));
    EXPECT_EQ(MIS_PLAY_BINK, mtable_State.misList[5].flags);
    EXPECT_STREQ("x.BIK", mtable_State.misList[5].param);
    EXPECT_EQ('\0', mtable_State.misList[kMisListEntries - 1].fileName[0]);
}

// The buttons whose callback ran, and with what: "name:value".
std::vector<std::string> g_mtCalls;
int32_t mtRecord(void* element, int32_t value) {
    const MenuButton* b = menu_AsButton(element);
    g_mtCalls.push_back(std::string(b ? b->name : "-") + ":" + std::to_string(value));
    return 1;
}

// The single-player screen of a player who finished every campaign and plays the credits: its
// set-up changes to the credits screen, and nothing more of the first screen is done, neither a
// second refresh of the credits' buttons nor the first screen's group default.
TEST_F(MissionTable, FinishedCampaignsShowTheCreditsAndEndTheScreensActivation) {
    ASSERT_TRUE(mem_State.tempHeap.region || mem_InitTemp() == 0);
    PilotRecord& p = *profile_State.current;
    p.highestMission[0] = 1;
    p.play_credits = 1;
    menu_Reset();
    ASSERT_EQ(1, menu_Init(800, 600));
    const std::string text = fixtures::buildMenuFile(
        {{"WND", "W", {{"X", "0"}, {"Y", "0"}}},
         {"WND", "C", {{"X", "0"}, {"Y", "0"}}},
         {"BUTTON", "bG", {{"WND", "W"}, {"CALLBACK", "rec"}, {"GROUP", "1"}, {"WIDTH", "9"}, {"HEIGHT", "9"}}},
         {"BUTTON", "bCred", {{"WND", "C"}, {"CALLBACK", "rec"}, {"WIDTH", "9"}, {"HEIGHT", "9"}}},
         {"SCREEN", "SP", {{"WND", "W"}, {"INIT_CALLBACK", "initSP"}, {"GROUP", "1"}, {"GROUP_DEFAULT_BUTTON", "bG"}}},
         {"SCREEN", "Credits", {{"WND", "C"}}}});
    file_SetMemoryFile("menus.mnu", text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(1, menu_LoadFile("menus.mnu"));
    const MenuCallbackEntry table[] = {{"initSP", initSP, 0}, {"rec", mtRecord, 7}, {"", nullptr, 0}};
    menu_BindCallbacks(table);
    campaign({{"c1m1.bms", 1, 1, {"FINAL_MIS"}, ""}});
    g_mtCalls.clear();
    menu_ActivateScreen("SP", 0);
    EXPECT_STREQ("Credits", menu_ActiveScreen());
    EXPECT_EQ(1, p.campaignCompleted);
    // Showing the first screen's window refreshed its button; the credits' button is refreshed once.
    EXPECT_EQ((std::vector<std::string>{"bG:0", "bCred:0"}), g_mtCalls);
    EXPECT_EQ(0, menu_FindButton("bG")->state) << "the first screen's group is left alone";
    menu_Reset();
    file_SetMemoryFile("menus.mnu", nullptr, 0);
}

}  // namespace
