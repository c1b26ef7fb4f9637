// The rules behind the HUD's read-outs, indicators and map views: range, ammunition and clock
// texts, powerup blinking, line fades, health states, picture fades, name-tag alpha, use prompts,
// grid letters, the map page size, the pulse, the zoom steps, flag icons and the waypoint mark.
#include <gtest/gtest.h>

#include <string>

#include "engine/text.h"
#include "hud/hud_draw.h"
#include "world/dcb.h"
#include "world/itemdef.h"

TEST(HudReadouts, RangeAmmoAndClockTexts) {
    char t[64];
    // Without a text bank the caller's own formats are used.
    hud_FormatRange(1000 << 16, t, sizeof t);
    EXPECT_STREQ("1000m", t);
    hud_FormatRange((1000 << 16) + 0x8000, t, sizeof t);
    EXPECT_STREQ("", t);  // "VIRAVIV_DIST1KM" of an empty bank
    hud_FormatRange(int32_t(0.4 * 65536), t, sizeof t);
    EXPECT_STREQ("1m", t);
    struct Ammo {
        int32_t mode, clip, total;
        const char* text;
    } ammo[] = {{2, 7, 30, "7/30"}, {2, -1, 30, "30"}, {1, 7, 30, "30"}, {-1, 7, 30, ""}, {2, 7, -1, ""}};
    for (const Ammo& a : ammo) {
        hud_FormatAmmo(a.mode, a.clip, a.total, t, sizeof t);
        EXPECT_STREQ(a.text, t);
    }
    hud_FormatClock(230000, "Time", t, sizeof t);
    EXPECT_STREQ("Time 1:01:49", t);
}

TEST(HudReadouts, DataFormatsOnlyWithTheExpectedConversions) {
    char t[32];
    struct Case {
        const char* format;
        const char* out;
    } cases[] = {{"%d m", "12 m"}, {"Range %5i", "Range    12"}, {"%s m", "12"},         {"%d %d", "12"},
                 {"%n", "12"},     {"no value", "12"},           {"100%% %d", "100% 12"}};
    for (const Case& c : cases) {
        text_FormatData(t, sizeof t, c.format, "d", "%d", 12);
        EXPECT_STREQ(c.out, t) << c.format;
    }
    EXPECT_EQ(3, text_FormatData(t, 4, "%d", "d", "%d", 123456));
    EXPECT_STREQ("123", t);
}

// Integer conversions of a data format may carry l, ll or h; the values stay 32-bit, and a default
// with a length modifier formats alike. A text conversion takes none.
TEST(HudReadouts, DataFormatsTakeLengthModifiersOnIntegers) {
    char t[48];
    const struct {
        const char* format;
        int32_t value;
        const char* out;
    } cases[] = {
        {"XP %ld", 12, "XP 12"}, {"XP %ld", -7, "XP -7"}, {"%lld pts", -2147483647 - 1, "-2147483648 pts"},
        {"%5li|", 42, "   42|"}, {"%hd", 70000, "4464"},  {"%-4.3ld|", 5, "005 |"},
        {"%hhd", 12, "!?? 12"},  {"%lx", 12, "!?? 12"},   {"%Ld", 12, "!?? 12"},
        {"%l", 12, "!?? 12"},
    };
    for (const auto& c : cases) {
        text_FormatData(t, sizeof t, c.format, "d", "!?? %ld", c.value);
        EXPECT_STREQ(c.out, t) << c.format;
    }
    text_FormatData(t, sizeof t, "%ls (%ld)", "sd", "%s (%d)", "rank", 3);
    EXPECT_STREQ("rank (3)", t);
    text_FormatData(t, sizeof t, nullptr, "dd", "!Top Players (%ld-%ld)", 1, 10);
    EXPECT_STREQ("!Top Players (1-10)", t);
    text_FormatData(t, sizeof t, "%s", "d", "%s", 12);  // neither fits: nothing is formatted
    EXPECT_STREQ("", t);
}

TEST(HudReadouts, PowerupsBlinkBelowFortyAndFillColumnsOfFour) {
    EXPECT_FALSE(hud_PowerupShown(39, 0));
    EXPECT_TRUE(hud_PowerupShown(39, 8));
    EXPECT_TRUE(hud_PowerupShown(39, 16));
    EXPECT_TRUE(hud_PowerupShown(40, 0));
    EXPECT_FALSE(hud_PowerupShown(0, 8));
    int32_t col, row;
    hud_PowerupCell(3, &col, &row);
    EXPECT_EQ(0, col);
    EXPECT_EQ(7, row);
    hud_PowerupCell(4, &col, &row);  // the fifth opens a second column
    EXPECT_EQ(1, col);
    EXPECT_EQ(4, row);
    EXPECT_EQ(255, hud_TextLineAlpha(186));
    EXPECT_EQ(255, hud_TextLineAlpha(500));
    EXPECT_EQ(1, hud_TextLineAlpha(1));
    EXPECT_EQ(0, hud_TextLineAlpha(0));
}

TEST(HudIndicators, HealthStatesThresholdsFadesTagsAndPrompts) {
    EXPECT_EQ(1, hud_HealthStateOf(0xc000));      // exactly 0.75: middle
    EXPECT_EQ(2, hud_HealthStateOf(0xc000 + 7));  // 0.7501: good
    EXPECT_EQ(0, hud_HealthStateOf(0x6fff));
    ItemDef def{};
    def.hp = 100;
    DCB o{};
    o.def = &def;
    EXPECT_EQ(100, hud_GetHealthThreshold(&o, 2));
    EXPECT_EQ(75, hud_GetHealthThreshold(&o, 1));
    EXPECT_EQ(43, hud_GetHealthThreshold(&o, 0));
    EXPECT_EQ(1, hud_GetHealthThreshold(nullptr, 0));
    EXPECT_EQ(2, hud_GetHealthState(nullptr));
    o.hit_points = 50;
    EXPECT_EQ(1, hud_GetHealthState(&o));
    // Fade: the cap right after a change, falling to the resting value over the fade time.
    EXPECT_EQ(-1, hud_FadeAlpha(5, 127, 255, 0));
    EXPECT_EQ(255, hud_FadeAlpha(0, 127, 255, 31));
    EXPECT_EQ(127, hud_FadeAlpha(31, 127, 255, 31));
    EXPECT_EQ(127, hud_FadeAlpha(1000, 127, 255, 31));
    EXPECT_GT(hud_FadeAlpha(28, 127, 255, 31), 127);
    EXPECT_EQ(2, hud_RoundPictures(7, 3));
    EXPECT_EQ(7, hud_RoundPictures(7, 1));
    EXPECT_EQ(230, hud_NameTagAlpha(100));
    EXPECT_EQ(255, hud_NameTagAlpha(40));
    EXPECT_EQ(63, hud_NameTagAlpha(600));
    EXPECT_EQ(0u, hud_UsePromptColor(int32_t(7.9 * 65536), false));
    EXPECT_EQ(0xff00ff00u, hud_UsePromptColor(int32_t(4.9 * 65536), true));
    EXPECT_EQ(0xffff0101u, hud_UsePromptColor(int32_t(7.9 * 65536), true));
    EXPECT_EQ(0u, hud_UsePromptColor(8 << 16, true));
    EXPECT_FLOAT_EQ(1.0f, hud_PowerFraction(93));
    EXPECT_LT(hud_PowerFraction(92), 1.0f);
}

TEST(HudMaps, GridLettersPageSizePulseZoomFlagsAndWaypointMark) {
    struct Col {
        float x;
        const char* text;
    } cols[] = {{0, "A"}, {51, "B"}, {1300, "AA"}, {-10, "ZZ"}, {-60, "ZY"}, {-675 * 50 - 60, "??"}, {702 * 50, "??"}};
    for (const Col& c : cols) {
        char t[4];
        hud_FormatGridColumn(c.x, t);
        EXPECT_STREQ(c.text, t) << c.x;
    }
    EXPECT_EQ(360, hud_MapPageSide(640, 480));
    EXPECT_EQ(600, hud_MapPageSide(1280, 1024));
    EXPECT_EQ(0xff808080u, hud_PulseTowardWhite(0xff808080u, 8));
    EXPECT_EQ(0xffffffffu, hud_PulseTowardWhite(0xff000000u, 40));
    int32_t z = 0x10000;
    for (int i = 0; i < 500; ++i) z = hud_StepZoom(z, true);
    EXPECT_EQ(0x1000, z);
    for (int i = 0; i < 500; ++i) z = hud_StepZoom(z, false);
    EXPECT_EQ(4 << 16, z);
    int32_t cell = -1;
    uint32_t color = 0;
    EXPECT_TRUE(hud_GetFlagIconKind(7, 4093, false, &cell, &color));
    EXPECT_EQ(2, cell);
    EXPECT_EQ(0xff802020u, color);
    EXPECT_FALSE(hud_GetFlagIconKind(7, 4093, true, &cell, &color));
    EXPECT_FALSE(hud_GetFlagIconKind(3, 4093, false, &cell, &color));
    EXPECT_EQ(1, hud_RingSegments(0));
    EXPECT_EQ(64, hud_RingSegments(1e9f));
    float x, y, s;
    EXPECT_EQ(1, hud_PlaceWaypointMark(110, 100, 100, 100, 50, 5, 0, &x, &y, &s));
    EXPECT_FLOAT_EQ(0.75f, s);
    EXPECT_EQ(7, hud_PlaceWaypointMark(300, 100, 100, 100, 50, 5, 0x40000000u, &x, &y, &s));
    EXPECT_NEAR(100, x, 0.01);  // a quarter turn: straight ahead, at the top
    EXPECT_NEAR(55, y, 0.01);
}
