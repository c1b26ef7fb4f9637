// The graphics device layer on the null device: start-up, device creation, loss, frames, the
// registry, gamma, snapshots, the interface table, capabilities and workarounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx_fixture.h"
#include "platform/cpu.h"
#include "platform/gfxdev_null.h"
#include "scratch.h"

namespace {

using gfxtest::CountOf;
using gfxtest::GhwNull;

// Test bodies run after the fixture has called ghw_Init, so the call here is already the second
// one. The other tests lean on the same start: they read the log or create a device without any
// set-up of their own.
TEST_F(GhwNull, SecondInitIsRefusedAndLogged) {
    EXPECT_EQ(GHW_ERR_ALREADYINIT, ghw_Init());
    EXPECT_EQ(1, CountOf(Log(), "Error: ZEdu has already been initted\n"));
}

// Both bad arguments are refused while no device exists, and a repeat of valid arguments is
// refused while one does. A refused call leaves the existing device in place.
TEST_F(GhwNull, CreateDeviceArgumentErrors) {
    EXPECT_EQ(GHW_ERR_BADWINDOW, ghw_CreateDevice(nullptr, nullptr, 0, 640, 480, 1, 1, 3, 0));
    // Adapters are numbered from 0, so the count itself is the first index out of range.
    EXPECT_EQ(GHW_ERR_BADADAPTER, ghw_CreateDevice(nullptr, window, ghw_GetAdapterCount(), 640, 480, 1, 1, 3, 0));
    ASSERT_EQ(0, Create());
    EXPECT_EQ(GHW_ERR_ALREADYINIT, ghw_CreateDevice(nullptr, window, 0, 640, 480, 1, 1, 3, 0));
    std::string log = Log();
    // The calls above ask for the same 640x480 mode, yet the line is counted once: a refused call
    // returns before it is logged.
    EXPECT_EQ(1, CountOf(log, "CreateDevice:  device:0   640x480  Z  Fullscreen  c32_d32  aa0\n"));
    EXPECT_EQ(1, CountOf(log, "Found valid display combination\n"));
    EXPECT_EQ(1, CountOf(log, "Driver:   WHQL certified\nDriver:   DX8 level\n"));
    EXPECT_EQ(1, CountOf(log, "Supports: T&L:YES  HWVS:YES  HWPS:YES  PALSKIN:NO\n"));
}

TEST_F(GhwNull, ThirtyTwoBitFallsBackThroughBothSixteenBitTables) {
    // The two hooks decide what the null adapter supports. Together they leave one kind of match,
    // a 16-bit display with a 16-bit back buffer and a D16 depth buffer, so a search that begins
    // with 32-bit formats has to run far down its lists.
    gfxnull_Config().deviceType = [](uint32_t display, uint32_t back, bool) {
        return display == GFXFMT_R5G6B5 && back == GFXFMT_R5G6B5;
    };
    gfxnull_Config().deviceFormat = [](uint32_t, uint32_t, uint32_t, uint32_t f) { return f == GFXFMT_D16; };
    ASSERT_EQ(0, Create(0, 640, 3));
    // Each tried combination writes one line: 12 and then 20 are refused, and the next is taken,
    // 33 in all. Adding, removing or reordering format table entries changes this sum.
    EXPECT_EQ(12 + 20 + 1, CountOf(Log(), "Testing display format:"));
    EXPECT_EQ(uint32_t(GFXFMT_D16), ghw_Device().depthFormat);
    // D16 spends all its bits on depth, so the stencil count must follow the format found and not
    // the one first asked for.
    EXPECT_EQ(0, ghw_Device().stencilBits);

    // The live device has to go first, otherwise Create would stop at GHW_ERR_ALREADYINIT and
    // never search. The deviceType hook set above stays in force for the second search.
    ghw_DestroyDevice();
    gfxnull_Config().deviceFormat = [](uint32_t, uint32_t, uint32_t, uint32_t) { return false; };
    EXPECT_EQ(-1, Create(0, 640, 3));
    EXPECT_EQ(1, CountOf(Log(), "Unable to find any valid display combinations\n"));
}

TEST_F(GhwNull, WideFullScreenNeedsHardwareTransform) {
    // Clearing this one capability bit makes the adapter refuse a full-screen mode 1280 wide,
    // while the same width in a window (first argument 1) is still created.
    gfxnull_Config().adapters[0].caps.devCaps &= ~GFXDEVCAPS_HWTRANSFORMANDLIGHT;
    EXPECT_EQ(-1, Create(0, 1280, 3));
    // No format was tested, so the width is refused before the search starts and not because the
    // search ran dry.
    EXPECT_EQ(0, CountOf(Log(), "Testing display format:"));
    EXPECT_EQ(0, Create(1, 1280, 3));
}

// A requested level is used only when the adapter reports that type, and otherwise falls back to 0
// without failing the creation. Here just type 4 works, so level 2 gives 0 and level 4 gives 4.
// Level 40 must end as 0 too, although shifting a 32-bit value by 40 is undefined in C++.
TEST_F(GhwNull, AntialiasLevelNeedsItsBitInTheMask) {
    gfxnull_Config().multiSample = [](uint32_t, bool, uint32_t type) {
        return type == 4 ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    };
    struct Case {
        int32_t level;
        uint32_t expected;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 4}, {40, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, Create(0, 640, 3, c.level));
        EXPECT_EQ(c.expected, ghw_Device().present.multiSampleType) << c.level;
        GhwCaps caps{};
        ghw_GetCaps(&caps);
        // Bit 4 is 0x10 and bit 1 is 0x02, together 0x12. The mask describes the adapter, so it is
        // the same whichever level was asked for.
        EXPECT_EQ(0x12, caps.aaModes);  // type 4, and bit 1 for any
        ghw_DestroyDevice();
    }
}

// The callbacks are lambdas without captures, so their counts live outside the test. The test sets
// both to 0 before it installs them.
int g_released, g_restored;

// Follows one loss from start to end: a lost device is reported on each check and left alone, and
// once it can be reset a single check releases, resets and restores it, then returns -1 for that
// frame. The next check returns 0.
TEST_F(GhwNull, DeviceLossIsWaitedOutThenReset) {
    ASSERT_EQ(0, Create());
    GfxDevice* d = ghw_GetDevice();
    g_released = g_restored = 0;
    ghw_SetDeviceCallbacks([] { ++g_released; }, [] { ++g_restored; });
    // A gamma other than 1 is set before the loss, so that there is a ramp for the reset to put
    // back.
    ghw_SetGamma(2.0f);
    EXPECT_EQ(0, ghw_CheckDevice());
    gfxnull_SetCooperativeLevel(d, GFX_ERR_DEVICELOST);
    EXPECT_EQ(GHW_ERR_DEVICELOST, ghw_CheckDevice());
    EXPECT_EQ(GHW_ERR_DEVICELOST, ghw_CheckDevice());
    // Nothing is released while the device is merely lost. Releasing waits until a reset is
    // possible, however many checks come before.
    EXPECT_EQ(0, g_released);
    // Drops the calls recorded so far, among them those from SetGamma, so that the sums below
    // cover the reset alone.
    gfxnull_ClearCalls(d);
    gfxnull_SetCooperativeLevel(d, GFX_ERR_DEVICENOTRESET);
    EXPECT_EQ(-1, ghw_CheckDevice());  // reset now, this frame skipped
    EXPECT_EQ(1, g_released);
    EXPECT_EQ(1, g_restored);
    int resets = 0, gammas = 0;
    // Each comparison adds 0 or 1, and the comma operator keeps both sums inside the loop's single
    // statement.
    for (const GfxCall& c : *gfxnull_Calls(d)) resets += c.op == GFXCALL_RESET, gammas += c.op == GFXCALL_GAMMA;
    EXPECT_EQ(1, resets);
    // The ramp is sent to the device again once as part of the reset, without the caller setting
    // gamma a second time.
    EXPECT_EQ(1, gammas);
    EXPECT_EQ(0xFFFF, gfxnull_GammaRamp(d)->red[255]);
    // The test does not set the cooperative level back itself, so 0 here shows that the reset
    // ended the loss.
    EXPECT_EQ(0, ghw_CheckDevice());
    EXPECT_EQ(1, CountOf(Log(), "Resetting device....\n"));
    // Removes the callbacks, so that nothing after this test counts into the two globals.
    ghw_SetDeviceCallbacks(nullptr, nullptr);
}

TEST_F(GhwNull, ScenesAndFrames) {
    // ghw_Init has run but no device exists yet, and that is what this error reports.
    EXPECT_EQ(GHW_ERR_NOTINIT, ghw_CheckDevice());
    ASSERT_EQ(0, Create());
    // The counter is compared with its value here, so the test does not depend on where counting
    // starts.
    uint32_t frame = ghw_FrameCounter();
    EXPECT_EQ(0, ghw_BeginScene());
    // Scenes do not nest. The refused call leaves the first scene open, which is why one EndScene
    // is enough.
    EXPECT_EQ(GHW_ERR_SCENEOPEN, ghw_BeginScene());
    EXPECT_EQ(0, ghw_EndScene());
    // Cleared by hand, so that the 1 read after Present must have been written by Present.
    ghw_Device().forceAll = 0;
    EXPECT_EQ(0, ghw_Present());
    EXPECT_EQ(frame + 1, ghw_FrameCounter());
    EXPECT_EQ(1, ghw_Device().forceAll);
}

// A version other than 3 must leave the caller's table untouched, and version 3 must put each
// function at its fixed slot number, because callers reach the functions by position.
TEST_F(GhwNull, InterfaceTableOnlyForVersionThree) {
    Ghw table;
    // The address of the table cannot equal that of a function, so a slot still holding it has not
    // been written.
    void* const mark = &table;
    for (void*& s : table.slot) s = mark;
    for (int32_t version : {2, 4}) {
        EXPECT_EQ(-1, ghw_GetInterface(&table, version));
        for (void* s : table.slot) EXPECT_EQ(mark, s);
    }
    EXPECT_EQ(2, CountOf(Log(), "Mismatched ZEdu version!\n"));
    EXPECT_EQ(0, ghw_GetInterface(&table, 3));
    EXPECT_EQ(reinterpret_cast<void*>(&ghw_CreateDevice), table.slot[0]);
    EXPECT_EQ(reinterpret_cast<void*>(&ghw_GetCaps), table.slot[4]);
    EXPECT_EQ(reinterpret_cast<void*>(&ghw_SetFogRange), table.slot[48]);
    // These three slots are not written even on success. They keep whatever the caller had there,
    // so a table that was not cleared first cannot be tested for null at these positions.
    for (int unfilled : {13, 22, 24}) EXPECT_EQ(mark, table.slot[unfilled]);
}

TEST_F(GhwNull, SnapshotCopiesThroughTheGammaRampInsideTheSurface) {
    ASSERT_EQ(0, Create(1, 8, 3));  // an 8 x 6 back buffer
    // The back buffer has 8 * 6 = 48 pixels. The 16 entries left over show any write past the
    // picture.
    uint32_t px[64];
    // A null buffer and a capacity of 0 are refused before the log line is written, which the
    // count of 0 below confirms.
    EXPECT_EQ(-1, ghw_GetSnapshot(nullptr, nullptr, 4, 1));
    EXPECT_EQ(-1, ghw_GetSnapshot(nullptr, px, 0, 1));
    EXPECT_EQ(0, CountOf(Log(), "Taking Snapshot\n"));

    ghw_GetDevice()->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF804020u, 1.0f, 0);
    for (uint32_t& p : px) p = 0xDEADBEEF;
    // With 0 as the last argument the call succeeds and is logged, but the buffer keeps its
    // filler.
    EXPECT_EQ(0, ghw_GetSnapshot(nullptr, px, 64, 0));
    EXPECT_EQ(0xDEADBEEFu, px[0]);
    EXPECT_EQ(1, CountOf(Log(), "Taking Snapshot\n"));

    // Gamma 1 maps every channel to itself, so 0xFF804020 comes back as 0x804020: colours
    // unchanged, alpha dropped.
    ghw_SetGamma(1.0f);
    EXPECT_EQ(0, ghw_GetSnapshot(nullptr, px, 64, 1));
    EXPECT_EQ(0x804020u, px[0]);
    EXPECT_EQ(0x804020u, px[47]);
    EXPECT_EQ(0xDEADBEEFu, px[48]);  // 8 x 6 pixels, no more

    // A rectangle reaching past the surface gets only the pixels inside it.
    for (uint32_t& p : px) p = 0xDEADBEEF;
    // Left 6, top 4 and a far corner well outside. Cut to the 8 x 6 surface this leaves columns 6
    // and 7 of rows 4 and 5, four pixels written to px[0] to px[3].
    const int32_t rect[4] = {6, 4, 100, 100};
    EXPECT_EQ(0, ghw_GetSnapshot(rect, px, 64, 1));
    EXPECT_EQ(0x804020u, px[3]);
    EXPECT_EQ(0xDEADBEEFu, px[4]);

    // Gamma 2 squares each channel on a scale of 0 to 1: 0x80 is 128, and 128 * 128 / 255 is about
    // 64, or 0x40. In the same way 0x40 becomes 0x10 and 0x20 becomes 0x04. The capacity of 1
    // stops the copy after one pixel.
    ghw_SetGamma(2.0f);
    EXPECT_EQ(0, ghw_GetSnapshot(nullptr, px, 1, 1));
    EXPECT_EQ(0x401004u, px[0]);
}

TEST_F(GhwNull, GammaRampAndItsLowerLimit) {
    ghw_SetGamma(1.0f);
    EXPECT_EQ(0, ghw_GammaRamp().red[0]);
    // At gamma 1 entry i is 257 * i, which spreads 0 to 255 exactly over 0 to 65535, since 257 *
    // 255 = 65535.
    EXPECT_EQ(257 * 128, ghw_GammaRamp().green[128]);
    EXPECT_EQ(65535, ghw_GammaRamp().blue[255]);
    EXPECT_EQ(1, CountOf(Log(), "Setting Gamma to 1.000000\n"));
    // An exponent of 0 would make the ramp flat and a negative one would turn it upside down. The
    // lower limit must keep it rising to full scale for both.
    for (float g : {0.0f, -3.0f}) {
        ghw_SetGamma(g);
        const GfxGammaRamp& r = ghw_GammaRamp();
        EXPECT_EQ(65535, r.red[255]);
        // Starts at 1 because each entry is compared with the one before. ASSERT ends the test at
        // the first fall instead of reporting up to 255 of them.
        for (int i = 1; i < 256; ++i) ASSERT_LE(r.red[i - 1], r.red[i]);
        EXPECT_GT(r.red[1], 0);
    }
}

TEST_F(GhwNull, LeakReport) {
    ghw_ReportLeaks();
    EXPECT_EQ(1, CountOf(Log(), "All objects have been deallocated\n"));
    {
        // A GResource is counted while it lives, so the end of this block takes all three off
        // again. Serials rise by one per object, in the order of the declarators.
        GResource a(GHW_KIND_TEXTURE), b(GHW_KIND_TEXTURE), c(GHW_KIND_FONT);
        EXPECT_EQ(a.serial + 1, b.serial);
        ghw_ReportLeaks();
    }
    std::string log = Log();
    EXPECT_EQ(1, CountOf(log, "2 GTexture objects remaining\n1 GFont objects remaining\n"));
    // Still one after two reports: the line comes from the first, and a report that finds live
    // objects does not add it.
    EXPECT_EQ(1, CountOf(log, "All objects have been deallocated\n"));
    // Arguments with nothing behind them get a harmless answer (a placeholder name, 0 or null), so
    // callers can print or test the result directly.
    EXPECT_STREQ("<Unknown>", ghw_KindName(8));
    EXPECT_EQ(0u, ghw_GetMemStat(3));
    EXPECT_EQ(nullptr, ghw_GetSysMaterial(7));
    ghw_MemAdd(10, 100);  // a category outside 1..9 is not counted
    EXPECT_EQ(0u, ghw_MemCounter(10));
}

TEST_F(GhwNull, LogStartsWithItsHeaderAndExpandsMarkers) {
    std::string log = Log();
    // Position 0 means the file begins with this header, with nothing logged ahead of it.
    ASSERT_EQ(0u, log.find(std::string(64, '-') + "\nGHW.TXT - LOG FILE - "));
    EXPECT_EQ(1, CountOf(log, "ZEdu2 Release Version\n"));
    EXPECT_EQ(1, CountOf(log, "OS:        OS_Other\nCPU class: "));
    EXPECT_EQ(1, CountOf(log, "DXVersion: DirectX 8.1 detected\n"));
    EXPECT_EQ(1, CountOf(log, "Device 0:  Null graphics device\n           null\n           1.0.0.1\n"));
    ghw_Log("<break>");
    ghw_Log("<Guid>");
    // The string holds the log as it was when read, so it must be read again to see the two new
    // lines. Neither marker may stand there as typed.
    log = Log();
    EXPECT_EQ(std::string::npos, log.find("<break>"));
    EXPECT_EQ(1, CountOf(log, "GUID:       "));
}

// One short measurement, however busy the machine: start-up waits for it.
TEST_F(GhwNull, CpuClockIsMeasuredOnceAndQuickly) {
    // Setting 0 forgets the stored clock, so the next call has to measure.
    ghw_SetCpuClock(0);
    const auto t0 = std::chrono::steady_clock::now();
    uint32_t first = ghw_MeasureCpuClock();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 80.0);
    // The result is in Hz, rounded to whole MHz.
    EXPECT_EQ(0u, first % 1000000);
    // Two separate measurements could differ, so an equal result points to the stored value.
    EXPECT_EQ(first, ghw_MeasureCpuClock());
    // A platform without a cycle counter reads 0, and then there is nothing to compare with.
    if (plat_ReadTsc() != 0) {
        // The cycle counter's own rate over a longer stretch.
        const uint64_t c0 = plat_ReadTsc(), n0 = plat_Nanoseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const uint64_t c1 = plat_ReadTsc(), n1 = plat_Nanoseconds();
        // Cycles per nanosecond times 1000 gives MHz: 600,000,000 cycles in 200,000,000 ns is 3,
        // so 3000 MHz.
        const double mhz = double(c1 - c0) / double(n1 - n0) * 1000.0;
        // A 32-bit count of Hz ends just below 4295 MHz, so a faster counter is compared with
        // 4294. At 3000 MHz the tolerance is 30 + 2 = 32 MHz.
        EXPECT_NEAR(double(first) / 1e6, std::min(mhz, 4294.0), 0.01 * mhz + 2.0);
    }
    ghw_SetCpuClock(1000000000u);
    EXPECT_EQ(1000000000u, ghw_MeasureCpuClock());
}

TEST_F(GhwNull, NamesOfFormatsAndDepthModes) {
    EXPECT_STREQ("D3DFMT_R5G6B5", ghw_FormatName(GFXFMT_R5G6B5));
    EXPECT_STREQ("D3DFMT_DXT3", ghw_FormatName(GFXFMT_DXT3));
    // An unknown value gets a printable text and not null, so the result can go straight into a
    // log line.
    EXPECT_STREQ("<Unknown>", ghw_FormatName(12345));
    EXPECT_STREQ("c16_d16", ghw_DepthFormatName(16));
    EXPECT_STREQ("c16_d32", ghw_DepthFormatName(2));
    EXPECT_STREQ("c32_d32", ghw_DepthFormatName(32));
    EXPECT_STREQ("<Unknown>", ghw_DepthFormatName(4));
}

// Fabricated adapters and the workarounds they get.
TEST_F(GhwNull, VendorWorkarounds) {
    // Each row names one capability field through a pointer to member, so a single loop can check
    // a different field for every board.
    struct Case {
        uint32_t vendor, device;
        uint64_t driverVersion;
        const char* logLine;  // must appear
        int32_t GhwCaps::*field;
        int32_t value;
    } cases[] = {
        {0x10DE, 0x110, 5000, "VENDOR_NVIDIA\nStaticVB workaround enabled\n", &GhwCaps::staticVBOk, 0},
        {0x10DE, 0x101, 5000, "VENDOR_NVIDIA\n", &GhwCaps::texMatrixReflection, 0},
        {0x10DE, 0x40, 4100, "Multipass workaround enabled\n", &GhwCaps::multipass, 1},
        {0x10DE, 0x251, 5000, "VENDOR_NVIDIA\n", &GhwCaps::nvidiaGf4, 1},
        {0x10DE, 0x301, 5000, "VENDOR_NVIDIA\n", &GhwCaps::nvidiaNv30, 1},
        {0x121A, 1, 0, "VENDOR_3DFX\n", &GhwCaps::maxTexWidth, 256},
        {0x121A, 3, 0, "VENDOR_3DFX\n", &GhwCaps::texOpCaps, 0},
        {0x121A, 5, 0, "VOODOO3\n", &GhwCaps::maxTexHeight, 256},
        {0x121A, 9, 0, "VENDOR_3DFX\n", &GhwCaps::texOpCaps, 1},  // another 3dfx board: the three flags alone
        {0x1002, 0x4742, 0, "VENDOR_ATI\n", &GhwCaps::texOpCaps, 0},
        {0x1002, 0x4C42, 0, "Tristrip workaround enabled\n", &GhwCaps::texOpCaps, 1},
        {0x1002, 0x514C, 0, "VENDOR_ATI\n", &GhwCaps::atiR200, 1},
        {0x10D9, 0, 0, "", &GhwCaps::texOpCaps, 0},
        {0x8086, 0x7121, 0, "VENDOR_INTEL\n", &GhwCaps::texOpCaps, 1},
        {0x102B, 0, 0, "VENDOR_MATROX\n", &GhwCaps::maxTexWidth, 4096},
    };
    for (const Case& c : cases) {
        // The identifier is changed after ghw_Init, so these workarounds must be chosen from what
        // Create and the calls after it read.
        GfxNullAdapter& a = gfxnull_Config().adapters[0];
        a.identifier.vendorId = c.vendor;
        a.identifier.deviceId = c.device;
        a.identifier.driverVersion = c.driverVersion;
        ASSERT_EQ(0, Create());
        GhwCaps caps{};
        ghw_GetCaps(&caps);
        EXPECT_EQ(c.value, caps.*c.field) << std::hex << c.vendor << " " << c.device;
        // At least one, not exactly one: the log grows through the whole loop, and rows of the
        // same vendor repeat its line.
        EXPECT_GE(CountOf(Log(), c.logLine), 1) << c.logLine;
        ghw_DestroyDevice();
    }
    // 3dfx and the 16-bit textures, Intel and the CURRENT argument.
    gfxnull_Config().adapters[0].identifier.vendorId = 0x121A;
    gfxnull_Config().adapters[0].identifier.deviceId = 1;
    ASSERT_EQ(0, Create());
    EXPECT_TRUE(ghw_Device().textures16);
    EXPECT_TRUE(ghw_Device().forceBlend);
    ghw_DestroyDevice();
    gfxnull_Config().adapters[0].identifier.vendorId = 0x8086;
    gfxnull_Config().adapters[0].identifier.deviceId = 0x7800;
    gfxnull_Config().adapters[0].identifier.subSysId = 0x01001092;
    ASSERT_EQ(0, Create());
    // Intel's vendor id alone is not enough to set this flag.
    EXPECT_FALSE(ghw_Device().noCurrentFirstArg);
    ghw_DestroyDevice();
    // The board of this identifier is 3dfx device 2 whatever its ids say, its own vendor's included.
    for (uint32_t vendor : {0x121Au, 0x1234u}) {
        GfxNullAdapter& a = gfxnull_Config().adapters[0];
        a.identifier.vendorId = vendor;
        // Neither this id nor, in the second pass, the vendor matches 3dfx device 2, so the
        // identifier below has to decide.
        a.identifier.deviceId = 9;
        a.identifier.deviceIdentifier = {0xD7B70EE0u, 0x4340, 0x11CF, {0x7D, 0x63, 0x01, 0x20, 0xA5, 0xC2, 0xC9, 0x35}};
        ASSERT_EQ(0, Create());
        EXPECT_TRUE(ghw_Device().noMultitexture) << std::hex << vendor;
        EXPECT_TRUE(ghw_Device().threeStageDetail) << std::hex << vendor;
        ghw_DestroyDevice();
    }
}

// NVIDIA drivers before build 650 (the low word of the version's low part) turn the multilight
// workaround on, and with it the dynamic lights off.
TEST_F(GhwNull, OldNvidiaDriversHaveNoDynamicLights) {
    const char* const kLine = "Multilight workaround enabled\n";
    // Only the low 16 bits of the version are compared with 650. (3 << 16) | 100 is 196708 as a
    // whole number, but its low word is 100, so the workaround is on. (1 << 16) | 5216 has the low
    // word 5216, so it is off.
    struct Case {
        uint32_t vendor;
        uint64_t driverVersion;
        bool multilight;
    } cases[] = {
        {0x10DE, 600, true},
        {0x10DE, (uint64_t(0x0006000E) << 32) | (13u << 16) | 649u, true},  // product 6.14, sub-version 13
        {0x10DE, 650, false},
        {0x10DE, (uint64_t(0x0006000E) << 32) | (1u << 16) | 5216u, false},
        {0x10DE, (3u << 16) | 100u, true},  // the sub-version above the build does not count
        {0x1002, 600, false},               // another vendor's build numbers mean nothing here
    };
    const int32_t at[3] = {0, 0, 0};
    for (const Case& c : cases) {
        GfxNullAdapter& a = gfxnull_Config().adapters[0];
        a.identifier.vendorId = c.vendor;
        a.identifier.deviceId = 0x40;
        a.identifier.driverVersion = c.driverVersion;
        // The log keeps the lines of earlier cases, so each case looks at the growth of the count
        // and not at the total.
        const int linesBefore = CountOf(Log(), kLine);
        ASSERT_EQ(0, Create());
        GhwCaps caps{};
        ghw_GetCaps(&caps);
        EXPECT_EQ(c.multilight ? 1 : 0, caps.multilight) << std::hex << c.driverVersion;
        EXPECT_EQ(c.multilight ? 1 : 0, CountOf(Log(), kLine) - linesBefore) << std::hex << c.driverVersion;
        // Empties the light pool first, so that a handle of 0 means lights are turned off and not
        // that the pool is full.
        light_Reset();
        const uint16_t handle = light_Alloc(at, 4 << 16, 0xFFFFFF, LIGHT_PERMANENT, -1);
        EXPECT_EQ(c.multilight, handle == 0) << std::hex << c.driverVersion;
        light_Reset();
        ghw_DestroyDevice();
    }
}

TEST_F(GhwNull, DisplayModeLists) {
    GfxNullAdapter& a = gfxnull_Config().adapters[0];
    a.identifier.vendorId = 0x10DE;
    a.identifier.deviceId = 0x100;
    struct Case {
        // The results differ by cause: 0 for a usable listed mode, -1 for one that is refused, and
        // the bad-adapter code also for depth 4, a depth mode that has no name either.
        int32_t w, h, depth, expected;
    } cases[] = {{1280, 1024, 3, -1}, {1024, 768, 3, 0}, {1600, 1200, 32, -1}, {640, 480, 4, GHW_ERR_BADADAPTER}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, ghw_ValidateDisplayMode(0, c.w, c.h, c.depth)) << c.w;
    // ghw_Init refuses to run twice, so the layer is shut down before it starts again with the new
    // vendor.
    ghw_Shutdown();
    a.identifier.vendorId = 0x1234;  // no list: any working mode is usable but not listed
    ASSERT_EQ(0, ghw_Init());
    EXPECT_EQ(GHW_ERR_MODENOTLISTED, ghw_ValidateDisplayMode(0, 1024, 768, 3));
    // With no working display format the answer is -1 again, so a mode that cannot work is told
    // apart from one that is merely not listed.
    gfxnull_Config().deviceType = [](uint32_t, uint32_t, bool) { return false; };
    EXPECT_EQ(-1, ghw_ValidateDisplayMode(0, 1024, 768, 3));
}

TEST_F(GhwNull, CapabilityRecordOfAnotherAdapter) {
    // Left uninitialised on purpose of the check: the values read below must all have been written
    // by the call. No device is created in this test.
    GhwCaps caps;
    EXPECT_EQ(-1, ghw_GetAdapterCaps(0, nullptr));
    EXPECT_EQ(0, ghw_GetAdapterCaps(0, &caps));
    EXPECT_EQ(1, caps.alwaysOne1);
    EXPECT_EQ(1, caps.whql);
    EXPECT_EQ(4, caps.maxTextures);
    EXPECT_EQ(0, caps.aaModes);  // only for the adapter of a live device
    EXPECT_EQ(1, caps.fogTable);
    uint32_t guid[4];
    // The null configuration has one adapter, so 1 is out of range. The GUID call reports that
    // with an error code, the name call below with a null pointer.
    EXPECT_EQ(GHW_ERR_BADADAPTER, ghw_GetAdapterGuid(1, guid));
    EXPECT_EQ(0, ghw_GetAdapterGuid(0, guid));
    EXPECT_EQ(0x6E756C6Cu, guid[0]);
    EXPECT_STREQ("Null graphics device", ghw_GetAdapterName(0));
    EXPECT_EQ(nullptr, ghw_GetAdapterName(1));
}

}  // namespace
