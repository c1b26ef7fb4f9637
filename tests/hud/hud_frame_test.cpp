// The HUD frame as a whole: what stops it, what still runs with the HUD hidden, the powerup model
// cells on the null device, the chat and system lines (alpha from their ticks, read back as GL
// pixels), the title, zero and waypoint texts from a text bank, and the use-prompt point names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/model.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "terrain/view.h"
#include "textbank_writer.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// Metres to 16.16 fixed point, truncated towards zero: 5 becomes 0x50000, and 2.01 becomes 131727,
// just above the 131072 of 2 metres.
int32_t FrameMetres(double v) { return int32_t(v * 65536); }

// Runs the frame on the null device and judges it by the recorded device calls, not by pixels.
// SetUp meets the conditions a frame needs, with a living local person and a 640 x 480 view, so a
// test can take away one at a time.
class HudFrameCalls : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 640, 480);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{640, 480, 0, 0, 639, 479};
        def.category = 3;
        person.def = &def;
        person.def_index = 1;
        person.hit_points = 100;
        localperson_State.object = &person;
        ViewFrustum& f = view_State.current;
        f.left = f.top = 0, f.width = 640, f.height = 480;
    }
    // These globals belong to several modules and outlive the fixture. The local person pointer
    // matters most, since it points at a member of this object.
    void TearDown() override {
        localperson_State.object = nullptr;
        player_State.local.whiteFlash = 0;
        hud_Status = HudStatus{};
        missionclock_State.gameover = 0;
        cmdact_State.viewWord = 0;
        world_State.tickCount = world_State.stepCount = 0;
        for (int32_t& p : wpn_State.localPools.pools) p = 0;
        view_State.current = ViewFrustum{};
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    // Counts the draws recorded since the last ClearCalls, so a test clears just before the call
    // it measures.
    int32_t DrawCalls() const {
        int32_t n = 0;
        for (const GfxCall& c : Calls()) n += c.op == GFXCALL_DRAW;
        return n;
    }
    // True if some recorded viewport matches exactly; neither its place in the order nor the
    // number of matches is checked.
    bool HasViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_VIEWPORT && c.a == x && c.b == y && c.c == w && c.d == h) return true;
        return false;
    }
    ItemDef def{};
    DCB person{};
};

}  // namespace

TEST_F(HudFrameCalls, HiddenHudStillRunsTimersAndRingsAndTheGatesStopEverything) {
    hud_State.mode = 0;
    hud_SetElementTimer(7, 40);
    hud_State.damage[0] = HudDamageMarker{nullptr, {FrameMetres(5), 0, 0}, 62, 0};
    // Five ticks pass: the timer goes from 40 to 35 and the damage marker from 62 to 57, though
    // mode 0 draws nothing.
    world_State.tickCount = 5;
    ClearCalls();
    EXPECT_EQ(0, hud_DrawFrame());
    EXPECT_EQ(35, hud_State.timer[7]);
    EXPECT_EQ(57, hud_State.damage[0].life);
    EXPECT_EQ(0, DrawCalls());
    // The game-over flag, the white flash and a missing player stop the frame before anything runs.
    const struct {
        int32_t gameOver, flash;
        bool player;
    } gates[] = {{1, 0, true}, {0, 120, true}, {0, 0, false}};
    // The HUD is switched on again, so a return of 0 below is due to the gate and not to the
    // hidden mode.
    hud_State.mode = 3;
    for (const auto& g : gates) {
        missionclock_State.gameover = g.gameOver;
        player_State.local.whiteFlash = g.flash;
        localperson_State.object = g.player ? &person : nullptr;
        // Time moves on 3 ticks in each case. A timer that still ran would show 32 after the
        // first, so the steady 35 proves the frame stopped before the timers.
        world_State.tickCount += 3;
        EXPECT_EQ(0, hud_DrawFrame());
        EXPECT_EQ(35, hud_State.timer[7]);
    }
}

TEST_F(HudFrameCalls, PowerupModelsTakeCellsOfATenthColumnsOfFour) {
    ModelNode hudModel{};
    // The weapon's HUD model needs both this model and the weapon slot below; it is the 1 in the
    // counts that follow.
    hud_State.model[0] = &hudModel;
    WeaponDef weapon{};
    InventorySlot slot{};
    slot.def = &weapon;
    hud_Status.slot = &slot;
    // Powerups 1-5 at 40 and more; powerup 6 at 39 blinks with the step counter's bits 3 and 4.
    for (int32_t i = 1; i <= 5; ++i) wpn_State.localPools.pools[21 + i] = 40 + i;
    // Powerup i lives in pool 21 + i, so the sixth is pool 27, one below the 40 at which a powerup
    // is shown steadily.
    wpn_State.localPools.pools[27] = 39;
    EXPECT_EQ(0, hud_Draw3DHud(&person));  // the view word's bit 0 is off
    cmdact_State.viewWord = 1;
    // With bits 3 and 4 of the step counter clear, the blinking sixth powerup is in its hidden
    // phase. A count of 8 sets bit 3 and brings it back.
    world_State.stepCount = 0;
    ClearCalls();
    EXPECT_EQ(1 + 5, hud_Draw3DHud(&person));
    // A cell is a tenth of the view, 64 x 48. The first is at y 4 x 48 = 192, the fourth three
    // cells lower at 336, and the fifth goes back to 192 with x at 64.
    EXPECT_TRUE(HasViewport(0, 192, 64, 48));   // the first: 4 tenths below the top
    EXPECT_TRUE(HasViewport(0, 336, 64, 48));   // the fourth
    EXPECT_TRUE(HasViewport(64, 192, 64, 48));  // the fifth opens a second column
    EXPECT_FALSE(HasViewport(64, 240, 64, 48));
    // What is drawn after the powerups relies on the full viewport being restored.
    EXPECT_TRUE(HasViewport(0, 0, 640, 480));  // the whole view again at the end
    world_State.stepCount = 8;
    ClearCalls();
    EXPECT_EQ(1 + 6, hud_Draw3DHud(&person));
    EXPECT_TRUE(HasViewport(64, 240, 64, 48));
    // Without a weapon slot the powerups are not drawn either, though their pools are still full.
    hud_Status.slot = nullptr;
    EXPECT_EQ(0, hud_Draw3DHud(&person));  // no weapon slot, no HUD model
}

TEST_F(HudFrameCalls, ABarOfExtremeLayoutNumbersFillsNoMoreThanTheScreen) {
    int32_t* L = hud_State.layout.values;
    // 100 + INT32_MAX does not fit in 32 bits, and a width of INT32_MAX would mean some two
    // thousand million columns if the fill were not cut to the screen.
    L[HL_HUDHLTHX] = INT32_MIN, L[HL_HUDHLTHY] = 100, L[HL_HUDHLTHXS] = INT32_MAX, L[HL_HUDHLTHYS] = INT32_MAX;
    ClearCalls();
    hud_DrawDamageBar(0x10000, 5);
    // One line a screen column at most for the fill, and the outline.
    EXPECT_GT(DrawCalls(), 0);
    // 640 columns of fill, with 8 calls left over for the outline.
    EXPECT_LE(DrawCalls(), 640 + 8);
}

TEST(HudFrameTexts, LineSpacingWaypointLevelAndUsePoints) {
    // The spacing grows with the screen width, 12 at 640 pixels and so 24 at 1280.
    EXPECT_EQ(12, hud_TextLineSpacing(640));
    EXPECT_EQ(24, hud_TextLineSpacing(1280));
    // Heights are the first argument less the second. Both ends of the band from -2 to 2 metres
    // count as level, which is why -2.0 and 2.0 share cell 2 while -2.5 and 2.01 fall outside it.
    const struct {
        double height;
        int32_t cell;
        uint32_t color;
    } levels[] = {{-2.5, 1, 0xff20407fu}, {-2.0, 2, 0xff007000u}, {2.0, 2, 0xff007000u}, {2.01, 0, 0xff7f5000u}};
    for (const auto& l : levels) {
        uint32_t color = 0;
        EXPECT_EQ(l.cell, hud_WaypointLevel(FrameMetres(l.height), 0, &color)) << l.height;
        EXPECT_EQ(l.color, color) << l.height;
    }
    uint32_t color = 0;
    // In 32 bits INT32_MIN - INT32_MAX would wrap to 1 and look level, cell 2. The true difference
    // is far below, cell 1.
    EXPECT_EQ(1, hud_WaypointLevel(INT32_MIN, INT32_MAX, &color));  // no overflow at the extremes
    char own[40];
    EXPECT_STREQ("attach", hud_UsePointText("SIT", nullptr, own, sizeof own));
    EXPECT_STREQ("control", hud_UsePointText("control", nullptr, own, sizeof own));
    EXPECT_STREQ("UseGun", hud_UsePointText("usegun", nullptr, own, sizeof own));
    // A name without a use text gives null, so a caller has to test the result before printing it.
    EXPECT_EQ(nullptr, hud_UsePointText("camera", nullptr, own, sizeof own));
}

// The title, zero and waypoint-name texts through a game bank and a mission bank.
TEST(HudFrameTexts, TitleZeroAndWaypointNamesFromTheBanks) {
    text_Reset();
    // The bank bytes stay in scope until both file names are removed at the end of the test.
    const std::vector<uint8_t> game = fixtures::buildTextBank(
        {{"hud",
          {{"hud_mission", "Mission"},
           {"hud_scope_zero", "Zero %dm"},
           {"hud_scope_zero_auto", "Zero auto"},
           {"hud_scope_zero_none", "Zero off"}}},
         {"Overlays", {{"VIRAVIV_GAMETYPE", "Game: "}}},
         {"WPNames", {{"STRWPNAMEARMORY", "Armory"}, {"STRWPNAME004", "Bridge"}, {"STRWPNAME005", "Ford"}}}});
    // The mission bank renames point 4 and leaves out point 5, so one lookup must prefer this bank
    // and the other must fall through to the game bank.
    const std::vector<uint8_t> mission = fixtures::buildTextBank({{"WPNames", {{"STRWPNAME004", "Old bridge"}}}});
    ASSERT_TRUE(file_SetMemoryFile("hudgame.bin", game.data(), int32_t(game.size())));
    ASSERT_TRUE(file_SetMemoryFile("hudmission.bin", mission.data(), int32_t(mission.size())));
    text_State.gameBank = text_LoadBank("hudgame.bin", 4096);
    text_State.missionBank = text_LoadBank("hudmission.bin", 4097);
    ASSERT_NE(nullptr, text_State.gameBank);
    ASSERT_NE(nullptr, text_State.missionBank);
    char t[128];
    hud_FormatTitle(false, nullptr, "Night Drop", t, sizeof t);
    EXPECT_STREQ("Mission: Night Drop", t);
    // An empty mission name gives an empty title, not a bare "Mission: " label.
    hud_FormatTitle(false, nullptr, "", t, sizeof t);
    EXPECT_STREQ("", t);
    // The game type label brings its own colon and space from the bank, while the mission label
    // gets them from the formatter.
    hud_FormatTitle(true, "Deathmatch", nullptr, t, sizeof t);
    EXPECT_STREQ("Game: Deathmatch", t);
    // From 0 up, the step is multiplied by the 100 metres passed in, so step 3 reads 300m and 0 is
    // a real distance. -1 means automatic, and -2 and the lower value tried read as off.
    const struct {
        int32_t step;
        const char* text;
    } zeros[] = {{3, "Zero 300m"}, {0, "Zero 0m"}, {-1, "Zero auto"}, {-2, "Zero off"}, {-128, "Zero off"}};
    for (const auto& z : zeros) {
        hud_FormatZero(z.step, 100, t, sizeof t);
        EXPECT_STREQ(z.text, t) << z.step;
    }
    // Single player: the mission bank first, then the game bank; nothing for an unnamed point.
    DCB point{};
    // The number is looked up as three digits, so 4 finds STRWPNAME004.
    point.waypoint_word = 4;
    EXPECT_EQ(1, hud_GetTargetName(&point, t, sizeof t));
    EXPECT_STREQ("Old bridge", t);
    point.waypoint_word = 5;
    EXPECT_EQ(1, hud_GetTargetName(&point, t, sizeof t));
    EXPECT_STREQ("Ford", t);
    point.waypoint_word = 6;
    // Point 6 is in neither bank and returns 0, the same answer as a null point.
    EXPECT_EQ(0, hud_GetTargetName(&point, t, sizeof t));
    EXPECT_EQ(0, hud_GetTargetName(nullptr, t, sizeof t));
    // The test frees the banks it loaded, and does so before text_Reset while text_State still
    // holds the pointers.
    mem_Free(text_State.gameBank);
    mem_Free(text_State.missionBank);
    text_Reset();
    file_SetMemoryFile("hudgame.bin", nullptr, 0);
    file_SetMemoryFile("hudmission.bin", nullptr, 0);
}

namespace {

// Draws real text through GL on a 1024 x 768 screen, where one canvas unit is one pixel, so layout
// positions can be read straight back as pixel positions. The block font's 8 x 12 glyphs make a
// hit easy to find.
class HudLinePixels : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_GL, 1024, 768);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
        ASSERT_TRUE(file_SetMemoryFile("hudlines.fnt", font.data(), int32_t(font.size())));
        font_Init(&font_State.shared[FONT_BOLD]);
        ASSERT_NE(nullptr, font_Load("hudlines.fnt", &font_State.shared[FONT_BOLD], 0x10000));
        console_Reset();
        int32_t* L = hud_State.layout.values;
        // Chat starts at the top left corner and system lines at the middle of the screen, far
        // enough apart not to overlap.
        L[HL_HUDCHATTEXT] = 0, L[HL_HUDCHATTEXT + 1] = 0;
        L[HL_HUDSYSTEXT] = 512, L[HL_HUDSYSTEXT + 1] = 384;
    }
    void TearDown() override {
        // The font is released before the base class takes the device down.
        font_Free(&font_State.shared[FONT_BOLD]);
        font_Reset();
        file_SetMemoryFile("hudlines.fnt", nullptr, 0);
        console_Reset();
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    // Writes a message slot directly, which lets a test choose its age and remaining ticks. Slot 0
    // is the newest; text too long for the slot is cut by snprintf.
    static void Line(int32_t buffer, int32_t slot, const char* text, uint32_t colour, int32_t ticks) {
        MessageLine& l = console_State.messages[buffer][slot];
        std::snprintf(l.text, sizeof l.text, "%s", text);
        l.colour = colour;
        l.ticks = ticks;
    }
    std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(8, 12));
};

// Reads a pixel by row and column and drops its alpha, leaving 0xRRGGBB.
uint32_t LinePixel(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * 1024 + x] & 0xffffff; }

}  // namespace

TEST_F(HudLinePixels, ChatLinesFadeWithTheirTicksOldestFirstAndSystemLinesKeepTheirColour) {
    EXPECT_EQ(0, hud_DrawTextLines());               // nothing to show
    Line(MSG_CHAT_LINES, 2, "W", 0xff00ff00u, 500);  // the oldest: the first row, full alpha
    Line(MSG_CHAT_LINES, 1, "W", 0xffff0000u, 0);    // run out: skipped, no row taken
    Line(MSG_CHAT_LINES, 0, "W", 0xff0000ffu, 93);   // alpha 127 on the second row
    Line(MSG_LINES, 0, "W", 0xffffffffu, 1);         // a system line at 1 tick keeps its own alpha
    BeginCleared();
    // Two chat lines and one system line; the chat line with 0 ticks is not counted.
    EXPECT_EQ(3, hud_DrawTextLines());
    const std::vector<uint32_t> px = EndAndSnapshot();
    const int32_t spacing = hud_TextLineSpacing(1024);
    // 12 x 1024 / 640 is 19.2, cut to 19.
    EXPECT_EQ(19, spacing);
    // This bound means a green of 0xf0 or more only together with the next check, which rules out
    // red and blue.
    EXPECT_GE(LinePixel(px, 3, 3), 0x00f000u);
    EXPECT_EQ(0u, LinePixel(px, 3, 3) & 0xff00ffu);
    // Row 25 is inside the second line's glyph, rows 19 to 30. Had the expired line kept its
    // place, the blue text would start at row 38.
    const uint32_t faded = LinePixel(px, 3, spacing + 6);
    EXPECT_EQ(0u, faded & 0xffff00u) << std::hex << faded;
    // Alpha 127 over the black background leaves a blue of about 127; the margin of 3 allows for
    // rounding in the blend.
    EXPECT_NEAR(double(faded & 0xff), 127.0, 3.0) << std::hex << faded;
    // Three pixels in from the system text's corner at (512, 384). With 1 tick left a chat line
    // would be nearly gone, but this one is still full white.
    EXPECT_GE(LinePixel(px, 515, 387) & 0xff, 0xf0u);
    EXPECT_GE(LinePixel(px, 515, 387) >> 16, 0xf0u);
    EXPECT_EQ(0u, LinePixel(px, 3, 2 * spacing + 3));  // no third chat row
}
