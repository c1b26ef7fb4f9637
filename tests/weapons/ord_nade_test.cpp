// Thrown grenades: the fuse two ticks early, bouncing and rolling to rest on the ground, silent
// bounces from the sixth on, and one seed giving one flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "particles/ptlmgr.h"
#include "round_fixture.h"
#include "weapons/ord.h"

namespace {

using roundtest::RoundTest;

struct GrenadeTest : RoundTest {
    std::vector<RoundEvent> events;
    void SetUp() override {
        RoundTest::SetUp();
        ammo(roundtest::kAmmoGrenade)->flags |= kAmmoUseOwnMove;
        ammo(roundtest::kAmmoGrenade)->armAge = 0;
        ammo(roundtest::kAmmoGrenade)->drag = U;
        particle_SeedRandom(1);
        s_events = &events;
        round_State.eventHook = [](const RoundEvent* e) { s_events->push_back(*e); };
    }
    void TearDown() override {
        round_Reset();
        RoundTest::TearDown();
    }
    // A grenade thrown from (0, 0, z) (whole units) along heading 0, at the given speed (16.16 per tick).
    Round* thrown(int32_t z, int32_t speed) {
        Round* r = fire(roundtest::kAmmoGrenade, nullptr, 0, 0, z);
        EXPECT_NE(nullptr, r);
        r->obj.think = ord_GrenadeThink;
        ord_GrenadeSpawn(&r->obj);
        r->obj.vel[0] = speed;
        r->obj.vel[1] = r->obj.vel[2] = 0;
        r->ammoFlags |= kAmmoNoAge;
        r->remainingAge = 1000;
        return r;
    }
    void tick() {
        round_TickAll();
        round_ApplyBlasts();
    }
    static std::vector<RoundEvent>* s_events;
};
std::vector<RoundEvent>* GrenadeTest::s_events = nullptr;

TEST_F(GrenadeTest, AtAgeTwoTheFuseEndsItAtTheNextTick) {
    Round* r = thrown(5, 0);
    r->ammoFlags &= ~kAmmoNoAge;
    r->remainingAge = 3;
    tick();  // the think saw 3
    ASSERT_EQ(1, liveRounds());
    EXPECT_EQ(0u, r->ammoFlags & kRoundEndNow);
    tick();  // the think saw 2
    ASSERT_EQ(1, liveRounds());
    EXPECT_NE(0u, r->ammoFlags & kRoundEndNow);
    EXPECT_TRUE(events.empty());
    tick();
    EXPECT_EQ(0, liveRounds());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(RoundEventKind::kBlast, events.back().kind);
}

TEST_F(GrenadeTest, BouncesThenRollsToRestLyingOnTheGround) {
    Round* r = thrown(3, U / 4);
    int32_t lastBounces = 0, bouncesWhileFalling = 0;
    for (int32_t t = 0; t < 400; ++t) {
        tick();
        ASSERT_GE(r->obj.pos[2], 0);  // never below the terrain
        if (r->obj.bounce_count != lastBounces) ++bouncesWhileFalling;
        lastBounces = r->obj.bounce_count;
    }
    EXPECT_GE(bouncesWhileFalling, 1);
    EXPECT_EQ(0, r->obj.pos[2]);
    EXPECT_EQ(0, r->obj.spin[0]);
    EXPECT_EQ(0x3FFFFFC0, r->obj.roll);
    EXPECT_GT(r->obj.pos[0], 0);
}

TEST_F(GrenadeTest, TheSixthBounceIsSilent) {
    const struct {
        int32_t bounces;
        uint32_t flags;
    } cases[] = {{0, 0x80000400u}, {5, 0x80000400u}, {6, 0x400u}, {200, 0x400u}};
    for (const auto& c : cases) EXPECT_EQ(c.flags, ord_BounceImpactFlags(c.bounces)) << c.bounces;
}

TEST_F(GrenadeTest, OneSeedOneFlight) {
    std::vector<int32_t> paths[2];
    for (auto& path : paths) {
        round_ClearAll();
        particle_SeedRandom(7);
        Round* r = thrown(2, U / 3);
        for (int32_t t = 0; t < 120; ++t) {
            tick();
            path.push_back(r->obj.pos[0]);
            path.push_back(r->obj.yaw);
        }
    }
    EXPECT_EQ(paths[0], paths[1]);
}

}  // namespace

namespace {

TEST(AimVector, LeadIsTheTargetsMotionOverTheFlightTicks) {
    AmmoDef ammo{};
    const int32_t v[3] = {2 << 16, -(1 << 16), 0};
    const int32_t from[3] = {0, 0, 0};
    const struct {
        int32_t velocity;  // units per second
        int32_t distance;  // whole units along x
        int32_t ticks;     // the whole ticks of flight expected
    } cases[] = {
        {620, 100, 10},      // 10 units a tick
        {620, 105, 10},      // whole ticks only
        {62, 30000, 30000},  // far: D << 16 needs 64 bits
        {0, 100, 0},         // a round that does not move: no lead, no division by zero
    };
    for (const auto& c : cases) {
        ammo.velocity = c.velocity;
        const int32_t target[3] = {c.distance * 65536, 0, 0};
        int32_t out[3];
        ord_AimVector(out, target, v, from, &ammo);
        auto clamped = [](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
        EXPECT_EQ(clamped(int64_t(v[0]) * c.ticks), out[0]) << c.distance;
        EXPECT_EQ(clamped(int64_t(v[1]) * c.ticks), out[1]) << c.distance;
    }
    int32_t out[3] = {1, 1, 1};
    ord_AimVector(out, from, v, from, nullptr);
    EXPECT_EQ(0, out[0]);
}

}  // namespace
