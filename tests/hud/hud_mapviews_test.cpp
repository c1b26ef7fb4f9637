// The HUD's map views: grid coordinates and labels with and without the flip, the footprint batch
// and its limits, the icon placement and blinking, and the spin map and map page as null-device
// calls.
#include <gtest/gtest.h>

#include <string>

#include "../gfx/objects_fixture.h"
#include "character/player.h"
#include "client/hud_client.h"
#include "gfx/canvas.h"
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"
#include "hud/hud_state.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Turns metres into the 16.16 fixed point that positions use: 1000 becomes 65536000. Values from
// 32768 up would not fit in 32 bits.
int32_t Metres(double v) { return int32_t(v * 65536); }

// Runs the map drawing on the null device, so the tests check recorded calls instead of pixels.
// The player stands at (1000, 1000) as the local person; some tests clear that pointer to see a
// map call refuse.
class HudMapCalls : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 640, 480);
        hud_ResetState();
        draw2d_State.screen = Canvas2D{640, 480, 0, 0, 639, 479};
        def.category = 3;
        person.def = &def;
        person.def_index = 1;
        person.pos[0] = Metres(1000), person.pos[1] = Metres(1000);
        localperson_State.object = &person;
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        localperson_State.object = nullptr;
        // The map mode is global too, and the page test needs to start in mode 0, where no page is
        // drawn.
        cmap_SetMapMode(0);
        hud_ResetState();
        draw2d_Reset();
        gfxtest::LayerTest::TearDown();
    }
    // The recorded count is in primitives, not vertices: six triangle vertices show up as a
    // triangle list of 2. Every match adds 1, so expecting 1 also rules out a second such draw.
    int32_t Draws(uint32_t type, uint32_t count) const {
        int32_t n = 0;
        for (const GfxCall& c : Calls()) n += c.op == GFXCALL_DRAW && c.a == type && c.b == count;
        return n;
    }
    ItemDef def{};
    DCB person{};
};

}  // namespace

TEST(HudMapViews, GridCoordinatesAndLabelsFollowTheFlip) {
    hud_ResetState();
    char t[32];
    // The texts fit squares of 50 m with column A starting at x = 25: (85 - 25) / 50 = 1.2 gives
    // B, while x = 10 lies one square before A and wraps to ZZ. Rows round down, so y = -70 gives
    // -2, not -1.
    struct Coord {
        double x, y;
        const char* text;
    } coords[] = {{85, 160, "(B,3)"}, {85, 30, "(B,0)"}, {85, -70, "(B,-2)"}, {10, 160, "(ZZ,3)"}};
    for (const Coord& c : coords) {
        hud_FormatGridCoords(Metres(c.x), Metres(c.y), t, sizeof t);
        EXPECT_STREQ(c.text, t) << c.x << "," << c.y;
    }
    // Player at (1000, 1000) with 90 lines: the first column at -1275, the first row at -1250.
    char column[4];
    int32_t row = 0;
    hud_GridLabel(1000, 1000, 0, 0, 0, 90, 0, column, &row);
    EXPECT_STREQ("ZA", column);
    EXPECT_EQ(-26, row);
    hud_GridLabel(1000, 1000, 0, 0, 0, 90, 26, column, &row);
    EXPECT_STREQ("A", column);
    EXPECT_EQ(0, row);
    // Flipped: labelled a square earlier, rows one further.
    hud_GridLabel(1000, 1000, 0, 0, 0x80000000u, 90, 0, column, &row);
    EXPECT_STREQ("YZ", column);
    EXPECT_EQ(-25, row);
    EXPECT_EQ(90, hud_ConvertTwice(90, 640, 480));
    // The fraction is dropped after each step: 90 * 1280 / 1024 = 112.5 becomes 112, then 112 *
    // 1024 / 768 = 149.3 becomes 149. Scaling once without the cut between would give 150.
    EXPECT_EQ(149, hud_ConvertTwice(90, 1280, 1024));  // 112 across, then 149
}

TEST_F(HudMapCalls, FootprintsKeepTheirOutlineAndFlushAtTheLimits) {
    // A square of two upward faces sharing a diagonal, and one face turned down.
    const float faces[3][3][3] = {
        {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {{0, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}}};
    EXPECT_EQ(2, hud_BatchFootprint(faces, 2, 100, 100, 0, 1.0f, 0xff4050a0u));
    int32_t lines = 0, triangles = 0;
    hud_BlipCounts(&lines, &triangles);
    EXPECT_EQ(6, triangles);
    // Two faces have six edges; the diagonal occurs in both and is left out both times, so (6 - 2)
    // * 2 = 8 vertices.
    EXPECT_EQ(8, lines);  // the four outer edges, not the diagonal
    // These corners run the other way round, so the normal points down. The result counts the
    // faces taken, here none.
    EXPECT_EQ(0, hud_BatchFootprint(faces + 2, 1, 100, 100, 0, 1.0f, 0xff4050a0u));
    ClearCalls();
    hud_FlushMarkerBatch();
    EXPECT_EQ(1, Draws(GFXPT_TRIANGLELIST, 2));
    EXPECT_EQ(1, Draws(GFXPT_LINELIST, 4));
    hud_BlipCounts(&lines, &triangles);
    EXPECT_EQ(0, lines + triangles);

    // Separate triangles add 3 triangle and 6 line vertices each: 81 of them stay batched; the
    // 83rd fills the 496 line vertices, so both batches go out and the rest starts anew.
    float many[90][3][3];
    for (int32_t i = 0; i < 90; ++i) {
        // Faces 4 wide at steps of 10 share no edge, so each keeps all three of its outline lines.
        const float x = float(i * 10);
        const float f[3][3] = {{x, 0, 0}, {x + 4, 0, 0}, {x, 4, 0}};
        std::copy(&f[0][0], &f[0][0] + 9, &many[i][0][0]);
    }
    ClearCalls();
    EXPECT_EQ(81, hud_BatchFootprint(many, 81, 0, 0, 0, 1.0f, 0xffa0a0a0u));
    hud_BlipCounts(&lines, &triangles);
    EXPECT_EQ(486, lines);
    EXPECT_EQ(243, triangles);
    // Face 82 brings the lines to 492 vertices, and face 83 has room for only four of its six. The
    // flush then sends 496 / 2 = 248 lines.
    EXPECT_EQ(2, hud_BatchFootprint(many + 81, 2, 0, 0, 0, 1.0f, 0xffa0a0a0u));
    EXPECT_EQ(1, Draws(GFXPT_LINELIST, 248));
    EXPECT_EQ(1, Draws(GFXPT_TRIANGLELIST, 83));
    hud_BlipCounts(&lines, &triangles);
    EXPECT_EQ(2, lines);
    // Face 83 had its triangle batched before its lines, so the triangle left with the flush and
    // only one line stays behind.
    EXPECT_EQ(0, triangles);
    hud_FlushMarkerBatch();
}

TEST_F(HudMapCalls, IconsAreSizedSkippedAndBlinkedByTheirKind) {
    // World (0, 0) lands at (320, 240), the middle of the view, at one pixel per metre.
    trn_SetMapView(0, 0, 1.0f, 320.0f, 240.0f, 0);
    const float rect[4] = {0, 0, 640, 480};
    DCB thing{};
    ItemDef thingDef{};
    thing.def = &thingDef;
    float q[8];
    // The half size depends on category, attribute and cell. The last row is category 7 with no
    // attribute and cell 0, which gives the plain 10.
    struct Case {
        int32_t category;
        uint32_t attributes;
        int32_t cell;
        float half;
    } cases[] = {{3, 0, 3, 6.0f},
                 {7, ITEMATTR_ARMORY, 0, 6.0f},
                 {7, ITEMATTR_POWERUP, 0, 3.0f},
                 {7, ITEMATTR_CHANGETEAM, 0, 12.0f},
                 {7, 0, 6, 12.0f},
                 {7, 0, 9, 12.0f},
                 {7, 0, 0, 10.0f}};
    for (const Case& c : cases) {
        thingDef.category = c.category, thingDef.attributes = c.attributes;
        ASSERT_EQ(1, hud_MapIconPlace(&thing, rect, 0, c.cell, q)) << c.category;
        EXPECT_FLOAT_EQ(c.half, (q[2] - q[0]) / 2) << c.category << " " << c.attributes << " " << c.cell;
    }
    // Beyond the margin of 100 outside the view: skipped.
    thing.pos[0] = Metres(-425);
    EXPECT_EQ(0, hud_MapIconPlace(&thing, rect, 0, 0, q));
    thing.pos[0] = Metres(-415);
    EXPECT_EQ(1, hud_MapIconPlace(&thing, rect, 0, 0, q));
    hud_State.timer[10] = 16;
    // With timer 10 at 16, cell 3 is hidden but cell 0 in the same colour is not.
    EXPECT_TRUE(hud_MapIconBlinkedOut(3, 0xff208020u));
    EXPECT_FALSE(hud_MapIconBlinkedOut(0, 0xff208020u));
    hud_State.timer[13] = 0x1f;
    EXPECT_TRUE(hud_MapIconBlinkedOut(0, 0xff802020u));
}

TEST_F(HudMapCalls, SpinMapMasksACircleAndRestoresTheScreen) {
    EXPECT_EQ(1, hud_DrawSpinMap(512, 384, 768, 640, 1));
    const std::vector<GfxCall> calls = Calls();
    EXPECT_EQ(1, Draws(GFXPT_TRIANGLEFAN, 32));  // the disc
    EXPECT_EQ(1, Draws(GFXPT_TRIANGLEFAN, 2));   // the transparent square
    // The first viewport call goes to first and later ones overwrite last. An op of 0 marks first
    // as still empty, so this relies on GFXCALL_VIEWPORT not being 0.
    GfxCall first{}, last{};
    for (const GfxCall& c : calls)
        if (c.op == GFXCALL_VIEWPORT) (first.op == 0 ? first : last) = c;
    EXPECT_EQ(320u, first.a);
    EXPECT_EQ(240u, first.b);
    EXPECT_EQ(160u, first.c);
    EXPECT_EQ(640u, last.c);
    EXPECT_EQ(480u, last.d);
    localperson_State.object = nullptr;
    EXPECT_EQ(0, hud_DrawSpinMap(512, 384, 768, 640, 1));
}

TEST_F(HudMapCalls, OverlayMapFramesItsSquareAndCrossesThePlayer) {
    ClearCalls();
    EXPECT_EQ(1, hud_DrawOverlayMap(900, 900, 1100, 1100));
    bool square = false;
    // From the 1024 x 768 canvas: 272 * 640 / 1024 = 170, 144 * 480 / 768 = 90, and the side 480
    // becomes 300.
    for (const GfxCall& c : Calls()) square |= c.op == GFXCALL_VIEWPORT && c.a == 170 && c.b == 90 && c.c == 300;
    EXPECT_TRUE(square);  // canvas (272, 144) to (752, 624) at 640 x 480
    EXPECT_EQ(1, Draws(GFXPT_LINELIST, 2));
    localperson_State.object = nullptr;
    EXPECT_EQ(0, hud_DrawOverlayMap(900, 900, 1100, 1100));
}

TEST_F(HudMapCalls, MapPagesBySizeAndGrid) {
    EXPECT_EQ(0, hud_DrawMapPage());
    struct Page {
        int32_t mode;
        uint32_t side;
        uint32_t lines;
    } pages[] = {{1, 360, 180}, {2, 640, 180}};
    for (const Page& p : pages) {
        cmap_SetMapMode(p.mode);
        // Without this the second page would also count the calls of the first.
        ClearCalls();
        EXPECT_EQ(1, hud_DrawMapPage());
        bool sized = false;
        for (const GfxCall& c : Calls()) sized |= c.op == GFXCALL_VIEWPORT && c.c == p.side;
        EXPECT_TRUE(sized) << p.mode;
        EXPECT_EQ(1, Draws(GFXPT_LINELIST, p.lines)) << p.mode;  // 90 columns and 90 rows
    }
}

TEST(HudNameTags, ColourByTeamHealthAndDeath) {
    hud_ResetState();
    HudLayout& L = hud_State.layout;
    L.stanceColor[0] = 0x00ff00, L.stanceColor[1] = 0xffff00, L.stanceColor[2] = 0xff0000;
    ItemDef def{};
    def.hp = 100;
    DCB self{}, other{};
    self.def = other.def = &def;
    self.side = other.side = 1;
    // With def.hp at 100 the hit points read as percent: 100, 75 and 30 pick stance colours 0, 1
    // and 2. A destroyed person gets grey, or light blue when the entry's count is 3.
    struct Case {
        int32_t hp;
        uint32_t flags;
        uint8_t count, call;
        uint32_t color;
    } cases[] = {{100, 0, 0, 0, 0xff00ff00u},
                 {75, 0, 0, 0, 0xffffff00u},
                 {30, 0, 0, 0, 0xffff0000u},
                 {0, DCB_DESTROYED, 0, 0, 0xff6f6f6fu},
                 {0, DCB_DESTROYED, 3, 0, 0xffa0c0ffu}};
    for (const Case& c : cases) {
        other.hit_points = int16_t(c.hp), other.flags = c.flags;
        const HudRosterEntry e{1, c.count, c.call, "x", &other};
        uint32_t color = 0;
        ASSERT_TRUE(hud_NameTagColor(&self, &other, e, 8, &color));
        EXPECT_EQ(c.color, color) << c.hp;
    }
    // Calling for help pulses toward white (counter B 24: halfway).
    const HudRosterEntry calling{1, 3, 1, "x", &other};
    // The person still has the last case's state, destroyed with 0 hit points, so the pulse starts
    // from 0xffa0c0ff.
    uint32_t color = 0;
    ASSERT_TRUE(hud_NameTagColor(&self, &other, calling, 24, &color));
    EXPECT_EQ(hud_PulseTowardWhite(0xffa0c0ffu, 24), color);
    // The line above compares with the pulse function itself; this one makes sure the pulse
    // changes the colour at all.
    EXPECT_NE(0xffa0c0ffu, color);
    // Another team only while the show-enemies switch is on.
    other.side = 2;
    EXPECT_FALSE(hud_NameTagColor(&self, &other, calling, 8, &color));
    hud_SetShowEnemies(1);
    EXPECT_TRUE(hud_NameTagColor(&self, &other, calling, 8, &color));
    EXPECT_EQ(0x00ff00ffu, color);
    // The switch is turned off again because the check before it was set needs it off at the
    // start.
    hud_SetShowEnemies(0);
}
