// The gunship's flight model: collective commands and holds, the lift demand, the rotor spin,
// touchdowns (bounce, landing, belly landing, tilted contact), sinking with the engine off.
#include "ai/gunship_local.h"
#include "coll_fixture.h"
#include "gunship_fixture.h"
#include "weapons/weapondef.h"
#include "world/debris.h"
#include "world/volume.h"

namespace {

using gunshiptest::GunshipTest;
using gunshiptest::U;

TEST_F(GunshipTest, CollectiveCommands) {
    const struct {
        int32_t from;
        uint32_t command;
        int32_t collective, hold;
    } cases[] = {
        {0, 4, 2457, 0},      {0, 1, 0, 0},    {8186, 9, 8191, 0},        {100, 9, 115, 0},
        {600, 9, 625, 0},     {10, 10, 0, 0},  {600, 10, 575, 0},         {100, 11, 97, 0},
        {100, 12, 103, 0},    {0, 8, 5733, 0}, {5000, 13, 5000 - 3, 409}, {100, 14, 103, 546},
        {100, 15, 103, 2048},
    };
    for (const auto& c : cases) {
        st()->collective = c.from;
        st()->holdTarget = 0;
        st()->flags &= ~GS_ENGINE;  // stays on the ground
        frame(c.command);
        EXPECT_EQ(c.collective, st()->collective) << "command " << c.command << " from " << c.from;
        EXPECT_EQ(c.hold, st()->holdTarget) << "command " << c.command;
    }
}

TEST_F(GunshipTest, AHoldOneUnitAboveContactMovesThreeAFrame) {
    st()->flags &= ~GS_ENGINE;
    g->pos[2] = g->matrix.m[2][3] = 3 * U;  // contact height 2.0 (no model)
    st()->collective = 100;
    gunship_State.pilot.controlBits = 14;
    gunship_FlightModel(g);
    EXPECT_EQ(103, st()->collective);
    EXPECT_EQ(546, st()->holdTarget);
    gunship_State.pilot = PilotControls{};
    g->vel[2] = 0;
    gunship_FlightModel(g);
    EXPECT_EQ(106, st()->collective);
}

TEST_F(GunshipTest, AnalogCollectiveEngagesPastADeadBandThenSteers) {
    st()->collective = 1000;
    gunship_State.pilot.controlBits = PILOT_ANALOG;
    gunship_State.pilot.analogCollective = 50;
    gunship_FlightModel(g);
    EXPECT_EQ(1000, st()->collective);
    EXPECT_FALSE(st()->flags & GS_ANALOG);
    gunship_State.pilot.analogCollective = -500;
    gunship_FlightModel(g);
    EXPECT_TRUE(st()->flags & GS_ANALOG);
    EXPECT_EQ(1000, st()->collective);  // the engaging frame changes nothing else
    gunship_FlightModel(g);
    EXPECT_EQ(1000 + (500 - 62) / 125, st()->collective);  // -(v + d / 2) / d with d = 125
}

TEST_F(GunshipTest, LiftDemand) {
    EXPECT_EQ(0, gunship_LiftDemand(8191, false, false, 2 * U, 2 * U));  // engine off
    EXPECT_EQ(0, gunship_LiftDemand(8191, true, true, 500 * U, 2 * U));  // exactly 500.0
    EXPECT_EQ(2400, gunship_LiftDemand(8191, false, true, 200 * U, 0));  // 2560 x 300 / 320
    EXPECT_EQ(2560, gunship_LiftDemand(4000, false, true, 2 * U, 2 * U));
    // Low collective: the wanted height blends toward the terrain (200 x 2400 x 158 / 160 = 474000).
    EXPECT_EQ(474000 >> 8, gunship_LiftDemand(200, false, true, 2 * U, 2 * U));
    // Over high ground the blended demand is small and the ground cushion (15.0 / 512, at most 1280) takes over.
    EXPECT_EQ(1280, gunship_LiftDemand(410, false, true, 150 * U, 150 * U));
}

TEST_F(GunshipTest, RotorSpinsUpByTheSettingAndRunsDownToZero) {
    for (int frameNo = 1; frameNo <= 435; ++frameNo) {
        gunship_AnimateParts(g);
        if (frameNo == 1) {
            EXPECT_EQ(687238u, st()->rotorSpeed);
        }
        if (frameNo == 434) {
            EXPECT_LT(st()->rotorSpeed, kGunshipRotorFull);
        }
    }
    EXPECT_EQ(kGunshipRotorFull, st()->rotorSpeed);
    g->hit_points = 0;
    server_SetHost(0);  // a client never destroys it itself
    for (int i = 0; i < 16 * 62 + 5; ++i) gunship_AnimateParts(g);
    EXPECT_EQ(0u, st()->rotorSpeed);
    gunship_AnimateParts(g);
    EXPECT_EQ(0u, st()->rotorSpeed);
}

TEST_F(GunshipTest, LevelTouchdownBouncesOrLands) {
    GunshipGround ground{};
    ground.contact = 2 * U;
    g->vel[2] = -0x3000;
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(0x1800, g->vel[2]);
    EXPECT_FALSE(st()->flags & GS_LANDED);
    st()->flags |= GS_GEAR_CHANGED;
    g->vel[2] = -0x1000;
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(0, g->vel[2]);
    EXPECT_TRUE(st()->flags & GS_LANDED);
    EXPECT_FALSE(st()->flags & GS_GEAR_CHANGED);
    EXPECT_EQ(1000, g->hit_points);
}

TEST_F(GunshipTest, GearUpTouchdownCostsHitPointsOnTheHostAndPendingDamageOnAClient) {
    GunshipGround ground{};
    ground.contact = 2 * U;
    st()->flags &= ~(GS_GEAR_DOWN | GS_LANDED);
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(975, g->hit_points);
    EXPECT_EQ(100, gunship_shake);
    g->hit_points = 10;
    st()->flags &= ~GS_LANDED;
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(0, g->hit_points);
    g->hit_points = 500;
    server_SetNetworked(1);
    server_SetHost(0);
    st()->flags &= ~GS_LANDED;
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(500, g->hit_points);
    EXPECT_EQ(25, gunship_State.pendingSelfDamage);
}

// A touchdown's speed is the estimate of the velocity's magnitudes (vz counted a quarter): a gunship
// falling (vz below 0) or sliding west or south is as fast as one moving the other way. Gear up and
// not landed costs 25 first; over 0x4000 of speed costs speed / 1024 more, never below 0 hit points.
TEST_F(GunshipTest, TouchdownDamageFollowsTheSpeedWhicheverWayTheGunshipMoves) {
    const struct {
        const char* what;
        bool gearDown;
        int32_t hp, vx, vy, vz;
        int32_t hpAfter;
    } cases[] = {
        {"gear up, falling at 2.0", false, 1000, 0, 0, -0x20000, 1000 - 25 - 32},
        {"gear down, falling at 2.0", true, 1000, 0, 0, -0x20000, 1000 - 32},
        {"gear down, falling at 0.5: no hard contact", true, 1000, 0, 0, -0x8000, 1000},
        {"gear down, sliding west at 1.0", true, 1000, -0x10000, 0, 0, 1000 - 64},
        {"gear down, sliding east at 1.0", true, 1000, 0x10000, 0, 0, 1000 - 64},
        {"gear up, sliding south-east and falling", false, 1000, 0x8000, -0x6000, -0x10000,
         1000 - 25 - (0x8000 + ((0x6000 * 11) >> 5) + (0x4000 >> 2)) / 1024},
        {"gear up, 30 hit points left", false, 30, 0, 0, -0x20000, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        GunshipGround ground{};
        ground.contact = 2 * U;
        st()->flags &= ~GS_LANDED;
        if (!c.gearDown) st()->flags &= ~GS_GEAR_DOWN;
        g->hit_points = static_cast<int16_t>(c.hp);
        g->vel[0] = c.vx, g->vel[1] = c.vy, g->vel[2] = c.vz;
        gunship_Touchdown(g, ground, nullptr);
        EXPECT_EQ(c.hpAfter, g->hit_points) << c.what;
        const bool hard = c.hp - c.hpAfter > (c.gearDown ? 0 : 25);
        EXPECT_EQ(c.gearDown && hard, (st()->damage & GSD_GEAR) != 0) << c.what;
    }
}

TEST_F(GunshipTest, TiltedContactKeepsTheSignsOfTheHorizontalSpeeds) {
    GunshipGround ground{};
    ground.contact = 2 * U;
    g->roll = 0x20000000;
    g->vel[0] = -1280;
    g->vel[1] = 640;
    g->vel[2] = -256;
    gunship_Touchdown(g, ground, nullptr);
    EXPECT_EQ(-1200, g->vel[0]);
    EXPECT_EQ(600, g->vel[1]);
    EXPECT_EQ(240, g->vel[2]);
}

TEST_F(GunshipTest, EngineOffSinksAtGravityLessTheVerticalDrag) {
    st()->flags &= ~GS_ENGINE;
    g->pos[2] = g->matrix.m[2][3] = 50 * U;
    gunship_FlightModel(g);
    EXPECT_EQ((-1336 * 240) >> 8, g->vel[2]);
    EXPECT_EQ((-1336 * 240) >> 8, st()->frameMove[2]);
    EXPECT_EQ(50 * U, g->matrix.m[2][3]);  // the frame's move waits for the think
}

TEST_F(GunshipTest, SignaturesFollowStoresBayGearAndHeight) {
    st()->flags &= ~(GS_STORES | GS_BAY_OPEN);
    gunship_UpdateSignatures(g);
    EXPECT_EQ(350, g->heat_sig);  // gear down
    EXPECT_EQ(350, g->radar_sig);
    st()->flags |= GS_STORES | GS_BAY_OPEN;
    st()->launchCountdown = 2;
    g->pos[2] = 200 * U;
    gunship_UpdateSignatures(g);
    EXPECT_EQ(400 + 150 + 50 + 50, g->heat_sig);
    EXPECT_EQ(std::min(800 + 150 + 50 + 50 + 400 + 400, 1500), g->radar_sig);
    EXPECT_EQ(1, st()->launchCountdown);
}

TEST_F(GunshipTest, SlewToward) {
    int32_t v = 0;
    EXPECT_EQ(0, gunship_SlewToward(&v, 100, 30, 1000, -1000));
    EXPECT_EQ(30, v);
    EXPECT_EQ(1, gunship_SlewToward(&v, 40, 0x7FFFFF80, 1000, -1000));
    EXPECT_EQ(40, v);
    EXPECT_EQ(-1, gunship_SlewToward(&v, 2000, 0x7FFFFF80, 1000, -1000));
    EXPECT_EQ(1000, v);
}

TEST_F(GunshipTest, LiftOffOnlyAtFullRotorThenClimbsOnAHold) {
    st()->rotorSpeed = 0;
    for (int i = 0; i < 200; ++i) frame(i == 0 ? 14u : 0u);
    EXPECT_LE(g->pos[2], 2 * U + 0x100);  // half-spun rotor: still on the ground
    for (int i = 0; i < 600; ++i) frame(i % 60 == 0 ? 15u : 0u);
    EXPECT_EQ(kGunshipRotorFull, st()->rotorSpeed);
    EXPECT_GT(g->pos[2], 20 * U);
    EXPECT_FALSE(st()->flags & GS_LANDED);
}

}  // namespace

namespace {

using Vol = testcoll::TestModel::Vol;

// A post half a unit tall standing at the rotor's left tip (4.25 to the left, 0.25 below the hub).
struct GunshipPost {
    testcoll::TestModel model;
    ItemDef def{};
    DCB object{};
    DCB* list[1] = {&object};
    explicit GunshipPost(DCB* gunship) {
        model.build({{Vol{VOL_SOLID, 0, {-U / 2, -U / 2, 0}, {U / 2, U / 2, U / 2}}}});
        object.def_index = 1;
        object.def = &def;
        object.model = &model.node;
        object.radius = 4 * U;
        object.pos[1] = gunship->pos[1] + 0x44000;
        object.pos[2] = gunship->pos[2] - U / 2;
        gunship->neighbours = list;
        gunship->neighbour_count = 1;
    }
};

TEST_F(GunshipTest, ABladeStrikesASolidNeighbourButOnlyTouchesAPerson) {
    PersonExt person{};
    const struct {
        const char* what;
        PersonExt* ext;
        int32_t hp, touches, effects;
        uint16_t rotorBit;
    } cases[] = {
        {"a solid post: damage, sparks and the rotor call", nullptr, 994, 0, 1, GSD_ROTOR},
        {"a person: reported only", &person, 1000, 1, 0, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        g->pos[2] = g->matrix.m[2][3] = 10 * U;  // in the air: no touchdown adds to the damage
        GunshipPost post(g);
        post.object.person_ext = c.ext;
        frame();
        EXPECT_EQ(c.hp, g->hit_points) << c.what;
        EXPECT_EQ(c.touches, gunship_State.softTouches) << c.what;
        EXPECT_EQ(c.effects, gunship_State.effectCalls) << c.what;
        EXPECT_EQ(c.rotorBit, st()->damage & GSD_ROTOR) << c.what;
        EXPECT_STREQ(c.effects ? kGunshipStrikeEffect : nullptr, gunship_State.lastEffect) << c.what;
        g->neighbours = nullptr;
        g->neighbour_count = 0;
    }
}

TEST_F(GunshipTest, WaterSpraysOnlyAboveTheSpraySpeed) {
    const struct {
        int32_t vx;
        int32_t sprays;
    } cases[] = {{0x4000, 1}, {0x1000, 0}, {0, 0}};
    for (const auto& c : cases) {
        gunship_State.effectCalls = 0;
        env_State.waterHeight = 10 * U;  // deep under water: a point of damage a frame
        g->hit_points = 1000;
        g->vel[0] = c.vx;
        frame();
        EXPECT_EQ(c.sprays, gunship_State.effectCalls) << c.vx;
        EXPECT_EQ(999, g->hit_points) << c.vx;
    }
}

}  // namespace

namespace {

TEST_F(GunshipTest, JettisonThrowsBothStubWingsSidewaysAndEmptiesTheOuterStations) {
    debris_Clear();
    frame(0, PILOT_TOGGLE_JETTISON);  // no stores fitted: nothing happens
    EXPECT_EQ(0, debris_LiveCount());
    testcoll::TestModel model;
    model.build({{Vol{VOL_SOLID, 0, {-U, -U, -U}, {U, U, U}}}});
    g->model = &model.node;
    st()->flags |= GS_STORES;
    st()->stations[0] = 0x31;
    st()->stations[6] = 0x43;
    frame(0, PILOT_TOGGLE_JETTISON);
    EXPECT_FALSE(st()->flags & GS_STORES);
    EXPECT_EQ(0x31, st()->stations[0]);  // the bay keeps its rounds
    EXPECT_EQ(0x03, st()->stations[6]);  // a wing station keeps its type only
    EXPECT_EQ(1, gunship_State.feedback.jettison);
    ASSERT_EQ(2, debris_LiveCount());
    int32_t sideways[14] = {};
    for (int32_t i = 0; i < kDebrisPieceCount; ++i) {
        const DebrisPiece* p = debris_Piece(i);
        if (p->model && p->part < 14) sideways[p->part] = p->vel[1];
    }
    EXPECT_EQ(4228, sideways[12]);  // nose along +x: one wing to the left, the other to the right
    EXPECT_EQ(-4228, sideways[13]);
    g->model = nullptr;
    debris_Clear();
}

}  // namespace

namespace {

TEST_F(GunshipTest, TheTurretFollowsTheLookWithinTheWeaponsRange) {
    WeaponDef* gun = wpn_GetRecord(7);
    ASSERT_NE(nullptr, gun);
    const WeaponDef kept = *gun;
    std::strcpy(gun->name, "chin gun");
    gun->targetYawMax = 0x15555555;  // 30 degrees each way
    gun->targetYawMin = -0x15555555;
    gun->targetPitchMax = 0x071C71C7;  // 10 degrees up, 20 down
    gun->targetPitchMin = -0x0E38E38E;
    const struct {
        const char* what;
        int32_t weapon;
        int32_t yaw;
        uint8_t bits;  // the step's turret bits: 2 held at a limit (1 on a locked target)
    } cases[] = {
        {"no range named: the turret turns with the look", 0, 0x4000, 0},
        {"held at the weapon's 30 degrees", 7, 0x1555, 2},
    };
    for (const auto& c : cases) {
        g->weapon_index = c.weapon;
        st()->turretYaw = 0;
        st()->flags |= GS_FREE_LOOK;                // the look does not steer, so nothing corrects the turret
        gunship_State.pilot.lookYawInput = 0x4000;  // a quarter turn to the left
        frame();
        EXPECT_NEAR(c.yaw, st()->turretYaw, 1) << c.what;
        EXPECT_NEAR(0, st()->turretPitch, 1) << c.what;  // level: within the 10 up and 20 down
        EXPECT_EQ(c.bits, st()->turretBits) << c.what;
        st()->viewYaw = 0;
    }
    *gun = kept;
}

}  // namespace
