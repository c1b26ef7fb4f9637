// Rounds in flight: muzzle speed, pellet fans, tracer counting, slot recycling, ids, flight through
// people, resting grenades and the decoy ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "box_model.h"
#include "character/hitbones.h"
#include "round_fixture.h"
#include "world/world_state.h"

namespace {

using namespace roundtest;

TEST_F(RoundTest, MuzzleSpeedIsUnitsPerSecondOver62In64Bits) {
    EXPECT_EQ(655360, round_MuzzleSpeed(620));
    EXPECT_EQ(INT32_MAX, round_MuzzleSpeed(INT32_MAX));  // 32-bit products would wrap
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 50);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(655360, r->obj.vel[0]);
    EXPECT_EQ(0, r->obj.vel[1]);
    EXPECT_EQ(124, r->remainingAge);
    EXPECT_EQ(3u, r->hiddenParts);
}

TEST_F(RoundTest, PelletFansCountAndTheShotgunMarksItsShooter) {
    DCB* shooter = person(0, 0, 0, 50);
    const struct {
        int32_t ammo, count, pellets;
    } cases[] = {
        {kAmmoShot, 0, 1}, {kAmmoShot, 40, 32}, {kAmmoShot, -1, 0}, {kAmmoClaymoreFan, 5, 5}, {kAmmoClaymoreFan, -1, 0},
    };
    for (const auto& c : cases) {
        round_ClearAll();
        shooter->flags = 0;
        ammo(c.ammo)->spreadCount = c.count;
        fire(c.ammo, shooter, 0, 0, 50);
        EXPECT_EQ(c.pellets, liveRounds()) << c.ammo << " " << c.count;
        // only the shotgun marks the shooter, even when it fires no pellet
        EXPECT_EQ(c.ammo == kAmmoShot, (shooter->flags & 0x8000800u) == 0x8000800u) << c.ammo << " " << c.count;
    }
}

TEST_F(RoundTest, ClaymorePelletsStayInsideTheirSlice) {
    ammo(kAmmoClaymoreFan)->spreadCount = 32;
    fire(kAmmoClaymoreFan, nullptr, 0, 0, 50);
    const int64_t slice = 30LL * kAmmoDegree;
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        if (!round_InUse()[i]) continue;
        const Round& r = round_GetRounds()[i];
        EXPECT_EQ(0, r.obj.def_index);  // pellets have no body
        // sideways [-P, P), upward [0, P): the velocity points within the fan
        const double heading = std::atan2(double(r.obj.vel[1]), double(r.obj.vel[0]));
        const double pitch = std::atan2(double(r.obj.vel[2]), std::hypot(double(r.obj.vel[0]), double(r.obj.vel[1])));
        const double p = double(slice) * 2 * M_PI / 4294967296.0;
        EXPECT_LE(std::fabs(heading), p + 0.01);
        EXPECT_GE(pitch, -0.01);
        EXPECT_LE(pitch, p + 0.01);
    }
}

TEST_F(RoundTest, TracerEveryThirdRoundAndAgainAfterAPause) {
    DCB* shooter = person(0, 0, 0, 50);
    ASSERT_NE(nullptr, dcb_AttachPersonExt(shooter));
    ammo(kAmmoRifle)->tracerRate = 3;
    std::vector<int> shown;
    for (int n = 1; n <= 8; ++n) {
        world_State.stepCount = n;
        Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
        if (r->obj.model) shown.push_back(n);
        EXPECT_EQ(kItemTracer, r->obj.def_index);  // bound either way
    }
    EXPECT_EQ((std::vector<int>{1, 4, 7}), shown);
    world_State.stepCount = 8 + 248;  // not more than 248 frames: the count goes on (round 9 is no tracer)
    EXPECT_EQ(nullptr, fire(kAmmoRifle, shooter, 0, 0, 50)->obj.model);
    world_State.stepCount += 249;
    EXPECT_NE(nullptr, fire(kAmmoRifle, shooter, 0, 0, 50)->obj.model);
}

TEST_F(RoundTest, TracersOffLeaveOnlyForcedTracers) {
    round_State.options.tracersOff = 1;
    EXPECT_EQ(0, fire(kAmmoRifle, nullptr, 0, 0, 50)->obj.def_index);
    ammo(kAmmoRifle)->flags |= kAmmoForceTracer;
    EXPECT_EQ(kItemTracer, fire(kAmmoRifle, nullptr, 0, 0, 50)->obj.def_index);
}

TEST_F(RoundTest, FullTableRecyclesTheOldestRoundThatIsNotPriority) {
    // All Priority: the search comes back round and takes the slot after the cursor.
    ammo(kAmmoRifle)->flags = kAmmoPriority;
    for (int32_t i = 0; i < kRoundSlots; ++i) fire(kAmmoRifle, nullptr, 0, 0, 50);
    EXPECT_EQ(kRoundSlots, liveRounds());
    Round* next = fire(kAmmoRifle, nullptr, 0, 0, 50);
    EXPECT_EQ(1, round_IndexOf(next));
    EXPECT_EQ(kRoundSlots, liveRounds());
    // One ordinary round among them is the one evicted, with its light and decoy entry.
    round_ClearAll();
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        ammo(kAmmoRifle)->flags = i == 100 ? 0u : kAmmoPriority;
        fire(kAmmoRifle, nullptr, 0, 0, 50);
    }
    Round* ordinary = &round_GetRounds()[(100 + 1) % kRoundSlots];
    ASSERT_FALSE(ordinary->ammoFlags & kAmmoPriority);
    DCB flare{};
    TrackedRound* entry = round_UpdateDecoy(&flare, nullptr, 50);
    ordinary->decoy = entry;
    Round* taken = fire(kAmmoRifle, nullptr, 0, 0, 50);
    EXPECT_EQ(ordinary, taken);
    EXPECT_EQ(nullptr, entry->object);
    EXPECT_EQ(kRoundSlots, liveRounds());
}

TEST_F(RoundTest, IdsComeFromThePresetOrTheCounterAndLookUpsFindLiveRoundsOnly) {
    round_State.options.localPlayerNumber = 3;
    Round* a = fire(kAmmoRifle, nullptr, 0, 0, 50);
    EXPECT_EQ((3 << 9) | 1, a->id);
    round_State.presetId = 0x1234;
    Round* b = fire(kAmmoRifle, nullptr, 0, 0, 50);
    EXPECT_EQ(0x1234, b->id);
    round_State.presetId = kRoundIdGenerate;
    EXPECT_EQ(b, round_FindById(0x1234));
    round_Remove(b);
    EXPECT_EQ(nullptr, round_FindById(0x1234));  // a late event never acts on a dead round
    EXPECT_EQ(nullptr, round_FindById(-1));
    EXPECT_EQ(nullptr, round_FindById(0x7FFFFFFF));
}

TEST_F(RoundTest, BulletThroughAPersonGoesOnPastItsRadius) {
    DCB* target = tallPerson(1, 10, 0, 50);
    ammo(kAmmoRifle)->velocity = 620 * 2;            // 20 units a tick: reaches the target in one tick
    ammo(kAmmoRifle)->mass = U / 10;                 // 40.0 energy: 20.0 left after the person
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 51);  // at the hips
    const int32_t speed = r->obj.vel[0];
    round_TickAll();
    ASSERT_TRUE(round_InUse()[round_IndexOf(r)]);
    EXPECT_LT(target->hit_points, 100);
    // On from the hit point (1/32 short), then 1/16 and the person's radius further.
    const int32_t x = r->obj.pos[0];
    EXPECT_GT(x, target->pos[0]);
    EXPECT_LT(x, target->pos[0] + 2 * U);
    EXPECT_LT(r->obj.vel[0], speed);  // it lost energy going through
}

// Rounds meet the bones of the person's pose, not a body centred on its position: a trace under
// its feet misses, one at the helmet hits the head (and nothing once the head is gone), and a
// person without a model has nothing to hit.
TEST_F(RoundTest, PosedBonesDecideWhatARoundMeets) {
    DCB* target = tallPerson(1, 10, 0, 50);
    const struct {
        int32_t z;        // height of a trace along x through the target, 1/10 units
        uint32_t broken;  // broken-part mask
        bool model;
        int32_t part;                        // bone hit, -1 none
    } cases[] = {{495, 0, true, -1},         // where a body centred on the position had its legs
                 {518, 0, true, 14},         // the head
                 {518, 1u << 14, true, -1},  // the head shot away: nothing else is that high
                 {510, 0, false, -1}};
    for (const auto& c : cases) {
        target->broken_parts = c.broken;
        target->model = c.model ? g_person : nullptr;
        RoundTrace t{};
        const int32_t z = c.z * U / 10;
        const int32_t from[3] = {0, 0, z}, to[3] = {20 * U, 0, z};
        ASSERT_TRUE(round_SetupTrace(&t, from, to));
        EXPECT_EQ(c.part >= 0 ? 0 : 1, round_TraceBones(&t, 0)) << c.z;
        if (c.part < 0) continue;
        EXPECT_EQ(c.part, t.hitPart) << c.z;
        EXPECT_EQ(1, t.hitIndex);
        EXPECT_EQ(kMaterialFlesh, t.hitMaterial);
        EXPECT_NEAR(10 * U, t.hitDistance, U / 8) << c.z;  // at the bone, half its radius short
    }
}

// The weapon arm's dip swings the arms about the shoulders: a round past the raised forearm hits
// it, and the same round misses the arm held at rest.
TEST_F(RoundTest, ARoundHitsAnArmRaisedByThePose) {
    DCB* target = tallPerson(1, 10, 0, 50);
    HitBone rest[kHitBoneMax], raised[kHitBoneMax];
    ASSERT_EQ(fixtures::kPersonParts, organic_GetHitBones(target, rest, kHitBoneMax));
    target->arm_dip = 0x40000000;
    ASSERT_EQ(fixtures::kPersonParts, organic_GetHitBones(target, raised, kHitBoneMax));
    constexpr int32_t kForearm = 10;  // the left forearm, reaching up beside the head when raised
    EXPECT_GT(raised[kForearm].centre[2], rest[kForearm].centre[2] + U / 8);
    // A round passing from ahead to behind, at head height and to the left of the head, through the
    // raised forearm's reach.
    const int32_t* c = raised[kForearm].centre;
    const int32_t y = c[1] + U * 16 / 100, z = c[2] + U / 50;
    const int32_t from[3] = {c[0] + 3 * U, y, z}, to[3] = {c[0] - 3 * U, y, z};
    for (const int32_t dip : {0x40000000, 0}) {
        target->arm_dip = dip;
        RoundTrace t{};
        ASSERT_TRUE(round_SetupTrace(&t, from, to));
        const int32_t missed = round_TraceBones(&t, 0);
        EXPECT_EQ(dip ? 0 : 1, missed) << dip;
        if (dip) {
            EXPECT_EQ(kForearm, t.hitPart);
        }
    }
}

// A bone's extent is the model's: the node read again with a model twice the size gives bones of
// twice the radius, however often bones were taken from the model it held before.
TEST_F(RoundTest, HitBonesFollowTheModelTheNodeHoldsNow) {
    DCB* target = tallPerson(1, 10, 0, 50);
    HitBone before[kHitBoneMax], after[kHitBoneMax];
    ASSERT_EQ(fixtures::kPersonParts, organic_GetHitBones(target, before, kHitBoneMax));
    ASSERT_EQ(fixtures::kPersonParts, organic_GetHitBones(target, before, kHitBoneMax));
    fixtures::MdlFile big = fixtures::mdl_SamplePerson("PERSON.TGA");
    for (std::vector<uint8_t>& v : big.vertices)
        for (int a = 0; a < 3; ++a) {
            float f;
            std::memcpy(&f, v.data() + 4 * a, 4);
            f *= 2;
            std::memcpy(v.data() + 4 * a, &f, 4);
        }
    model_ReleaseNode(&personModel);
    const ModelCaps caps = model_State.caps;
    model_State.caps = {1, 1, 1, 1};
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(big);
    ASSERT_EQ(0, model_ReadMemory(&personModel, bytes.data(), bytes.size()));
    model_State.caps = caps;
    ASSERT_EQ(fixtures::kPersonParts, organic_GetHitBones(target, after, kHitBoneMax));
    for (int32_t b = 0; b < fixtures::kPersonParts; ++b) {
        EXPECT_GT(before[b].radius, 0) << b;
        EXPECT_NEAR(2 * before[b].radius, after[b].radius, 2) << b;
    }
}

// A part without vertices of its own (a skinned model's) spans from its pivot to its farthest
// child's pivot, among the parts asked for: part 0's children are parts 1 (1 unit up) and 2 (2.5
// up).
TEST_F(RoundTest, ABoneWithoutVerticesReachesItsFarthestChild) {
    fixtures::MdlFile f = fixtures::mdl_SampleSkinned("PERSON.TGA");
    f.levels[0].pivots = {{0, 0, 0}, {0, 1, 0}, {0, 2.5f, 0}};
    f.levels[0].bones.assign(3, {});
    f.levels[0].bones[1][4] = 0;
    f.levels[0].bones[2][4] = 0;
    ModelNode skinned{};
    const ModelCaps caps = model_State.caps;
    model_State.caps = {1, 1, 1, 1};
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
    ASSERT_EQ(0, model_ReadMemory(&skinned, bytes.data(), bytes.size()));
    model_State.caps = caps;
    DCB* target = tallPerson(1, 10, 0, 50);
    target->model = &skinned;
    const struct {
        int32_t capacity, count;
        int32_t radius0;  // part 0's radius, 16.16
    } cases[] = {{kHitBoneMax, 3, 5 * U / 4}, {3, 3, 5 * U / 4}, {2, 2, U / 2}, {1, 1, 0}};
    for (const auto& c : cases) {
        HitBone bones[kHitBoneMax];
        ASSERT_EQ(c.count, organic_GetHitBones(target, bones, c.capacity)) << c.capacity;
        EXPECT_NEAR(c.radius0, bones[0].radius, 2) << c.capacity;
        if (c.count > 1) {
            EXPECT_EQ(0, bones[1].radius) << c.capacity;  // no child
        }
    }
    target->model = nullptr;
    model_ReleaseNode(&skinned);
}

TEST_F(RoundTest, RoundsOutsideTheWorldOrTheTableEnd) {
    const struct {
        int32_t z;
        uint32_t extraFlags;
        bool lives;
    } cases[] = {{50, 0, true}, {-2, 0, false}, {-2, kAmmoNoCollide, true}};
    for (const auto& c : cases) {
        round_ClearAll();
        Round* r = fire(kAmmoRifle, nullptr, 0, 0, c.z);
        r->ammoFlags |= c.extraFlags;
        round_TickAll();
        EXPECT_EQ(c.lives, round_InUse()[round_IndexOf(r)] != 0) << c.z;
    }
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 50);
    r->ammoIndex = 999;  // corrupt index: removed, never read
    round_TickAll();
    EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);
}

TEST_F(RoundTest, GroundHitAcrossTheWorldsEdgeIsMeasuredWithoutOverflow) {
    // Refining this ground hit steps past the first column and wraps to the last, almost 2^32
    // units from the muzzle along x.
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 1);
    const int32_t pos[3] = {-2147352447, 943131, -14051}, vel[3] = {1633114503, -3, -154588};
    std::copy(pos, pos + 3, r->obj.pos);
    std::copy(vel, vel + 3, r->obj.vel);
    round_Tick(r);
    EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);  // it met the ground and ended there
}

TEST_F(RoundTest, GravityHoldsTheFastestFallAtTheLimit) {
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 1);
    r->ammoFlags |= kAmmoNoCollide;
    r->obj.pos[2] = INT32_MAX;
    r->obj.vel[0] = r->obj.vel[1] = 0;
    r->obj.vel[2] = INT32_MIN;
    round_Tick(r);
    ASSERT_TRUE(round_InUse()[round_IndexOf(r)]);
    EXPECT_EQ(-1, r->obj.pos[2]);
    EXPECT_EQ(INT32_MIN, r->obj.vel[2]);  // held there, not wrapped round to a climb
}

TEST_F(RoundTest, RoundAtRestOnlyFallsAndAges) {
    Round* r = fire(kAmmoRifle, nullptr, 0, 0, 50);
    r->obj.vel[0] = 0;
    round_Tick(r);
    EXPECT_EQ(-kRoundGravity, r->obj.vel[2]);
    EXPECT_EQ(-1, r->remainingAge);
    EXPECT_EQ(50 * U, r->obj.pos[2]);
    round_Tick(r);
    EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);
}

TEST_F(RoundTest, RestingGrenadeAgesAndEndsAtTenTicks) {
    Round* r = fire(kAmmoGrenade, nullptr, 0, 0, 50);
    r->ammoFlags |= kRoundRest;
    r->remainingAge = 13;
    const int32_t x = r->obj.pos[0];
    for (int i = 0; i < 2; ++i) round_TickAll();
    EXPECT_TRUE(round_InUse()[round_IndexOf(r)]);
    EXPECT_EQ(x, r->obj.pos[0]);  // resting: no move
    round_TickAll();              // 10 left: the dirt effect and the end
    EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);
}

TEST_F(RoundTest, GroundBounceComesToRest) {
    Round* r = fire(kAmmoGrenade, nullptr, 0, 0, 1);
    r->remainingAge -= 20;  // armed
    r->obj.vel[0] = 100;
    r->obj.vel[1] = 0;
    r->obj.vel[2] = -2000;  // slow: under 33/256 units a tick
    round_HitGround(r, 0, 0, 0);
    EXPECT_TRUE(round_InUse()[round_IndexOf(r)]);
    EXPECT_EQ(kRoundRest, r->ammoFlags & kRoundRest);
    EXPECT_EQ(0, r->obj.vel[0]);
    EXPECT_EQ(0, r->obj.vel[2]);
    // a fast one bounces on: half its horizontal speed, the vertical reversed at half
    Round* fast = fire(kAmmoGrenade, nullptr, 0, 0, 1);
    fast->remainingAge -= 20;
    fast->obj.vel[0] = 40000;
    fast->obj.vel[2] = -40000;
    round_HitGround(fast, 0, 0, 0);
    EXPECT_EQ(20000, fast->obj.vel[0]);
    EXPECT_EQ(20000, fast->obj.vel[2]);
    EXPECT_FALSE(fast->ammoFlags & kAmmoIgnore);
}

TEST_F(RoundTest, DecoyRingRegistersRefreshesAndAges) {
    DCB flare{};
    flare.bounds_radius = 3 * U;
    TrackedRound* e = round_UpdateDecoy(&flare, nullptr, 2);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(3 * U, e->radius);
    DCB other{};
    EXPECT_EQ(nullptr, round_UpdateDecoy(&other, e, 5));  // held by another object
    EXPECT_EQ(e, round_UpdateDecoy(&flare, e, 2));
    EXPECT_EQ(2 * U, e->radius);
    round_TickAll();
    EXPECT_EQ(&flare, e->object);
    round_TickAll();
    EXPECT_EQ(nullptr, e->object);
    for (int i = 0; i < 200; ++i) round_UpdateDecoy(&flare, nullptr, 1);
    EXPECT_EQ(kTrackedRounds, round_State.trackedCount);
}

TEST_F(RoundTest, PresetFragmentsFlyOnlyWithAnAmmunitionChosen) {
    const PosRecord at{0, 0, 50 * U, 0, 0, 0};
    round_State.presetFragmentAmmo = 0;
    EXPECT_EQ(0, round_LaunchPreset(&at, nullptr, 64 * U));
    EXPECT_EQ(0, liveRounds());
    round_State.presetFragmentAmmo = kAmmoRifle;
    const int32_t index = round_LaunchPreset(&at, nullptr, 64 * U);
    round_State.presetFragmentAmmo = 0;
    ASSERT_EQ(1, liveRounds());
    const Round& r = round_GetRounds()[index];
    EXPECT_EQ(U, r.obj.vel[0]);  // the speed / 64
    EXPECT_EQ(400, r.remainingAge);
    EXPECT_EQ(uint32_t{kAmmoShrapnel}, r.ammoFlags);
    EXPECT_EQ(0, r.obj.def_index);
}

TEST_F(RoundTest, SpreadConeStaysWithinTheAngle) {
    int32_t h = 1, p = 1;
    round_RandomSpread(&h, &p, 0);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0, p);
    const int32_t spread = 4 * U;  // 4 degrees
    const int64_t limit = 4LL * kAmmoDegree + 2;
    for (int i = 0; i < 64; ++i) {
        round_RandomSpread(&h, &p, spread);
        EXPECT_LE(std::hypot(double(h), double(p)), double(limit));
    }
}

TEST_F(RoundTest, TracerStreakAndDistanceValues) {
    Round r{};
    r.obj.vel[0] = 1353001 + 5;
    r.obj.pos[0] = 2114;  // moved 2114 since last tick: no streak
    const struct {
        int32_t moved, camera;
        bool optics;
        int32_t streak, distance;
    } cases[] = {
        {2114, 10 * U, false, 0, 0},
        {1353001, 1280 * U, false, 0xFFFF, 0xFFFF},
        {2114 + 1353001 / 2, 10 * U + 640 * U, false, 32768, 32768},
        {2114 + 1353001 / 2, 10 * U + 640 * U, true, 32768, 8192},
    };
    for (const auto& c : cases) {
        r.obj.pos[0] = c.moved;
        const TracerValues v = round_TracerValues(&r, c.camera, c.optics);
        EXPECT_NEAR(c.streak, v.streak, 1) << c.moved;
        EXPECT_NEAR(c.distance, v.distance, 1) << c.camera;
    }
}

}  // namespace

namespace {

using namespace roundtest;

// A crate whose top face (two triangles at z = 2) is the only polygon surface.
TEST_F(RoundTest, ObjectTracesBySideMaterialAndMode) {
    fixtures::BoxModel crate({{1, {-U, -U, 0}, {U, U, 2 * U}}}, 1);
    DCB* box = fixtures::placeObject(&dcb_Arrays.decorations[0], kItemTracer, &crate, 0, 0, 0, 2 * U);
    dcb_Arrays.decorationCount = 1;
    const struct {
        int32_t fromZ, toZ, bothSides;
        uint32_t ammoFlags;
        uint8_t material;
        int32_t hit, distance;
    } cases[] = {
        {5, -1, 0, 0, 0, 0, 3 * U},  // from the front
        {-1, 5, 0, 0, 0, 1, 0},      // from behind, one side only
        {-1, 5, 1, 0, 0, 0, 3 * U},  // from behind with both sides
        {5, -1, 0, kAmmoIgnorFoilage, kMaterialFoliage, 1, 0},
        {5, -1, 0, 0, kMaterialFoliage, 0, 3 * U},
        {5, 3, 0, 0, 0, 1, 0},  // stops short
    };
    for (const auto& c : cases) {
        for (int32_t n = 0; n < crate.cm.partStore[0].polygonCount; ++n)
            crate.cm.partStore[0].polygons[44 * n + 40] = c.material;
        RoundTrace t{};
        const int32_t from[3] = {U / 4, U / 4, c.fromZ * U}, to[3] = {U / 4, U / 4, c.toZ * U};
        ASSERT_TRUE(round_SetupTrace(&t, from, to));
        t.ammoFlags = c.ammoFlags;
        EXPECT_EQ(c.hit, round_TraceObjects(dcb_Arrays.decorations, 1, &t, c.bothSides))
            << c.fromZ << " " << c.material;
        if (c.hit == 0) {
            EXPECT_NEAR(c.distance, t.hitDistance, 64);
            EXPECT_EQ(c.material, t.hitMaterial);
            EXPECT_EQ(0, t.hitIndex);
        }
        RoundTrace first{};
        round_SetupTrace(&first, from, to);
        first.ammoFlags = c.ammoFlags;
        // the first-hit trace takes any crossing
        const bool crosses = (c.fromZ > 2) != (c.toZ > 2) && !(c.ammoFlags && c.material == kMaterialFoliage);
        EXPECT_EQ(crosses ? 1 : 0, round_SegmentClearOfObjects(dcb_Arrays.decorations, 1, &first) == 0 ? 1 : 0)
            << c.fromZ;
    }
    box->flags |= 0x20000000;  // not hit by rounds
    RoundTrace t{};
    const int32_t from[3] = {U / 4, U / 4, 5 * U}, to[3] = {U / 4, U / 4, -U};
    round_SetupTrace(&t, from, to);
    EXPECT_EQ(1, round_TraceObjects(dcb_Arrays.decorations, 1, &t, 1));
    t.ignored[3] = box;
    box->flags = 0;
    EXPECT_EQ(1, round_TraceObjects(dcb_Arrays.decorations, 1, &t, 1));
    EXPECT_FALSE(round_SetupTrace(&t, from, from));
}

// A round falling straight onto a crate whose top lies at the water level: at equal distances
// the earlier class (water) is kept; without water the crate is hit.
TEST_F(RoundTest, EqualDistancesKeepTheEarlierClass) {
    fixtures::BoxModel crate({{1, {-U, -U, 0}, {U, U, 2 * U}}}, 1);
    fixtures::placeObject(&dcb_Arrays.decorations[0], kItemTracer, &crate, 0, 0, 0, 2 * U);
    dcb_Arrays.decorationCount = 1;
    for (const int32_t water : {2 * U, 0}) {
        round_ClearAll();
        env_State.waterHeight = water;
        PosRecord at{U / 4, U / 4, 5 * U, 0, -0x40000000, 0};
        FireRecord f{};
        f.origin = &at;
        f.ammo = kAmmoRifle;
        f.weaponKind = FireWeapon::kNoSpread;
        Round* r = &round_GetRounds()[round_Fire(&f)];
        round_TickAll();
        EXPECT_EQ(water != 0, (r->ammoFlags & kRoundWaterHit) != 0) << water;
        EXPECT_FALSE(round_InUse()[round_IndexOf(r)]) << water;  // stopped either way
        EXPECT_EQ(water ? nullptr : &dcb_Arrays.decorations[0], round_GetHitInfo()->object) << water;
    }
    env_State.waterHeight = 0;
}

}  // namespace
