// The target camera: target and mode changes, the dead player's pull-in, the chase probing, the
// eye pose and the fly-by point.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "engine/sndtrig.h"
#include "gfx/face.h"
#include "terrain/env.h"
#include "world/cam.h"
#include "world/faceowner.h"
#include "world/local_person.h"
#include "world_fixture.h"

namespace {
using worldtest::WorldTest;

struct CamTest : WorldTest {
    DCB* me = nullptr;
    DCB* jeep = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        cam_Reset();
        cmdact_State.nudge = 0;
        env_State.waterHeight = -0xA0000;
        me = place(&dcb_Arrays.people[0], worldtest::kSoldier);
        jeep = place(&dcb_Arrays.items[0], worldtest::kJeep);
        localperson_State.object = me;
    }
    static DCB* place(DCB* o, int32_t def) {
        *o = DCB{};
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->pos[0] = 0x100000, o->pos[1] = 0x200000, o->pos[2] = 0xA0000;
        std::memcpy(o->prev_pos, o->pos, sizeof o->pos);
        return o;
    }
    void TearDown() override {
        env_State.waterHeight = 0;
        cam_Clear();
        WorldTest::TearDown();
    }
};

TEST_F(CamTest, TargetAndModeChanges) {
    cam_SetTarget(jeep, kCamChase);
    EXPECT_EQ(4, sndtrig_SetFlagMask(6));
    EXPECT_EQ(0, cam_State.orbit_yaw);
    EXPECT_EQ(kCamDefaultOrbitPitch, cam_State.orbit_pitch);
    EXPECT_EQ(kCamDefaultDistance, cam_State.distance);
    cam_State.orbit_yaw = 0x123456;
    cam_State.distance = 0x50000;
    cam_SetTarget(jeep, kCamEye);  // same target, another mode: orbit and distance kept
    EXPECT_EQ(2, sndtrig_SetFlagMask(6));
    EXPECT_EQ(kCamEye, cam_State.mode);
    EXPECT_EQ(0x123456, cam_State.orbit_yaw);
    EXPECT_EQ(0x50000, cam_State.distance);
    cam_SetTarget(nullptr, kCamFixed);  // nothing changes
    EXPECT_EQ(jeep, cam_State.target);
    EXPECT_EQ(kCamEye, cam_State.mode);
    cam_SetTarget(me, kCamEye);  // a new target resets them
    EXPECT_EQ(0, cam_State.orbit_yaw);
    EXPECT_EQ(kCamDefaultDistance, cam_State.distance);
    me->flags |= 4;  // dead: the chase starts 10.0 away
    cam_SetTarget(me, kCamChase);
    EXPECT_EQ(kCamDeadDistance, cam_State.distance);
    sndtrig_SetFlagMask(6);
}

TEST_F(CamTest, DeadPlayerChasePullsIn) {
    cam_SetTarget(jeep, kCamFixed);
    me->flags |= 4;
    cam_SetTarget(jeep, kCamChase);
    int32_t expected = kCamDeadDistance;
    for (int call = 0; call < 120; ++call) {
        if (expected > 0x70000) expected -= 0x10000;
        else if (expected - kCamDefaultDistance <= 8) expected = kCamDefaultDistance;
        else expected -= (expected - kCamDefaultDistance) / 8;
        cam_Update();
        ASSERT_EQ(expected, cam_State.distance) << "call " << call;
    }
    EXPECT_EQ(kCamDefaultDistance, cam_State.distance);
    me->flags &= ~4u;  // alive: the distance stays
    cam_State.distance = 0x90000;
    cam_Update();
    EXPECT_EQ(0x90000, cam_State.distance);
}

TEST_F(CamTest, ChaseDistanceBehindTheTarget) {
    // Orbit pitch and target angles 0: "behind" is straight down -x from the smoothed point.
    cam_SetTarget(jeep, kCamChase);
    cam_State.orbit_pitch = 0;
    struct Case {
        bool neighbours;
        int32_t distance, behind;
    } cases[] = {{false, 0x30000, 0x30000},
                 {true, 0x30000, 0x2C000},  // last probe: 2.75
                 {true, 0x80000, 0x80000},
                 {true, 0x4000, -0x2000}};  // below 0.5: the pivot
    DCB* list[1] = {me};
    for (const Case& c : cases) {
        jeep->neighbours = c.neighbours ? list : nullptr;
        jeep->neighbour_count = c.neighbours ? 1 : 0;
        cam_State.distance = c.distance;
        cam_Update();
        EXPECT_EQ(jeep->pos[0] - c.behind, cam_State.position[0]) << c.distance;
        EXPECT_NEAR(c.behind < 0 ? jeep->pos[1] + 0x2000 : jeep->pos[1], cam_State.position[1], 1);
        // It looks at the pivot, ahead of it: yaw about 0.
        EXPECT_LT(std::abs(cam_State.yaw), 0x4000000) << c.distance;
    }
    jeep->neighbours = nullptr;
    jeep->neighbour_count = 0;
}

TEST_F(CamTest, ChaseStaysAboveWaterAndGround) {
    cam_SetTarget(jeep, kCamChase);
    cam_State.orbit_pitch = 0x20000000;  // looking steeply down: the camera would go underground
    cam_State.distance = 0x140000;
    jeep->pos[2] = me->pos[2] = 0x8000;
    cam_State.smoothPoint[2] = 0x8000;
    cam_Update();
    EXPECT_EQ(0x4000, cam_State.position[2]);  // terrain 0 + 0.25
    me->flags |= 0x10;                         // indoors: only kept at or above 0
    cam_Update();
    EXPECT_EQ(0, cam_State.position[2]);
}

TEST_F(CamTest, EyeAndMissingTarget) {
    cam_SetTarget(jeep, kCamEye);
    cam_Update();
    EXPECT_EQ(jeep->pos[2] + 0x10000, cam_State.position[2]);  // not a person: 1.0 up
    me->body_box[2] = 0x18000;
    me->prev_pos[5] = 0x100;
    me->tilt_roll = 0x40;
    me->floor_word = 0x400;
    me->pitch = 0x1000;
    cam_SetTarget(me, kCamEye);
    cam_Update();
    EXPECT_EQ(me->pos[2] + 0x18000, cam_State.position[2]);
    EXPECT_EQ(0x1100, cam_State.pitch);
    EXPECT_EQ(0x40 + 0x100, cam_State.roll);
    localperson_State.object = nullptr;
    cam_Update();
    EXPECT_EQ(0, cam_State.position[0]);
    EXPECT_EQ(0, cam_State.pitch);
}

TEST_F(CamTest, FlyByPointAndSmoothing) {
    cam_SetTarget(jeep, kCamFlyBy);
    const double bearing = -10.0 * 3.14159265358979 / 180.0;
    EXPECT_NEAR(jeep->pos[0] + 6.0 * 65536 * std::cos(bearing), cam_State.flyby[0], 0x800);
    EXPECT_NEAR(jeep->pos[1] + 6.0 * 65536 * std::sin(bearing), cam_State.flyby[1], 0x800);
    EXPECT_EQ(jeep->pos[2], cam_State.flyby[2]);  // ground 1.0 lies below the target
    cam_Update();
    EXPECT_EQ(cam_State.flyby[0], cam_State.position[0]);
    jeep->pos[0] += 0x200000;  // 32 units away: a new standing point
    cam_Update();
    EXPECT_NEAR(jeep->pos[0] + 6.0 * 65536 * std::cos(bearing), cam_State.position[0], 0x800);

    // The smoothed point moves a quarter of the way per step; the camera-turn commands turn the
    // orbit at once, and the step after them (their nudge bits set) does not turn it again.
    const int32_t start = cam_State.smoothPoint[0];
    cam_TurnOrbit(1);
    EXPECT_EQ(0x1000000, cam_State.orbit_yaw);
    cmdact_State.nudge = 0x40;
    cam_SmoothTarget();
    EXPECT_EQ(start + ((jeep->pos[0] - start + 4) >> 2), cam_State.smoothPoint[0]);
    EXPECT_EQ(0x1000000, cam_State.orbit_yaw);
    cam_TurnOrbit(-1);
    cmdact_State.nudge = 0x10;
    cam_SmoothTarget();
    EXPECT_EQ(0, cam_State.orbit_yaw);
    cam_TurnOrbit(0);
    EXPECT_EQ(0, cam_State.orbit_yaw);
    cam_TurnOrbit(-1);  // wraps below 0
    EXPECT_EQ(-0x1000000, cam_State.orbit_yaw);
}

TEST_F(CamTest, TiltAndZoomStepAtOnceAndStopAtTheirLimits) {
    struct Case {
        void (*step)(int32_t);
        int32_t CamState::*field;
        int32_t from, direction, expected;
    } cases[] = {
        {cam_TiltOrbit, &CamState::orbit_pitch, 0, -1, -0x800000},
        {cam_TiltOrbit, &CamState::orbit_pitch, 0, 1, 0x800000},
        {cam_TiltOrbit, &CamState::orbit_pitch, int32_t(0xD0400000u), -1, int32_t(0xD0000000u)},  // the lower limit
        {cam_TiltOrbit, &CamState::orbit_pitch, 0x3FC00000, 1, 0x40000000},                       // the upper limit
        {cam_TiltOrbit, &CamState::orbit_pitch, 0x123, 0, 0x123},
        {cam_Zoom, &CamState::distance, 0x100000, -1, 0x100000 - 0x4000},  // 1/64 of the distance
        {cam_Zoom, &CamState::distance, 0x100000, 1, 0x100000 + 0x4000},
        {cam_Zoom, &CamState::distance, 0x10000, 1, 0x10800},      // at least 1/32 unit
        {cam_Zoom, &CamState::distance, 0x8400, -1, 0x8000},       // the nearest
        {cam_Zoom, &CamState::distance, 0x1FF0000, 1, 0x2000000},  // the farthest
        {cam_Zoom, &CamState::distance, 0x50000, 0, 0x50000},
    };
    for (const Case& c : cases) {
        cam_State.*c.field = c.from;
        c.step(c.direction);
        EXPECT_EQ(c.expected, cam_State.*c.field) << std::hex << c.from << " by " << c.direction;
    }
}

TEST_F(CamTest, BobFollowsTheVelocityChange) {
    cam_SetTarget(me, kCamEye);
    me->prev_pos[0] = me->pos[0] - 0x100;  // moving 0x100 per step from rest
    cam_State.lastVelocity[0] = 0;
    cam_State.bob[0] = 0;
    cam_SmoothTarget();
    EXPECT_EQ((0 - 0 - 0x10000 + 16) >> 5, cam_State.bob[0]);
    EXPECT_EQ(0x10000, cam_State.lastVelocity[0]);
}
// The restore-camera command brings back the default camera: the local player followed from the
// start orbit and distance in the mode in use.
TEST_F(CamTest, RestoreCommandBringsBackTheDefaultCamera) {
    cam_SetTarget(jeep, kCamChase);
    cam_State.orbit_yaw = 0x123456;
    cmdact_SystemCommand(CMD_CAMERA_UP, 0, 0, 0, 0);
    cmdact_SystemCommand(CMD_CAMERA_ZOOM_OUT, 0, 0, 0, 0);
    ASSERT_NE(kCamDefaultOrbitPitch, cam_State.orbit_pitch);
    ASSERT_NE(kCamDefaultDistance, cam_State.distance);
    EXPECT_EQ(1, cmdact_SystemCommand(CMD_CAMERA_RESTORE, 0, 0, 0, 0));
    EXPECT_EQ(me, cam_State.target);
    EXPECT_EQ(kCamChase, cam_State.mode);
    EXPECT_EQ(0, cam_State.orbit_yaw);
    EXPECT_EQ(kCamDefaultOrbitPitch, cam_State.orbit_pitch);
    EXPECT_EQ(kCamDefaultDistance, cam_State.distance);
    cmdact_SystemCommand(CMD_CAMERA_ZOOM_IN, 0, 0, 0, 0);  // the same target: only the orbit and distance
    cmdact_SystemCommand(CMD_CAMERA_RESTORE, 0, 0, 0, 0);
    EXPECT_EQ(kCamDefaultDistance, cam_State.distance);
}

// The faces ask the camera: the player's own face is out of reach while the view is the player's
// eyes and back in reach from the chase view; distances are measured from where the camera stands.
TEST_F(CamTest, FacesSeeTheViewThroughTheCamera) {
    world_InstallFaceHooks();
    face_Reset();
    face_State.attachmentCount = 2;
    FaceAttachment& mine = face_State.attachments[0];
    FaceAttachment& other = face_State.attachments[1];
    mine.owner = me, mine.x = me->pos[0], mine.y = me->pos[1], mine.rig = -1;
    other.owner = jeep, other.x = jeep->pos[0] + 0x40000, other.y = jeep->pos[1], other.rig = -1;
    cam_SetTarget(me, kCamEye);
    cam_Update();
    face_RenderAll();
    EXPECT_EQ(FACE_FAR, mine.distance);
    EXPECT_EQ(0, mine.active);
    EXPECT_EQ(0x40000, other.distance);
    cam_SetTarget(me, kCamChase);
    cam_Update();
    face_RenderAll();
    EXPECT_EQ(1, mine.active);
    const int64_t dx = std::abs(int64_t(other.x) - cam_State.position[0]);
    const int64_t dy = std::abs(int64_t(other.y) - cam_State.position[1]);
    EXPECT_EQ(std::max(dx, dy) + std::min(dx, dy) / 2, other.distance);
    EXPECT_NE(0x40000, other.distance);
    face_Reset();
    face_SetWorldHooks(nullptr);
}

}  // namespace
