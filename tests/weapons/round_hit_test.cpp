// Hits, damage, near misses and area effects: armour, head shots, NoDie, one-shot kills, friendly
// fire, lethal hits, glass, armed kill zones on ground and water, the blast queue and its zones.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai.h"
#include "round_fixture.h"
#include "server/game_info.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

using namespace roundtest;

struct HitTest : RoundTest {
    DCB* shooter = nullptr;
    DCB* target = nullptr;
    ModelNode bodyModel{};
    void SetUp() override {
        RoundTest::SetUp();
        shooter = person(0, 0, 0, 50, 1);
        shooter->flags |= DCB_PLAYER_SLOT;
        target = person(1, 20, 0, 50, 2);
        target->model = &bodyModel;
    }
    // A building with hit points in slot 0 of an object array.
    static DCB* building(DCB* array, int32_t* count) {
        DCB* o = &array[0];
        o->def_index = kItemBuilding;
        o->def = itemdef_Get(kItemBuilding);
        o->hit_points = 100;
        *count = std::max(*count, 1);
        return o;
    }
    RoundTrace traceAt(int32_t part, int32_t material = kMaterialFlesh) {
        RoundTrace t{};
        t.hitIndex = 1;
        t.hitPart = part;
        t.hitMaterial = material;
        return t;
    }
};

TEST_F(HitTest, DamageByArmourHeadShotsNoDieAndOneShot) {
    ItemDef* def = itemdef_Get(kItemSoldier);
    const struct {
        int16_t armour;
        uint32_t attributes;
        int32_t part, hp;
        bool oneShot, aiShooter;
        int32_t hpAfter;
        bool headShot;
    } cases[] = {
        {0, 0, 0, 100, false, false, 70, false},
        {40, 0, 0, 100, false, false, 100, false},               // below the armour: nothing
        {-1, 0, 0, 100, false, false, 100, false},               // immune to rounds
        {0, 0, 14, 100, false, false, 10, true},                 // head x3
        {0, ITEMATTR_LANDABLE, 3, 200, false, false, 20, true},  // x6
        {0, ITEMATTR_LANDABLE, 14, 100, false, false, 70, false},
        {0, ITEMATTR_NODIE, 0, 20, false, false, 1, false},
        {0, 0, 0, 1000, true, false, 500, false},  // 500 before multipliers
        {0, 0, 14, 2000, true, false, 500, true},
        {0, 0, 0, 100, true, true, 90, false},  // an AI round does its own damage
    };
    for (const auto& c : cases) {
        def->armor1 = c.armour;
        def->attributes = c.attributes;
        target->hit_points = static_cast<int16_t>(c.hp);
        target->flags = 0;
        server_SetNetworked(c.oneShot ? 1 : 0);
        gameinfo_State.oneshotonekill = c.oneShot ? 1 : 0;
        shooter->flags = c.aiShooter ? 0u : uint32_t{DCB_PLAYER_SLOT};
        Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
        const RoundTrace t = traceAt(c.part);
        EXPECT_EQ(0, round_ApplyHit(r, target, &t));  // flesh lets the round on
        EXPECT_EQ(c.hpAfter, target->hit_points) << c.armour << " " << c.part << " " << c.hp;
        EXPECT_EQ(c.headShot, (target->flags & 0x8000) != 0) << c.part;
        EXPECT_EQ(target, round_GetHitInfo()->object);
        EXPECT_EQ(c.part, round_GetHitInfo()->part);
    }
    EXPECT_EQ(0, round_ApplyHit(fire(kAmmoRifle, shooter, 0, 0, 50), nullptr, nullptr));
    EXPECT_EQ(1, event_GroupHitGroup(shooter->group, target->group));
}

TEST_F(HitTest, NetworkedClientDecidesNoDamage) {
    server_SetNetworked(1);
    server_SetHost(0);
    Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
    const RoundTrace t = traceAt(0);
    round_ApplyHit(r, target, &t);
    EXPECT_EQ(100, target->hit_points);
    EXPECT_EQ(0, round_GetHitInfo()->damage);
}

TEST_F(HitTest, FriendlyFireProtectionSparesTheSquadOfTheAiButNotOfThePlayer) {
    gameinfo_State.mpattrib = 0x200;
    target->side = shooter->side;
    ASSERT_NE(nullptr, dcb_AttachPersonExt(target));
    const RoundTrace t = traceAt(0);
    // An AI's round: no damage, yet slowed by the person like any other.
    shooter->flags = 0;
    Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
    r->mass = U / 10;
    r->obj.vel[0] = 20 * U;  // 40.0 of energy
    RoundTrace hit = t;
    round_HitPerson(r, 20 * U, 0, 50 * U, &hit);
    EXPECT_EQ(100, target->hit_points);
    ASSERT_TRUE(round_InUse()[round_IndexOf(r)]);
    EXPECT_NEAR(926800, r->obj.vel[0], 400);  // 20.0 left
    // The single player's own round still hurts his squad.
    localperson_State.object = shooter;
    shooter->flags = DCB_PLAYER_SLOT;
    Round* mine = fire(kAmmoRifle, shooter, 0, 0, 50);
    EXPECT_EQ(0, round_ApplyHit(mine, target, &t));
    EXPECT_EQ(70, target->hit_points);
    // A person whose extension carries flag 0x200 is not shielded.
    target->person_ext->flags |= 0x200;
    localperson_State.object = nullptr;
    shooter->flags = 0;
    round_ApplyHit(fire(kAmmoRifle, shooter, 0, 0, 50), target, &t);
    EXPECT_EQ(60, target->hit_points);
}

TEST_F(HitTest, PenetrationTakesTwentyUnitsOfEnergyOrStopsTheRound) {
    const struct {
        int32_t mass, speed;
        bool survives;
        int32_t speedAfter;
    } cases[] = {
        {U / 10, 20 * U, true, 926800},  // 40.0 -> 20.0: sqrt(200) = 14.14 units a tick
        {U / 10, 10 * U, false, 0},      // 10.0: stops in the person
        {U / 20, 20 * U, false, 0},      // exactly 20.0: stops
    };
    for (const auto& c : cases) {
        Round* r = fire(kAmmoRifle, nullptr, 0, 0, 50);
        r->mass = c.mass;
        r->obj.vel[0] = c.speed;
        round_Penetrate(kResistFlesh, r);
        EXPECT_EQ(c.survives, round_InUse()[round_IndexOf(r)] != 0) << c.mass << " " << c.speed;
        if (c.survives) {
            EXPECT_NEAR(c.speedAfter, r->obj.vel[0], 400);
        }
    }
    Round* g = fire(kAmmoGrenade, nullptr, 0, 0, 50);
    g->mass = U / 100;
    round_Penetrate(kResistFlesh, g);  // a thrown grenade goes on unchanged
    EXPECT_TRUE(round_InUse()[round_IndexOf(g)]);
    EXPECT_EQ(kResistFlesh, round_Resistance(kMaterialGlass));
    EXPECT_EQ(0, round_Resistance(4));
}

TEST_F(HitTest, SecondLethalHitOfOneRoundMarksTheVictim) {
    DCB* other = person(2, 30, 0, 50, 2);
    target->flags = DCB_PLAYER_SLOT;
    other->flags = DCB_PLAYER_SLOT;
    target->hit_points = other->hit_points = 10;
    Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
    r->weaponId = 77;
    const RoundTrace t = traceAt(0);
    round_ApplyHit(r, target, &t);
    round_ApplyHit(r, other, &t);
    EXPECT_FALSE(target->flags & 0x10000000);
    EXPECT_TRUE(other->flags & 0x10000000);
    EXPECT_EQ(2, r->lethalHits);
    EXPECT_EQ(shooter, other->last_attacker);
    EXPECT_EQ(2, mp_FireCalls.kills);
    EXPECT_EQ(77, static_cast<uint16_t>(other->round_word2));
}

TEST_F(HitTest, BuildingGlassBreaksAndStopsTheRound) {
    DCB* house = building(dcb_Arrays.decorations, &dcb_Arrays.decorationCount);
    Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
    r->mass = U;  // plenty of energy: glass alone does not stop it
    RoundTrace t{};
    t.hitIndex = 0;
    t.hitPart = 2;
    t.hitMaterial = kMaterialGlass;
    const int32_t dir[3] = {U, 0, 0};
    round_HitObject(r, 5 * U, 0, 50 * U, 1, &t, dir);
    EXPECT_TRUE(house->broken_parts & 0x4);
    EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);
    // Foliage lets it on.
    Round* leaf = fire(kAmmoRifle, shooter, 0, 0, 50);
    leaf->mass = U;
    t.hitMaterial = kMaterialFoliage;
    round_HitObject(leaf, 5 * U, 0, 50 * U, 1, &t, dir);
    EXPECT_TRUE(round_InUse()[round_IndexOf(leaf)]);
}

// An object with an AI vehicle block keeps the velocity (and the words after it) of the round that
// struck it, as the round flew before the surface slowed it; an unarmed round leaves no mark, and
// an object without a block is struck all the same.
TEST_F(HitTest, AVehicleBlockKeepsTheLastImpact) {
    DCB* truck = building(dcb_Arrays.items, &dcb_Arrays.itemCount);
    AIVehicleBlock block{};
    const struct { bool block, armed; } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        round_ClearAll();
        block = AIVehicleBlock{};
        truck->vehicle_ai = c.block ? &block : nullptr;
        ammo(kAmmoRifle)->armAge = c.armed ? 0 : 50;
        Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
        r->mass = U;
        r->obj.spin[0] = 7, r->obj.spin[1] = 8, r->obj.spin[2] = 9;
        const int32_t before[6] = {r->obj.vel[0], r->obj.vel[1], r->obj.vel[2], 7, 8, 9};
        RoundTrace t{};
        t.hitIndex = 0;
        t.hitMaterial = kMaterialFoliage;  // slows the round after the mark is taken
        const int32_t dir[3] = {U, 0, 0};
        round_HitObject(r, 5 * U, 0, 50 * U, 2, &t, dir);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(c.block && c.armed ? before[k] : 0, block.lastImpact[k]) << k;
        EXPECT_EQ(c.armed, round_InUse()[round_IndexOf(r)] != 0);
        if (c.armed) {
            EXPECT_LT(r->obj.vel[0], before[0]);
        }
    }
    truck->vehicle_ai = nullptr;  // the block lives on this test's stack
}

TEST_F(HitTest, KillZoneRoundsOnGroundAndWater) {
    const struct {
        bool water;
        int32_t elapsed, maxAge;
        int32_t blasts;
    } cases[] = {
        {false, 0, 124, 0},   // unarmed: vanishes without effect
        {false, 20, 124, 1},  // armed: explodes
        {true, 0, 124, 1},    // water: explodes whenever max_age exceeds arm_age
        {true, 0, 10, 0},
    };
    for (const auto& c : cases) {
        round_ClearAll();
        ammo(kAmmoGrenade)->maxAge = c.maxAge;
        Round* r = fire(kAmmoGrenade, shooter, 0, 0, 1);
        r->remainingAge -= c.elapsed;
        const int32_t dir[3] = {0, 0, -U};
        if (c.water) round_HitWater(r, 0, 0, 0, dir);
        else round_HitGround(r, 0, 0, 0);
        EXPECT_EQ(c.blasts, round_BlastCount()) << c.water << " " << c.elapsed;
        if (c.water || !c.elapsed) {
            EXPECT_FALSE(round_InUse()[round_IndexOf(r)]);
        }
    }
}

TEST_F(HitTest, BlastQueueHoldsThirty) {
    const int32_t at[3] = {0, 0, 0};
    for (int i = 0; i < 31; ++i) round_QueueBlast(i == 0 ? nullptr : ammo(kAmmoBlast), at, nullptr, 0, 0.0f);
    EXPECT_EQ(kBlastQueueMax, round_BlastCount());
    EXPECT_EQ(nullptr, round_GetBlast(0)->ammo);  // an empty record, skipped
    round_ApplyBlasts();
    EXPECT_EQ(0, round_BlastCount());
}

TEST_F(HitTest, BlastFallsOffAndStopsAtZeroWhileAKnifeGoesBelow) {
    const struct {
        int32_t ammo, distanceTenths, hp, hpAfter;
    } cases[] = {
        {kAmmoBlast, 15, 40, 0},      // inside the minimum radius: full damage, stops at 0
        {kAmmoBlast, 65, 100, 50},    // 6.0 past the body: 1 - 4/8 of 100
        {kAmmoBlast, 125, 100, 100},  // beyond 10.0
        {kAmmoKnife, 15, 100, -50},   // a knife takes hit points below 0
    };
    for (const auto& c : cases) {
        target->hit_points = static_cast<int16_t>(c.hp);
        target->flags = 0;
        target->pos[0] = c.distanceTenths * U / 10;
        const int32_t centre[3] = {0, 0, 50 * U};
        round_QueueBlast(ammo(c.ammo), centre, shooter, 5, 0.0f);
        round_ApplyBlasts();
        EXPECT_NEAR(c.hpAfter, target->hit_points, 1) << c.ammo << " " << c.distanceTenths;
    }
    // A radius override of 5.0 makes a 5-unit zone.
    target->hit_points = 100;
    target->pos[0] = 6 * U;
    const int32_t centre[3] = {0, 0, 50 * U};
    round_QueueBlast(ammo(kAmmoBlast), centre, shooter, 5, 5.0f);
    round_ApplyBlasts();
    EXPECT_EQ(100, target->hit_points);
}

// A medic's zone heals a hurt living team mate and asks the server to revive a downed one whose
// revive word is clear; the server's revive sets the word, so a second pass revives nothing.
TEST_F(HitTest, MedicZoneHealsTheHurtAndRevivesTheDownedOnce) {
    DCB* patient = person(2, 1, 0, 50, 1);
    BlastRecord b{};
    b.kind = 3;
    b.source = shooter;
    const struct {
        int16_t hp;
        uint32_t patientFlags, medicFlags;
        uint8_t side;
        int32_t reviveWord, networked, host;
        int32_t heals, revives;
    } cases[] = {
        {50, 0, 0, 1, 0, 0, 1, 1, 0},              // hurt: healed
        {100, 0, 0, 1, 0, 0, 1, 0, 0},             // at full health: nothing
        {0, DCB_DESTROYED, 0, 1, 0, 0, 1, 0, 1},   // downed: revived
        {0, DCB_DESTROYED, 0, 1, 1, 0, 1, 0, 0},   // already revived
        {50, 0, 0, 2, 0, 0, 1, 0, 0},              // the other side
        {50, 0, DCB_DESTROYED, 1, 0, 0, 1, 0, 0},  // a dead medic
        {0, DCB_DESTROYED, 0, 1, 0, 1, 0, 0, 0},   // a networked client decides nothing
        {0, DCB_DESTROYED, 0, 1, 0, 1, 1, 0, 1},   // a networked host does
    };
    for (const auto& c : cases) {
        mp_FireCalls = FireCalls{};
        patient->hit_points = c.hp;
        patient->flags = c.patientFlags;
        patient->side = c.side;
        patient->revive_word = c.reviveWord;
        shooter->flags = DCB_PLAYER_SLOT | c.medicFlags;
        server_SetNetworked(c.networked);
        server_SetHost(c.host);
        round_MedicZone(patient, &b, 0, 2 * U);
        EXPECT_EQ(c.heals, mp_FireCalls.heals) << &c - cases;
        EXPECT_EQ(c.revives, mp_FireCalls.revives) << &c - cases;
        // The server marks a revive only for a wounded player's person (server_MedicRevive's own tests).
        EXPECT_EQ(c.reviveWord != 0, patient->revive_word != 0) << &c - cases;
    }
    // The medic never treats himself.
    mp_FireCalls = FireCalls{};
    shooter->hit_points = 10;
    round_MedicZone(shooter, &b, 0, 2 * U);
    EXPECT_EQ(0, mp_FireCalls.heals);
}

TEST_F(HitTest, NearMissWhizzesOnceAndNeverAtItsOwnMuzzle) {
    DCB* me = person(3, 100, 100, 50, 2);
    localperson_State.object = me;
    int32_t ear[3] = {5 * U, U, 50 * U};
    world_State.listenerOverride = ear;
    Round* r = fire(kAmmoRifle, shooter, 0, 0, 50);
    round_TickAll();
    EXPECT_TRUE(r->ammoFlags & kRoundWhizzed);
    EXPECT_EQ(1, hud_DamageIndicatorCalls);
    round_TickAll();
    EXPECT_EQ(1, hud_DamageIndicatorCalls);
    // Half a unit in front of the shooter's muzzle: no whiz.
    ear[0] = U / 2;
    ear[1] = U / 4;
    Round* close = fire(kAmmoRifle, shooter, 0, 0, 50);
    round_TickAll();
    EXPECT_FALSE(close->ammoFlags & kRoundWhizzed);
    // Without a local player nothing whizzes.
    localplayer_State.hasLocalPlayer = 0;
    ear[0] = 5 * U;
    Round* quiet = fire(kAmmoRifle, shooter, 0, 0, 50);
    round_TickAll();
    EXPECT_FALSE(quiet->ammoFlags & kRoundWhizzed);
}

TEST_F(HitTest, ReflectWithoutASurfaceFacesBackAndAZeroVelocityStaysZero) {
    DCB mover{};
    int32_t n[3] = {1, 1, 1};
    round_Reflect(n, &mover, nullptr, nullptr);
    EXPECT_EQ(0, n[0]);
    EXPECT_EQ(0, n[2]);
    EXPECT_EQ(0, mover.vel[0]);
    mover.vel[0] = 10 * U;
    mover.vel[2] = -10 * U;
    round_Reflect(n, &mover, nullptr, nullptr);
    EXPECT_NEAR(-46341, n[0], 2);  // back along the flight
    EXPECT_NEAR(46341, n[2], 2);
}

}  // namespace
