// The mission's panels: the caption gap and the dead player's opening map as numbers, and the
// box, caption, roster and timers read back from the GL device; a networked game's description
// drawn into a loading picture's pixels.
#include "mission/mission_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/text.h"
#include "font_writer.h"
#include "gfx/box.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "image_fixtures.h"
#include "mission/loadscr_net.h"
#include "mission/mission.h"
#include "platform/bytes.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

TEST(MissionPanelNumbers, CaptionGapLeavesTheScaledIndentOutOnlyWhenItIsSmaller) {
    const struct {
        int32_t width;
        float scale;
        int32_t indent, gap;
    } cases[] = {
        {40, 1.0f, 12, 30},   // 42 - 12
        {40, 0.64f, 24, 27},  // 42 - 15 (15.36 truncated)
        {8, 1.0f, 12, 10},    // 10 is not more than 12: the whole width
        {10, 1.0f, 12, 12},   // 12 is not smaller than 12
        {0, 0.64f, 24, 2},    // an empty title still opens 2
    };
    for (const auto& c : cases) EXPECT_EQ(c.gap, mission_CaptionGap(c.width, c.scale, c.indent)) << c.width;
}

TEST(MissionPanelNumbers, TheDeadPlayersMapOpensFromThePlayerOntoTheWholeArea) {
    const float area[4] = {-100.0f, -50.0f, 300.0f, 150.0f};
    const float player[2] = {0.0f, 0.0f};
    const struct {
        int32_t frames;
        float rect[4];
    } cases[] = {
        {0, {-16.0f, -16.0f, 16.0f, 16.0f}},  // before 60 frames: the player with the margin alone
        {60, {-16.0f, -16.0f, 16.0f, 16.0f}},
        {120, {-116.0f, -66.0f, 316.0f, 166.0f}},  // open: the whole area and the margin
        {500, {-116.0f, -66.0f, 316.0f, 166.0f}},
    };
    for (const auto& c : cases) {
        float out[4];
        mission_DeathMapRect(area, player, c.frames, out);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.rect[i], out[i], 0.01f) << c.frames << " " << i;
    }
    // Half way (t 0.5): the centre a third of the way (1 - cos 45 degrees) and 3/8 of the half-size.
    float out[4];
    mission_DeathMapRect(area, player, 90, out);
    EXPECT_NEAR((1.0f - 0.70710678f) * 100.0f, (out[0] + out[2]) / 2.0f, 0.01f);
    EXPECT_NEAR(0.375f * 200.0f + 16.0f, (out[2] - out[0]) / 2.0f, 0.01f);
    // A player outside the area widens it to hold the player 20 units around.
    const float far[2] = {1000.0f, 0.0f};
    mission_DeathMapRect(area, far, 120, out);
    EXPECT_NEAR(1020.0f + 16.0f, out[2], 0.01f);
}

class MissionPanelPixels : public gfxtest::LayerTest {
protected:
    static constexpr int W = 1024, H = 768;
    void SetUp() override {
        Start(GFX_BACKEND_GL, W, H);
        saved = draw2d_State.screen;
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        mission_Reset();
        mpanel_Reset();
        text_Reset();
        bank = fixtures::buildTextBank({{"Overlays",
                                         {{"STROVR_CQB", "A"},
                                          {"STROVR_MEDIC", "B"},
                                          {"STROVR_VUDAVO", "C"},
                                          {"STROVR_GUNNER", "D"},
                                          {"VIRAVIV_PENALTYTIMER", "P"}}},
                                        {"client", {{"strcli05", "Blue"}}}});
        ASSERT_TRUE(file_SetMemoryFile("panels.bin", bank.data(), int32_t(bank.size())));
        text_State.gameBank = text_LoadBank("panels.bin", 4096);
        font = fixtures::makeFont(fixtures::blockFont(8, 12));
        ASSERT_TRUE(file_SetMemoryFile("panels.fnt", font.data(), int32_t(font.size())));
        for (FontHandle& h : font_State.shared) {
            font_Init(&h);
            ASSERT_NE(nullptr, font_Load("panels.fnt", &h, 0x10000));
        }
        // "stdbox": a grey border whose title cells are red, a mid-grey tile.
        std::vector<uint32_t> border(16 * 16, 0xFF606060);
        for (int y = 12; y < 16; ++y)
            for (int x = 0; x < 12; ++x) border[size_t(y) * 16 + x] = 0xFFC00000;
        const std::vector<uint8_t> b = fixtures::makeTgaArgb(16, 16, border);
        const std::vector<uint8_t> t = fixtures::makeTgaArgb(2, 2, std::vector<uint32_t>(4, 0xFF808080));
        ASSERT_TRUE(testutil::writeFile("border.tga", b.data(), b.size()));
        ASSERT_TRUE(testutil::writeFile("boxtile.tga", t.data(), t.size()));
        box_LoadAll(box_Add("stdbox"), "border.tga", "boxtile.tga", "monogram.tga");
    }
    void TearDown() override {
        box_FreeAll();
        for (FontHandle& h : font_State.shared) font_Free(&h);
        font_Reset();
        text_Reset();
        file_SetMemoryFile("panels.bin", nullptr, 0);
        file_SetMemoryFile("panels.fnt", nullptr, 0);
        localperson_State.object = nullptr;
        mpanel_Reset();
        mission_Reset();
        draw2d_State.screen = saved;
        LayerTest::TearDown();
    }
    std::vector<uint32_t> Drawn(void (*draw)()) {
        BeginCleared();
        draw();
        return EndAndSnapshot();
    }
    // Pixels of the colour (within a few steps) in the rectangle.
    static int Count(const std::vector<uint32_t>& px, int x1, int y1, int x2, int y2, uint32_t rgb) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const uint32_t got = px[size_t(y) * W + x];
                bool near = true;
                for (int s = 0; s < 24; s += 8) near = near && std::abs(int(got >> s & 255) - int(rgb >> s & 255)) <= 8;
                n += near;
            }
        return n;
    }
    testutil::ScratchDir dir;
    Canvas2D saved{};
    std::vector<uint8_t> bank, font;
};

TEST_F(MissionPanelPixels, ACaptionCutsTheTitleIntoTheFrameAndIsDrawnBesideIt) {
    const std::vector<uint32_t> plain =
        Drawn([] { mission_DrawCaptionBox(nullptr, 100, 100, 600, 400, nullptr, 255); });
    const std::vector<uint32_t> titled =
        Drawn([] { mission_DrawCaptionBox(nullptr, 100, 100, 600, 400, "CAPTION", 255); });
    const std::vector<uint32_t> empty = Drawn([] { mission_DrawTitleBox(nullptr, 100, 100, 600, 400, ""); });
    // The frame stands where the box is, the title cells only where a caption opens the gap.
    EXPECT_GT(Count(plain, 100, 100, 600, 400, 0x606060), 1000);
    EXPECT_EQ(0, Count(plain, 100, 100, 600, 400, 0xC00000));
    EXPECT_GT(Count(titled, 100, 100, 200, 120, 0xC00000), 10);
    EXPECT_GT(Count(empty, 100, 100, 200, 120, 0xC00000), 0) << "an empty title still opens the gap";
    // The caption in white from (115, 102), none in the plain box.
    EXPECT_GT(Count(titled, 115, 102, 175, 116, 0xFFFFFF), 100);
    EXPECT_EQ(0, Count(plain, 100, 100, 600, 400, 0xFFFFFF));
    // Outside the box nothing is drawn.
    EXPECT_EQ(W * 90, Count(titled, 0, 0, W, 90, 0));
}

bool panelRoster(int32_t n, const char** name, int32_t* classValue) {
    static const char* const kNames[3] = {"AAA", "BBB", "CCC"};
    static const int32_t kClasses[3] = {5, 10, 3};  // a marksman, a medic, a class outside the four
    if (n >= 3) return false;
    *name = kNames[n];
    *classValue = kClasses[n];
    return true;
}

TEST_F(MissionPanelPixels, TheRosterListsEachClassesPlayersInGreenInTeamGamesOnly) {
    static DCB player{};
    player.side = 1;
    localperson_State.object = &player;
    mpanel_State.hooks.rosterPlayer = panelRoster;
    const struct {
        int32_t gameType;
        int greenFirstRow, greenSecondClass;
    } cases[] = {{1, 1, 1}, {0, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        mission_State.gameType = c.gameType;
        const std::vector<uint32_t> px = Drawn(mission_DrawClientStatus);
        // Class A at y 96, its player at 114; class B at 140, its player at 158.
        EXPECT_EQ(c.greenFirstRow, Count(px, 64, 114, 96, 126, 0x00FF00) > 50) << c.gameType;
        EXPECT_EQ(c.greenSecondClass, Count(px, 64, 158, 96, 170, 0x00FF00) > 50) << c.gameType;
        EXPECT_EQ(c.greenFirstRow, Count(px, 64, 96, 80, 108, 0xFFFFA0) > 50) << c.gameType;
    }
}

void panelTimers(int32_t out[4]) {
    out[0] = 7;  // penalty running
    out[1] = 0;
    out[2] = 0;
    out[3] = 0;
}

TEST_F(MissionPanelPixels, TheDeadPlayersPanelShowsOnlyTheRunningTimers) {
    static DCB player{};
    player.side = 1;
    localperson_State.object = &player;
    mission_State.gameType = 0;
    mpanel_State.hooks.timers = panelTimers;
    std::vector<uint32_t> px = Drawn(mission_DrawOverlays);
    EXPECT_GT(Count(px, 900, 160, 940, 172, 0xFFFFFF), 20);  // "P" and "7" centred on 920
    EXPECT_GT(Count(px, 900, 180, 940, 192, 0xFFFFFF), 20);
    EXPECT_EQ(0, Count(px, 840, 260, 1000, 300, 0xFFFFFF));  // no spawn-point time
    missionclock_State.gameover = 1;                         // a game over shows nothing
    px = Drawn(mission_DrawOverlays);
    missionclock_State.gameover = 0;
    EXPECT_EQ(W * H, Count(px, 0, 0, W, H, 0));
}

}  // namespace

namespace {

void describeGame(LoadscrGame* out) {
    *out = LoadscrGame{};
    out->gameType = 1;
    str_Copy(out->serverName, sizeof out->serverName, "SERVER");
    str_Copy(out->missionName, sizeof out->missionName, "MISSION");
}

int whiteIn(const std::vector<uint32_t>& px, int w, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint32_t p = px[size_t(y) * w + x];
            n += (p & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) >= 0xF0 && (p >> 16 & 0xFF) >= 0xF0;  // white, blended
        }
    return n;
}

class LoadingDescription : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL); }
    testutil::ScratchDir dir;
};

TEST_F(LoadingDescription, TheGamesNamesStandLeftCentredAndRightAndTheMessageAtTheBottom) {
    text_Reset();
    const std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(8, 12));
    ASSERT_TRUE(testutil::writeFile("Arial22.fnt", font.data(), font.size()));
    ASSERT_TRUE(testutil::writeFile("Arials18.fnt", font.data(), font.size()));
    loadscrnet_State.hooks.describe = describeGame;
    constexpr int W = 800, H = 600;
    std::vector<uint32_t> px(size_t(W) * H, 0xFF000000);
    loadscr_DrawDescription(px.data(), W, H);
    EXPECT_GT(whiteIn(px, W, 28, 24, 90, 40), 100);    // "SERVER" from the left edge
    EXPECT_GT(whiteIn(px, W, 370, 24, 430, 40), 100);  // "MISSION" about the centre
    EXPECT_EQ(0, whiteIn(px, W, 600, 24, 772, 40)) << "a title the bank lacks is empty: nothing on the right";
    EXPECT_EQ(0, whiteIn(px, W, 0, 520, W, H)) << "no server message";
    // A server message: its heading and text at the bottom.
    loadscrnet_State.hooks.describe = [](LoadscrGame* out) {
        describeGame(out);
        str_Copy(out->customText, sizeof out->customText, "HELLO");
    };
    loadscr_DrawDescription(px.data(), W, H);
    EXPECT_GT(whiteIn(px, W, 28, 528, 200, 580), 50);
    // Unknown game types use "??" for their title, drawn on the right.
    loadscrnet_State.hooks.describe = [](LoadscrGame* out) {
        describeGame(out);
        out->gameType = 42;
    };
    std::fill(px.begin(), px.end(), 0xFF000000);
    loadscr_DrawDescription(px.data(), W, H);
    EXPECT_GT(whiteIn(px, W, 700, 24, 772, 40), 20);
    loadscrnet_Reset();
}

}  // namespace
