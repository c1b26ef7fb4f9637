// AI vehicle weapons: mount choice, pitch-locked fire, turret traverse, the burst walk, flares,
// readiness and the mounted guns.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "aiveh_fixture.h"
#include "gfx/ctrlreg.h"
#include "model_writer.h"

namespace {

// The block's mounts from a model read after the block was taken.
void aivehCollectForTest(AIVehicleBlock* b, ModelNode* model) {
    // Clearing the count first makes the call replace the old mounts. Model points are numbered
    // from 1, so the loop runs up to and including pointCount, and the prefix match on "prim" is
    // case-sensitive. The block keeps pointers to the points, so the model must outlive their use.
    b->mountCount[0] = 0;
    for (int32_t n = 1; n <= model->pointCount; ++n)
        if (const ModelPoint* p = model_GetPoint(model, n); p && std::strncmp(p->name, "prim", 4) == 0)
            b->mounts[0][b->mountCount[0]++] = p;
}

}  // namespace

namespace {

using aivehtest::aivehGround;
using aivehtest::aivehHelo;

// Each launch stores a copy of its muzzle record here, so tests can count shots without real
// rounds being fired.
std::vector<PosRecord> g_weaponShots;
void weaponTestLaunch(const PosRecord* muzzle, DCB*, int32_t) { g_weaponShots.push_back(*muzzle); }

struct AivehWeaponTest : aivehtest::AivehWorld {
    void SetUp() override {
        AivehWorld::SetUp();
        aiveh_State.launch = weaponTestLaunch;
        g_weaponShots.clear();
    }
};

TEST_F(AivehWeaponTest, MountsAlternateAndNegativeCountsNeverRunOut) {
    setPoints({{"prim_l", {0, 2, 0}}, {"prim_r", {0, -2, 0}}});
    fixtures::AipFile f = aivehHelo();
    f.add("primary_ammo", "10").add("primary_flags", "WEAPON_PITCHLOCKED");
    DCB* v = vehicle(0, "m.aip", f, true);
    AIVehicleBlock* b = v->vehicle_ai;
    std::vector<int32_t> mounts;
    for (int i = 0; i < 4; ++i) {
        PosRecord l{};
        // The rounds left pick the mount: with two mounts 10 gives 0, 9 gives 1, 8 gives 0 and 7
        // gives 1. The loop lowers the count itself, as aiming does not spend a round.
        ASSERT_EQ(1, aiveh_AimWeapon(v, &l, b->mountCount[0], b->mounts[0], &b->params->weapons[0], b->rounds[0], 0));
        // The mount index sits in the low six bits of lastFired, so the mask drops the flag bits
        // above it.
        mounts.push_back(b->lastFired & 0x3F);
        --b->rounds[0];
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 1}), mounts);
    // Without a choice the cycle counter picks: from 0xFFFFFFFF down.
    b->mountCycle = 0;
    PosRecord l{};
    aiveh_AimWeapon(v, &l, 2, b->mounts[0], &b->params->weapons[0], 0, 0);
    // A counter at 0 starts over from 0xFFFFFFFF, which is odd and so picks mount 1 of two, and is
    // then lowered to 0xFFFFFFFE. The 0x81 below carries that mount 1 in its low bits.
    EXPECT_EQ(0xFFFFFFFEu, b->mountCycle);
    EXPECT_EQ(0x81, b->lastFired);
    // A negative count never runs out.
    b->rounds[0] = -1;
    b->period = 1;  // between decision ticks: the weapon used last fires again
    b->lastWeapon = 1;
    b->target = v;  // any target: the pitch-locked weapon needs none
    for (int i = 0; i < 3; ++i) {
        // Both halves are filled before each call so the weapon is ready each time, and three
        // calls must give three shots.
        b->readiness = 0xFFFFFFFF;
        aiveh_CombatFire(v, nullptr);
    }
    EXPECT_EQ(3u, g_weaponShots.size());
    EXPECT_EQ(-1, b->rounds[0]);
}

TEST_F(AivehWeaponTest, Minus45FiresWithoutATarget) {
    fixtures::AipFile f = aivehHelo();
    f.add("primary_flags", "WEAPON_PITCHLOCKED_MINUS45").add("primary_facing", "90");
    DCB* v = vehicle(0, "d.aip", f);
    v->yaw = 0x10000000;
    PosRecord l{};
    ASSERT_EQ(1, aiveh_AimWeapon(v, &l, 0, nullptr, &v->vehicle_ai->params->weapons[0], 0, 0));
    // 11930464 is one degree when a full turn is 2^32 (2^32 / 360, rounded down). The pitch is
    // fixed at -45 degrees, while the yaw is the vehicle's 22.5 degrees plus the facing of 90.
    EXPECT_EQ(-45 * 11930464, l.pitch);
    EXPECT_EQ(0x10000000 + 90 * 11930464, l.yaw);
    // With no mount points given, the muzzle comes out 2.0 high.
    EXPECT_EQ(2 * 65536, l.z);
    // An aimed weapon without a target does not fire.
    fixtures::AipFile g = aivehHelo();
    g.add("primary_flags", "WEAPON_TURRET");
    DCB* w = vehicle(1, "t.aip", g);
    EXPECT_EQ(0, aiveh_AimWeapon(w, &l, 0, nullptr, &w->vehicle_ai->params->weapons[0], 0, 0));
}

TEST_F(AivehWeaponTest, SlowTurretTraversesInSteps) {
    fixtures::AipFile f = aivehHelo();
    f.add("primary_flags", "WEAPON_TURRET WEAPON_SLOW").add("primary_fov", "90").add("primary_range", "500");
    f.add("view_fov", "180").add("view_dist", "500");
    DCB* v = vehicle(0, "s.aip", f);
    v->pos[2] = 20 * 65536;
    DCB* t = person(0, 100, 0, 20);
    t->heat_sig = t->radar_sig = 1000;
    AIVehicleBlock* b = v->vehicle_ai;
    b->target = t;
    b->period = 1;
    PosRecord l{};
    // The first call is on target at once, which gives the yaw to compare with. The aim is then
    // turned back 20 degrees to make the turret travel.
    ASSERT_EQ(1, aiveh_AimWeapon(v, &l, 0, nullptr, &b->params->weapons[0], 0, 1));
    const int32_t goal = b->aim[3];
    b->aim[3] = goal - 20 * 11930464;
    int updates = 0;
    while (!aiveh_AimWeapon(v, &l, 0, nullptr, &b->params->weapons[0], 0, 1) && updates < 20) ++updates;
    // Only refused calls are counted: seven return 0 while the turret turns and the eighth fires.
    // The aim must end exactly on the goal, without overshooting.
    EXPECT_EQ(7, updates);
    EXPECT_EQ(goal, b->aim[3]);
}

TEST_F(AivehWeaponTest, AteamWalksThirtySixShotsThenDropsTheTarget) {
    fixtures::AipFile f = aivehGround();
    // The 100 rounds outlast the burst, so it is the walk and not an empty magazine that ends the
    // fire.
    f.add("primary_flags", "WEAPON_PITCHLOCKED").add("primary_ammo", "100").add("COMBAT_FLAGS", "ATEAM");
    DCB* v = vehicle(0, "a.aip", f);
    AIVehicleBlock* b = v->vehicle_ai;
    DCB* t = person(0, 50, 0, 0);
    aiveh_SetTarget(v, t);
    b->period = 1;
    b->lastWeapon = 1;
    int shots = 0;
    while (b->target && shots < 100) {
        b->readiness = 0xFFFFFFFF;
        b->stepAccum = 0;
        aiveh_CombatFire(v, nullptr);
        shots = static_cast<int>(g_weaponShots.size());
    }
    // The target is gone once 37 shots are out, one more than the 36 in the test's name. The burst
    // offset is back at its start for the next target, and the attacker that aiveh_SetTarget
    // counted has been taken off again.
    EXPECT_EQ(37, shots);
    EXPECT_EQ(kAivehBurstStart, b->burstOffset);
    EXPECT_EQ(0, t->attacker_count);
}

TEST_F(AivehWeaponTest, ReadinessHalvesStopAtTheirLimit) {
    // The word holds two 16-bit counters that age together, each stopping at 0xFFFF. No carry may
    // cross between them: a plain addition of 0x00010001 to 0x0000FFFF would give 0x00020000,
    // where 0x0001FFFF is right.
    EXPECT_EQ(0x00050005u, aiveh_AgeReadiness(0, 5));
    EXPECT_EQ(0xFFFFFFFFu, aiveh_AgeReadiness(0xFFF0000Fu, 1000000));
    EXPECT_EQ(0xFFFFFFFFu, aiveh_AgeReadiness(0xFFFFFFF0u, 100));
    EXPECT_EQ(0x0001FFFFu, aiveh_AgeReadiness(0x0000FFFFu, 1));
}

TEST_F(AivehWeaponTest, FlaresCycleThroughThePoints) {
    setPoints({{"flare1", {1, 0, 0}}, {"flare2", {2, 0, 0}}, {"Flare3", {3, 0, 0}}});
    DCB* v = vehicle(0, "f.aip", aivehHelo(), true);
    std::vector<size_t> counts;
    for (int i = 0; i < 4; ++i) {
        // The list is emptied on each pass so the size is that of a single drop. The drops shrink
        // from 3 to 2 to 1 and then start over, and "Flare3" shows that the case of the name does
        // not matter.
        g_weaponShots.clear();
        aiveh_DropFlares(v);
        counts.push_back(g_weaponShots.size());
    }
    EXPECT_EQ((std::vector<size_t>{3, 2, 1, 3}), counts);
}

TEST_F(AivehWeaponTest, GunsTakeTheNearestFreePoint) {
    setPoints({{"agun_a", {10, 0, 0}}, {"AGUN_b", {-10, 0, 0}}});
    DCB* v = vehicle(0, "c.aip", aivehGround(), true);
    v->link_group = 7;
    DCB* g1 = item(1, -9, 0, 0);
    DCB* g2 = item(2, 9, 0, 0);
    DCB* g3 = item(3, 0, 0, 0);
    // The shared link group is what ties the guns to their carrier.
    for (DCB* g : {g1, g2, g3}) g->link_group = 7;
    aiveh_SetupGun(v);
    AIVehicleBlock* b = v->vehicle_ai;
    ASSERT_EQ(3, b->gunCount);
    // The gun at -9 is 1 m from the point at -10 and the one at 9 is 1 m from the point at 10. The
    // third finds both taken: it still counts as a gun but has no point.
    EXPECT_EQ(&points[1], b->guns[0].point);
    EXPECT_EQ(&points[0], b->guns[1].point);
    EXPECT_EQ(nullptr, b->guns[2].point);
    EXPECT_EQ(aiveh_GunCarrierThink, v->think);
    v->pos[0] = 100 * 65536;
    v->vel[0] = 5;
    g2->hit_points = 0;
    aiveh_GunCarrierThink(v);
    // The carrier's 100 m plus the point's -10 gives 90. The dead gun is still carried to 110 but
    // gets no velocity, and the gun without a point stays where it was.
    EXPECT_EQ(90 * 65536, g1->pos[0]);
    EXPECT_EQ(5, g1->vel[0]);
    EXPECT_EQ(110 * 65536, g2->pos[0]);
    EXPECT_EQ(0, g2->vel[0]);
    EXPECT_EQ(0, g3->pos[0]);
}

}  // namespace

namespace {

// A model with parts: mounts are placed through their bone; a turret fires from its part's origin.
TEST_F(AivehWeaponTest, MountsOfAModelWithPartsFollowTheirBone) {
    fixtures::MdlFile f = fixtures::mdl_SampleBox(0.5f, "SAMPLEBOX.TGA");
    f.points.push_back({2 * 65536, 0, 65536, 0, "prim"});
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
    ModelNode node{};
    const ModelCaps caps = model_State.caps;
    // The reader's limits are changed for this one load, and the saved ones return right after it.
    model_State.caps = {1, 1, 1, 1};
    ASSERT_EQ(0, model_ReadMemory(&node, bytes.data(), bytes.size()));
    model_State.caps = caps;
    fixtures::AipFile a = aivehHelo();
    a.add("primary_flags", "WEAPON_PITCHLOCKED");
    DCB* v = vehicle(0, "b.aip", a);
    v->model = &node;
    v->pos[0] = 100 * 65536;
    v->pos[2] = 10 * 65536;
    AIVehicleBlock* b = v->vehicle_ai;
    // The block was taken before the vehicle had this model, so its mounts have to be collected by
    // hand.
    aivehCollectForTest(b, &node);
    ASSERT_EQ(1, b->mountCount[0]);
    PosRecord l{};
    ASSERT_EQ(1, aiveh_AimWeapon(v, &l, 1, b->mounts[0], &b->params->weapons[0], 1, 0));
    // The point (2, 0, 1) added to the vehicle's (100, 0, 10) gives (102, 0, 11).
    EXPECT_NEAR(102.0, l.x / 65536.0, 0.05);
    EXPECT_NEAR(0.0, l.y / 65536.0, 0.05);
    EXPECT_NEAR(11.0, l.z / 65536.0, 0.05);
    // The flag is added to a copy, which leaves the vehicle's own parameters pitch-locked only.
    AIWeaponParams turret = b->params->weapons[0];
    turret.flags |= AIVEH_WEAPON_TURRET;
    // The bones the round leaves from are posed with the turret where it now looks.
    model_State.ctrlRegs[model_CtrlRegIndex("HELO_GUNYAW")] = 777;
    ASSERT_EQ(1, aiveh_AimWeapon(v, &l, 1, b->mounts[0], &turret, 1, 0));
    // The x value tells the two muzzles apart: the part's origin is near 100, while the mount
    // would give 102.
    EXPECT_NEAR(100.0, l.x / 65536.0, 1.0);
    EXPECT_NEAR(10.0, l.z / 65536.0, 1.0);
    EXPECT_EQ(b->aim[3] >> 16, model_State.ctrlRegs[model_CtrlRegIndex("HELO_GUNYAW")]);
    EXPECT_EQ(b->aim[4] >> 16, model_State.ctrlRegs[model_CtrlRegIndex("HELO_GUNPITCH")]);
    EXPECT_NE(777, model_State.ctrlRegs[model_CtrlRegIndex("HELO_GUNYAW")]);
    // The node is local to this test, so the vehicle must let go of it before it is released.
    v->model = nullptr;
    model_ReleaseNode(&node);
}

}  // namespace
