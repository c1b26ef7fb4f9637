// Display mode, the adapter list and the detail defaults, on the null graphics device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/display.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "scratch.h"

namespace {

// The error-box hook set in SetUp is a lambda without captures, so it hands its result to the
// tests through this string, as caption, a bar, then text. Empty means that no box has been shown
// since SetUp.
std::string g_box;

// Each test gets a hidden 64 x 48 window and a fresh null-device configuration. The tests make the
// device themselves, because they first edit the adapters it is built from.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend is chosen and its configuration reset before video starts, so nothing left
        // by an earlier test reaches this one.
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        gfxnull_ResetConfig();
        ASSERT_TRUE(plat_VideoStart());
        main_Display().window = plat_WindowCreate("display", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, main_Display().window);
        g_box.clear();
        main_SetErrorBox([](const char* caption, const char* text) { g_box = std::string(caption) + "|" + text; });
    }
    // Undoes SetUp in reverse: the device goes before the window it was made for. The hook, the
    // CPU clock and the null configuration are process-wide, so they are put back for the next
    // test.
    void TearDown() override {
        ghw_DestroyDevice();
        ghw_Shutdown();
        plat_WindowDestroy(main_Display().window);
        main_Display().window = nullptr;
        main_SetErrorBox(nullptr);
        ghw_SetCpuClock(0);
        gfxnull_ResetConfig();
    }
    testutil::ScratchDir dir;
};

TEST_F(Display, ListsAtMostThreeAdapters) {
    GfxNullAdapter a = gfxnull_DefaultAdapter();
    // Four adapters are one more than the list keeps. Only the third is renamed, so finding its
    // name in entries[2] shows that order is kept and the fourth is the one dropped.
    gfxnull_Config().adapters.assign(4, a);
    snprintf(gfxnull_Config().adapters[2].identifier.description, 512, "Third");
    ASSERT_EQ(1, main_EnumDevices());
    const MainDeviceList& list = main_DeviceList();
    EXPECT_EQ(3, list.count);
    EXPECT_STREQ("Third", list.entries[2].description);
    EXPECT_STREQ("6E756C6C-0001-0001-0001-020304050607", list.entries[0].identity);
    EXPECT_EQ(4, list.entries[1].caps.maxTextures);
    EXPECT_TRUE(g_box.empty());
}

TEST_F(Display, NoAdapterShowsABox) {
    gfxnull_Config().adapters.clear();
    EXPECT_EQ(0, main_EnumDevices());
    EXPECT_EQ("INIT3DHWDEVICELIST|NO_3DCARDS", g_box);
    EXPECT_EQ(0, main_DeviceList().count);
}

// An unknown code returns false but still yields 640 x 480, so both outputs are usable whatever
// the result.
TEST_F(Display, ResolutionCodes) {
    struct Case {
        int32_t code, w, h;
        bool known;
    } cases[] = {{3, 512, 384, true},   {6, 1024, 768, true}, {10, 2048, 1536, true},
                 {11, 640, 480, false}, {2, 640, 480, false}, {-5, 640, 480, false}};
    for (const Case& c : cases) {
        int32_t w, h;
        EXPECT_EQ(c.known, main_ResolutionSize(c.code, &w, &h)) << c.code;
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
}

TEST_F(Display, SetVideoModeMakesTheDeviceAndPublishesItsSize) {
    ASSERT_EQ(1, main_EnumDevices());
    main_Display().windowed = 1;
    ASSERT_EQ(1, main_SetVideoMode(5));
    EXPECT_EQ(800, main_Display().width);
    EXPECT_EQ(600, main_Display().height);
    EXPECT_EQ(5, main_Display().resolutionCode);
    // A code outside the list is not taken as an 11 x 11 mode.
    ASSERT_EQ(1, main_SetVideoMode(11));
    EXPECT_EQ(640, main_Display().width);
    // The fallback is stored as code 4, the real code of 640 x 480, and not as the rejected 11.
    EXPECT_EQ(4, main_Display().resolutionCode);
    GfxViewport v{};
    ghw_GetDevice()->GetViewport(&v);
    EXPECT_EQ(640u, v.width);
    // A failed device creation is reported, and the size stays as it was.
    gfxnull_Config().createDevice = [](uint32_t) { return GFX_ERR_NOTAVAILABLE; };
    // Code 6 would give 1024 x 768. After the failure the width is still 640, yet the former
    // device is already gone, so a remaining size does not mean that a device exists.
    EXPECT_EQ(0, main_SetVideoMode(6));
    EXPECT_EQ("INIT3DHWDEVICELIST|GHWINIT_ERR", g_box);
    EXPECT_EQ(640, main_Display().width);
    EXPECT_EQ(nullptr, ghw_GetDevice());
}

TEST_F(Display, WindowIsCentredButNeverOffTheDesktop) {
    struct Case {
        // First case: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. In the second, (800 -
        // 1024) / 2 = -112 is raised to 0. The third has differences of 1 and -1, which must both
        // end at 0.
        int32_t dw, dh, ww, wh, x, y;
    } cases[] = {{1920, 1080, 800, 600, 560, 240}, {800, 600, 1024, 768, 0, 0}, {641, 480, 640, 481, 0, 0}};
    for (const Case& c : cases) {
        int32_t x, y;
        main_CenteredPosition(c.dw, c.dh, c.ww, c.wh, &x, &y);
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
    }
}

// Each row sets up a machine and expects two sets of levels, each with an overall result. Rows
// three and four straddle the limits: 1051 MHz with 129 MB gives a live result of 3, while exactly
// 1050 MHz with 128 MB gives 2. Row one shows that 256 MB does not make up for 1000 MHz.
TEST_F(Display, DetailFromTheHardware) {
    struct Case {
        bool tnl, shaders;
        uint32_t mhz, texMemoryMb;
        SysDetail live;
        int32_t liveResult;
        SysDetail defaults;
        int32_t defaultResult;
    } cases[] = {
        {true, true, 1000, 256, {1, 1, 0, 3, 2, 1, 1, 1, 1, 0}, 2, {3, 2, 0, 3, 3, 2, 4, 1, 1, 0}, 2},
        {true, false, 600, 64, {0, 0, 1, 1, 0, 0, 1, 1, 1, 0}, 0, {2, 2, 0, 2, 3, 2, 4, 1, 1, 0}, 2},
        {true, true, 1051, 129, {2, 2, 0, 3, 3, 2, 1, 1, 1, 0}, 3, {3, 2, 0, 3, 3, 2, 4, 1, 1, 0}, 2},
        {true, true, 1050, 128, {1, 1, 1, 3, 2, 1, 1, 1, 1, 0}, 2, {2, 2, 0, 3, 3, 2, 4, 1, 1, 0}, 2},
        {true, true, 680, 64, {1, 1, 1, 3, 2, 1, 1, 1, 1, 0}, 2, {2, 2, 0, 3, 3, 2, 4, 1, 1, 0}, 2},
        {false, true, 2000, 256, {0, 0, 2, 1, 0, 0, 1, 0, 1, 1}, 0, {1, 1, 1, 1, 1, 1, 4, 0, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        GfxNullAdapter& a = gfxnull_Config().adapters[0];
        // The adapter is edited in place and keeps its values between rows, so the bit has to be
        // set as well as cleared.
        if (!c.tnl) a.caps.devCaps &= ~GFXDEVCAPS_HWTRANSFORMANDLIGHT;
        else a.caps.devCaps |= GFXDEVCAPS_HWTRANSFORMANDLIGHT;
        a.caps.pixelShaderVersion = c.shaders ? uint32_t(GFXPS_VERSION_1_1) : 0u;
        // Megabytes become bytes: 256 << 20 is 268435456.
        a.textureMemory = c.texMemoryMb << 20;
        ghw_SetCpuClock(c.mhz * 1000000u);
        // Listing the adapters and setting the mode again in every round makes the detail
        // functions see this row's adapter.
        ASSERT_EQ(1, main_EnumDevices());
        main_Display().windowed = 1;
        ASSERT_EQ(1, main_SetVideoMode(4));
        SysDetail live, defaults;
        EXPECT_EQ(c.liveResult, sysinfo_InitialDetail(&live)) << c.mhz;
        // The comparison covers every byte of a struct that starts uninitialised, so the call must
        // fill all of it.
        EXPECT_EQ(0, std::memcmp(&c.live, &live, sizeof live))
            << c.mhz << " " << live.terrain_detail << live.object_detail << live.texture_res << live.water_quality
            << live.shadow_quality << live.particle_density;
        EXPECT_EQ(c.defaultResult, sysinfo_DefaultDetail(&defaults));
        EXPECT_EQ(0, std::memcmp(&c.defaults, &defaults, sizeof defaults)) << c.mhz;
        ghw_DestroyDevice();
        ghw_Shutdown();
    }
    // A null pointer gives 0, which is also the live result of the weakest rows, so 0 alone does
    // not tell the two apart.
    EXPECT_EQ(0, sysinfo_InitialDetail(nullptr));
    EXPECT_EQ(0, sysinfo_DefaultDetail(nullptr));
}

}  // namespace
