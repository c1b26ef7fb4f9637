// The water's rules: the wave tables and textures, which pass draws, the grid's depth, colour and
// fog terms, the row walk's bounds, the reflection camera, and the wakes' pool, ageing and mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "gfx/r3d.h"
#include "render/water.h"
#include "terrain/view.h"
#include "terrain/wake.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

TEST(WaterWaves, SineTableAndFlatPhasesGiveTheRestingTexels) {
    water_InitWaves();
    EXPECT_EQ(0, water_State.waves.sine[0]);
    EXPECT_EQ(45, water_State.waves.sine[32]);
    EXPECT_EQ(-64, water_State.waves.sine[192]);
    // Phase noise spans the byte range.
    const auto [lo, hi] = std::minmax_element(std::begin(water_State.waves.phase), std::end(water_State.waves.phase));
    EXPECT_EQ(0, *lo);
    EXPECT_GE(*hi, 250);

    std::memset(water_State.waves.phase, 0, sizeof water_State.waves.phase);
    water_ComputeWaves(0);
    for (int i : {0, 127, 128 * 64 + 5, WATER_WAVE_TEXELS - 1}) {
        EXPECT_EQ(0xDF808080u, water_State.waves.colour[i]) << i;
        EXPECT_EQ(0x008080FFu, water_State.waves.bump[i]) << i;
    }
}

// A flat field of one phase byte leaves one sine entry everywhere: b = 128 - |sine|.
uint32_t flatColour(uint8_t phase, int32_t counter) {
    std::memset(water_State.waves.phase, phase, sizeof water_State.waves.phase);
    water_ComputeWaves(counter);
    return water_State.waves.colour[777];
}
uint32_t colourOfSine(int index) {
    const int32_t b = 128 - std::abs(int32_t(water_State.waves.sine[index & 255]));
    return uint32_t(255 - ((b * b >> 9) & 255)) << 24 | uint32_t(b) * 0x010101u;
}

TEST(WaterWaves, OddPhasesRunTwiceAsFast) {
    water_InitWaves();
    // Counter 20: wave step 10; even phases move 2 entries a step, odd ones 4.
    EXPECT_EQ(colourOfSine(2 + 20), flatColour(2, 20));
    EXPECT_EQ(colourOfSine(3 + 40), flatColour(3, 20));
    EXPECT_NE(flatColour(2, 20), flatColour(3, 20));
}

// Frames drawn between two world ticks share one update; a new tick, or new waves, update again.
TEST(WaterWaves, OneUpdatePerWorldTick) {
    const int32_t savedTick = world_State.tickCount;
    water_InitWaves();
    world_State.tickCount = 20;
    std::memset(water_State.waves.phase, 2, sizeof water_State.waves.phase);
    water_UpdateWaves();
    EXPECT_EQ(colourOfSine(2 + 20), water_State.waves.colour[777]);
    std::memset(water_State.waves.phase, 3, sizeof water_State.waves.phase);
    water_UpdateWaves();  // the same tick: the texels stay those of the first frame
    EXPECT_EQ(colourOfSine(2 + 20), water_State.waves.colour[777]);
    world_State.tickCount = 21;  // wave step 10 still, with the odd phases now
    water_UpdateWaves();
    EXPECT_EQ(colourOfSine(3 + 40), water_State.waves.colour[777]);
    // New waves at mission start update on the tick of the last update too.
    water_InitWaves();
    std::memset(water_State.waves.phase, 2, sizeof water_State.waves.phase);
    water_UpdateWaves();
    EXPECT_EQ(colourOfSine(2 + 20), water_State.waves.colour[777]);
    world_State.tickCount = savedTick;
}

TEST(WaterWaves, BumpTextureHoldsTheSlopes) {
    water_InitWaves();
    // Alternating columns of phase 0 and 64 at counter 0: heights 128 and 192 before the blurs.
    for (int y = 0; y < WATER_WAVE_SIZE; ++y)
        for (int x = 0; x < WATER_WAVE_SIZE; ++x)
            water_State.waves.phase[y * WATER_WAVE_SIZE + x] = uint8_t(x < 64 ? 0 : 64);
    water_ComputeWaves(0);
    // Flat rows: no v slope anywhere; the u slope is 128 inside each half and tilts at its edges.
    for (int i = 0; i < WATER_WAVE_TEXELS; ++i) ASSERT_EQ(0x80u, (water_State.waves.bump[i] >> 8) & 0xFF) << i;
    EXPECT_EQ(0x008080FFu, water_State.waves.bump[32]);
    EXPECT_GT((water_State.waves.bump[64] >> 16) & 0xFF, 0x80u);
    EXPECT_LT((water_State.waves.bump[0] >> 16) & 0xFF, 0x80u);
}

TEST(WaterSurface, WhichPassDraws) {
    const struct {
        int32_t pass, camera, water;
        bool draws;
    } cases[] = {
        {0, 10 << 16, 0, false},      {1, -(10 << 16), 0, false},    // no water
        {0, 5 << 16, 5 << 16, false}, {1, 5 << 16, 5 << 16, false},  // camera exactly at the water
        {0, 6 << 16, 5 << 16, true},  {1, 6 << 16, 5 << 16, false},
        {0, 4 << 16, 5 << 16, false}, {1, 4 << 16, 5 << 16, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.draws, water_PassDraws(c.pass, c.camera, c.water)) << c.pass << " " << c.camera;
}

TEST(WaterSurface, DepthTermsAndScreenDepth) {
    const WaterDepthTerms t = water_DepthTerms(1000.0f);
    EXPECT_FLOAT_EQ(1000.0f / 999.8f * 0.9999695f, t.zA);
    EXPECT_FLOAT_EQ(200.0f / 999.8f * 0.9999695f, t.zB);
    EXPECT_FLOAT_EQ(WATER_MAX_DEPTH, water_ScreenDepth(t, 1.0e9f));  // far: the cap
    EXPECT_FLOAT_EQ(1e-7f, water_ScreenDepth(t, 0.1f));              // nearer than the near plane
    EXPECT_FLOAT_EQ(t.zA - t.zB / 50.0f, water_ScreenDepth(t, 50.0f));
    // A fog distance under one unit is taken as one: finite terms.
    const WaterDepthTerms tiny = water_DepthTerms(0.2f);
    EXPECT_FLOAT_EQ(water_DepthTerms(1.0f).zA, tiny.zA);
}

TEST(WaterSurface, VertexColoursAndFog) {
    const struct {
        int32_t kind;
        float depth, n;
        int32_t fog;
        uint32_t diffuse, specular;
    } cases[] = {
        // kind 1: the call's colour, alpha and fog 255 - trunc(depth x 229.5) div F
        {1, 100.0f, 0.5f, 1000, 0xE9123456u, 0xE9000000u},
        // kind 2: alpha 271 - trunc(n x 191.25), grey trunc((1 - n / 2) x 96), fog by 255
        {2, 100.0f, 0.5f, 1000, 0xB0484848u, 0xE6000000u},
        {2, 0.0f, 0.0f, 1000, 0xFF606060u, 0xFF000000u},  // alpha 271 clamped
        // kind 3: alpha trunc(n x 306), grey trunc((1 - n) x 96)
        {3, 100.0f, 0.5f, 1000, 0x99303030u, 0xE9000000u},
        {3, 100.0f, 1.0f, 1000, 0xFF000000u, 0xE9000000u},  // alpha 306 clamped
        // the far end of the fog: fully fogged, never below 0
        {1, 5000.0f, 0.5f, 1000, 0x00123456u, 0x00000000u},
        // a fog distance under one unit counts as one unit
        {1, 0.1f, 0.5f, 0, 0xE9123456u, 0xE9000000u},
    };
    for (const auto& c : cases) {
        const WaterVertexColour v = water_VertexColour(c.kind, c.depth, c.n, c.fog, 0xFF123456u);
        EXPECT_EQ(c.diffuse, v.diffuse) << c.kind << " " << c.depth << " " << c.n;
        EXPECT_EQ(c.specular, v.specular) << c.kind << " " << c.depth << " " << c.n;
    }
    EXPECT_EQ(0xFFFFFFFFu, water_ShaderColour(0.5f, 1));
    EXPECT_EQ(0x56606060u, water_ShaderColour(0.5f, 0));
}

// From above the reflected sky is looked up where the view ray meets the plane the sky offset
// further on, and moves with the cloud scroll (an arithmetic step of 2^-20 per 1024).
TEST(WaterSurface, SkyReflectionFollowsTheRayAndTheClouds) {
    const struct {
        int32_t skyScroll;
        float scroll;
    } scrolls[] = {
        {0, 0.0f},         {1023, 0.0f}, {1024, 1.0f / 1048576.0f}, {0x20000000, 0.5f}, {-1, -1.0f / 1048576.0f},
        {INT32_MIN, -2.0f}};
    for (const auto& c : scrolls) EXPECT_FLOAT_EQ(c.scroll, water_CloudScroll(c.skyScroll)) << c.skyScroll;

    const float world[3] = {1.0f, 0.0f, 2.0f}, down[3] = {0.5f, -1.0f, 0.25f}, flat[3] = {0.5f, 0.0f, 0.25f};
    const struct {
        const float* ray;
        float offset, scroll, u, v;
    } cases[] = {
        {down, 4.0f, 0.0f, 1.5f, -1.5f},    // 4 units on along the ray: (1 + 2, 2 + 1) x 0.5
        {down, -4.0f, 0.0f, 1.5f, -1.5f},   // the offset's sign does not turn the ray back
        {down, 4.0f, 0.25f, 1.75f, -1.5f},  // the scroll moves the first coordinate only
        {down, 0.0f, 0.0f, 1.0f, -0.5f},    // no offset: the point itself
        {flat, 4.0f, 0.0f, 1.0f, -0.5f},    // a level ray never meets another plane
    };
    for (const auto& c : cases) {
        float out[2];
        water_SkyCoords(world, c.ray, c.offset, 0.5f, c.scroll, out);
        EXPECT_FLOAT_EQ(c.u, out[0]) << c.offset << " " << c.scroll;
        EXPECT_FLOAT_EQ(c.v, out[1]) << c.offset << " " << c.scroll;
    }
}

// Rows of a horizontal horizon along the top edge, walking down.
WaterHorizon topHorizon() { return WaterHorizon{0.0f, 0.0f, 1.0f, 1e-6f, 0.0f, 1.0f, 1}; }
float constantDepth(float, float) { return 100.0f; }
float stepTwo(float) { return 2.0f; }
float stepFour(float) { return 4.0f; }

TEST(WaterSurface, RowWalkCoversTheViewAndStopsAtItsStorage) {
    // A 64 x 50 view, 4-pixel steps: rows at 0, 4, .., 48, then the walk backs up to the last
    // row still inside (50) and ends.
    const float small[4] = {0, 0, 63, 49};
    std::vector<WaterRow> rows(WATER_GRID_ROWS);
    const int32_t n = water_WalkRows(topHorizon(), small, stepFour, constantDepth, rows.data(), WATER_GRID_ROWS);
    ASSERT_EQ(14, n);
    EXPECT_NEAR(0.0f, rows[0].y[1], 1e-3f);
    EXPECT_NEAR(48.0f, rows[12].y[1], 1e-3f);
    EXPECT_NEAR(50.0f, rows[13].y[1], 1e-3f);
    EXPECT_NEAR(0.0f, rows[5].x[0], 1e-3f);
    EXPECT_NEAR(64.0f, rows[5].x[2], 1e-3f);
    EXPECT_NEAR(32.0f, rows[5].x[1], 1e-3f);

    // A view 3,000 pixels high at the smallest step would need 1,500 rows: the walk stops at the
    // storage's 1,024 (an exact-size array, so any overrun is caught).
    const float tall[4] = {0, 0, 63, 2999};
    std::vector<WaterRow> exact(WATER_GRID_ROWS);
    EXPECT_EQ(WATER_GRID_ROWS,
              water_WalkRows(topHorizon(), tall, stepTwo, constantDepth, exact.data(), WATER_GRID_ROWS));

    // A horizon that never enters the view draws nothing; so does a hidden one.
    WaterHorizon below = topHorizon();
    below.y = 200.0f;
    EXPECT_EQ(0, water_WalkRows(below, small, stepFour, constantDepth, rows.data(), WATER_GRID_ROWS));
    below.visible = 0;
    below.y = 0.0f;
    EXPECT_EQ(0, water_WalkRows(below, small, stepFour, constantDepth, rows.data(), WATER_GRID_ROWS));
}

TEST(WaterSurface, HorizonClip) {
    const float vp[4] = {0, 0, 99, 99};
    float e[4];
    ASSERT_TRUE(water_ClipHorizon(-50, 50, 1, 0.5f, vp, e));
    EXPECT_NEAR(0.0f, e[0], 1e-3f);
    EXPECT_NEAR(75.0f, e[1], 1e-3f);
    EXPECT_NEAR(50.0f, e[2], 1e-3f);
    EXPECT_NEAR(100.0f, e[3], 1e-3f);
    EXPECT_FALSE(water_ClipHorizon(0, 150, 1, 1e-6f, vp, e));  // below the view
    EXPECT_FALSE(water_ClipHorizon(150, 0, 0, 1, vp, e));      // right of it, vertical
}

TEST(WaterReflection, CameraMirroredAtThePlane) {
    ViewCamera c{};
    c.x = 1 << 16;
    c.z = 12 << 16;
    c.yaw = 0x1000;
    c.pitch = 0x2000;
    c.roll = 0x300;
    const ViewCamera m = water_ReflectionCamera(c, 10 << 16);
    EXPECT_EQ(8 << 16, m.z);
    EXPECT_EQ(uint32_t(-0x2000), m.pitch);
    EXPECT_EQ(uint32_t(-0x300), m.roll);
    EXPECT_EQ(c.yaw, m.yaw);
    EXPECT_EQ(c.x, m.x);
    c.z = 9 << 16;  // below the water: the camera itself
    EXPECT_EQ(9 << 16, water_ReflectionCamera(c, 10 << 16).z);
    EXPECT_EQ(0x2000u, water_ReflectionCamera(c, 10 << 16).pitch);

    // Raised binoculars turn the reflection as they turn the main view: the yaw offset as it is,
    // the pitch offset mirrored with the camera above the water.
    const int32_t offsets[2] = {0x100000, -0x80000};
    const struct {
        int32_t z;
        uint32_t yaw, pitch, roll;
    } cases[] = {
        {12 << 16, 0x101000u, uint32_t(-0x2000 + 0x80000), uint32_t(-0x300)},  // mirrored
        {9 << 16, 0x101000u, uint32_t(0x2000 - 0x80000), 0x300u},              // below: as it is
    };
    for (const auto& k : cases) {
        c.z = k.z;
        const ViewCamera b = water_ReflectionCamera(c, 10 << 16, offsets);
        EXPECT_EQ(k.yaw, b.yaw) << k.z;
        EXPECT_EQ(k.pitch, b.pitch) << k.z;
        EXPECT_EQ(k.roll, b.roll) << k.z;
    }
}

class Wakes : public ::testing::Test {
protected:
    void SetUp() override { wake_Reset(); }
    void TearDown() override { wake_Reset(); }
    static int Live() {
        int n = 0;
        while (n < WAKE_RINGS && wake_State.rings[n].inUse) ++n;
        return n;
    }
};

TEST_F(Wakes, OpacityRisesFadesAndTheRingDiesAt32) {
    water_AddWake(0, 0, 1.0f);
    const struct {
        int tick;
        float opacity;
    } cases[] = {{1, 0.083333336f}, {12, 1.0f}, {31, 0.05f}};
    int tick = 0;
    for (const auto& c : cases) {
        while (tick < c.tick) water_AgeWakes(), ++tick;
        EXPECT_NEAR(c.opacity, wake_State.rings[0].opacity, 1e-6f) << c.tick;
    }
    water_AgeWakes();
    EXPECT_EQ(0, Live());
    // Strength scales the opacity.
    water_AddWake(0, 0, 0.5f);
    for (int i = 0; i < 6; ++i) water_AgeWakes();
    EXPECT_NEAR(0.25f, wake_State.rings[0].opacity, 1e-6f);
}

TEST_F(Wakes, CellsOfTwoUnitsAndAFullPool) {
    water_AddWake(0x40000, 0x10000, 1.0f);   // x 4.0
    water_AddWake(0x58000, -0x18000, 1.0f);  // x 5.5, y -1.5
    EXPECT_EQ(0x40000, wake_State.rings[0].x);
    EXPECT_EQ(0x40000, wake_State.rings[1].x);
    EXPECT_EQ(0, wake_State.rings[0].y);
    EXPECT_EQ(-0x20000, wake_State.rings[1].y);

    // Fill the pool, each ring a tick older than the next; the 129th is dropped.
    std::memset(wake_State.rings, 0, sizeof wake_State.rings);
    for (int i = 0; i < WAKE_RINGS; ++i) {
        water_AddWake(i << 17, 0, 1.0f);
        wake_State.rings[i].age = 31 - (i == 0 ? 0 : 1);
    }
    water_AddWake(0x7FFE0000, 0, 1.0f);
    EXPECT_EQ(WAKE_RINGS, Live());
    EXPECT_EQ(WAKE_RINGS - 1, wake_State.rings[WAKE_RINGS - 1].x >> 17);
    // The oldest dies: the rest move down in order, and the next wake takes the last place.
    water_AgeWakes();
    ASSERT_EQ(WAKE_RINGS - 1, Live());
    EXPECT_EQ(1, wake_State.rings[0].x >> 17);
    EXPECT_EQ(WAKE_RINGS - 1, wake_State.rings[WAKE_RINGS - 2].x >> 17);
    water_AddWake(0x7FFE0000, 0, 1.0f);
    EXPECT_EQ(0x7FFE0000, wake_State.rings[WAKE_RINGS - 1].x);
    // Rings that die together all go in one pass.
    for (int i = 0; i < 2; ++i) water_AgeWakes();
    EXPECT_EQ(1, Live());
}

TEST(WakeMesh, RingsAndBands) {
    std::vector<ImmediateVertex> v(WATER_WAKE_VERTICES);
    std::vector<uint16_t> idx(WATER_WAKE_INDICES);
    water_WakeMeshVertices(v.data());
    water_WakeMeshIndices(idx.data());
    // Ring 0 at radius 0.25, ring 8 at 20.25; vertex 18 of each ring repeats vertex 0.
    EXPECT_NEAR(0.25f, v[0].z, 1e-6f);
    EXPECT_NEAR(20.25f, v[8 * 19].z, 1e-5f);
    EXPECT_NEAR(v[19 * 4].x, v[19 * 4 + 18].x, 1e-4f);
    EXPECT_NEAR(v[19 * 4].z, v[19 * 4 + 18].z, 1e-4f);
    EXPECT_EQ(0xFF606060u, v[100].diffuse);
    EXPECT_FLOAT_EQ(4.0f, v[18 + 19 * 8].u0);
    EXPECT_FLOAT_EQ(1.0f, v[18 + 19 * 8].u1);
    EXPECT_FLOAT_EQ(1.0f, v[19 * 8].v1);
    const uint16_t first[6] = {0, 19, 20, 0, 20, 1};
    EXPECT_TRUE(std::equal(first, first + 6, idx.begin()));
    EXPECT_EQ(170, *std::max_element(idx.begin(), idx.end()));
    EXPECT_EQ(150, idx[WATER_WAKE_INDICES - 6]);  // band 7, segment 17: d = 19 x 7 + 17
}

}  // namespace
