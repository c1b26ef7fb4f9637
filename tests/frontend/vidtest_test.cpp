/*
 * Drives the video mode test with a scripted device instead of real graphics hardware. The fixture
 * puts its own functions into vidtest_State for the caps, mode check, device creation, message box
 * and text lookup. They answer from g_vt and record what they see in globals, which SetUp clears
 * before a test body runs. A typical test fills in the sizes the device accepts, calls
 * vidtest_Run, then checks its result against cfg_Settings, the summary text and the recorded
 * boxes. Device matching runs on the null graphics backend instead, and the name lookups need no
 * device.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/vidtest.h"
#include "gfx/display.h"
#include "platform/gfxdev.h"
#include "platform/gfxdev_null.h"
#include "scratch.h"

namespace {

// The fake device: which sizes validate, which answer "not listed" and which of those take a device.
struct VtDevice {
    // A size in usable passes on validation alone, so it need not be in creatable as well. A size
    // in unlisted passes only if creatable holds it too.
    std::vector<std::pair<int32_t, int32_t>> usable, unlisted, creatable;
    bool shallow = false;  // a depth-2 device can be made
    GhwCaps caps{};
    // Counts validate and tryDevice calls but not caps queries, so zero means no mode was probed.
    int32_t calls = 0;
};
// These are globals because the probe lambdas capture nothing and can reach the test's data no
// other way.
VtDevice g_vt;
std::vector<std::string> g_vtBoxes;
const char* g_vtSummaryFormat = nullptr;

bool vtHas(const std::vector<std::pair<int32_t, int32_t>>& list, int32_t w, int32_t h) {
    for (const auto& p : list)
        if (p.first == w && p.second == h) return true;
    return false;
}

class VideoTest : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    void SetUp() override {
        vidtest_Reset();
        cfg_SetDefaults();
        cfg_Reset();
        g_vt = VtDevice{};
        g_vt.caps.hwTnL = 1;
        g_vt.caps.dx8Driver = 1;
        g_vt.caps.maxTextures = 4;
        g_vtBoxes.clear();
        g_vtSummaryFormat = nullptr;
        VidtestProbe& p = vidtest_State.probe;
        p.caps = [](GhwCaps* out) {
            *out = g_vt.caps;
            return 0;
        };
        // Depth 2 is answered from shallow alone, whatever the size. For other depths usable is
        // looked up before unlisted, and a size in neither list gets the plain failure -1, which
        // differs from the "not listed" code.
        p.validate = [](int32_t w, int32_t h, int32_t depth) {
            ++g_vt.calls;
            if (depth == 2) return g_vt.shallow ? 0 : -1;
            if (vtHas(g_vt.usable, w, h)) return 0;
            return vtHas(g_vt.unlisted, w, h) ? int32_t(GHW_ERR_MODENOTLISTED) : -1;
        };
        p.tryDevice = [](int32_t w, int32_t h, int32_t depth) {
            ++g_vt.calls;
            return depth == 2 ? (g_vt.shallow ? 0 : -1) : vtHas(g_vt.creatable, w, h) ? 0 : -1;
        };
        vidtest_State.message = [](const char* caption, const char* text) {
            g_vtBoxes.push_back(std::string(caption) + "|" + text);
        };
        vidtest_State.text = [](const char* key) {
            return std::strcmp(key, "RESOLUTION_TEST_PASSED") == 0 && g_vtSummaryFormat ? g_vtSummaryFormat : "";
        };
    }
    void TearDown() override { vidtest_Reset(); }
};

TEST_F(VideoTest, OnlyTheSmallestSizeWorks) {
    g_vt.usable = {{640, 480}};
    EXPECT_EQ(1, vidtest_Run());
    const GameSettings& c = cfg_Settings;
    // Bit 1 stands for 640x480 and bit 2 for 800x600, while tested_res numbers the same sizes 4
    // and 5.
    EXPECT_EQ(1u << 1, c.resolution_bits);
    EXPECT_EQ(4, c.tested_res);
    // Follows the depth-2 probe: 1 here, where shallow is false, and 0 in the next test, where it
    // is true.
    EXPECT_EQ(1, c.hw3d_matchz);
    EXPECT_EQ(5, c.game_res);  // transform and lighting without both shader kinds
    const std::string& s = vidtest_State.summary;
    EXPECT_NE(std::string::npos, s.find("640x480: PASS")) << s;
    for (const char* size : {"800x600: FAIL", "1024x768: FAIL", "1280x1024: FAIL"})
        EXPECT_NE(std::string::npos, s.find(size)) << s;
    EXPECT_NE(std::string::npos, s.find("Highest resolution: 640x480")) << s;
    EXPECT_TRUE(testutil::fileExists("kqv.cfg"));
    ASSERT_EQ(2u, g_vtBoxes.size());
    EXPECT_EQ("RESOLUTION_TEST|PREPARE_FOR_RESTEST", g_vtBoxes[0]);
    EXPECT_EQ(0u, g_vtBoxes[1].find("RESOLUTION_TEST_COMPLETE|"));
}

TEST_F(VideoTest, UnlistedSizesCountWhenADeviceCanBeMade) {
    g_vt.usable = {{640, 480}};
    g_vt.unlisted = {{800, 600}, {1024, 768}};
    g_vt.creatable = {{800, 600}};
    g_vt.shallow = true;
    g_vt.caps.hwVertexShaders = g_vt.caps.hwPixelShaders = 1;
    EXPECT_EQ(1, vidtest_Run());
    const GameSettings& c = cfg_Settings;
    // 1024x768 is also unlisted but cannot be created, so its bit stays clear and the highest size
    // is 800x600.
    EXPECT_EQ((1u << 1) | (1u << 2), c.resolution_bits);
    EXPECT_EQ(5, c.tested_res);
    EXPECT_EQ(0, c.hw3d_matchz);
    EXPECT_EQ(6, c.game_res);
    // Both shader flags are still set, yet without transform and lighting the level drops from 6
    // to 4.
    g_vt.caps.hwTnL = 0;
    EXPECT_EQ(1, vidtest_Run());
    EXPECT_EQ(4, cfg_Settings.game_res);
}

TEST_F(VideoTest, NoUsableSizeFailsAndForgetsTheDevice) {
    // A stale name is planted so the check below proves that a failed run clears it.
    std::strcpy(cfg_Settings.hw3d_name, "old");
    EXPECT_EQ(0, vidtest_Run());
    EXPECT_STREQ("", cfg_Settings.hw3d_name);
    EXPECT_STREQ("", cfg_Settings.hw3d_guid);
    EXPECT_STREQ("RESOLUTION_TEST_FAILED", vidtest_State.summary);
    EXPECT_FALSE(testutil::fileExists("kqv.cfg"));
    ASSERT_FALSE(g_vtBoxes.empty());
    EXPECT_EQ("|RESOLUTION_TEST_FAILED", g_vtBoxes.back());
}

TEST_F(VideoTest, MarkerFileSkipsTheTestButAFolderDoesNot) {
    ASSERT_TRUE(testutil::writeFile("_VIDTEST.TXT", "x"));
    EXPECT_EQ(1, vidtest_Run());
    EXPECT_EQ(0, g_vt.calls);
    EXPECT_TRUE(g_vtBoxes.empty());
    std::remove("_VIDTEST.TXT");
    ASSERT_EQ(0, mkdir("_VIDTEST.TXT", 0700));
    // The run returns 0 because no size is usable; the call count shows that the probing took
    // place.
    EXPECT_EQ(0, vidtest_Run());
    EXPECT_GT(g_vt.calls, 0);
    rmdir("_VIDTEST.TXT");
}

TEST_F(VideoTest, SummaryFormatFromTheTextBankIsNeverAPrintfFormat) {
    g_vt.usable = {{640, 480}, {800, 600}};
    g_vtSummaryFormat = "%n%d%x [%s] [%s] %%";
    EXPECT_EQ(1, vidtest_Run());
    // Only %s and %% are replaced, the first %s by the result and the second by "Detected". %n, %d
    // and %x come out as plain text.
    EXPECT_STREQ("%n%d%x [PASS] [Detected] %", vidtest_State.summary);
}

TEST_F(VideoTest, DeviceMatchComparesNameAndIdentifier) {
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    gfxnull_ResetConfig();
    const std::string longName = "Renderer Of Rather Great Length Indeed";
    // The name has to be set before main_EnumDevices, which builds the entries read below.
    std::snprintf(gfxnull_Config().adapters.at(0).identifier.description, 64, "%s", longName.c_str());
    ASSERT_EQ(1, main_EnumDevices());
    const MainDeviceEntry& e = main_DeviceList().entries[0];
    char id[16];
    vidtest_DeviceIdentifier(e.identity, id, sizeof id);
    EXPECT_EQ(8u, std::strlen(id));
    struct Case {
        std::string name, guid;
        // vidtest_MatchDevice returns 0 for a match and 1 for a difference.
        int expected;
    } cases[] = {
        {longName.substr(0, 31), id, 0},
        {"RENDERER OF RATHER GREAT LENGTH", id, 0},  // case is not compared
        {"Another Renderer", id, 1},
        {longName.substr(0, 31), "00000000", 1},
    };
    for (const Case& c : cases) {
        std::snprintf(cfg_Settings.hw3d_name, sizeof cfg_Settings.hw3d_name, "%s", c.name.c_str());
        std::snprintf(cfg_Settings.hw3d_guid, sizeof cfg_Settings.hw3d_guid, "%s", c.guid.c_str());
        EXPECT_EQ(c.expected, vidtest_MatchDevice()) << c.name << " " << c.guid;
    }
    // The test takes the device as the configured one: afterwards the settings match it.
    g_vt.usable = {{640, 480}};
    EXPECT_EQ(1, vidtest_Run());
    EXPECT_EQ(0, vidtest_MatchDevice());
    ghw_Shutdown();
    gfxnull_ResetConfig();
}

TEST_F(VideoTest, LevelAndResolutionNames) {
    struct Case {
        VidtestLevelKind kind;
        int32_t level;
        const char* name;
    } cases[] = {
        {VIDTEST_TERRAIN, 3, "Highest"}, {VIDTEST_TERRAIN, 4, "Unknown"},   {VIDTEST_TEXTURE, 0, "High"},
        {VIDTEST_WATER, 0, "Unknown"},   {VIDTEST_WATER, 1, "Low"},         {VIDTEST_SHADOW, 2, "Unknown"},
        {VIDTEST_SHADOW, 3, "High"},     {VIDTEST_PARTICLE, -1, "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.name, vidtest_LevelName(c.kind, c.level)) << c.kind << " " << c.level;
    // Uses the numbering of tested_res. The names run from 4 to 10, and 11 checks the step past
    // the end.
    EXPECT_STREQ("640x480", vidtest_ResolutionName(4));
    EXPECT_STREQ("2048x1536", vidtest_ResolutionName(10));
    EXPECT_STREQ("Unknown", vidtest_ResolutionName(0));
    EXPECT_STREQ("Unknown", vidtest_ResolutionName(11));
}

}  // namespace
