// The sample person drawn in its pose: mid-walk the swung legs cover pixels the bind pose leaves
// empty on GL; both devices draw every part and take the pose's part matrices unchanged (the
// drawing's own pivot chain agrees with the pose's).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../gfx/model_fixture.h"
#include "../gfx/objects_fixture.h"
#include "anim_writer.h"
#include "character/organic_pose.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "model_writer.h"
#include "shot_scene.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

using namespace modeltest;

namespace {

constexpr int kPoseW = 64, kPoseH = 96;

const std::vector<uint8_t>& personBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SamplePerson("PERSON.TGA"));
    return b;
}
int32_t personFile(ModelNode* node, const char*) {
    return model_ReadMemory(node, personBytes().data(), personBytes().size());
}

class PersonDraw : public gfxtest::LayerTest {
protected:
    void Open(GfxBackend backend) {
        math_InitSinTable();
        ResetModelState();
        Start(backend, kPoseW, kPoseH);
        opened = true;
        model_SetReader(personFile);
        r3d_MissionInit(100.0f);
        model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
        person.model = model_Load("person", nullptr);
        ASSERT_NE(nullptr, person.model);
        model_CreateBuffers();
        model_BuildMaterials();
        fixtures::shot_SetScene(kPoseW, kPoseH, 3.0f);        // the person stands 3 ahead of the camera
        person.pos[2] = -static_cast<int32_t>(0.85 * 65536);  // the body centred on the screen
        person.hit_points = 100;

        // Mid-walk: every bone half way through a 40-degree swing.
        fixtures::BadRoot root;
        root.top = 1.75f;
        const std::vector<uint8_t> bytes = fixtures::badFile(fixtures::badSwing(19, 20, 15, true, 40.0f, root));
        walk = bonefile_ParseBones(bytes.data(), bytes.size(), "walk.bad");
        ASSERT_NE(nullptr, walk);
        bone_Init(kBoneMaxBones, 62.0f, nullptr);
        anim_ResetInstance(&instance, &instance);
        instance.skeleton = walk;
        instance.bones = walk;
        anim_StartTrack(&instance, walk, ANIMTRACK_USE_FILE_FLAGS, 0.5f);
    }
    void TearDown() override {
        if (walk) bonefile_Free(walk);
        if (!opened) return gfxtest::LayerTest::TearDown();
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
        gfxtest::LayerTest::TearDown();
    }
    // Poses the person (bind pose without an instance), draws it; the parts drawn.
    int Draw(bool walking, std::vector<uint32_t>* pixels) {
        person.anim = walking ? &instance : nullptr;
        organic_ComputePose(pose, &person, nullptr, nullptr, nullptr);
        ClearCalls();
        if (pixels) BeginCleared(0xFF000000);
        model_Draw(person.model->renderModels[0], pose);
        if (pixels) *pixels = EndAndSnapshot();
        const MatrixF* drawn = model_GetBoneMatrices();
        for (int j = 0; j < fixtures::kPersonParts; ++j)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(pose[j].m[r][c], drawn[j].m[r][c], 1e-5f) << "part " << j;
        int draws = 0;
        if (ghw_GetDevice() && gfxnull_Calls(ghw_GetDevice()))
            for (const GfxCall& call : Calls()) draws += call.op == GFXCALL_DRAW;
        return draws;
    }
    bool opened = false;
    DCB person{};
    BonesData* walk = nullptr;
    AnimInstance instance{};
    MatrixF pose[kPoseParts];
};

TEST_F(PersonDraw, SwungLegsCoverPixelsTheBindPoseLeavesEmpty) {
    Open(GFX_BACKEND_GL);
    if (HasFatalFailure()) return;
    std::vector<uint32_t> bind, walking;
    Draw(false, &bind);
    Draw(true, &walking);
    auto lit = [](uint32_t p) { return (p & 0xFFFFFF) != 0; };
    int body = 0, newlyCovered = 0, lowNew = 0;
    for (size_t i = 0; i < bind.size(); ++i) {
        body += lit(bind[i]);
        if (lit(walking[i]) && !lit(bind[i])) {
            ++newlyCovered;
            lowNew += i >= size_t(kPoseW) * kPoseH / 2;  // in the lower half: the legs
        }
    }
    EXPECT_GT(body, 100) << "the bind pose shows the body";
    EXPECT_GT(newlyCovered, 10);
    EXPECT_GT(lowNew, 5);
}

TEST_F(PersonDraw, TheNullDeviceDrawsEveryPartInBothPoses) {
    Open(GFX_BACKEND_NULL);
    if (HasFatalFailure()) return;
    EXPECT_EQ(fixtures::kPersonParts, Draw(false, nullptr));
    EXPECT_EQ(fixtures::kPersonParts, Draw(true, nullptr));
}

}  // namespace
