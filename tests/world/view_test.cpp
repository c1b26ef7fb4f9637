// The view frustum: its projection constants and the sphere test's culling, crossing flags and
// projection.
#include <gtest/gtest.h>

#include "terrain/view.h"

namespace {

// A 640 x 480 view with a 90-degree field of view at the origin looking along +x.
ViewFrustum frustum640(int32_t fovDegrees = 90) {
    math_InitSinTable();
    ViewCamera c{};
    c.viewport_width = 640, c.viewport_height = 480;
    c.left = 0, c.top = 0, c.right = 639, c.bottom = 479;
    c.fov = fovDegrees << 16;
    ViewFrustum f{};
    view_SetupFrustum(&f, &c);
    return f;
}

TEST(ViewFrustum, SetupConstants) {
    ViewFrustum f = frustum640();
    EXPECT_EQ(f.focal, 320);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.centre_x, 320);
    EXPECT_EQ(f.centre_y, 240);
    EXPECT_EQ(f.centre_x16, 320 << 16);
    EXPECT_EQ(f.planes[0].distance, 2048);
    EXPECT_EQ(f.planes[1].normal[0], f.planes[2].normal[0]);  // sine of half the angle
    EXPECT_EQ(f.planes[1].normal[1], -f.planes[2].normal[1]);
    // The float planes face into the view: a point ahead is on their positive side.
    for (int i = 0; i < 5; ++i) {
        const float* p = f.float_planes[i];
        EXPECT_GT(p[0] * 0 + p[1] * 0 + p[2] * 10 + p[3], 0.0f) << i;
    }
}

TEST(ViewFrustum, SphereTest) {
    struct Case {
        const char* what;
        FixVec p;
        int32_t r;
        int32_t result;
    };
    // The left plane's distance of a point (x, y) at 45 degrees is (x - y) / sqrt 2.
    const int32_t d = 10 << 16;
    const Case cases[] = {
        {"wholly inside", {d, 0, 0}, 1 << 16, 0},
        {"at the eye even across a side", {0x8000, 0x8000, 0}, 1 << 16, kViewSphereAtEye},
        {"behind", {-(3 << 16), 0, 0}, 1 << 16, 1},
        {"beyond the far distance", {0x7F000000, 0, 0}, 1 << 16, 1},
        {"just outside the left plane", {d, d + 92682 + 2, 0}, 65536, 1},
        {"touching the left plane from inside", {d, d - 92682 + 2, 0}, 65536, 4},
        {"crossing the bottom", {d, 0, -(d / 4 * 3)}, 1 << 16, 0x20},
        {"near the near plane, between the sides", {6600, 0, 0}, 0x1000, 0x32},
    };
    for (const Case& c : cases) {
        ViewFrustum f = frustum640();
        FixVec p = c.p;
        EXPECT_EQ(view_TestSphere(&f, &p, c.r), c.result) << c.what;
        if (c.result == kViewSphereAtEye) {
            EXPECT_EQ(f.projected_radius, 0x10000000) << c.what;
            EXPECT_EQ(p.x, c.p.x) << "left unchanged";
        }
    }
    // Projection: a point 10 ahead and 1 to the left lands 32 pixels left of the centre.
    ViewFrustum f = frustum640();
    FixVec p{d, 1 << 16, -(1 << 16)};
    EXPECT_EQ(view_TestSphere(&f, &p, 1 << 14), 0);
    EXPECT_NEAR(p.x / 65536.0, 320 - 32, 0.01);
    EXPECT_NEAR(p.y / 65536.0, 240 + 32, 0.01);
    EXPECT_EQ(p.z, d);
    EXPECT_NEAR(f.projected_radius / 65536.0, 8.0, 0.01);
    // A narrow view (focal 3658) near the eye: the projection factor passes 32 bits and the
    // sphere still projects.
    ViewFrustum narrow = frustum640(10);
    ASSERT_EQ(narrow.focal, 3658);
    FixVec q{1024, 0, 0};
    EXPECT_EQ(view_TestSphere(&narrow, &q, 1024), 0x3E);
    EXPECT_EQ(q.x, 320 << 16);
    EXPECT_EQ(narrow.projected_radius, 3658 << 16);
}

}  // namespace
