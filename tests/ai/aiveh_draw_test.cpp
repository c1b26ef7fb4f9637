// AI vehicle drawing: which rotor, gear and rest parts a draw hides, the mount whose muzzle flash
// shows, the fast-rope's strip, and the draws the null device records for a helicopter, its flash
// in the draw after a mount fired, and a ground vehicle.
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "ai/aiveh_draw_link.h"
#include "aiveh_fixture.h"
#include "gfx/draw2d.h"
#include "gfx/r3d.h"
#include "model_shot.h"
#include "model_writer.h"
#include "shot_scene.h"
#include "world/itemdef.h"
#include "world/objdraw.h"
#include "world/world_state.h"

namespace {

using aivehtest::AivehWorld;

constexpr int32_t kVdW = 64, kVdH = 48;
std::vector<uint8_t> g_vdModelBytes;

struct AivehDraw : AivehWorld {
    DCB* h = nullptr;
    void SetUp() override {
        AivehWorld::SetUp();
        itemdef_FreeAll();
        ItemDef* d = itemdef_Grow();
        d->kind.helo = ItemHeloValues{1, 2, 7, 8, 5, 6, 3, 4};  // rotor 1, 2, aux 3, 4, rotor 3, 4, aux 1, 2
        h = vehicle(3, "h.aip", aivehtest::aivehHelo());
        h->def = d;
    }
    void TearDown() override {
        itemdef_FreeAll();
        AivehWorld::TearDown();
    }
};

TEST_F(AivehDraw, RotorAndRestParts) {
    // Main still 1, blurred 2; tail still 3, blurred 4; hidden in the air 7, hidden when stopped 8.
    struct Case {
        uint32_t speed;
        uint32_t flags;
        uint64_t hidden;
    };
    const Case cases[] = {
        {0, 0, (1u << 2) | (1u << 4) | (1u << 8)},
        {42949670, 0, (1u << 2) | (1u << 4)},
        {42949671, 0, 0},  // exactly at the threshold both sets show
        {42949672, 0x2000, (1u << 1) | (1u << 3) | (1u << 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        h->vehicle_ai->rotorSpeed = c.speed;
        h->flags = c.flags;
        EXPECT_EQ(c.hidden, aiveh_HeloHiddenParts(h));
    }
    EXPECT_EQ(0u, aiveh_HeloHiddenParts(nullptr));
}

TEST_F(AivehDraw, LastFiredMount) {
    AIVehicleBlock* b = h->vehicle_ai;
    ModelPoint points[3] = {};
    b->mountCount[0] = 2;
    b->mountCount[1] = 1;
    b->mounts[0][0] = &points[0];
    b->mounts[0][1] = &points[1];
    b->mounts[1][0] = &points[2];
    struct Case {
        uint8_t byte;
        const ModelPoint* mount;
    };
    const Case cases[] = {
        {0x00, nullptr},    {0x41, nullptr},  // not fired
        {0xC1, &points[1]}, {0xC2, nullptr},  // primary; index past its mount count
        {0x80, &points[2]}, {0x81, nullptr},  // secondary
    };
    for (const Case& c : cases) {
        b->lastFired = c.byte;
        EXPECT_EQ(c.mount, aiveh_LastFiredMount(h)) << int(c.byte);
    }
}

TEST_F(AivehDraw, RopeStrip) {
    const float right[3] = {1.0f, 0.0f, 0.0f};
    ImmediateVertex strip[60];
    EXPECT_EQ(0, aiveh_RopeVertices(h, right, strip));  // rope in: nothing
    setPoints({{"attach", {0, 0, 0}}});
    h->model = &model;
    h->pos[2] = 40 * 65536;
    h->vehicle_ai->ropeExtent[0] = 65536;
    ASSERT_EQ(58, aiveh_RopeVertices(h, right, strip));
    // Each pair straddles the line by 0.05 m; the top hangs at the attach point and the rope is about
    // 18.7 m long at full extension.
    EXPECT_NEAR(0.1f, std::fabs(strip[1].x - strip[0].x), 1e-4f) << "pair across the view";
    Vec3F top{};
    FixVec attach{h->pos[0], h->pos[1], h->pos[2]};
    math_FixToD3DVector(&top, &attach);
    EXPECT_NEAR(top.y, strip[0].y, 1e-3f);
    const float drop = std::fabs(strip[0].y - strip[59].y) + std::fabs(strip[0].z - strip[59].z);
    EXPECT_NEAR(18.67f, drop, 0.3f);
    EXPECT_EQ(0, aiveh_RopeVertices(nullptr, right, strip));
}

// The drawn rope is the strip's first 58 vertices, written into the shared buffer where its draw
// reads them; a second rope in the same step lands behind it, and without a rope nothing is drawn.
TEST_F(AivehDraw, DrawnRopeIsTheStripInTheSharedBuffer) {
    fixtures::ShotDevice device(GFX_BACKEND_NULL, kVdW, kVdH);
    ASSERT_TRUE(device.ok());
    ASSERT_EQ(0, r3d_CreateSharedBuffers());
    GDynamicVB& vb = r3d_SharedVB();
    setPoints({{"attach", {1, -2, -1}}});
    h->model = &model;
    h->pos[2] = 40 * 65536;
    h->yaw = 0x2345678;
    world_State.tickCount = 77;
    EXPECT_EQ(0, aiveh_DrawRope(h));  // rope in
    const MatrixF& toWorld = r3d_Camera().viewInverse;
    const float right[3] = {toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    for (int32_t extent : {65536, 30000}) {
        SCOPED_TRACE(extent);
        h->vehicle_ai->ropeExtent[0] = extent;
        ImmediateVertex strip[60];
        ASSERT_EQ(58, aiveh_RopeVertices(h, right, strip));
        const int32_t before = vb.position;
        ASSERT_EQ(58, aiveh_DrawRope(h));
        ASSERT_EQ(before + 58, vb.position);
        void* data = nullptr;
        ASSERT_EQ(GFX_OK, ghw_GetDevice()->LockVertexBuffer(vb.buffer, uint32_t(before) * sizeof(ImmediateVertex),
                                                            58 * sizeof(ImmediateVertex), &data, 0));
        EXPECT_EQ(0, std::memcmp(strip, data, 58 * sizeof(ImmediateVertex)));
        // Every vertex's colour and texture place; each pair 0.1 m apart along the view's right.
        for (int32_t k = 0; k < 60; ++k) {
            SCOPED_TRACE(k);
            const ImmediateVertex& v = strip[k];
            EXPECT_EQ(0xFF1E1A14u, v.diffuse);
            EXPECT_EQ(0u, v.specular);
            EXPECT_EQ(float(k % 2), v.u0);
            EXPECT_EQ(float(double(k / 2) / 29.0), v.v0);
            EXPECT_EQ(0.0f, v.u1);
            EXPECT_EQ(0.0f, v.v1);
            if (k % 2) {
                const ImmediateVertex& w = strip[k - 1];
                EXPECT_NEAR(0.1f * right[0], w.x - v.x, 1e-5f);
                EXPECT_NEAR(0.1f * right[1], w.y - v.y, 1e-5f);
                EXPECT_NEAR(0.1f * right[2], w.z - v.z, 1e-5f);
            }
        }
        ghw_GetDevice()->UnlockVertexBuffer(vb.buffer);
    }
    r3d_SharedVB().Release();
    r3d_SharedIB().Release();
}

TEST_F(AivehDraw, DrawsOnTheNullDevice) {
    fixtures::ShotDevice device(GFX_BACKEND_NULL, kVdW, kVdH);
    ASSERT_TRUE(device.ok());
    g_vdModelBytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(0.5f, "SAMPLEBOX.TGA"));
    ModelNode* node = fixtures::shot_LoadModel(&g_vdModelBytes, kVdW, kVdH, 6.0f);
    ASSERT_NE(nullptr, node);
    h->model = node;
    ItemDef* flash = itemdef_Grow();
    flash->id = 4402;
    flash->models[0] = node;
    auto draws = [&](void (*draw)(RenderModel*, void*, DCB*, int32_t)) {
        return fixtures::shot_DrawFrame(false, kVdW, kVdH, [&] { draw(nullptr, nullptr, h, 0); }).draws;
    };
    const int32_t body = draws(aiveh_HeloDraw);
    EXPECT_GT(body, 0);
    ModelPoint mount{};
    h->vehicle_ai->mountCount[0] = 1;
    h->vehicle_ai->mounts[0][0] = &mount;
    h->vehicle_ai->lastFired = 0xC0;  // the primary's mount 0 fired in the latest update
    EXPECT_EQ(2 * body, draws(aiveh_HeloDraw));
    h->flags |= 0x1000;  // the other flash item, which this world lacks
    EXPECT_EQ(body, draws(aiveh_HeloDraw));
    h->flags &= ~0x1000u;
    h->vehicle_ai->lastFired = 0;
    EXPECT_EQ(body, draws(aiveh_HeloDraw));
    EXPECT_EQ(body, draws(aiveh_GroundDraw));
    h->model = nullptr;
    EXPECT_EQ(0, draws(aiveh_HeloDraw));
    fixtures::shot_FreeModels();
}

// A vehicle that lost parts is drawn around its first intact part: with the body (part 0) broken
// off, the hinged box's leaf (pivot -0.5, 0, 0.5) stands where the vehicle is, so the picture moves
// half a metre to the right; a broken part after an intact body moves nothing.
TEST_F(AivehDraw, ABrokenVehicleIsDrawnAroundItsFirstIntactPart) {
    fixtures::ShotDevice device(GFX_BACKEND_GL, kVdW, kVdH);
    if (!device.ok()) GTEST_SKIP() << "no GL device";
    g_vdModelBytes = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
    ModelNode* node = fixtures::shot_LoadModel(&g_vdModelBytes, kVdW, kVdH, 6.0f);
    ASSERT_NE(nullptr, node);
    h->model = node;
    h->pos[0] = h->pos[1] = h->pos[2] = 0;
    h->yaw = h->pitch = h->roll = 0;
    struct Seen {
        float leafX, leafZ;
        double litX;  // mean column of the lit pixels
    };
    auto draw = [&](uint32_t broken) {
        h->broken_parts = broken;
        const fixtures::ShotFrame f =
            fixtures::shot_DrawFrame(true, kVdW, kVdH, [&] { aiveh_GroundDraw(nullptr, nullptr, h, 0); });
        double sum = 0;
        int lit = 0;
        for (int y = 0; y < kVdH; ++y)
            for (int x = 0; x < kVdW; ++x)
                if (f.pixels[size_t(y) * kVdW + x] & 0xFFFFFF) {
                    sum += x;
                    ++lit;
                }
        const MatrixF& leaf = objdraw_State.drawPalette[1];
        return Seen{leaf.m[3][0], leaf.m[3][2], lit ? sum / lit : -1.0};
    };
    const Seen whole = draw(0), lost = draw(1u << 0), tail = draw(1u << 2);
    EXPECT_NEAR(whole.leafX + 0.5f, lost.leafX, 1e-4f);
    EXPECT_NEAR(whole.leafZ - 0.5f, lost.leafZ, 1e-4f);
    EXPECT_GT(whole.litX, 0.0);
    EXPECT_GT(lost.litX, whole.litX + 1.0) << "the remains are drawn to the right";
    EXPECT_EQ(whole.leafX, tail.leafX);
    EXPECT_EQ(whole.leafZ, tail.leafZ);
    h->model = nullptr;
    fixtures::shot_FreeModels();
}

}  // namespace
