/*
 * Checks how the game settings are written to kqv.cfg and read back. The functions work on the
 * globals cfg_Settings and cfg_State, so the fixture puts these back to defaults before each test.
 * Reading tests write a few lines to a scratch file, call cfg_Read and look at the globals;
 * writing tests compare the file with a text built here line by line, or read it back and compare
 * the records.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "cfg_writer.h"
#include "frontend/cfg.h"
#include "scratch.h"
#include "terrain/cfg_detail.h"

namespace {

// The defaults' file, line by line as the format lays it out: sections, 16-column keys and the
// lines with their own spelling.
std::string cfgGoldenDefaults() {
    // Pads short keys to 16 columns but never cuts long ones, so hostrequireslarkspanlogin simply
    // pushes its "=" further right.
    const char* pad = "%-16s = %s";
    auto line = [&](const char* key, const char* value) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, pad, key, value);
        return std::string(buffer);
    };
    // The result is compared with the file as one string, so the order of sections, keys and blank
    // lines counts as much as the values.
    std::vector<std::string> l = {"// DISPLAY"};
    const char* display[][2] = {{"windowed", "0"},
                                {"hw3d_deviceno", "0"},
                                {"hw3d_name", "\"\""},
                                {"hw3d_guid", "\"\""},
                                {"hw3d_matchz", "0"},
                                {"hw3d_res512x384", "0"},
                                {"hw3d_res640x480", "0"},
                                {"hw3d_res800x600", "0"},
                                {"hw3d_res1024x768", "0"},
                                {"hw3d_res1280x1024", "0"},
                                {"hw3d_res1600x1200", "0"},
                                {"hw3d_res1920x1440", "0"},
                                {"hw3d_res2048x1536", "0"},
                                {"game_res", "5"},
                                {"gamma", "0.8"},
                                {"no_anim", "0"},
                                {"window_size", "1"},
                                {"version", "8"},
                                {"turbo", "0"},
                                {"bit_depth", "3"},
                                {"windows_volume", "255"},
                                {"music_volume", "192"},
                                {"SFXLevel", "192"},
                                {"DialogueLevel", "192"},
                                {"rotor_volume", "192"},
                                {"audio_channels", "2"},
                                {"terrain_detail", "0"},
                                {"object_detail", "0"},
                                {"texture_res", "0"},
                                {"water_quality", "0"},
                                {"shadow_quality", "0"},
                                {"particle_density", "0"},
                                {"antialias_mode", "0"},
                                {"foliage", "0"},
                                {"rotorwash", "0"},
                                {"grouping", "0"},
                                {"disable_vshaders", "0"},
                                {"disable_pshaders", "0"},
                                {"hud_color_index", "2"},
                                {"hud_detail", "1"},
                                {"NoBlood", "0"},
                                {"NoCasings", "0"}};
    for (auto& kv : display) l.push_back(line(kv[0], kv[1]));
    // The tab is part of the expected bytes. An editor that turns it into spaces would break the
    // comparison, and the same goes for player_index below.
    l.push_back("NoSmoke\t      = 0");
    l.insert(l.end(), {"", "// CONTROLS"});
    // Only the first entry names the pair type; the braces after it are converted to that type.
    for (auto& kv : {std::pair{"crosshairs", "1"}, {"crosshairs_color", "2"}, {"showgun", "3"}, {"picinpic", "0"}})
        l.push_back(line(kv.first, kv.second));
    l.insert(l.end(), {"", "// MULTIPLAYER"});
    const char* mp[][2] = {{"mp_eula_accepted", "-1"},
                           {"mpattrib", "14854"},
                           {"mp_gameport", "0"},
                           {"mp_vonport", "0"},
                           {"mp_usealtlkport", "0"},
                           {"join_password", "\"\""},
                           {"host_password", "\"\""},
                           {"team_password", "\"\""},
                           {"game_name", "\"Untitled\""},
                           {"phone_number", "\"\""},
                           {"internet_address", "\"0.0.0.0\""},
                           {"mp_service", "1"},
                           {"mp_difficulty", "0"},
                           {"mp_gametype", "0"},
                           {"maxplayers", "16"},
                           {"dedicated", "0"},
                           {"com_port", "0"},
                           {"baud_rate", "0"},
                           {"max_team_lives", "100"},
                           {"max_kills", "20"},
                           {"team_req", "0"},
                           {"startdelay", "0"},
                           {"destroybuild", "0"},
                           {"hostrequireslarkspanlogin", "0"}};
    for (auto& kv : mp) l.push_back(line(kv[0], kv[1]));
    // These keys have a single space before the "=" instead of padding, so they cannot go through
    // line().
    l.insert(l.end(), {"oneshotonekill = 0", "fatbullets = 1", "lkisptype = 0", "lanmode = 4"});
    l.push_back(line("allowcustomskins", "0"));
    l.push_back(line("servermsg", "\"Put your message here\""));
    for (auto& kv : {std::pair{"minping", "0"}, {"dominpingcheck", "0"}, {"maxping", "1500"}, {"domaxpingcheck", "1"}})
        l.push_back(line(kv.first, kv.second));
    l.push_back("dirtyupstream = 1");
    const char* mp2[][2] = {{"dirtyupstreampost", "1"},
                            {"deathmes", "1"},
                            {"numallowablefriendlykills", "3"},
                            {"replay", "2"},
                            {"time_limit", "30"},
                            {"koth_limit", "5"},
                            {"timeout", "20"},
                            {"mp_numteams", "2"},
                            {"showtags", "0"},
                            {"contest", "0"},
                            {"mp_flagreturntime", "210"},
                            {"level_restricted", "0"},
                            {"min_level", "0"},
                            {"max_level", "0"},
                            {"ping", "1"},
                            {"sendplayerlist", "1"},
                            {"teamchange_time", "15"}};
    for (auto& kv : mp2) l.push_back(line(kv[0], kv[1]));
    l.insert(l.end(), {"", "// MAP", line("map_infrared", "1"), line("map_iff", "1"), line("map_AWAC", "1")});
    l.insert(l.end(), {"", "// SYSTEM", "player_index\t  = 0"});
    const char* sys[][2] = {
        {"preempt_pff", "0"},     {"whichbrowser", "0"},     {"country", "\"\""},         {"msg", "\"\""},
        {"red_password", "\"\""}, {"blue_password", "\"\""}, {"yellow_password", "\"\""}, {"violet_password", "\"\""},
        {"mp_verbose", "1"}};
    for (auto& kv : sys) l.push_back(line(kv[0], kv[1]));
    l.push_back("play_exit_credits     = -1");
    for (auto k : {"mp_NoCharAbilities", "mp_NoCrossHairSpread", "mp_NoScopeDrift"}) l.push_back(line(k, "0"));
    // There is no space before the "=" here, so the reader must end the key at the sign itself.
    // The round trip test sets this key to 1 to check that.
    l.push_back("mp_NoWeaponRecoil= 0");
    for (auto k : {"mp_gpsicons", "mp_wind", "mp_DroppedWeaponDisappear", "mp_NoDropWeapons", "mp_NoRespawnWithPrimary",
                   "mp_ServerGamePort", "mp_ClientGamePort"})
        l.push_back(line(k, "0"));
    // The closing empty entry belongs to the file as well: it ends with a blank line.
    l.insert(l.end(), {"AltLock     = 1", "AltLockType = 1", ""});
    return fixtures::settingsLines(l);
}

class CfgFile : public ::testing::Test {
protected:
    // player_index is cleared by hand because cfg_SetDefaults keeps it. The memory size has to be
    // set before the defaults, which choose texture_res from it; with 0 the level is 0, as the
    // golden text expects.
    void SetUp() override {
        cfg_Reset();
        cfg_MemoryMB = 0;
        cfg_Settings.player_index = 0;
        cfg_SetDefaults();
    }
    // Reads the lines, each with a version line first.
    void readLines(std::vector<std::string> lines, bool withVersion = true) {
        if (withVersion) lines.insert(lines.begin(), "version = 8");
        // A failed ASSERT leaves only this helper. The calling test goes on with its checks,
        // although cfg_Read was never reached.
        ASSERT_TRUE(fixtures::writeSettings(dir.file("kqv.cfg"), fixtures::settingsLines(lines)));
        cfg_Read();
    }
    // cfg_Read and cfg_Write take no path; the kqv.cfg they use is the one in this directory.
    testutil::ScratchDir dir;
};

TEST_F(CfgFile, DefaultsWriteTheGoldenText) {
    cfg_Write();
    const std::vector<uint8_t> bytes = testutil::readFile(dir.file("kqv.cfg"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), cfgGoldenDefaults());
    struct stat st {};
    ASSERT_EQ(stat(dir.file("kqv.cfg").c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // passwords are stored in clear
}

TEST_F(CfgFile, MissingOrWrongVersionGivesDefaults) {
    readLines({"maxplayers = 30", "game_name = \"Mine\""}, false);
    EXPECT_EQ(cfg_Settings.maxplayers, 16);
    EXPECT_STREQ(cfg_Settings.game_name, "Untitled");
    // The line brings its own version, so the helper must not put a valid one in front. A wrong
    // version discards the whole file, not just the version line.
    readLines({"version = 7", "maxplayers = 30"}, false);
    EXPECT_EQ(cfg_Settings.maxplayers, 16);
    // The counter-check: with version 8 the same setting is taken over, so the 16 above came from
    // the version and not from the key.
    readLines({"maxplayers = 30"});
    EXPECT_EQ(cfg_Settings.maxplayers, 30);
}

TEST_F(CfgFile, ValuesAreClampedAsRead) {
    struct Case {
        const char* line;
        int32_t GameSettings::*field;
        int32_t expected;
    } cases[] = {
        {"maxplayers = 64", &GameSettings::maxplayers, 50}, {"maxplayers = 50", &GameSettings::maxplayers, 50},
        {"lanmode = 3", &GameSettings::lanmode, 4},         {"lanmode = 2", &GameSettings::lanmode, 2},
        {"lkisptype = 25", &GameSettings::lkisptype, 0},    {"lkisptype = -1", &GameSettings::lkisptype, 18},
        {"startdelay = 9", &GameSettings::startdelay, 3},   {"STARTDELAY = -2", &GameSettings::startdelay, 0},
        {"bit_depth = 0", &GameSettings::bit_depth, 1},     {"bit_depth = 7", &GameSettings::bit_depth, 3},
        {"mp_verbose = 0", &GameSettings::mp_verbose, 0},   {"sendplayerlist = abc", &GameSettings::sendplayerlist, 0},
        {"dual_cpu = 0", &GameSettings::dual_cpu, 0},       {"player_index , = 3", &GameSettings::player_index, 3},
    };
    // Not every field stops at the nearest limit. lkisptype jumps to the other end, so 25 gives 0
    // and -1 gives 18, and lanmode 3 becomes 4 while 2 is kept. The table also shows that keys
    // ignore case, that text without a number reads as 0, and that a stray comma before the "=" is
    // skipped.
    for (const Case& c : cases) {
        readLines({c.line});
        // Member access binds tighter than .*, so c.field is taken first and then applied to
        // cfg_Settings.
        EXPECT_EQ(cfg_Settings.*c.field, c.expected) << c.line;
    }
}

TEST_F(CfgFile, DetailClampsAndGamma) {
    readLines({"terrain_detail = 9", "water_quality = 0", "antialias_mode = 40", "texture_res = -3", "gamma = 3"});
    EXPECT_EQ(cfg_Settings.detail.terrain_detail, 3);
    // The lowest value a read can leave is 1, although the defaults are written with 0.
    EXPECT_EQ(cfg_Settings.detail.water_quality, 1);
    EXPECT_EQ(cfg_Settings.detail.antialias_mode, 16);
    EXPECT_EQ(cfg_Settings.detail.texture_res, 0);
    EXPECT_FLOAT_EQ(cfg_State.gamma, 2.0f);
    // The terrain code has its own copy of the level, which must follow the limited value and not
    // the 9 from the file.
    EXPECT_EQ(cfg_TerrainDetail, 3);
    // NaN compares false with both limits, so two plain comparisons would let it through. It has
    // to end at the lower limit, 0.5.
    for (auto [text, expected] : {std::pair{"0.2", 0.5f}, {"nan", 0.5f}, {"1.3", 1.3f}}) {
        readLines({std::string("gamma = ") + text});
        EXPECT_FLOAT_EQ(cfg_State.gamma, expected) << text;
    }
}

TEST_F(CfgFile, ResolutionBitsAndGameResolution) {
    readLines({"hw3d_res640x480 = 1", "hw3d_res800x600 = 1", "hw3d_res640x480 = 0", "game_res = 9"});
    // Resolution 9 is not among the allowed ones, so the choice falls to 5, the higher of the two
    // that are.
    EXPECT_EQ(cfg_Settings.game_res, 5);
    EXPECT_EQ(cfg_State.allowedRes[4], 1);  // a later 0 does not clear the bit
    EXPECT_EQ(cfg_State.allowedRes[9], 0);
    // Each read builds the allowed list anew. If 800x600 were still allowed from the read before,
    // the result would be 5 instead of 4.
    readLines({"hw3d_res640x480 = 1", "game_res = 9"});
    EXPECT_EQ(cfg_Settings.game_res, 4);
    readLines({"hw3d_res1920x1440 = 1", "game_res = 9"});
    EXPECT_EQ(cfg_Settings.game_res, 9);
    // Both flags must be 0 for the sum to be 0.
    EXPECT_EQ(cfg_State.allowedRes[1] + cfg_State.allowedRes[2], 0);
}

TEST_F(CfgFile, TextsAndComments) {
    readLines({"game_name = \"\"", "msg = \"a, b; c // d\" ; comment", "country = ABCDEF", "// maxplayers = 2",
               "gamma = 1.0 // x", "avail_NoSuchWeapon = 0"});
    // An empty name in the file does not blank the setting; the default name takes its place.
    EXPECT_STREQ(cfg_Settings.game_name, "Untitled");
    // Inside quotes a comma, a semicolon and two slashes are plain text. The semicolon after the
    // closing quote starts a comment.
    EXPECT_STREQ(cfg_Settings.msg, "a, b; c // d");
    // Longer text is cut to the three characters the field holds.
    EXPECT_STREQ(cfg_Settings.country, "ABC");
    EXPECT_EQ(cfg_Settings.maxplayers, 16);
    // The unknown weapon key is skipped, so its 0 must not land on any real weapon.
    for (int32_t w : cfg_Settings.weapon_available) EXPECT_EQ(w, 1);
}

TEST_F(CfgFile, WriteReadRoundTrip) {
    cfg_Settings.detail.foliage = 0;
    cfg_Settings.detail.rotorwash = 1;
    cfg_Settings.maxplayers = 32;
    // The quotes and the line break would end the value early in the file. The writer turns double
    // quotes into single ones, and CR and LF into one space each, hence the two spaces expected
    // after the read.
    std::snprintf(cfg_Settings.servermsg, sizeof cfg_Settings.servermsg, "%s", "say \"hi\"\r\nnow, ok");
    std::snprintf(cfg_Settings.host_password, sizeof cfg_Settings.host_password, "%s", "p;w//x");
    cfg_State.deviceNo = 2;
    cfg_Settings.mp_NoWeaponRecoil = 1;  // written glued to its "=" ("mp_NoWeaponRecoil= 1")
    // Without this the record could hold values that a read changes, such as the default
    // water_quality of 0, which comes back as 1.
    cfg_Clamp();                         // a record as the reader leaves it
    cfg_BuildResolutionList();
    cfg_Write();
    // Copied before the read, because cfg_Read overwrites cfg_Settings.
    GameSettings written = cfg_Settings;
    cfg_Read();
    EXPECT_EQ(cfg_Settings.detail.foliage, 0);  // the value is read, not the key's presence
    EXPECT_EQ(cfg_Settings.detail.rotorwash, 1);
    EXPECT_EQ(cfg_Settings.maxplayers, 32);
    EXPECT_STREQ(cfg_Settings.servermsg, "say 'hi'  now, ok");
    EXPECT_STREQ(cfg_Settings.host_password, "p;w//x");
    EXPECT_EQ(cfg_State.deviceNo, 2);
    EXPECT_EQ(cfg_Settings.mp_NoWeaponRecoil, 1);
    // servermsg is the one text the writer had to alter. Copying the altered form over lets the
    // comparison of the whole records below pass only if nothing else differs.
    std::snprintf(written.servermsg, sizeof written.servermsg, "%s", cfg_Settings.servermsg);
    EXPECT_EQ(fixtures::settingsText(written), fixtures::settingsText(cfg_Settings));
}

TEST_F(CfgFile, DefaultsKeepThePilotAndFollowMemory) {
    cfg_Settings.player_index = 3;
    // Less memory gives a higher level: 100 MB gives 2, 150 gives 1 and 512 gives 0. The pilot
    // number must survive all three calls of cfg_SetDefaults.
    for (auto [mb, level] : {std::pair{100, 2}, {150, 1}, {512, 0}}) {
        cfg_MemoryMB = mb;
        cfg_SetDefaults();
        EXPECT_EQ(cfg_Settings.detail.texture_res, level) << mb;
    }
    EXPECT_EQ(cfg_Settings.player_index, 3);
}

// The directory "missing" does not exist, and the writer does not create it; it reports false and
// the program carries on.
TEST_F(CfgFile, UncreatableFileIsSkipped) { EXPECT_FALSE(cfg_WriteTo(dir.file("missing/kqv.cfg").c_str())); }

}  // namespace
