// The environment cube drawn face by face through the frame's face callback: on the null device
// every call switches to the next face of the cube, clears it and switches back, and the face's
// view is set up from the cube's centre along the face.
#include <gtest/gtest.h>

#include <vector>

#include "../gfx/objects_fixture.h"
#include "gfx/envcube.h"
#include "gfx/r3d.h"
#include "render/envface.h"
#include "render/frame.h"
#include "world/view.h"

namespace {

class EnvFace : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL, 32, 24); }
};

TEST_F(EnvFace, EachCallDrawsTheNextFaceAndGoesBack) {
    r3d_SetFeatureSwitches(0);
    r3d_SetEnvCubeSize(0);
    r3d_CreateEnvCubes();
    ASSERT_NE(nullptr, r3d_EnvCube);
    r3d_EnvCube->nextFace = 0;
    for (int face = 0; face < 6; ++face) {
        ClearCalls();
        r3d_RenderEnvCube(1.0f, 2.0f, 3.0f, mission_DrawEnvCubeFace);
        std::vector<GfxCall> seen;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_RENDERTARGET || c.op == GFXCALL_CLEAR) seen.push_back(c);
        ASSERT_EQ(3u, seen.size()) << face;
        EXPECT_EQ(GFXCALL_RENDERTARGET, seen[0].op);
        EXPECT_EQ(64u, seen[0].a);  // the cube's face with its depth surface
        EXPECT_EQ(1u, seen[0].c);
        EXPECT_EQ(GFXCALL_CLEAR, seen[1].op);
        EXPECT_EQ(uint32_t(GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER), seen[1].a);
        EXPECT_EQ(GFXCALL_RENDERTARGET, seen[2].op);
        EXPECT_EQ(32u, seen[2].a);  // back on the back buffer
        EXPECT_EQ(uint32_t((face + 1) % 6), r3d_EnvCube->nextFace);
        // Render space (1, 2, 3) is the world point (3, -1, 2); 90 degrees over the whole face.
        const int32_t want[3] = {3 << 16, -1 << 16, 2 << 16};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[k], view_Current.position[k], 4) << face << " " << k;
        uint32_t yaw = 0, pitch = 0;
        mission_CubeFaceAngles(face, &yaw, &pitch);
        EXPECT_EQ(yaw, view_Current.yaw) << face;
        EXPECT_EQ(pitch, view_Current.pitch) << face;
        EXPECT_EQ(90 << 16, view_Current.fov);
        EXPECT_EQ(r3d_EnvCube->edge - 1, view_Current.right);
    }
    // Without a callback the cube is filled from its lobes again: nothing is drawn.
    ClearCalls();
    r3d_RenderEnvCube(0, 0, 0, nullptr);
    for (const GfxCall& c : Calls()) EXPECT_NE(GFXCALL_RENDERTARGET, c.op);
    r3d_FreeEnvCubes();
    r3d_SetEnvCubeSize(2);
}

}  // namespace
