// The HUD's indicator pictures read back from the headless GL device (round pictures and their
// fade, the stance colour, the weapon icon) and the texts and keys of the bars, prompts and status
// lines.
#include <gtest/gtest.h>

#include <string>

#include "../gfx/objects_fixture.h"
#include "gfx/canvas.h"
#include "gfx/material.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"

namespace {

constexpr int IW = 64, IH = 48;  // one screen pixel is 16 canvas units

class HudIndicatorPixels : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_GL, IW, IH);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{IW, IH, 0, 0, IW - 1, IH - 1};
        HudLayout& L = hud_State.layout;
        L.fadeTicks = 62, L.baseAlpha = 64, L.highAlpha = 255;
        plain = HudPictureSlot{ghw_GetSysMaterial(2), 64, 64};
    }
    void TearDown() override {
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    static uint32_t Red(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * IW + x] >> 16 & 0xff; }
    // A weapon with round pictures of 64 canvas units every 128 across, `per` rounds a picture.
    HudWeaponLook Rounds(int32_t per) const {
        HudWeaponLook w{};
        w.id = this, w.clipKey = 1, w.ammoClass = 3;
        w.rounds = plain;
        w.roundPos[0] = 64, w.roundPos[1] = 64, w.roundPos[2] = 128, w.perPicture = per;
        return w;
    }
    HudPictureSlot plain{};
};

}  // namespace

TEST_F(HudIndicatorPixels, RoundPicturesCountFadeAndComeBackAfterAShot) {
    const HudWeaponLook w = Rounds(3);
    BeginCleared();
    EXPECT_EQ(2, hud_DrawClipPicturesOf(w, 2, 7, 30, 100));  // (7 + 1) / 3
    std::vector<uint32_t> px = EndAndSnapshot();
    EXPECT_EQ(0xffu, Red(px, 6, 6));   // first picture at (64, 64): bright right after a change
    EXPECT_EQ(0xffu, Red(px, 14, 6));  // second at (192, 64)
    EXPECT_EQ(0u, Red(px, 22, 6));     // no third

    // A fade later the pictures rest at the base alpha; a shot (a new total) brightens them again.
    BeginCleared();
    EXPECT_EQ(2, hud_DrawClipPicturesOf(w, 2, 7, 30, 162));
    px = EndAndSnapshot();
    EXPECT_NEAR(64.0, double(Red(px, 6, 6)), 2.0);
    BeginCleared();
    EXPECT_EQ(2, hud_DrawClipPicturesOf(w, 2, 6, 29, 163));
    px = EndAndSnapshot();
    EXPECT_EQ(0xffu, Red(px, 6, 6));

    // Mode 1 counts the total; no counts or a fade time of 0 show nothing.
    EXPECT_EQ(30, hud_DrawClipPicturesOf(Rounds(1), 1, 7, 30, 200));
    EXPECT_EQ(-1, hud_DrawClipPicturesOf(w, 2, -1, 30, 200));
    hud_State.layout.fadeTicks = 0;
    EXPECT_EQ(-1, hud_DrawClipPicturesOf(w, 2, 7, 30, 200));
}

TEST_F(HudIndicatorPixels, WeaponIconAndStanceFadeAndColour) {
    HudWeaponLook w = Rounds(1);
    w.icon = plain;
    BeginCleared();
    EXPECT_EQ(255, hud_DrawWeaponIconOf(w, 10));       // a new weapon: the high alpha
    EXPECT_EQ(159, hud_DrawWeaponIconOf(w, 10 + 62));  // rests at (B + H) / 2
    EndAndSnapshot();

    HudLayout& L = hud_State.layout;
    L.stanceColor[0] = 0x00ff00, L.stanceColor[1] = 0xffff00, L.stanceColor[2] = 0xff0000;
    const HudPictureSlot* five[kHudStances] = {&plain, &plain, &plain, &plain, &plain};
    struct Case {
        int32_t health;
        uint32_t rgb;
    } cases[] = {{0xc000, 0xffff00}, {0xc001, 0x00ff00}, {0x7000, 0xffff00}, {0x6fff, 0xff0000}};
    BeginCleared();
    for (const Case& c : cases) EXPECT_EQ(c.rgb, hud_DrawStanceOf(five, 1, c.health, 500) & 0xffffff) << c.health;
    // Right after the change to stance 1 the picture is opaque; a fade later it rests at B.
    EXPECT_EQ(0xffu, hud_DrawStanceOf(five, 1, 0x10000, 500 - 0) >> 24);
    EXPECT_EQ(64u, hud_DrawStanceOf(five, 1, 0x10000, 562) >> 24);
    const HudPictureSlot* missing[kHudStances] = {&plain, &plain, nullptr, &plain, &plain};
    EXPECT_EQ(0u, hud_DrawStanceOf(missing, 1, 0x10000, 600));
    L.fadeTicks = 0;
    EXPECT_EQ(0u, hud_DrawStanceOf(five, 2, 0x10000, 600));
    EXPECT_EQ(-1, hud_DrawWeaponIconOf(w, 600));
    EndAndSnapshot();
}

TEST_F(HudIndicatorPixels, ChargeBarFillsInNinetyThreeTicks) {
    HudLayout& L = hud_State.layout;
    L.values[HL_HUDPWRX] = 0, L.values[HL_HUDPWRY] = 320, L.values[HL_HUDPWRXS] = 1024, L.values[HL_HUDPWRYS] = 128;
    hud_State.color = 0xffffffffu;
    BeginCleared();
    hud_DrawPowerBarFraction(hud_PowerFraction(46));
    const std::vector<uint32_t> px = EndAndSnapshot();
    EXPECT_EQ("49%", std::string(hud_State.lastText));
    EXPECT_EQ(0xffu, Red(px, 20, 24));  // filled to just under half of 64 pixels
    EXPECT_EQ(0u, Red(px, 40, 24));
    hud_DrawPowerBarFraction(hud_PowerFraction(500));
    EXPECT_EQ("100%", std::string(hud_State.lastText));
}

TEST(HudPrompts, RoomPromptPulsesEveryTwoSeconds) {
    uint32_t low = 255, high = 0;
    for (uint32_t ms = 0; ms < 2000; ms += 10) {
        const uint32_t c = hud_RoomPromptColor(ms);
        EXPECT_EQ(0xff0101u, c & 0xffffff);
        EXPECT_EQ(c, hud_RoomPromptColor(ms + 2000));
        low = std::min(low, c >> 24), high = std::max(high, c >> 24);
    }
    EXPECT_LE(low, 82u);
    EXPECT_GE(high, 252u);
}

TEST(HudPrompts, TeamLinesAndTakeoverTexts) {
    hud_ResetState();
    hud_State.color = 0xff123456u;
    struct Team {
        int32_t type, team;
        uint32_t sides;
        const char *key, *second;
        uint32_t color;
    } teams[] = {{1, 0, 0, "strcli19", nullptr, 0xff00ff00u},
                 {1, 2, 0, "strcli06", nullptr, 0xffff0101u},
                 {1, 7, 0, "strcli01", nullptr, 0xff123456u},
                 {6, 1, 3, "strcli05", "strcli20", 0xffa0c0ffu},
                 {6, 1, 1, "strcli05", "strcli21", 0xffa0c0ffu},
                 {0, 1, 0, nullptr, nullptr, 0},
                 {4, 1, 0, nullptr, nullptr, 0},
                 {9, 1, 0, nullptr, nullptr, 0}};
    for (const Team& t : teams) {
        uint32_t color = 0;
        const char* second = "x";
        const char* key = hud_TeamStatusKey(t.type, t.team, t.sides, &color, &second);
        EXPECT_STREQ(t.key, key) << t.type << " " << t.team;
        if (!key) continue;
        EXPECT_EQ(t.color, color);
        EXPECT_STREQ(t.second, second);
    }
    const char* fallback = nullptr;
    EXPECT_STREQ("VIRAVIV_TAKINGOVERBLDPSP", hud_TakeoverKey(5, true, &fallback));
    EXPECT_STREQ("!Taking over building PSP", fallback);
    EXPECT_STREQ("VIRAVIV_TAKINGOVERVEH", hud_TakeoverKey(1, false, &fallback));
    EXPECT_STREQ("VIRAVIV_TAKINGOVERPSP", hud_TakeoverKey(3, true, &fallback));
    EXPECT_STREQ("!Taking over spawn point", fallback);
}
