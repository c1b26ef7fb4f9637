/*
 * Checks the 2D drawing layer through the call log of the null device and through the values its
 * functions return. The Draw2D tests start a device, clear the log, draw, and then search the log
 * for what reached the device. They also follow the write position of the shared vertex and index
 * buffers from one reservation to the next, so their steps depend on order. The Clipper tests
 * start no device: they set the global clip rectangle and inspect the vertices and indices that
 * come back.
 */
#include "gfx/draw2d.h"

#include <gtest/gtest.h>

#include <vector>

#include "objects_fixture.h"

namespace {

class Draw2D : public gfxtest::LayerTest {
protected:
    // Counts the draw calls logged since the last ClearCalls; each comparison adds 0 or 1.
    int Draws() const {
        int n = 0;
        for (const GfxCall& c : Calls()) n += c.op == GFXCALL_DRAW;
        return n;
    }
    bool Called(GfxCallOp op) const {
        for (const GfxCall& c : Calls())
            if (c.op == op) return true;
        return false;
    }
};

// Depth and colour are fixed, so a vertex made by clipping must show the same colour again. The
// value u goes into both texture coordinate sets.
GScreenVertex vtx(float x, float y, float u = 0, float rhw = 1) {
    return GScreenVertex{x, y, 0.5f, rhw, 0xFF102030, 0, u, 0, u, 0};
}

}  // namespace

TEST_F(Draw2D, VertexBufferReservations) {
    Start(GFX_BACKEND_NULL);
    GDynamicVB& vb = ghw_2DVertexBuffer();
    int32_t start = -1, count = 0;
    void* p = nullptr;
    // The capacity is 1600 vertices, so 1601 can never fit, and the pointer is left untouched.
    EXPECT_EQ(-1, vb.Lock(1601, &start, &p)) << "more than the capacity";
    EXPECT_EQ(nullptr, p);
    ASSERT_EQ(0, vb.Lock(1000, &start, &p));
    EXPECT_EQ(0, start);
    EXPECT_EQ(-1, vb.Lock(1, &start, &p)) << "already locked";
    EXPECT_EQ(0, vb.Unlock());
    EXPECT_EQ(-1, vb.Unlock());
    // The position is 1000 and another 1000 would end at 2000, past 1600, so the reservation wraps
    // to the start.
    ASSERT_EQ(0, vb.Lock(1000, &start, &p));
    EXPECT_EQ(0, start) << "no room left: restart at 0";
    vb.Unlock();
    ASSERT_EQ(0, vb.Lock(10, &start, &p));
    EXPECT_EQ(1000, start);
    // Ten were reserved at 1000 but only three are kept, so the next reservation starts at 1003.
    EXPECT_EQ(0, vb.UnlockUsed(3));
    ASSERT_EQ(0, vb.Lock(5, &start, &p));
    EXPECT_EQ(1003, start) << "seven unused vertices were given back";
    vb.Unlock();
    vb.position = 1590;
    EXPECT_EQ(1600, vb.LockRest(&count, &start, &p)) << "ten left: restart with the whole buffer";
    EXPECT_EQ(0, start);
    vb.Unlock();
    // With 1600 - 100 = 1500 vertices left, the remainder is handed out where it lies instead of
    // restarting.
    vb.position = 100;
    EXPECT_EQ(1500, vb.LockRest(&count, &start, &p));
    EXPECT_EQ(100, start);
    vb.Unlock();
    ghw_BeginScene();
    ASSERT_EQ(0, vb.Lock(4, &start, &p));
    EXPECT_EQ(0, start) << "the first lock of a scene discards";
    vb.Unlock();
    ghw_EndScene();
    // The counters hold bytes: 1600 vertices of 40 bytes make 64000, and 8192 indices of 2 bytes
    // make 16384.
    EXPECT_EQ(uint32_t(1600 * 40), ghw_MemCounter(8));
    EXPECT_EQ(uint32_t(8192 * 2), ghw_MemCounter(9));

    GDynamicIB& ib = ghw_2DIndexBuffer();
    ASSERT_EQ(0, ib.Lock(8000, &start, &p));
    ib.Unlock();
    // 8000 + 200 is 8200, past the 8192 indices, so this wraps to 0. Giving back all 200 then
    // leaves the position at 0.
    ASSERT_EQ(0, ib.Lock(200, &start, &p));
    EXPECT_EQ(0, start);
    ib.UnlockUsed(0);
    EXPECT_EQ(0, ib.position);
}

TEST_F(Draw2D, PrimitivesFallBackToUserPointerDraws) {
    Start(GFX_BACKEND_NULL);
    // One vertex more than the shared buffer holds, which forces the draw from the caller's array.
    std::vector<GScreenVertex> many(1601, vtx(1, 1));
    ClearCalls();
    EXPECT_EQ(0, ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, many.data(), 1601));
    EXPECT_EQ(1, Draws());
    EXPECT_FALSE(Called(GFXCALL_STREAMSOURCE)) << "drawn from the caller's array";
    ClearCalls();
    EXPECT_EQ(0, ghw_DrawPrimitive(GFXPT_TRIANGLELIST, many.data(), 6));
    EXPECT_TRUE(Called(GFXCALL_STREAMSOURCE));
    EXPECT_EQ(-1, ghw_DrawPrimitive(9, many.data(), 6));

    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    // Four vertices are passed, so 3 is the highest valid index. The array behind them is far
    // longer; the count given to the call decides, and nothing is drawn.
    const uint16_t bad[3] = {0, 1, 4};
    ClearCalls();
    EXPECT_EQ(0, ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, many.data(), 4, idx, 6));
    EXPECT_TRUE(Called(GFXCALL_INDICES));
    EXPECT_EQ(1, Draws());
    ClearCalls();
    EXPECT_EQ(-1, ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, many.data(), 4, bad, 3)) << "index past the vertices";
    EXPECT_EQ(0, Draws());
}

TEST_F(Draw2D, LinesMoveThePenAndClearUsesTheColours) {
    Start(GFX_BACKEND_NULL);
    ghw_MoveToXY(10, 10);
    ClearCalls();
    EXPECT_EQ(0, ghw_LineToXY(20, 5));
    int32_t x = 0, y = 0;
    ghw_GetPen(&x, &y);
    EXPECT_EQ(20, x);
    EXPECT_EQ(5, y);
    bool line = false;
    // For a draw entry, a holds the primitive type and b the number of primitives, so one line
    // must give a count of 1.
    for (const GfxCall& c : Calls()) line = line || (c.op == GFXCALL_DRAW && c.a == GFXPT_LINELIST && c.b == 1);
    EXPECT_TRUE(line);

    ghw_SetClearColor(0xFF336699);
    ClearCalls();
    const int32_t rect[4] = {1, 2, 3, 4};
    ghw_Clear(rect, 3);
    bool cleared = false;
    for (const GfxCall& c : Calls())
        cleared = cleared || (c.op == GFXCALL_CLEAR && (c.a & 3) == 3 && c.b == 0xFF336699u);
    EXPECT_TRUE(cleared);
}

TEST(Clipper, TrianglesAgainstTheRectangle) {
    const float clip[4] = {0, 0, 10, 10};
    ghw_SetClipRect(clip);
    struct Case {
        const char* what;
        GScreenVertex tri[3];
        int result, appended;
    };
    // The result is the number of fan indices, and appended counts the new vertices. Cutting
    // (5,5), (14,5), (5,14) leaves (5,5), (10,5), (10,9), (9,10), (5,10): five corners, four of
    // them new. In the spanning case no original corner survives, so all four are new.
    const Case cases[] = {
        {"inside", {vtx(1, 1), vtx(5, 1), vtx(1, 5)}, 3, 0},
        {"on the edges counts as inside", {vtx(0, 0), vtx(10, 0), vtx(0, 10)}, 3, 0},
        {"one corner cut off", {vtx(5, 5), vtx(14, 5), vtx(5, 14)}, 5, 4},
        {"corner of the rectangle inside", {vtx(8, 8), vtx(14, 8), vtx(8, 14)}, 4, 3},
        {"wholly outside", {vtx(20, 20), vtx(30, 20), vtx(20, 30)}, 0, 0},
        {"spanning the rectangle", {vtx(-100, -100), vtx(200, -100), vtx(-100, 200)}, 4, 4},
    };
    for (const Case& c : cases) {
        GScreenVertex v[16] = {c.tri[0], c.tri[1], c.tri[2]};
        // The count is both input and output: it starts at the three given vertices and grows with
        // those appended.
        int32_t count = 3;
        const uint16_t idx[3] = {0, 1, 2};
        uint16_t out[GHW_CLIP_MAX_INDICES] = {};
        EXPECT_EQ(c.result, ghw_ClipTriangle(v, &count, 16, idx, out, 3)) << c.what;
        EXPECT_EQ(3 + c.appended, count) << c.what;
        for (int i = 0; i < c.result; ++i) {
            ASSERT_LT(out[i], count) << c.what;
            EXPECT_TRUE(v[out[i]].x >= 0 && v[out[i]].x <= 10 && v[out[i]].y >= 0 && v[out[i]].y <= 10) << c.what;
        }
    }
}

TEST(Clipper, InterpolationReuseAndLimits) {
    const float clip[4] = {0, 0, 10, 10};
    ghw_SetClipRect(clip);
    // Edge from (5, 2) rhw 1 u 0 to (15, 2) rhw 0.5 u 1: at x = 10, t = 0.5, rhw 0.75 and
    // u = (0.5 * 0 * 1 + 0.5 * 1 * 0.5) / 0.75 = 1/3.
    GScreenVertex v[8] = {vtx(5, 2, 0, 1), vtx(15, 2, 1, 0.5f), vtx(5, 8, 0, 1)};
    // Depth is interpolated linearly, without rhw: halfway between 0.5 and 1.5 is 1.0.
    v[1].z = 1.5f;
    int32_t count = 3;
    const uint16_t idx[3] = {0, 1, 2};
    uint16_t out[GHW_CLIP_MAX_INDICES];
    ASSERT_EQ(4, ghw_ClipTriangle(v, &count, 8, idx, out, 3));
    // The edges cross x = 10 at (10, 2) and (10, 5), which adds two vertices to the three.
    ASSERT_EQ(5, count);
    const GScreenVertex& cut = v[out[1]];
    EXPECT_FLOAT_EQ(10.0f, cut.x);
    EXPECT_FLOAT_EQ(2.0f, cut.y);
    EXPECT_FLOAT_EQ(0.75f, cut.rhw);
    EXPECT_FLOAT_EQ(1.0f, cut.z);
    EXPECT_NEAR(1.0f / 3, cut.u0, 1e-6);
    EXPECT_EQ(0xFF102030u, cut.diffuse);

    uint16_t again[GHW_CLIP_MAX_INDICES];
    ASSERT_EQ(4, ghw_ClipTriangle(v, &count, 8, idx, again, 3));
    EXPECT_EQ(5, count) << "vertices appended since firstAppended are reused";
    EXPECT_EQ(0, std::memcmp(out, again, sizeof(uint16_t) * 4));

    int32_t full = 3;
    EXPECT_EQ(-1, ghw_ClipTriangle(v, &full, 3, idx, out, 3)) << "no room for new vertices";
    // Index 7 lies inside the array of 8 but not below the count of 3, and the count is what
    // limits it.
    const uint16_t bad[3] = {0, 1, 7};
    full = 3;
    EXPECT_EQ(-1, ghw_ClipTriangle(v, &full, 8, bad, out, 3)) << "index past the vertex count";
}
