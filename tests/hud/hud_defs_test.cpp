// The HUD's definition files, mode word, declutter switches, blink timers, waypoint flag and save
// chunk, fed from files written by the HUD writer into the file layer's memory files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "character/player.h"
#include "client/client.h"
#include "engine/file.h"
#include "gfx/ctrlreg.h"
#include "hud/hud.h"
#include "hud/hud_controls.h"
#include "hud/hud_state.h"
#include "hud_writer.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// The fixture keeps the bytes of both definition files as members, so the buffers outlast the test
// body and are still there when TearDown takes the two names out of the file layer. The HUD state
// is global, so it is reset on both sides of a test.
class HudDefs : public ::testing::Test {
protected:
    std::vector<uint8_t> pos_, fx_;
    void SetUp() override { hud_ResetState(); }
    void TearDown() override {
        file_SetMemoryFile("hudpos.def", nullptr, 0);
        file_SetMemoryFile("hudfx.def", nullptr, 0);
        hud_ResetState();
    }
    // Registers both files and runs the real loader on them. The HUD state is left as it was, so a
    // second Load in one test shows what the loader carries over. A failed ASSERT here leaves just
    // this helper, and the test body goes on.
    void Load(const std::vector<fixtures::HudDefLine>& pos, const std::vector<fixtures::HudDefLine>& fx,
              bool scrambled) {
        pos_ = fixtures::hudDefFile(pos, scrambled);
        fx_ = fixtures::hudDefFile(fx, scrambled);
        ASSERT_TRUE(file_SetMemoryFile("hudpos.def", pos_.data(), int32_t(pos_.size())));
        ASSERT_TRUE(file_SetMemoryFile("hudfx.def", fx_.data(), int32_t(fx_.size())));
        hud_LoadDefs();
    }
    // Indexed by the HL_ constants; a key with two numbers keeps the second at the constant plus
    // one.
    const int32_t* L() const { return hud_State.layout.values; }
};

}  // namespace

TEST_F(HudDefs, EveryKeyIsReadPlainAndScrambled) {
    for (bool scrambled : {false, true}) {
        // Without this reset the scrambled pass could succeed on values left by the plain one.
        hud_ResetState();
        Load(fixtures::hudPosLines(false), fixtures::hudFxLines(false), scrambled);
        EXPECT_EQ(844, L()[HL_HUDSPINMAPX1]);
        EXPECT_EQ(800, L()[HL_HUDWIPX]);
        EXPECT_EQ(742, L()[HL_HUDWIPX + 1]);
        EXPECT_EQ(20, L()[HL_HUDPINGX]);
        EXPECT_EQ(60, L()[HL_HUDPINGY]);
        EXPECT_EQ(8, L()[HL_HUDPWRYS]);
        // 50 % x 2.55 truncated; 0.5 s x 62 truncated.
        EXPECT_EQ(127, hud_State.layout.baseAlpha);
        EXPECT_EQ(255, hud_State.layout.highAlpha);
        EXPECT_EQ(31, hud_State.layout.fadeTicks);
        EXPECT_EQ(0x00ffff00u, hud_State.layout.stanceColor[1]);
        EXPECT_STREQ("prone.tga", hud_State.layout.stance[2].name);
        EXPECT_STREQ("plate7.tga", hud_State.layout.statePlate[7].name);
        EXPECT_EQ(290, hud_State.layout.statePlate[7].x);
        EXPECT_STREQ("ahzback.tga", hud_State.layout.horizonBack);
        // The stored-only keys are kept too.
        EXPECT_NE(0, L()[HL_ldo_efamsempty + 1]);
        EXPECT_NE(0, L()[HL_FIRSTPTARGETNAMEY]);
        EXPECT_STREQ("hud", hud_State.modelName[0]);
        EXPECT_STREQ("invul", hud_State.modelName[8]);
        EXPECT_EQ(1, hud_GetWaypointFlag());
        EXPECT_EQ(0, hud_State.lastLogLines);
    }
}

TEST_F(HudDefs, MissingPingKeysGiveTenTenLeftAlignedAndOtherKeysKeepThePreviousMission) {
    Load(fixtures::hudPosLines(false), {}, false);
    // The second file holds a single position key and an empty effects list, so what is checked
    // below is either a default put in by the loader or a value left from the first load.
    Load({{"HUDSPINMAPX2", {"900"}}}, {}, false);
    EXPECT_EQ(10, L()[HL_HUDPINGX]);
    EXPECT_EQ(10, L()[HL_HUDPINGY]);
    EXPECT_EQ(0, L()[HL_HUDPINGRIGHT]);
    EXPECT_EQ(900, L()[HL_HUDSPINMAPX2]);
    EXPECT_EQ(844, L()[HL_HUDSPINMAPX1]);  // from the earlier file
}

TEST_F(HudDefs, HostileLinesAreRefusedWithALogLineAndLeaveTheRecordWhole) {
    Load(fixtures::hudPosLines(true), fixtures::hudFxLines(true), true);
    EXPECT_STREQ("stand.tga", hud_State.layout.stance[0].name);  // the over-long name is refused
    EXPECT_STREQ("ahzfrnt.tga", hud_State.layout.horizonFront);
    EXPECT_STREQ("invul", hud_State.modelName[1]);
    // Layout numbers may reach both int32 limits, so code that adds a size to a position has to
    // allow for overflow.
    EXPECT_EQ(INT32_MAX, L()[HL_HUDHLTHXS]);
    EXPECT_EQ(INT32_MIN, L()[HL_HUDHLTHYS]);
    EXPECT_EQ(0, L()[HL_AMMOCOUNTX]);
    EXPECT_EQ(0x1, hud_State.layout.declutterMask[HDG_CLOCK]);  // missing numbers count 0
    EXPECT_EQ(6, hud_State.lastLogLines);                       // 3 indices, 2 picture names, 1 model name
}

TEST_F(HudDefs, DeclutterLevelsAndElementTimers) {
    // The four numbers belong to levels 0 to 3, and a 1 shows the element. The spin map is on at
    // levels 0 and 1, the clock at level 3.
    Load({{"HUDDECLUT_SPINMAP", {"1", "1", "0", "0"}}, {"HUDDECLUT_CLOCK", {"0", "0", "0", "1"}}}, {}, false);
    const int32_t expectSpin[4] = {1, 1, 0, 0};
    for (int32_t level = 0; level < 4; ++level) {
        hud_SetDeclutter(level);
        EXPECT_EQ(expectSpin[level], hud_State.declutterSwitch[HDG_SPINMAP]) << level;
    }
    EXPECT_EQ(1, hud_State.declutterSwitch[HDG_CLOCK]);
    // A timer shows the level-0 picture whatever the level; the next declutter command goes back.
    hud_SetElementTimer(7, 40);
    // Both switches now hold their level-0 numbers, 1 for the spin map and 0 for the clock, though
    // the level is still 3.
    EXPECT_EQ(1, hud_State.declutterSwitch[HDG_SPINMAP]);
    EXPECT_EQ(0, hud_State.declutterSwitch[HDG_CLOCK]);
    EXPECT_EQ(3, hud_State.declutterLevel);
    // Level 3 is already current, yet the call must refill the switches. An early return for an
    // unchanged level would leave the timer's level-0 picture in place.
    hud_SetDeclutter(3);
    EXPECT_EQ(0, hud_State.declutterSwitch[HDG_SPINMAP]);
}

TEST_F(HudDefs, TimerSevenAtFortyBlinksTheSpinMap) {
    // Gives the timers a starting tick, so the first call in the loop counts 1 elapsed tick and
    // not 101.
    hud_RunTimers(100);
    hud_SetElementTimer(7, 40);
    for (int32_t left = 40; left >= 0; --left) {
        // Shown while bit 4 of the remaining count is set, which is 16 to 31, and again once the
        // timer has run out. Counts 40 to 32 and 15 to 1 are hidden.
        const bool shown = left == 0 || (left >= 16 && left <= 31);
        EXPECT_EQ(shown, hud_TimerShows(7)) << left;
        // The argument is an absolute tick: 101 when 40 are left, which brings the timer to 39,
        // and 141 on the last pass.
        hud_RunTimers(100 + 40 - left + 1);
    }
    EXPECT_EQ(0, hud_State.timer[7]);
    // The timers last ran at tick 141, so the jump to 1000 takes 859 ticks from a count of 5.
    hud_SetElementTimer(7, 5);
    hud_RunTimers(1000);  // elapsed beyond the count ends it at 0
    EXPECT_EQ(0, hud_State.timer[7]);
    hud_SetElementTimer(16, 5);  // no such timer
    hud_SetElementTimer(-1, 5);
}

TEST_F(HudDefs, ModeToggleAndColourAndIndicators) {
    EXPECT_EQ(3u, hud_GetMode());
    // The toggle turns a non-zero mode to 0 and 0 to 3. The 2 set here is not remembered.
    hud_SetMode(2);
    EXPECT_EQ(0u, hud_ToggleMode());
    EXPECT_EQ(3u, hud_ToggleMode());
    // Each call steps on to the next colour, so the order of this list is part of the check.
    for (uint32_t c : {0xff010101u, 0xff00ff00u, 0xffa0c0ffu, 0xffffff00u, 0xffff0101u, 0xffffffffu})
        EXPECT_EQ(c, hud_NextColor());
    hud_SetIndicator(3, 0x18000);
    hud_SetIndicator(4, 7);
    hud_SetIndicator(-1, 7);
    // The refused writes at 4 and -1 must leave the slots beside them, 3 and 0, unchanged.
    EXPECT_EQ(0x18000, hud_State.indicator[3]);
    EXPECT_EQ(0, hud_State.indicator[0]);
}

TEST_F(HudDefs, SaveChunkRoundTripsAndAShortOrMisshapenChunkFailsKeepingTheFlag) {
    const std::string path = testing::TempDir() + "hud_chunk.bin";
    ASSERT_GE(file_Create(path.c_str()), 0);
    // Five bytes ahead of the chunk make its offset non-zero, which proves the entry records the
    // position in the file.
    uint8_t lead[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(5, file_Write(lead, 5));
    hud_SetWaypointFlag(-7);
    HudSaveEntry entry{};
    ASSERT_EQ(1, hud_SaveState(&entry));
    EXPECT_EQ(5, entry.offset);
    EXPECT_EQ(1, entry.count);
    EXPECT_EQ(16, entry.size);
    // The file is closed before its length is measured: 5 lead bytes and one record of 16 give 21.
    file_CloseDisk();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(21, std::ftell(f));
    std::fclose(f);

    ASSERT_GE(file_OpenDisk(path.c_str()), 0);
    // A different value first, so the -7 read back can come from nowhere but the chunk.
    hud_SetWaypointFlag(1);
    EXPECT_EQ(1, hud_LoadState(&entry));
    EXPECT_EQ(-7, hud_GetWaypointFlag());
    hud_SetWaypointFlag(9);
    // From offset 10 just 11 of the 16 bytes remain. Two records of 8 also make 16 bytes but are
    // refused for their shape, and a size of 17 is refused as well.
    const HudSaveEntry shortRead{10, 1, 16}, wrongShape{5, 2, 8}, tooBig{5, 1, 17};
    for (const HudSaveEntry& e : {shortRead, wrongShape, tooBig}) {
        EXPECT_EQ(0, hud_LoadState(&e));
        EXPECT_EQ(9, hud_GetWaypointFlag());
    }
    file_CloseDisk();
}

TEST_F(HudDefs, PicturesLoadOnlyFromTargaAndPcxFiles) {
    // The -1 marks show that a failed load leaves the caller's width alone.
    int32_t w = -1, h = -1;
    EXPECT_EQ(nullptr, hud_LoadTexture("picture.bmp", &w, &h));
    EXPECT_EQ(nullptr, hud_LoadTexture("missing.tga", &w, &h));
    EXPECT_EQ(nullptr, hud_LoadTexture("missing.PcX", &w, &h));
    EXPECT_EQ(nullptr, hud_LoadTexture(nullptr, &w, &h));
    EXPECT_EQ(-1, w);
    hud_LoadTextures();  // nothing there: every slot stays empty
    for (const HudPictureSlot& s : hud_State.picture) EXPECT_EQ(nullptr, s.material);
    hud_FreeTextures();
}

TEST_F(HudDefs, ResetClearsTheDirectionDisplayAndSetsTheFlag) {
    // The checked values are first moved off their reset state; the waypoint flag resets to 1, so
    // it starts at 0.
    hud_SetWaypointFlag(0);
    hud_State.trackedCount = 3;
    hud_State.damage[5].life = 20;
    hud_Reset();
    EXPECT_EQ(1, hud_GetWaypointFlag());
    EXPECT_EQ(0, hud_State.trackedCount);
    EXPECT_EQ(0, hud_State.damage[5].life);
}

TEST_F(HudDefs, MetersFollowTheirValuesAnEighthATickIntoTheModelRegisters) {
    // A step moves the meter by an eighth of the gap: 80 / 8 is 10, then 10 + 70 / 8 is 18.75.
    hud_MeterStep(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(10.0f, hud_State.healthMeter);
    hud_MeterStep(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(18.75f, hud_State.healthMeter);
    ItemDef def{};
    def.hp = 100;
    def.mana = 50;
    DCB person{};
    person.def = &def;
    localperson_State.object = &person;
    hud_State.healthMeter = 50.0f, hud_State.secondMeter = 75.0f;  // above the maximum: 1.0
    hud_SetMeterRegisters();
    // Registers hold value over maximum in 16.16, held between 0 and 1: 50 of 100 is 0x8000, 75 of
    // 50 stops at 0x10000, and -5 gives 0.
    EXPECT_EQ(0x8000, model_State.ctrlRegs[model_CtrlRegIndex("HUD_HEALTH")]);
    EXPECT_EQ(0x10000, model_State.ctrlRegs[model_CtrlRegIndex("HUD_MANA")]);
    hud_State.healthMeter = -5.0f;
    hud_SetMeterRegisters();
    EXPECT_EQ(0, model_State.ctrlRegs[model_CtrlRegIndex("HUD_HEALTH")]);
    // The person is on this function's stack, so the global pointer is cleared before returning.
    localperson_State.object = nullptr;
    model_CtrlRegReset();
}

TEST_F(HudDefs, APureClientsMetersFollowTheValuesTheServerSent) {
    // No local person on a pure client: the meters come from the client's copy of its values.
    localperson_State.object = nullptr;
    netmode_State.networked = 1, netmode_State.host = 0;
    // One step from 0 takes an eighth of each value: 64 gives 8 and 32 gives 4.
    client_State.player.hitPoints = 64, client_State.player.secondMeter = 32;
    hud_StepUpdate();
    EXPECT_FLOAT_EQ(8.0f, hud_State.healthMeter);
    EXPECT_FLOAT_EQ(4.0f, hud_State.secondMeter);
    // The fixture resets just the HUD's state, so the client and network globals are put back
    // here.
    client_Reset();
    netmode_Reset();
}

TEST_F(HudDefs, RunTimeTexturesAreTheSameEveryTime) {
    uint32_t a[32 * 32], b[32 * 32];
    hud_MakeNoisePixels(a);
    hud_MakeNoisePixels(b);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
    int32_t dark = 0;
    for (uint32_t p : a) {
        EXPECT_EQ(p >> 24, p & 0xff);  // alpha and grey alike
        EXPECT_LE(p & 0xff, 254u);
        dark += (p & 0xff) < 64;
    }
    EXPECT_GT(dark, 32 * 32 / 2);  // mostly dark
    hud_MakeScanPixels(a);
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(0xff000000u, a[2 * 32 + x]);
        // Compared as a whole word, this bound fixes alpha at 0xff and red at 0xc0 or more.
        EXPECT_GE(a[3 * 32 + x], 0xffc0c0c0u);
        EXPECT_LE(a[3 * 32 + x], 0xffffffffu);
    }
}
