// The world pass's choices: the LOD scale, the level and blend by apparent size, the destruction
// faders, the distance fade band, the underwater test and the hidden cells of a building.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "font_writer.h"
#include "gfx/font.h"
#include "gfx/model.h"
#include "render/render_state.h"
#include "render/visibility.h"
#include "render/world_pass.h"
#include "render/wreck.h"
#include "terrain/view.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

// Converts to 16.16 fixed point by cutting toward zero: fix(1.5) is 98304, and fix(0.8) is 52428,
// a little under 0.8.
constexpr int32_t fix(double v) { return int32_t(v * 65536.0); }

// Filled by recordMask, one entry per draw call in call order. It is shared by the whole file, so
// a test must clear it before the draws it wants to compare.
std::vector<uint32_t> gMasks;
// Stands in for a level's draw function: it draws nothing and notes which cells were hidden at the
// moment of the call.
void recordMask(RenderModel*, void*, DCB*, int32_t) { gMasks.push_back(render_State.hiddenCells); }

// A model of `levels` levels with the four thresholds, each level drawable.
ModelNode levelModel(int32_t levels, const double t[4]) {
    ModelNode m{};
    // The thresholds T0 to T3 are read from the raw header, as little-endian 16.16 values at bytes
    // 80, 84, 88 and 92.
    for (int i = 0; i < 4; ++i) put_i32le(m.header.bytes + 80 + 4 * i, fix(t[i]));
    m.renderModelCount = levels;
    // recordMask ignores its arguments, so the address of an unrelated object will do as a
    // non-null render model.
    static RenderModel* const dummy = reinterpret_cast<RenderModel*>(&gMasks);
    for (int i = 0; i < levels; ++i) {
        m.renderModels[i] = dummy;
        m.levelDraw[i] = recordMask;
    }
    return m;
}

// At detail 2 a 640-wide view gives 1.0 and doubling the width halves it. Detail 0 lowers the
// scale to 0.34, but with the last argument set the result is 4.0 even at detail 0 and 1280.
TEST(WorldPass, LodScaleFollowsDetailAndViewWidth) {
    EXPECT_FLOAT_EQ(1.0f, render_ComputeLodScale(2, 640, 0));
    EXPECT_FLOAT_EQ(0.5f, render_ComputeLodScale(2, 1280, 0));
    EXPECT_FLOAT_EQ(0.34f, render_ComputeLodScale(0, 640, 0));
    EXPECT_FLOAT_EQ(4.0f, render_ComputeLodScale(0, 1280, 1));
}

// The thresholds are compared with size x scale. Below T0 the blend is (size - T[level]) /
// (T[level-1] - T[level]): 1.75 gives (1.75 - 1.5) / 0.5 = 0.5 at level 1. It is not clamped
// below: 0.76 gives (0.76 - 0.8) / 0.2 = -0.2 at level 3, and with two levels (0.76 - 1.5) / 0.5 =
// -1.48 at level 1.
TEST(WorldPass, LevelAndBlendByApparentSize) {
    const double usual[4] = {2.0, 1.5, 1.0, 0.8};
    // T2 equal to T3 makes the divisor of level 3's blend zero; the expected blend is then 0, not
    // an infinity or NaN.
    const double equalLow[4] = {2.0, 1.5, 0.8, 0.8};
    struct Case {
        const char* name;
        int32_t levels;
        const double* t;
        double size;
        float scale;
        int32_t level;
        float blend;
    };
    const Case cases[] = {
        {"large", 4, usual, 3.0, 1.0f, 0, 0.0f},
        {"exactly 0.75 is not drawn", 4, usual, 0.75, 1.0f, -1, 0.0f},
        {"0.75 after scaling", 4, usual, 1.5, 0.5f, -1, 0.0f},
        {"between T1 and T0", 4, usual, 1.75, 1.0f, 1, 0.5f},
        {"between T3 and T2", 4, usual, 0.9, 1.0f, 3, 0.5f},
        {"below T3 with level 3", 4, usual, 0.76, 1.0f, 3, -0.2f},
        {"below T3 with two levels", 2, usual, 0.76, 1.0f, 1, -1.48f},
        {"one level", 1, usual, 0.76, 1.0f, 0, 0.0f},
        {"equal thresholds unblended", 4, equalLow, 0.76, 1.0f, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelNode m = levelModel(c.levels, c.t);
        const LevelChoice got = render_ChooseLevel(&m, fix(c.size), c.scale);
        EXPECT_EQ(c.level, got.level);
        EXPECT_NEAR(c.blend, got.blend, 1e-4);
        EXPECT_TRUE(std::isfinite(got.blend));
    }
}

// Fader k of the first five runs from 0 to 1 over `steps`, starting k x stagger late; the sixth
// covers the whole span of steps + 4 x stagger. With 0, 0 the span is 50 + 4 x 25 = 150, so at t =
// 60 the faders are 60/50 cut to 1, 35/50 = 0.7, 10/50 = 0.2, 0, 0 and 60/150 = 0.4.
TEST(WorldPass, DestroyFadersStaggerByStep) {
    struct Case {
        int32_t t, steps, stagger;
        double faders[6];
        float result;
    };
    const Case cases[] = {
        {60, 0, 0, {1.0, 0.7, 0.2, 0, 0, 0.4}, 0.4f},
        {-10, 50, 25, {0, 0, 0, 0, 0, 0}, -10.0f / 150},
        {300, 50, 25, {1, 1, 1, 1, 1, 1}, 2.0f},
        {10, 10, 5, {1, 0.5, 0, 0, 0, 1.0 / 3}, 1.0f / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        int32_t f[6];
        // The return value is the sixth fader before clamping: t = 300 returns 2.0 while f[5]
        // stays at 1, and t = -10 returns a negative fraction.
        EXPECT_NEAR(c.result, render_ComputeDestroyFaders(c.t, c.steps, c.stagger, f), 1e-5);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(c.faders[k], f[k] / 65536.0, 1.0 / 65536) << k;
    }
}

// A wreck burns out over its definition's timing (or 50 + 4 x 25 steps), waiting out its
// destruction delay first; the delay ends by restarting the burn at that step.
TEST(WorldPass, WreckBurnFractionFollowsTheOverallFader) {
    ItemDef def{};
    DCB o{};
    o.def = &def;
    struct Case {
        int32_t timing[2], delay, deathTick, now;
        float fraction;
        int32_t deathTickAfter;
    };
    const Case cases[] = {
        {{0, 0}, 0, 100, 160, 0.4f, 100},   // 60 of 150 steps
        {{10, 5}, 0, 100, 115, 0.5f, 100},  // 15 of 30
        {{0, 0}, 0, 100, 900, 1.0f, 100},   // burnt out: clamped
        {{0, 0}, 0, 100, 90, 0.0f, 100},    // a tick before the death tick: clamped
        {{0, 0}, 40, 100, 120, 0.0f, 100},  // the delay still runs
        {{0, 0}, 40, 100, 140, 0.0f, 140},  // the delay ends: the burn starts now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        // Entries 1 and 2 of the definition's timing are the steps and the stagger; the field of
        // the same name on the object is the delay.
        def.destroy_timing[1] = c.timing[0];
        def.destroy_timing[2] = c.timing[1];
        o.destroy_timing = c.delay;
        o.death_tick = c.deathTick;
        // The burn is timed against the global step count, so setting it plays the part of the
        // clock.
        world_State.stepCount = c.now;
        EXPECT_NEAR(c.fraction, render_WreckBurnFraction(&o), 1e-5);
        EXPECT_EQ(c.deathTickAfter, o.death_tick);
    }
    // Puts the shared clock back to 0 for later tests. Without an object the fraction is 1, the
    // same as for a burnt-out wreck.
    world_State.stepCount = 0;
    EXPECT_EQ(1.0f, render_WreckBurnFraction(nullptr));
}

// The near edge belongs to the band: kind 14 at 80 is inside with strength 0, while kind 62 at
// 79.9 is still outside.
TEST(WorldPass, DistanceFadeBands) {
    struct Case {
        int32_t kind;
        float distance;
        int32_t foliage;
        bool inBand;
        float k;
    };
    const Case cases[] = {
        {14, 140, 8, true, 0.6010f}, {14, 80, 0, true, 0.0f},   {62, 79.9f, 8, false, 0.0f},
        {13, 600, 8, true, 0.7f},    {55, 199, 8, false, 0.0f}, {0, 1000, 3, true, 0.28284f},
        {0, 5000, 8, true, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.distance);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails.
        bool inBand = !c.inBand;
        EXPECT_NEAR(c.k, render_FadeStrength(c.kind, c.distance, c.foliage, &inBand), 1e-4);
        EXPECT_EQ(c.inBand, inBand);
    }
}

// The camera height comes first, then the water height, where 0 means no water. A camera exactly
// at the surface counts as under it; 1/65536 of a unit higher does not.
TEST(WorldPass, UnderwaterOnlyWithWater) {
    EXPECT_FALSE(render_CameraUnderwater(0, 0));
    EXPECT_FALSE(render_CameraUnderwater(-fix(5), 0));  // no water on the map
    EXPECT_TRUE(render_CameraUnderwater(fix(5), fix(5)));
    EXPECT_TRUE(render_CameraUnderwater(fix(4), fix(5)));
    EXPECT_FALSE(render_CameraUnderwater(fix(5) + 1, fix(5)));
}

// With a portal the building is drawn twice: first with cell 0 alone showing (mask 0xFFFFFFFE),
// then with the other visible cells. For four cells with 0 and 2 visible, the second mask is 0x0B,
// hiding 0, 1 and 3. A cell count of 0 is treated as the full 32, giving 0xFFFFFFFB. Without
// portals one draw shows both cells: 0x0A.
TEST(WorldPass, CellsBeyondTheCellCountAreNeverHidden) {
    ASSERT_EQ(1, dcb_AllocArrays());
    dcb_ClearAll();
    const double t[4] = {2.0, 1.5, 1.0, 0.8};
    ModelNode model = levelModel(1, t);
    ItemDef def{};
    def.category = ITEM_BUILDING;
    // Takes the next free decoration slot; the array owns the object, while its model and
    // definition are locals of this test.
    DCB* b = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
    b->def_index = 1, b->def = &def, b->model = &model, b->radius = fix(4);
    struct Case {
        uint8_t cells;
        uint8_t portals;
        std::vector<uint32_t> masks;
    };
    const Case cases[] = {
        {4, 1, {0xFFFFFFFEu, 0x0Bu}},
        {0, 1, {0xFFFFFFFEu, 0xFFFFFFFBu}},
        {4, 0, {0x0Au}},
    };
    const float eye[3] = {0, 0, 0};
    render_State.lodScale = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cells));
        // The reset comes before the cell bits and the list entry are set, so nothing carries over
        // from the previous case.
        render_ResetVisibility(eye);
        render_State.vis.cellWords[0] = 0x5;  // cells 0 and 2
        render_State.vis.buildings[0] = DrawListEntry{b, fix(10), 0, 10, 0, 0, c.portals};
        render_State.vis.buildingCount = 1;
        def.cell_count = c.cells;
        gMasks.clear();
        render_DrawBuildings();
        EXPECT_EQ(c.masks, gMasks);
    }
    // The visible list still points at the building, so it is emptied before the arrays that own
    // the building are freed.
    render_ResetVisibility(eye);
    dcb_FreeArrays();
}

class WaypointLabels : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {};

// A green line one unit high stands on each named waypoint in use ahead of the camera; none for a
// waypoint behind it, without a name or without its mission word.
TEST_P(WaypointLabels, StandOnNamedWaypointsAhead) {
    Start(GetParam(), 64, 48);
    ASSERT_EQ(1, dcb_AllocArrays());
    dcb_ClearAll();
    // The view is global, so it is kept here and put back at the end for the tests that follow.
    const ViewFrustum keptView = view_State.current;
    const int32_t keptValid = view_State.currentValid;
    ViewCamera c{};
    c.viewport_width = 64, c.right = 63, c.viewport_height = 48, c.bottom = 47;
    c.fov = fix(60);
    view_SetupFrustum(&view_State.current, &c);  // at the origin, looking along +x
    view_State.currentValid = 1;
    // The first place should get a label; the other three each break one condition: behind the
    // camera, no name, mission word 0.
    struct Place {
        double x, y;
        const char* name;
        int16_t word;
    } places[] = {{10, 0, "WP", 3}, {-10, 0, "BEHIND", 3}, {10, 3, "", 3}, {10, -3, "OFF", 0}};
    for (int i = 0; i < 4; ++i) {
        DCB& w = dcb_Arrays.waypoints[i];
        w.def_index = 1;
        w.pos[0] = fix(places[i].x), w.pos[1] = fix(places[i].y);
        std::strncpy(w.name, places[i].name, sizeof w.name);
        w.mission_word = places[i].word;
    }
    const std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(4, 6));
    ASSERT_TRUE(testutil::writeFile("bold.fnt", font.data(), font.size()));
    file_Init();
    ASSERT_NE(font_Load("bold.fnt", &font_State.shared[FONT_BOLD], 0x10000), nullptr);
    // Clears to opaque black, so an untouched pixel reads 0 once `at` has masked off the alpha.
    BeginCleared(0xFF000000);
    // Drops the calls recorded so far, so the line count below starts with the labels.
    ClearCalls();
    render_DrawWaypointLabels();
    const std::vector<uint32_t> shot = EndAndSnapshot();
    // The null device is checked by its recorded calls and GL by its pixels: one waypoint
    // qualifies, so one line list is expected.
    if (GetParam() == GFX_BACKEND_NULL) {
        int lines = 0;
        for (const GfxCall& call : Calls()) lines += call.op == GFXCALL_DRAW && call.a == GFXPT_LINELIST;
        EXPECT_EQ(lines, 1);
    } else {
        // 10 units ahead a unit is about 5.5 pixels: the line runs from the centre up to row 19.
        const auto at = [&](int x, int y) { return shot[size_t(y) * 64 + size_t(x)] & 0xFFFFFF; };
        EXPECT_EQ(at(32, 21), 0x00FF00u);
        EXPECT_EQ(at(32, 12), 0u) << "only one unit high";
        // The unlabelled waypoints lie 3 units to either side, 3 x 5.5 = about 16.6 pixels from
        // column 32: y = 3 falls on column 15 and y = -3 on column 48.
        EXPECT_EQ(at(15, 21), 0u) << "no name";
        EXPECT_EQ(at(48, 21), 0u) << "no mission word";
        int nameInk = 0, elsewhere = 0;  // the name's green glyphs 15 pixels above the line's top
        // Stops at row 11, well above the line's top near row 19, so the line itself cannot count
        // as ink of the name. Columns 24 to 39 surround the centre, where the name belongs.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t p = at(x, y);
                const bool green = ((p >> 8) & 255) > 128 && (p >> 16) < 64 && (p & 255) < 64;
                (x >= 24 && x < 40 ? nameInk : elsewhere) += green;
            }
        EXPECT_GT(nameInk, 10);
        EXPECT_EQ(elsewhere, 0);
    }
    font_Free(&font_State.shared[FONT_BOLD]);
    view_State.current = keptView, view_State.currentValid = keptValid;
    dcb_FreeArrays();
}

INSTANTIATE_TEST_SUITE_P(Devices, WaypointLabels, ::testing::Values(GFX_BACKEND_NULL, GFX_BACKEND_GL),
                         [](const ::testing::TestParamInfo<GfxBackend>& p) {
                             return p.param == GFX_BACKEND_GL ? "Gl" : "Null";
                         });

// A person's hand holds its current weapon's world model only while the weapon is shown.
TEST(WorldPass, HandWeaponModelOnlyWhenShown) {
    WeaponDef* record = wpn_GetRecord(7);
    ASSERT_NE(record, nullptr);
    // The weapon table is shared by the process, so record 7 is copied here and restored at the
    // end. The null check comes first because it leaves the test, while the EXPECTs below let it
    // run on to the restore.
    const WeaponDef kept = *record;
    ModelNode rifle{};
    std::strcpy(record->name, "rifle");
    record->worldModel = &rifle;
    DCB person{};
    person.weapon_index = 7;
    EXPECT_EQ(render_HandWeaponModel(&person, true), &rifle);
    EXPECT_EQ(render_HandWeaponModel(&person, false), nullptr);
    person.weapon_index = 0;
    EXPECT_EQ(render_HandWeaponModel(&person, true), nullptr) << "no current weapon";
    person.weapon_index = 8;
    EXPECT_EQ(render_HandWeaponModel(&person, true), nullptr) << "an empty entry";
    *record = kept;
}

}  // namespace
