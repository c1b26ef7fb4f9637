// Processor skinning blend: weights, the divide by w, the normal by bone 0 and bone numbers
// beyond the bone count.
#include <gtest/gtest.h>

#include <cstring>

#include "render/skin.h"

namespace {

void identity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// Builds a vertex at (1, 2, 3) with its normal along z. It takes three weights for four bones; the
// blend works out the fourth as 1 minus their sum.
SkinnedVertexIn vertex(float w0, float w1, float w2, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    SkinnedVertexIn v{};
    v.x = 1;
    v.y = 2;
    v.z = 3;
    v.w0 = w0;
    v.w1 = w1;
    v.w2 = w2;
    v.bone[0] = b0;
    v.bone[1] = b1;
    v.bone[2] = b2;
    v.bone[3] = b3;
    v.nx = 0;
    v.ny = 0;
    v.nz = 1;
    v.u0 = 0.25f;
    v.v0 = 0.5f;
    v.u1 = 0.75f;
    v.v1 = 1;
    return v;
}

}  // namespace

TEST(SkinBlend, WeightsBonesAndNormals) {
    float bones[4][16];
    for (auto& b : bones) identity(b);
    // Elements 12 to 14 hold the translation, so points multiply from the left as row vectors.
    bones[0][12] = 10;  // bone 0: move +10 x
    bones[1][13] = 20;  // bone 1: move +20 y
    bones[2][0] = 0;
    bones[2][1] = 1;
    bones[2][4] = -1;
    bones[2][5] = 0;   // bone 2: turn 90° about z
    // The point (1, 2, 3) comes out with w = 2 and becomes (0.5, 1, 1.5) after the divide.
    bones[3][15] = 2;  // bone 3: w = 2 halves the point
    struct Case {
        const char* what;
        SkinnedVertexIn in;
        float x, y, z, nx, ny, nz;
    } cases[] = {
        {"weights (1, 0, 0) follow b0 alone", vertex(1, 0, 0, 0, 1, 2, 3), 11, 2, 3, 0, 0, 1},
        {"fourth weight 1 - the others", vertex(0, 0, 0, 1, 1, 1, 3), 0.5f, 1, 1.5f, 0, 0, 1},
        {"half and half", vertex(0.5f, 0.5f, 0, 0, 1, 2, 2), 6, 12, 3, 0, 0, 1},
        {"no weight on b0: position from b1", vertex(0, 1, 0, 2, 0, 0, 0), 11, 2, 3, 0, 0, 1},
        {"weights above 1 give a negative fourth", vertex(1, 1, 0, 0, 0, 0, 3), 2 * 11 - 0.5f, 4 - 1, 6 - 1.5f, 0, 0,
         1},
        {"bone beyond the count uses bone 0", vertex(1, 0, 0, 9, 0, 0, 0), 11, 2, 3, 0, 0, 1},
    };
    // The fifth case has a fourth weight of 1 - 2 = -1, giving 2 * 11 - 0.5 = 21.5 for x. Each
    // bone's point is divided by its own w before weighting: the blended w would be 2 * 1 - 2 = 0
    // and could not be divided by.
    for (const Case& c : cases) {
        SkinnedVertexOut out;
        // Fills the output with a pattern, so a field the blend fails to write shows up as a wrong
        // value.
        std::memset(&out, 0xCD, sizeof out);
        render_BlendSkinnedVertices(&c.in, &out, 1, bones, 4);
        EXPECT_FLOAT_EQ(c.x, out.x) << c.what;
        EXPECT_FLOAT_EQ(c.y, out.y) << c.what;
        EXPECT_FLOAT_EQ(c.z, out.z) << c.what;
        EXPECT_FLOAT_EQ(c.nx, out.nx) << c.what;
        EXPECT_FLOAT_EQ(c.ny, out.ny) << c.what;
        EXPECT_FLOAT_EQ(c.nz, out.nz) << c.what;
        EXPECT_EQ(0u, out.diffuse) << c.what;
        EXPECT_EQ(0.25f, out.u0);
        EXPECT_EQ(0.5f, out.v0);
        EXPECT_EQ(0.75f, out.u1);
        EXPECT_EQ(1.0f, out.v1);
    }
    // the normal turns with b0 even when the position is weighted to b1 alone
    SkinnedVertexIn v = vertex(0, 1, 0, 2, 0, 0, 0);
    v.nx = 1;
    v.nz = 0;
    SkinnedVertexOut out;
    render_BlendSkinnedVertices(&v, &out, 1, bones, 4);
    // Bone 2 turns (1, 0, 0) into (0, 1, 0) although its weight is 0, while the position follows
    // bone 0 through b1.
    EXPECT_FLOAT_EQ(0, out.nx);
    EXPECT_FLOAT_EQ(1, out.ny);
    EXPECT_FLOAT_EQ(11, out.x);
}

TEST(SkinBlend, CountsOfZeroOrLessWriteNothing) {
    float bone[1][16];
    identity(bone[0]);
    const SkinnedVertexIn in = vertex(1, 0, 0, 0, 0, 0, 0);
    SkinnedVertexOut out;
    std::memset(&out, 0xCD, sizeof out);
    const SkinnedVertexOut before = out;
    for (int32_t count : {0, -4}) render_BlendSkinnedVertices(&in, &out, count, bone, 1);
    // Without bones there is no bone 0 to fall back on, so nothing may be written here either.
    render_BlendSkinnedVertices(&in, &out, 1, bone, 0);
    EXPECT_EQ(0, std::memcmp(&before, &out, sizeof out));
}
