#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/controls.h"
#include "frontend/fe_frame.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "pilot_writer.h"
#include "sample_data.h"
#include "sample_pilots.h"
#include "scratch.h"
#include "weapons/loadout.h"
#include "write_bytes.h"

namespace {

int32_t profileTestRead32(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A default set of 190 bindings: command i + 1, record i, named "CMD_<i>".
void profileTestDefaults() {
    keymap_Reset();
    for (int32_t i = 0; i < kKeyBindings; ++i) {
        KeyBinding& b = keymap_State.defaults[i];
        b.command = int16_t(i + 1);
        b.index = i;
        b.flags = KEYF_REMAPPABLE | KEYF_DEFAULT;
        b.category = 1 + i % 13;
        b.key = int16_t(0x41 + i % 26);
        std::snprintf(b.description, sizeof b.description, "CMD_%d", i);
    }
    keymap_State.defaultCount = kKeyBindings;
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        profileTestDefaults();
        profile_Reset();
        cfg_Settings.player_index = 0;
    }
    void TearDown() override {
        keymap_Reset();
        profile_Reset();
        cfg_Settings.player_index = 0;
    }
    testutil::ScratchDir dir;
};

TEST_F(ProfileFile, DefaultsWriteTheFormatsBytes) {
    profile_Read();  // no file: the defaults
    ASSERT_TRUE(profile_WriteTo("kqvplr.sav"));
    const std::vector<uint8_t> b = testutil::readFile("kqvplr.sav");
    ASSERT_EQ(b.size(), 129764u);
    const uint8_t header[16] = {0x46, 0x50, 0x42, 0x43, 0x30, 0x31, 0x33, 0x33, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data(), header, 16), 0);
    EXPECT_EQ(std::string(b.end() - 8, b.end()), "fsaSyAof");
    EXPECT_EQ(profileTestRead32(b, 16 + 20), 5);
    EXPECT_EQ(profileTestRead32(b, 16 + 9196), -1);
    EXPECT_EQ(profileTestRead32(b, 16 + 9208), 128);
    EXPECT_EQ(profileTestRead32(b, 16 + 13784), 190);
    EXPECT_EQ(profileTestRead32(b, 16 + 9248), 1);
    EXPECT_EQ(profileTestRead32(b, 16 + 9252), 127);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 16 + 9316), "WPN_CAR15AUTO");
    // Record 0 is named by "CS_DEFAULTNAME", the others by "CS_NONAME" (here the missing-key form).
    EXPECT_STREQ(profile_State.pilots[0].name, "??CS_DEFAULTNAM");
    EXPECT_STREQ(profile_State.pilots[1].name, "??CS_NONAME??");
    struct stat st {};
    ASSERT_EQ(stat("kqvplr.sav", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(testutil::fileExists("kqvplr.sav.tmp"));
}

TEST_F(ProfileFile, FileFromTheWriterReadsFieldByFieldAndRoundTrips) {
    fixtures::PilotFixture p;
    p.name = "Rook";
    p.characterClass = 9;
    p.face = 3;
    p.difficulty = 1;
    p.playIntro = 0;
    p.viewMode = 2;
    p.autoReload = 0;
    p.autoCry = 1;
    p.macros = {"Cover me", std::string(60, 'm')};
    p.loadout0 = {"WPN_M60", "WPN_KNIFE"};
    p.bindings = {{5, 4, KEYF_DEFAULT, 1, 0, 0x5A, 16, 2, 0, 7, 0, "cmd_4"}};
    ASSERT_TRUE(fixtures::writeBytes("kqvplr.sav", fixtures::pilotFileBytes({{}, p}, 1)));
    cfg_Settings.player_index = 1;
    ASSERT_TRUE(profile_ReadFrom("kqvplr.sav"));
    const PilotRecord& r = profile_State.pilots[1];
    EXPECT_EQ(profile_State.current, &r);
    EXPECT_EQ(profile_State.pilotSetup, 1);
    EXPECT_STREQ(r.name, "Rook");
    EXPECT_EQ(r.characterClass, 9);
    EXPECT_EQ(r.face, 3);
    EXPECT_EQ(r.game_difficulty, 1);
    EXPECT_EQ(r.play_intro, 0);
    EXPECT_EQ(r.view_mode, 2);
    EXPECT_EQ(r.autoReload, 0);
    EXPECT_EQ(r.autoCry, 1);
    EXPECT_STREQ(r.macros[0], "Cover me");
    EXPECT_EQ(std::strlen(r.macros[1]), 39u);
    EXPECT_STREQ(r.loadouts[0], "WPN_M60");
    // The stored binding merged into the default list by id and name; its count the default's.
    EXPECT_EQ(r.bindingCount, 190);
    EXPECT_EQ(r.bindings[4].key, 0x5A);
    EXPECT_EQ(r.bindings[4].modKey, 16);
    EXPECT_EQ(r.bindings[4].mouse, 2);
    EXPECT_EQ(r.bindings[4].joy, 7);
    EXPECT_EQ(r.bindings[4].flags, KEYF_REMAPPABLE | KEYF_DEFAULT);
    EXPECT_EQ(r.bindings[5].key, 0x41 + 5);
    // The current pilot feeds the values the game reads.
    EXPECT_EQ(profile_CameraMode, 1);  // the chase camera
    EXPECT_STREQ(fe_ChatMacros[0], "Cover me");

    std::vector<PilotRecord> before(profile_State.pilots, profile_State.pilots + kPilotCount);
    ASSERT_TRUE(profile_WriteTo("kqvplr.sav"));
    profile_Reset();
    ASSERT_TRUE(profile_ReadFrom("kqvplr.sav"));
    for (int32_t i = 0; i < kPilotCount; ++i)
        EXPECT_EQ(std::memcmp(&before[size_t(i)], &profile_State.pilots[i], sizeof(PilotRecord)), 0) << i;
}

// The sample's pilot file, read as the program reads it after its default key set: record 0 is the
// program's own default pilot byte for byte but for its single-play list, record 1 the same but for
// what makes it the medic, and the unnamed three the program's empty records with that list; the key bindings survive the merge unchanged.
// The camera a pilot's view setting gives, the one a respawned network player gets back: views 0
// and 1 look through the player's eyes (they differ only in the weapon view), view 2 is the chase
// camera. The default view 1 once gave the chase camera, and the respawned player lost his HUD.
TEST_F(ProfileFile, ThePilotsViewGivesTheCameraMode) {
    const struct { int32_t viewMode, cameraMode; } cases[] = {{0, 0}, {1, 0}, {2, 1}};
    PilotRecord pilot{};
    profile_State.current = &pilot;
    for (const auto& c : cases) {
        pilot.view_mode = c.viewMode;
        profile_CameraMode = -1;
        profile_Publish();
        EXPECT_EQ(profile_CameraMode, c.cameraMode) << "view " << c.viewMode;
    }
    profile_State.current = nullptr;
    profile_CameraMode = 0;
}

TEST_F(ProfileFile, SamplePilotsAreTheProgramsDefaultsWhereTheyDoNotDiffer) {
    ASSERT_TRUE(fixtures::sample_AddKeyFiles("."));
    ASSERT_TRUE(fixtures::sample_AddPilots("."));
    keymap_Reset();
    ASSERT_TRUE(keymap_ReadDefaultsFile("def_keys.bin"));
    ASSERT_GT(keymap_State.defaultCount, 0);
    cfg_Settings.player_index = 1;
    ASSERT_TRUE(profile_ReadFrom("kqvplr.sav"));
    EXPECT_EQ(profile_State.pilotSetup, 1);
    EXPECT_EQ(profile_State.current, &profile_State.pilots[1]);
    const auto macros = fixtures::pilotMacroTexts();
    for (int32_t i = 0; i < kPilotCount; ++i) {
        PilotRecord expected;
        profile_SetDefaults(&expected);
        for (size_t m = 0; m < macros.size() && m < 10; ++m) {
            std::memset(expected.macros[m], 0, sizeof expected.macros[m]);
            std::snprintf(expected.macros[m], sizeof expected.macros[m], "%s", macros[m].second.c_str());
        }
        std::snprintf(expected.name, sizeof expected.name, "%s", i == 0 ? "Recruit" : i == 1 ? "Medic" : "Empty");
        // Single play's list: the rifle and the sidearm (nothing of the launcher's category, which
        // the start would put in hand first).
        std::memset(expected.loadouts[0], 0, sizeof expected.loadouts[0]);
        std::memcpy(expected.loadouts[0], "WPN_CAR15AUTO\0WPN_colt45", sizeof "WPN_CAR15AUTO\0WPN_colt45");
        if (i == 1) {
            expected.characterClass = 6;
            expected.face = 1;
            expected.game_difficulty = 1;
            expected.autoCry = 1;
            std::memset(expected.loadouts[0], 0, sizeof expected.loadouts[0]);
            size_t at = 0;
            for (const char* w : {"WPN_RIFLE_A", "WPN_PISTOL", "WPN_GRENADESM", "WPN_MEDPACK", "WPN_KNIFE"}) {
                std::memcpy(expected.loadouts[0] + at, w, std::strlen(w) + 1);
                at += std::strlen(w) + 1;
            }
        }
        const PilotRecord& r = profile_State.pilots[i];
        const auto* a = reinterpret_cast<const uint8_t*>(&expected);
        const auto* b = reinterpret_cast<const uint8_t*>(&r);
        size_t differs = 0;
        while (differs < sizeof(PilotRecord) && a[differs] == b[differs]) ++differs;
        EXPECT_EQ(differs, sizeof(PilotRecord)) << "pilot " << i << " differs first at offset " << differs;
    }
    keymap_Reset();
    profileTestDefaults();
}

// The pilot screen on the sample data lists both pilots: a click on the current row (0) and two on
// row 1 put each pilot's name into its row's text field for editing; row 2's empty record comes up
// cleared for a name.
TEST(SamplePilotScreen, ListsTheTwoPilotsOfTheSampleData) {
    testutil::ScratchDir dir(false);
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string command = "cd " + dir.path() + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                testutil::buildDir() + "/tools/menu_shot " + dir.path() +
                                " kqvmenus.mnu PilotSetup --null --step 'click 145 145' --step 'click 145 185' "
                                "--step 'click 145 185' --step 'click 145 225' > " +
                                dir.file("shot.txt") + " 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string out = testutil::readText(dir.file("shot.txt"));
    EXPECT_NE(std::string::npos, out.find("focus tPilotName0 \"Recruit\"")) << out;
    EXPECT_NE(std::string::npos, out.find("focus tPilotName1 \"Medic\"")) << out;
    EXPECT_NE(std::string::npos, out.find("focus tPilotName2 \"\"")) << out;
}

TEST_F(ProfileFile, BrokenFilesGiveTheDefaultPilots) {
    fixtures::PilotFixture p;
    p.name = "Stored";
    const struct {
        fixtures::PilotFileForm form;
        const char* what;
    } cases[] = {{fixtures::PilotFileForm::BadMagic, "magic"},
                 {fixtures::PilotFileForm::BadVersion, "version"},
                 {fixtures::PilotFileForm::Short, "short"},
                 {fixtures::PilotFileForm::Long, "long"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fixtures::writeBytes("kqvplr.sav", fixtures::pilotFileBytes({p, p}, 1, c.form)));
        EXPECT_FALSE(profile_ReadFrom("kqvplr.sav")) << c.what;
        EXPECT_STREQ(profile_State.pilots[0].name, "??CS_DEFAULTNAM") << c.what;
        EXPECT_STREQ(profile_State.pilots[1].name, "??CS_NONAME??") << c.what;
        EXPECT_EQ(profile_State.pilotSetup, 0) << c.what;
    }
}

TEST_F(ProfileFile, PlayerIndexOutsideTheTableSelectsPilotZero) {
    for (const int32_t index : {5, -1, 100, 4}) {
        cfg_Settings.player_index = index;
        profile_Read();
        const int32_t expected = index == 4 ? 4 : 0;
        EXPECT_EQ(profile_Current, expected) << index;
        EXPECT_EQ(profile_State.current, &profile_State.pilots[expected]) << index;
    }
}

TEST_F(ProfileFile, MergeDropsUnknownAndOutOfRangeBindingsAndClampsTheCount) {
    KeyBinding stored[3] = {};
    stored[0] = keymap_State.defaults[2];
    stored[0].key = 0x70;
    stored[0].flags = 0;  // the default's flags stay
    stored[1] = keymap_State.defaults[3];
    stored[1].command = 999;  // no such command any more
    stored[1].key = 0x71;
    stored[2] = keymap_State.defaults[7];
    stored[2].index = 768;  // outside the command table
    stored[2].key = 0x72;
    KeyBinding merged[kKeyBindings];
    std::memcpy(merged, keymap_State.defaults, sizeof merged);
    EXPECT_EQ(profile_MergeKeyBindings(merged, kKeyBindings, stored, 3), 1);
    EXPECT_EQ(merged[2].key, 0x70);
    EXPECT_EQ(merged[2].flags, KEYF_REMAPPABLE | KEYF_DEFAULT);
    EXPECT_EQ(merged[3].key, keymap_State.defaults[3].key);
    EXPECT_EQ(merged[7].key, keymap_State.defaults[7].key);
    // A stored count beyond 190 reads 190 entries, never past the table.
    fixtures::PilotFixture p;
    p.bindingCount = 5000;
    ASSERT_TRUE(fixtures::writeBytes("kqvplr.sav", fixtures::pilotFileBytes({p}, 0)));
    EXPECT_TRUE(profile_ReadFrom("kqvplr.sav"));
    EXPECT_EQ(profile_State.pilots[0].bindingCount, 190);
}

TEST_F(ProfileFile, AWriteKilledMidwayLeavesTheOldFileWhole) {
    profile_Read();
    std::snprintf(profile_State.pilots[0].name, 16, "Old");
    ASSERT_TRUE(profile_WriteTo("kqvplr.sav"));
    const std::vector<uint8_t> old = testutil::readFile("kqvplr.sav");
    std::snprintf(profile_State.pilots[0].name, 16, "New");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit kills the writer inside its write of the temporary file.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        profile_WriteTo("kqvplr.sav");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(testutil::fileExists("kqvplr.sav.tmp"));  // the cut temporary file stays behind
    EXPECT_EQ(testutil::readFile("kqvplr.sav"), old);
    EXPECT_TRUE(profile_ReadFrom("kqvplr.sav"));
    EXPECT_STREQ(profile_State.pilots[0].name, "Old");
}

TEST_F(ProfileFile, UnpackTakesAtMostSixtyNamesOfThirtyTwoCharacters) {
    std::string list;
    for (int32_t i = 0; i < 70; ++i) list += "WPN_" + std::to_string(i) + '\0';
    list.replace(0, 5, std::string(40, 'X'));
    WeaponListEntry table[kWeaponListEntries];
    std::memset(table, 0x55, sizeof table);
    profile_UnpackWeaponNames(table, list.data(), int32_t(list.size()));
    EXPECT_EQ(table[0].inUse, 1);
    EXPECT_EQ(std::string(table[0].name), std::string(32, 'X'));
    EXPECT_STREQ(table[59].name, "WPN_59");
    EXPECT_EQ(table[59].weaponIndex, 0);
    // A list that is not ended inside its bytes stops at their end.
    const char unended[6] = {'W', 'P', 'N', '_', 'A', 'B'};
    profile_UnpackWeaponNames(table, unended, 6);
    EXPECT_STREQ(table[0].name, "WPN_AB");
    EXPECT_EQ(table[1].inUse, 0);
}

// Statistics: end-of-game words 17..45 (without 22 and 33) into the totals, the mission records.
ProfileMissionStats profileTestMission(int32_t campaign, int32_t mission, bool won, int32_t scoreWord) {
    ProfileMissionStats s{};
    s.missionFinished = 1;
    s.campaign = campaign;
    s.mission = mission;
    s.progress = 77;
    s.endGame[2] = won ? 1 : 0;
    for (int32_t w = 17; w <= 45; ++w) s.endGame[w] = w;
    s.spRecord[7] = scoreWord;
    s.spRecord[1] = 9;
    s.spRecord[18] = 4;
    return s;
}

TEST_F(ProfileFile, MissionStatisticsRecordsAndTotals) {
    PilotRecord p{};
    ProfileMissionStats mp{};
    mp.networked = 1;
    mp.gameType = 1;
    for (int32_t w = 0; w < 55; ++w) mp.endGame[w] = w;
    mp.endGame[5] = mp.endGame[2];
    ASSERT_EQ(profile_AddMissionStatsTo(&p, mp), 1);
    EXPECT_EQ(p.mpTotals[0], 17);
    EXPECT_EQ(p.mpTotals[4], 21);
    EXPECT_EQ(p.mpTotals[5], 0);  // word 22 is not added
    EXPECT_EQ(p.mpTotals[6], 23);
    EXPECT_EQ(p.mpTotals[16], 0);  // word 33 neither
    EXPECT_EQ(p.mpTotals[28], 45);
    EXPECT_EQ(p.mpWon, 1);
    mp.gameType = 4;  // no winners
    profile_AddMissionStatsTo(&p, mp);
    EXPECT_EQ(p.mpWon + p.mpLost, 1);

    ProfileMissionStats none = profileTestMission(1, 1, true, 10);
    none.missionFinished = 0;
    EXPECT_EQ(profile_AddMissionStatsTo(&p, none), 0);

    ASSERT_EQ(profile_AddMissionStatsTo(&p, profileTestMission(2, 3, true, 10)), 1);
    EXPECT_EQ(p.progress[1], 77);
    EXPECT_EQ(p.highestMission[1], 3);
    EXPECT_EQ(p.spWon, 1);
    EXPECT_EQ(p.missions[0].campaign, 2);
    EXPECT_EQ(p.missions[0].bestScore, 10);
    EXPECT_EQ(p.missions[0].b21, 9);
    EXPECT_EQ(p.missions[0].b20, 4);
    // An equal score keeps the stored values; a lost attempt counts as failed.
    ProfileMissionStats again = profileTestMission(2, 3, false, 10);
    again.spRecord[1] = 1;
    profile_AddMissionStatsTo(&p, again);
    EXPECT_EQ(p.missions[0].attempts, 2);
    EXPECT_EQ(p.missions[0].failed, 1);
    EXPECT_EQ(p.missions[0].b21, 9);
    again.spRecord[7] = 11;
    profile_AddMissionStatsTo(&p, again);
    EXPECT_EQ(p.missions[0].bestScore, 11);
    EXPECT_EQ(p.missions[0].b21, 1);

    // 128 distinct missions fill the records; the 129th only changes the totals.
    for (int32_t m = 1; m < 128; ++m) profile_AddMissionStatsTo(&p, profileTestMission(3, m, false, 1));
    const PilotRecord full = p;
    profile_AddMissionStatsTo(&p, profileTestMission(4, 1, false, 1));
    EXPECT_EQ(std::memcmp(p.missions, full.missions, sizeof p.missions), 0);
    EXPECT_EQ(p.spTotals[0], full.spTotals[0] + 17);
}

// The STRING records of the time units, registered for a test and taken out again.
struct ProfileTestStrings {
    MenuString days{"TIME_DAYS", 0, const_cast<char*>("d"), -1};
    MenuString hours{"TIME_HOURS", 0, const_cast<char*>("h"), -1};
    MenuString seconds{"TIME_SECONDS", 0, const_cast<char*>("s"), -1};
    ProfileTestStrings() {
        for (MenuString* s : {&days, &hours, &seconds})
            menu_RegAdd(&menu_State.string, s->name, s, MENU_STRING, nullptr);
    }
    ~ProfileTestStrings() { menu_RegFreeArray(&menu_State.string); }
};

TEST_F(ProfileFile, DurationPartsAndPilotStatistics) {
    ProfileTestStrings strings;
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {{5, "5s "}, {3600, "1h 0s "}, {90061, "1d 1h 1s "}, {0, "0s "}};
    char text[64];
    for (const auto& c : cases) {
        profile_FormatDuration(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
    profile_Read();
    PilotRecord& p = *profile_State.current;
    p.mpTotals[2] = 12;
    p.mpTotals[6] = 3605;
    p.missions[0] = PilotMission{1, 1, 2, 1, 5, -2, 0, 0, 0, 0, 0, 200, 0, 0, 0, {}};
    p.missions[1] = PilotMission{1, 2, 1, 1, 5, -3, 0, 0, 0, 0, 0, 100, 0, 0, 0, {}};
    profile_FillPilotStats();
    EXPECT_STREQ(profile_State.statFields[1][0], "12");
    EXPECT_STREQ(profile_State.statFields[1][2], "1h 5s ");
    EXPECT_STREQ(profile_State.statFields[0][0], "1");   // attempts above failures
    EXPECT_STREQ(profile_State.statFields[0][1], "44");  // 300 kept to 8 bits
    EXPECT_STREQ(profile_State.statFields[0][2], "-5");
    EXPECT_STREQ(profile_State.statFields[0][7], "");
}

TEST_F(ProfileFile, PilotScreenCallbacks) {
    profile_Read();
    MenuButton b{};
    std::snprintf(b.param1, sizeof b.param1, "1");
    const struct { int32_t from, extended, to; } classes[] = {{12, 1, 5}, {8, 0, 5}, {8, 1, 9}, {5, 1, 6}};
    for (const auto& c : classes) {
        profile_State.current->characterClass = c.from;
        profile_State.extendedClasses = c.extended;
        changecharacter(&b, 1);
        EXPECT_EQ(profile_State.current->characterClass, c.to) << c.from;
        EXPECT_EQ(b.value, c.to);
        EXPECT_EQ(loadout_State.settings.characterType, c.to) << "the loadout screens follow the class";
    }
    loadout_Reset();
    // autoreload shows pressed while on; autocry the other way round.
    profile_State.current->autoReload = 1;
    autoreload(&b, 0);
    EXPECT_EQ(b.state, 2);
    autoreload(&b, 1);
    EXPECT_EQ(profile_State.current->autoReload, 0);
    EXPECT_EQ(b.state, 0);
    autocry(&b, 0);
    EXPECT_EQ(b.state, 2);

    // Deleting the current pilot gives the defaults and the no-name text.
    cfg_Settings.player_index = 2;
    profile_SelectCurrent();
    std::snprintf(profile_State.current->name, 16, "Gone");
    profile_State.current->face = 4;
    delete_player(&b, 1);
    EXPECT_STREQ(profile_State.pilots[2].name, "??CS_NONAME??");
    EXPECT_EQ(profile_State.pilots[2].face, 0);

    // The accept button stays disabled while the current pilot has no name of its own; an emptied
    // name field that lost the focus shows the no-name text again.
    MenuButton accept{};
    std::snprintf(accept.name, sizeof accept.name, "bBACPMP_Accept");
    MenuText field{};
    std::snprintf(field.name, sizeof field.name, "tName2");
    menu_RegAdd(&menu_State.button, accept.name, &accept, MENU_BUTTON, nullptr);
    menu_RegAdd(&menu_State.text, field.name, &field, MENU_TEXT, nullptr);
    MenuButton row{};
    std::snprintf(row.param1, sizeof row.param1, "2");
    std::snprintf(row.param2, sizeof row.param2, "tName2");
    row.input = MENU_IN_PRE_DRAW;
    change_player(&row, 0);
    EXPECT_EQ(accept.state, 3);
    EXPECT_EQ(row.state, 2);
    EXPECT_EQ(field.text, profile_State.pilots[2].name);
    std::snprintf(profile_State.pilots[2].name, 16, "Ace");
    change_player(&row, 0);
    EXPECT_EQ(accept.state, 0);
    profile_State.pilots[2].name[0] = 0;
    change_player(&row, 0);
    EXPECT_STREQ(profile_State.pilots[2].name, "??CS_NONAME??");
    EXPECT_EQ(accept.state, 3);
    menu_RegFreeArray(&menu_State.button);
    menu_RegFreeArray(&menu_State.text);

    // Cancel restores the backup taken at the screen's start; accept keeps the change.
    MenuScreenElement init{};
    initChangePlayer(&init, 0);
    std::snprintf(profile_State.pilots[2].name, 16, "Changed");
    cfg_Settings.player_index = 3;
    std::snprintf(b.param2, sizeof b.param2, "1");
    pchange_screen(&b, 1);
    EXPECT_EQ(cfg_Settings.player_index, 2);
    EXPECT_STREQ(profile_State.pilots[2].name, "??CS_NONAME??");
    EXPECT_EQ(profile_State.pilotSetup, 0);
    std::snprintf(profile_State.pilots[2].name, 16, "Kept");
    std::snprintf(b.param2, sizeof b.param2, "0");
    pchange_screen(&b, 1);
    EXPECT_EQ(profile_State.pilotSetup, 1);
    ASSERT_TRUE(profile_ReadFrom("kqvplr.sav"));
    EXPECT_STREQ(profile_State.pilots[2].name, "Kept");
    cfg_ReadFrom("kqv.cfg");
    EXPECT_EQ(cfg_Settings.player_index, 2);
}

}  // namespace
