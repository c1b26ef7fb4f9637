// Guided ordnance: the round-event codec's sizes and refusals, the seeker's two endings, the lofted
// missile's approach distance, the artillery holder's schedule and the flares' alternating sides.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "engine/bytes.h"
#include "mission/mission.h"
#include "round_fixture.h"
#include "weapons/ord.h"

namespace {

using roundtest::RoundTest;
using roundtest::runCodec;

constexpr int32_t kGuided = roundtest::kAmmoRifle;

struct MissileTest : RoundTest {
    void TearDown() override {
        itemdef_Get(roundtest::kItemSoldier)->query = nullptr;
        missionclock_State.tick = 0;
        RoundTest::TearDown();
    }
    // A guided round at the origin heading along x, a few ticks into its flight.
    Round* missile(DCB* shooter = nullptr) {
        Round* r = fire(kGuided, shooter, 0, 0, 10);
        EXPECT_NE(nullptr, r);
        r->remainingAge = r->initialAge - 5;
        return r;
    }
};

TEST_F(MissileTest, EventPayloadSizesAndRefusals) {
    Round* r = missile();
    DCB* o = &r->obj;
    uint8_t buf[32];
    const struct {
        int32_t mode, code, size, result;
    } cases[] = {
        {1, 4, 32, 1},  {1, 5, 32, 1},   {1, 6, 32, 4},   {1, 7, 32, 16}, {1, 8, 32, 12},
        {1, 9, 32, 0},  {3, 9, 32, 12},  // a client sends its stored aim point with code 9
        {1, 3, 32, -1}, {1, 10, 32, -1}, {2, 11, 32, -1}, {4, 3, 32, -1}, {4, 6, 32, 0},  // the host takes nothing
        {1, 7, 15, -1}, {2, 6, 3, -1},   {2, 7, 15, -1},  {2, 8, 11, -1},                 // short
        {0, 6, 32, -1}, {5, 6, 32, -1},
    };
    for (const auto& c : cases) {
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(c.result, runCodec(ord_MissileState, o, c.mode, c.code, buf, c.size)) << c.mode << "/" << c.code;
    }
    // Code 9 from a client carries the designated point stored at the start, not the point steered at.
    MissileState stored = ord_GetMissile(o);
    stored.stored[1] = 9 * U;
    stored.aim[1] = 4 * U;
    ord_SetMissile(o, stored);
    ASSERT_EQ(12, runCodec(ord_MissileState, o, 3, 9, buf, 12));
    EXPECT_EQ(9 * U, get_i32le(buf + 4));
    // A client refuses a target outside the object block and a phase outside 0-4.
    put_u32le(buf, DCB_TOTAL);
    EXPECT_EQ(-1, runCodec(ord_MissileState, o, 2, 6, buf, 4));
    put_u32le(buf, 5);
    EXPECT_EQ(-1, runCodec(ord_MissileState, o, 2, 7, buf, 16));
    // Good ones apply.
    DCB* t = person(7, 50, 0, 10);
    put_u32le(buf, static_cast<uint32_t>(dcb_PersonIndex(t) - 1));
    ASSERT_EQ(4, runCodec(ord_MissileState, o, 2, 6, buf, 4));
    EXPECT_EQ(t, ord_MissileTarget(o));
    EXPECT_TRUE(ord_GetMissile(o).flags & kMissileLocked);
    put_u32le(buf, 3);
    put_i32le(buf + 4, 11);
    ASSERT_EQ(16, runCodec(ord_MissileState, o, 2, 7, buf, 16));
    EXPECT_EQ(3, ord_GetMissile(o).phase);
    EXPECT_EQ(11, ord_GetMissile(o).aim[0]);
    runCodec(ord_MissileState, o, 2, 4, buf, 1);
    EXPECT_TRUE(r->ammoFlags & kRoundEndNow);
}

TEST_F(MissileTest, ASeekerEndsWhenItsAimIsNinetyOneDegreesOffOrWithinHalfAUnit) {
    const struct {
        int32_t x, y;
        bool ends;
    } cases[] = {
        {0, 100 * U, true},        // 90 degrees to the side... and a little behind: 91
        {U / 4, 0, true},          // within 0.5
        {100 * U, 0, false},       // straight ahead
        {100 * U, 10 * U, false},  // a turn
    };
    for (const auto& c : cases) {
        round_ClearAll();
        Round* r = missile();
        MissileState s{};
        s.flags = kMissileStarted;
        s.retarget = 5;
        s.aim[0] = c.x - (c.y ? U * 100 / 57 : 0);  // about one degree behind the side
        s.aim[1] = c.y;
        s.aim[2] = r->obj.pos[2];
        ord_SetMissile(&r->obj, s);
        ord_StingerThink(&r->obj);
        EXPECT_EQ(c.ends, (ord_GetMissile(&r->obj).flags & kMissileDone) != 0) << c.x << "," << c.y;
        EXPECT_EQ(c.ends, (r->ammoFlags & kRoundEndNow) != 0);
    }
}

// The launcher's designation for the lofted missile's query code 5.
int32_t g_designX = 0;
int32_t designate(DCB*, int32_t code, int32_t* pose, DCB** target) {
    if (target) *target = nullptr;
    if (pose && code == 5) pose[0] = g_designX, pose[1] = 0, pose[2] = 0;
    return 0;
}

TEST_F(MissileTest, TheLoftedApproachIsTheRangeClampedTo300To1000Units) {
    const struct { int32_t range, approach; } cases[] = {{150, 300}, {600, 600}, {2000, 1000}};
    for (const auto& c : cases) {
        round_ClearAll();
        DCB* gunship = person(1, 0, 0, 10);
        gunship->think = gunship_Move;
        itemdef_Get(roundtest::kItemSoldier)->query = designate;
        g_designX = c.range * U;
        Round* r = missile(gunship);
        ord_MissileSpawn(&r->obj);
        for (int32_t t = 0; t < 7; ++t) ord_HellfireThink(&r->obj);
        const MissileState s = ord_GetMissile(&r->obj);
        EXPECT_EQ(c.approach * U, s.approach) << c.range;
        EXPECT_GE(s.phase, 1);  // the close one climbs past phase 1 at once
        EXPECT_EQ(c.range * U, s.stored[0]);
    }
    // Without a launcher it is done at once.
    Round* alone = missile(nullptr);
    ord_HellfireThink(&alone->obj);
    EXPECT_TRUE(ord_GetMissile(&alone->obj).flags & kMissileDone);
}

TEST_F(MissileTest, TheArtilleryHolderDropsTenShells32TicksApartAfterItsDelay) {
    ammo(kGuided)->armAge = 62;
    missionclock_State.tick = 1000;
    Round* r = missile();
    r->obj.roll = 5 << 16;  // bits 16-20: 5
    r->obj.pitch = 12345;
    ord_ArtillerySpawn(&r->obj);
    std::vector<int32_t> drops;
    for (int32_t e = 0; e < 800; ++e) {
        missionclock_State.tick = 1000 + e;
        const int32_t before = ord_GetArtillery(&r->obj).shellsLeft;
        ord_ArtilleryThink(&r->obj);
        if (ord_GetArtillery(&r->obj).shellsLeft != before) drops.push_back(e);
    }
    ASSERT_EQ(static_cast<size_t>(kArtilleryShells), drops.size());
    for (size_t i = 0; i < drops.size(); ++i) EXPECT_EQ(69 + 32 * int32_t(i), drops[i]);
    EXPECT_EQ(0, r->obj.vel[0]);
}

TEST_F(MissileTest, ConsecutiveFlaresLeaveToOppositeSides) {
    DCB* launcher = person(1, 0, 0, 50);
    math_IdentityFix(&launcher->matrix);
    Round* a = fire(kGuided, launcher, 0, 0, 50);
    ord_AirFlareSpawn(&a->obj);
    const int32_t first = a->obj.vel[1];
    Round* b = fire(kGuided, launcher, 0, 0, 50);
    ord_AirFlareSpawn(&b->obj);
    EXPECT_NE(0, first);
    EXPECT_EQ(-first, b->obj.vel[1]);
    // Without a launcher the flare drops.
    Round* c = fire(kGuided, nullptr, 0, 0, 50);
    ord_AirFlareSpawn(&c->obj);
    EXPECT_EQ(-1336, c->obj.vel[2]);
}

TEST_F(MissileTest, AFlareEndsAtTheGroundContactAfterEightBounces) {
    Round* r = fire(kGuided, nullptr, 0, 0, 2);
    r->obj.vel[0] = r->obj.vel[1] = 0;
    r->obj.vel[2] = -U / 4;
    r->obj.prev_pos[2] = 0;  // the ground
    env_State.waterHeight = -100 * U;
    int32_t contacts = 0;
    for (int32_t t = 0; t < 20000 && r->remainingAge > 0; ++t) {
        const int32_t bounces = r->obj.bounce_count;
        ord_FlareThink(&r->obj);
        if (r->obj.bounce_count != bounces) ++contacts;
        r->obj.vel[2] = r->obj.vel[2] ? r->obj.vel[2] : 1;  // keep it bouncing
    }
    EXPECT_EQ(8, contacts);
    EXPECT_EQ(-1, r->remainingAge);
}

// A seeker locked on a target beyond the reach of its heat sees a flare dropped on its path at its
// next scan: it steers for the flare's place and gives up the target; the scan a turn away sees none.
TEST_F(MissileTest, AFlareDroppedBetweenASeekerAndItsTargetTakesTheSeeker) {
    AmmoDef* a = ammo(kGuided);
    a->heatDetectRange = 800;
    a->boresightMaxAngle = 30 * kAmmoDegree;
    const struct {
        int32_t flareY;  // across the seeker's path
        bool decoyed;
    } cases[] = {{0, true}, {10, true}, {60, false}};
    for (const auto& c : cases) {
        round_ClearAll();
        DCB* target = person(3, 200, 0, 10, 2);
        target->heat_sig = 100;  // felt only within 100 units
        Round* r = missile();
        Round* flare = fire(kGuided, nullptr, 60, c.flareY, 10);
        flare->obj.think = ord_FlareMove;
        flare->obj.heat_sig = 120;
        std::memset(flare->obj.vel, 0, sizeof flare->obj.vel);
        ord_FlareThink(&flare->obj);  // registers its decoy entry
        MissileState s{};
        s.flags = kMissileStarted | kMissileLocked;
        s.retarget = 1;  // scans this tick
        ord_SetMissile(&r->obj, s);
        r->obj.class_state.refs[CLASSREF_32] = target;
        ord_StingerThink(&r->obj);
        s = ord_GetMissile(&r->obj);
        EXPECT_EQ(c.decoyed ? nullptr : target, ord_MissileTarget(&r->obj)) << c.flareY;
        EXPECT_EQ(c.decoyed, !(s.flags & kMissileLocked)) << c.flareY;
        EXPECT_EQ(c.decoyed, s.aim[0] == flare->obj.pos[0] && s.aim[1] == flare->obj.pos[1]) << c.flareY;
        EXPECT_EQ(kRetargetTicks, s.retarget);
        if (c.decoyed) {
            EXPECT_GE(int64_t(r->obj.yaw) * c.flareY, 0) << c.flareY;  // turning toward the flare, never away
        }
    }
}
}  // namespace
