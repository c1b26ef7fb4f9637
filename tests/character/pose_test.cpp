// The person pose over the sample person model: the pivot chain, the roll actions, broken and
// hidden parts, "Landable" people, the recoil sway, launch points and the weapon frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "anim_writer.h"
#include "character/organic_pose.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "units.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

namespace {

struct PoseTest : ::testing::Test {
    ModelNode model{};
    ItemDef def{};
    DCB person{};
    DCB mount{};
    MatrixF out[kPoseParts];

    void SetUp() override {
        math_InitSinTable();
        model_State.caps = {1, 1, 1, 1};
        std::strcpy(model.name, "person");
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SamplePerson("PERSON.TGA"));
        ASSERT_EQ(0, model_ReadMemory(&model, bytes.data(), bytes.size()));
        person.def = &def;
        person.model = &model;
        person.pos[0] = 10 * U;
        person.pos[1] = -4 * U;
        person.pos[2] = 2 * U;
        person.hit_points = 100;
    }
    void TearDown() override { model_ReleaseNode(&model); }

    // Where a matrix carries a point given in renderer axes.
    static void carry(const MatrixF& m, const float p[3], float o[3]) {
        for (int c = 0; c < 3; ++c) o[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    }
    static bool sameRotation(const MatrixF& a, const MatrixF& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f) return false;
        return true;
    }
};

TEST_F(PoseTest, PivotsHangWhereTheChainCarriesThem) {
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    // Unposed and facing +x: each pivot sits at the person's place plus the pivot (renderer axes:
    // x = -game y, y = game z, z = game x).
    const float origin[3] = {4.0f, 2.0f, 10.0f};
    for (int j = 0; j < fixtures::kPersonParts; ++j) {
        float at[3];
        carry(out[j], fixtures::kPersonPivots[j], at);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(origin[c] + fixtures::kPersonPivots[j][c], at[c], 1e-4f) << j;
    }
    // A quarter turn of the legs (body yaw) swings the foot about the hips, not the head.
    person.prev_pos[3] = 0x40000000;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    float foot[3], head[3];
    carry(out[18], fixtures::kPersonPivots[18], foot);  // the left foot
    carry(out[14], fixtures::kPersonPivots[14], head);
    EXPECT_NEAR(origin[0] + 0.0f, foot[0], 1e-4f);  // 0.1 to the left (game y) turns to behind
    EXPECT_NEAR(origin[2] - 0.1f, foot[2], 1e-4f);
    EXPECT_NEAR(origin[1] + 1.6f, head[1], 1e-4f);
}

TEST_F(PoseTest, RollActionsBuildTheirSectionsWithoutRoll) {
    person.roll = 0x10000000;
    MatrixF unrolled[kPoseParts];
    DCB flat = person;
    flat.roll = 0;
    organic_ComputePose(unrolled, &flat, nullptr, nullptr, nullptr);
    const struct {
        int32_t goal;
        bool rolled;
    } cases[] = {{95, false}, {96, false}, {44, true}, {0, true}};
    for (const auto& c : cases) {
        person.goal_id = c.goal;
        organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
        EXPECT_EQ(!c.rolled, sameRotation(out[0], unrolled[0])) << c.goal;  // the legs
    }
}

TEST_F(PoseTest, BrokenAndHiddenPartsCollapseToAPoint) {
    auto collapsed = [&](int j) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (out[j].m[r][c] != 0.0f) return false;
        return out[j].m[3][3] == 1.0f;
    };
    person.broken_parts = 1u << 7;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_TRUE(collapsed(7));
    EXPECT_FALSE(collapsed(8));
    EXPECT_FALSE(collapsed(16));
    person.broken_parts = 0;
    // part 16: a dead person being dragged; a riding AI person (not a player's)
    DCB dragger{};
    person.flags = DCB_DESTROYED;
    person.dragger = &dragger;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_TRUE(collapsed(16));
    person.flags = 0;
    person.dragger = nullptr;
    mount.def = &def;
    person.riding = &mount;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_TRUE(collapsed(16));
    person.flags = DCB_PLAYER_SLOT;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_FALSE(collapsed(16));
}

TEST_F(PoseTest, LandablePeopleBendNothing) {
    person.yaw = 0x20000000;  // the aim turns the upper body away from the legs
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_FALSE(sameRotation(out[5], out[0]));
    def.attributes = ITEMATTR_LANDABLE;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    for (int j = 1; j < fixtures::kPersonParts; ++j) EXPECT_TRUE(sameRotation(out[j], out[0])) << j;
}

TEST_F(PoseTest, RecoilSwayIsLargestTwentyStepsAfterTheShot) {
    int32_t w = 0, k = 0, largest = 0, at = 0;
    for (int32_t c = 1; c <= 40; ++c) {
        organic_RecoilSway(0, c, &w, &k);
        if (std::abs(static_cast<int64_t>(w)) > largest)
            largest = static_cast<int32_t>(std::abs(static_cast<int64_t>(w))), at = c;
    }
    EXPECT_EQ(20, at);
    EXPECT_NEAR(2 * 178956960, largest, 4);  // 15 degrees, doubled as the sway is downwards
    organic_RecoilSway(0, 20, &w, &k);
    EXPECT_NEAR(-238609280, k, 2);  // 20 degrees to the side, not halved as it is negative
    organic_RecoilSway(0x1000, 0, &w, &k);
    EXPECT_EQ(0x1000, w);  // no shot: the arm dip alone
    EXPECT_EQ(0, k);
    // The sway moves the arms (section A) and leaves the legs alone.
    MatrixF still[kPoseParts];
    organic_ComputePose(still, &person, nullptr, nullptr, nullptr);
    person.shot_steps = 20;
    organic_ComputePose(out, &person, nullptr, nullptr, nullptr);
    EXPECT_TRUE(sameRotation(out[0], still[0]));
    EXPECT_FALSE(sameRotation(out[5], still[5]));
}

TEST_F(PoseTest, OutputsWithoutAModelAreTheObjectMatrix) {
    person.model = nullptr;
    person.yaw = 0x40000000;
    MatrixF hand{}, head{};
    organic_ComputePose(out, &person, &hand, nullptr, &head);
    const PosRecord at{person.pos[0], person.pos[1], person.pos[2], person.yaw, 0, 0};
    MatrixF own;
    math_ObjectMatrixF(&own, &at);
    EXPECT_EQ(0, std::memcmp(&own, &hand, sizeof own));
    EXPECT_EQ(0, std::memcmp(&own, &head, sizeof own));
}

TEST_F(PoseTest, LaunchPointsAndTheirFallbacks) {
    // Point 1 is "muzzle" on part 16 (the rifle's muzzle), point 3 "camera" on the head; point 0
    // and points past the three give the person's own place.
    const fixtures::MdlFile file = fixtures::mdl_SamplePerson("PERSON.TGA");
    const fixtures::MdlPoint& muzzle = file.points[0];
    const fixtures::MdlPoint& camera = file.points[2];
    ASSERT_EQ("muzzle", muzzle.name);
    ASSERT_EQ("camera", camera.name);
    const struct {
        int32_t point;
        int32_t x, y, z;
    } cases[] = {{1, muzzle.x, muzzle.y, muzzle.z},
                 {0x101, muzzle.x, muzzle.y, muzzle.z},
                 {3, camera.x, camera.y, camera.z},
                 {0, 0, 0, 0},
                 {4, 0, 0, 0},
                 {255, 0, 0, 0}};
    PosRecord p{};
    for (const auto& c : cases) {
        organic_GetLaunchPoint(&p, &person, c.point);
        EXPECT_NEAR(10 * U + c.x, p.x, 4) << c.point;
        EXPECT_NEAR(-4 * U + c.y, p.y, 4) << c.point;
        EXPECT_NEAR(2 * U + c.z, p.z, 4) << c.point;
    }
    // Body and aim turned a quarter to the left: the muzzle swings with them, (x, y) to (-y, x).
    person.prev_pos[3] = person.yaw = 0x40000000;
    organic_GetLaunchPoint(&p, &person, 1);
    EXPECT_NEAR(10 * U - muzzle.y, p.x, 64);
    EXPECT_NEAR(-4 * U + muzzle.x, p.y, 64);
    EXPECT_EQ(0x40000000, p.yaw);
    // A riding person fires from the ridden weapon.
    mount.pos[0] = 50 * U;
    person.riding = &mount;
    organic_GetLaunchPoint(&p, &person, 1);
    EXPECT_EQ(50 * U, p.x);
}

TEST_F(PoseTest, WeaponFrameFollowsTheHandOrTheBody) {
    FixMatrix m;
    PosRecord pose{};
    person.model = nullptr;  // no model, no first-person weapon: the person itself
    person.yaw = 0x20000000;
    organic_GetWeaponFrame(&person, nullptr, &m, &pose, 0);
    EXPECT_EQ(person.pos[0], pose.x);
    EXPECT_NEAR(0x20000000, pose.yaw, 0x10000);
    person.model = &model;
    organic_GetWeaponFrame(&person, nullptr, &m, &pose, 0);
    MatrixF hand;
    organic_ComputePose(out, &person, &hand, nullptr, nullptr);
    FixMatrix expect;
    math_D3DToFixMatrix(&expect, &hand);
    EXPECT_EQ(expect.m[0][3], pose.x);
    EXPECT_NEAR(0x18000000, pose.yaw, 0x10000);  // the weapon section turns 3/4 of the way to the aim
}

TEST_F(PoseTest, NetworkStepNeedsAnAnimatedPerson) {
    const int32_t z = person.pos[2];
    organic_NetAnimStep(&person);  // no extension, no instance
    EXPECT_EQ(z, person.pos[2]);
    // Animated: the root's rise (0.5 half units a step) lifts the person; nothing is in the way.
    fixtures::BadRoot root;
    root.dz = 0.5f;
    root.bottom = 0.25f;
    root.top = 1.75f;
    const std::vector<uint8_t> bytes = fixtures::badFile(fixtures::badSwing(19, 20, 15, true, 10.0f, root));
    BonesData* rise = bonefile_ParseBones(bytes.data(), bytes.size(), "rise.bad");
    ASSERT_NE(nullptr, rise);
    bone_Init(kBoneMaxBones, 62.0f, nullptr);
    AnimInstance instance{};
    anim_ResetInstance(&instance, &instance);
    instance.skeleton = instance.bones = rise;
    anim_StartTrack(&instance, rise, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
    PersonExt ext{};
    person.anim = &instance;
    person.person_ext = &ext;
    person.move_contact = 9;
    organic_NetAnimStep(&person);
    EXPECT_EQ(z + 0x4000, person.pos[2]);
    EXPECT_EQ(0, person.move_contact);
    organic_NetAnimStep(&person);  // from now on the rise is the change of the body bottom: none
    EXPECT_EQ(z + 0x4000, person.pos[2]);
    bonefile_Free(rise);
    person.last_move = 0x37;  // a failed plan's odd kind is reported as kept
    EXPECT_EQ(0x37, organic_GetMoveKind(&person));
    EXPECT_EQ(0, organic_GetMoveKind(nullptr));
}

}  // namespace
