// AI vehicle sensing: route following along mission paths, the altitude rules, target choice with
// its skip rules and score, and the alarm of neighbours.
#include <gtest/gtest.h>

#include "aiveh_fixture.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "world/cheats.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace {

using aivehtest::aivehGround;
using aivehtest::aivehHelo;

// The probe hook is a plain function pointer and can hold no state, so the floor height it reports
// lives in this global. It is 16.16 metres: 50 * 65536 puts the ground at 50 m under any vehicle.
int32_t g_senseFloor = 0;
int32_t senseTestFloor(DCB*, int32_t) { return g_senseFloor; }

struct AivehSenseTest : aivehtest::AivehWorld {
    // The marker paths are world globals, so they are cleared here and a path built by one test
    // cannot reach the next. The base set-up runs first, and the probe goes in after it.
    void SetUp() override {
        AivehWorld::SetUp();
        std::memset(world_State.markerPaths, 0, sizeof world_State.markerPaths);
        aiveh_State.floorProbe = senseTestFloor;
        g_senseFloor = 0;
    }
    // Path 1 through markers at the given x (metres) along y = 0, radius 5 m.
    void path(std::initializer_list<int32_t> xs, int32_t flags) {
        // Path 1 is always rewritten from its start, and its markers take slots 0, 1, 2 and so on
        // of the marker array, so an index in the path equals the marker's slot. All markers stand
        // 7 m high, a height the altitude test can tell apart from its own goals.
        MarkerPath& p = world_State.markerPaths[1];
        p.flags = flags;
        p.count = 0;
        for (int32_t x : xs) {
            DCB* m = &dcb_Arrays.markers[p.count];
            *m = DCB{};
            m->def_index = 1;
            m->pos[0] = x * 65536;
            m->pos[2] = 7 * 65536;
            m->radius = 5 * 65536;
            p.markers[p.count] = p.count;
            ++p.count;
            dcb_Arrays.markerCount = p.count;
        }
    }
};

// Both ends of a path are run with the same two markers. At 198 m the vehicle is 2 m from the last
// marker, inside its 5 m radius, so the point counts as reached. Flag 1 then ends the route and
// the vehicle's own position becomes the goal at speed 0; flag 0 goes back to point 0.
TEST_F(AivehSenseTest, PathEndsWithFlagOrWraps) {
    for (int32_t flags : {1, 0}) {
        // The reset comes before each pass so the second flag value starts with fresh blocks, and
        // the floor probe is installed again after it.
        aiveh_Reset();
        aiveh_State.floorProbe = senseTestFloor;
        path({100, 200}, flags);
        fixtures::AipFile f = aivehGround();
        f.add("patrol_speed", "225");
        DCB* v = vehicle(0, "g.aip", f);
        AIVehicleBlock* b = v->vehicle_ai;
        b->period = 16;
        b->route = AIVehRoute{};
        b->route.kind = AIVEH_ROUTE_PATH;
        b->route.path = 1;
        aiveh_FollowRouteGround(v, b);
        EXPECT_EQ(100 * 65536, b->goal.x);
        EXPECT_EQ(65536, b->goalSpeed);
        v->pos[0] = 198 * 65536;
        b->route.point = 1;
        aiveh_FollowRouteGround(v, b);
        if (flags) {
            EXPECT_EQ(AIVEH_ROUTE_NONE, b->route.kind);
            EXPECT_EQ(v->pos[0], b->goal.x);
            EXPECT_EQ(0, b->goalSpeed);
        } else {
            EXPECT_EQ(0, b->route.point);
            EXPECT_EQ(AIVEH_ROUTE_PATH, b->route.kind);
        }
    }
    // A path index or marker index that does not exist ends the route.
    DCB* v = dcb_Arrays.items[0].vehicle_ai ? &dcb_Arrays.items[0] : nullptr;
    ASSERT_NE(nullptr, v);
    // Path 500 lies outside the table and must be refused before it is used as an index. The
    // result is -1 and the route kind is cleared, so the next update has no route to follow.
    v->vehicle_ai->route = AIVehRoute{AIVEH_ROUTE_PATH, 500, 0, nullptr, {}, 0, 0, 0, 0};
    EXPECT_EQ(-1, aiveh_UpdateRoutePoint(&v->vehicle_ai->route, v));
    EXPECT_EQ(AIVEH_ROUTE_NONE, v->vehicle_ai->route.kind);
    // Here the path is valid but its first entry names a marker that does not exist, which has to
    // end the route in the same way.
    world_State.markerPaths[1].markers[0] = 100000;
    v->vehicle_ai->route = AIVehRoute{AIVEH_ROUTE_PATH, 1, 0, nullptr, {}, 0, 0, 0, 0};
    EXPECT_EQ(-1, aiveh_UpdateRoutePoint(&v->vehicle_ai->route, v));
    EXPECT_EQ(AIVEH_ROUTE_NONE, v->vehicle_ai->route.kind);
}

TEST_F(AivehSenseTest, AirAltitudeRulesAndSpeedNearAPoint) {
    path({300}, 0);
    fixtures::AipFile f = aivehHelo();
    f.add("subtype", "PLANE").add("patrol_altitude", "100").add("min_agl", "10").add("patrol_speed", "225");
    DCB* v = vehicle(0, "p.aip", f);
    AIVehicleBlock* b = v->vehicle_ai;
    b->period = 16;
    b->route = AIVehRoute{AIVEH_ROUTE_PATH, 1, 0, nullptr, {}, 0, 0, 0, 0};
    // The goal altitude is the higher of patrol_altitude and floor plus min_agl. Over a 50 m floor
    // 50 + 10 = 60 is below 100, so 100 stays; over 95 m the clearance wins with 95 + 10 = 105.
    // The marker's own 7 m plays no part.
    g_senseFloor = 50 * 65536;
    aiveh_FollowRouteAir(v, b);
    EXPECT_EQ(100 * 65536, b->goal.altitude);
    g_senseFloor = 95 * 65536;
    aiveh_FollowRouteAir(v, b);
    EXPECT_EQ(105 * 65536, b->goal.altitude);
    EXPECT_EQ(65536, b->goalSpeed);  // bearing 0: full speed
    // Off-axis and close: half speed, unless MAINTAIN_SPEED.
    v->pos[1] = -10 * 65536;
    // From (290, -10) the marker at (300, 0) is about 14 m away and 45 degrees off the nose:
    // close, but still outside the 5 m radius, so the speed is halved without the point being
    // reached.
    v->pos[0] = 290 * 65536;
    aiveh_FollowRouteAir(v, b);
    EXPECT_EQ(32768, b->goalSpeed);
    fixtures::AipFile keep = f;
    keep.add("hunt_flags", "MAINTAIN_SPEED");
    DCB* k = vehicle(1, "k.aip", keep);
    k->pos[0] = 290 * 65536;
    k->pos[1] = -10 * 65536;
    k->vehicle_ai->period = 16;
    k->vehicle_ai->route = AIVehRoute{AIVEH_ROUTE_PATH, 1, 0, nullptr, {}, 0, 0, 0, 0};
    aiveh_FollowRouteAir(k, k->vehicle_ai);
    EXPECT_EQ(65536, k->vehicle_ai->goalSpeed);
    // No route: the goal is the vehicle itself at speed 0.
    b->route.kind = AIVEH_ROUTE_NONE;
    aiveh_FollowRouteAir(v, b);
    EXPECT_EQ(v->pos[0], b->goal.x);
    EXPECT_EQ(0, b->goalSpeed);
}

TEST_F(AivehSenseTest, TargetScoreFactors) {
    // This base is 655360. In the last argument 1 halves it, 2 gives three quarters and 16 gives
    // nothing, so the factor does not simply fall as the count grows. A fourth argument of 1
    // multiplies by six, and a first argument of 0 scores 100 * 65536, not zero.
    const uint32_t base = aiveh_TargetScore(10, 0, 21, 0, 0);
    EXPECT_EQ(10u * 65536, base);
    EXPECT_EQ(base / 2, aiveh_TargetScore(10, 0, 21, 0, 1));
    EXPECT_EQ(base * 3 / 4, aiveh_TargetScore(10, 0, 21, 0, 2));
    EXPECT_EQ(0u, aiveh_TargetScore(10, 0, 21, 0, 16));
    EXPECT_EQ(6 * base, aiveh_TargetScore(10, 0, 21, 1, 0));
    EXPECT_EQ(100u * 65536, aiveh_TargetScore(0, 0, 21, 0, 0));
}

TEST_F(AivehSenseTest, ChooseTargetSkipsAndCaps) {
    fixtures::AipFile f = aivehHelo();
    f.add("priority_organics", "1").add("view_fov", "90").add("view_dist", "500");
    DCB* v = vehicle(0, "c.aip", f);
    v->pos[2] = 20 * 65536;  // above the empty terrain, which blocks sight at its surface
    DCB* a = person(0, 100, 0, 20);
    DCB* b = person(1, 50, 0, 20);
    a->heat_sig = b->heat_sig = 1000;
    EXPECT_EQ(b, aiveh_ChooseTargetAir(v));  // nearer scores more
    // 17 is the first count past the cap; 16, tried further down, still leaves a candidate. That
    // is why the farther person wins here.
    b->attacker_count = 17;
    EXPECT_EQ(a, aiveh_ChooseTargetAir(v));
    fixtures::AipFile nc = f;
    nc.add("COMBAT_FLAGS", "NO_CAP");
    DCB* w = vehicle(1, "nc.aip", nc);
    w->pos[2] = 20 * 65536;
    // With this person out of the choice, the over-cap one is the only possible answer, so the
    // next checks show the cap and NO_CAP alone.
    a->flags |= DCB_NOT_TARGETABLE;
    // Over the cap a target is passed over even when commanded; with NO_CAP it stays a candidate
    // (scoring 0, so chosen only as the commanded target).
    v->vehicle_ai->commandedTarget = w->vehicle_ai->commandedTarget = b;
    EXPECT_EQ(nullptr, aiveh_ChooseTargetAir(v));
    EXPECT_EQ(b, aiveh_ChooseTargetAir(w));
    w->vehicle_ai->commandedTarget = nullptr;
    EXPECT_EQ(nullptr, aiveh_ChooseTargetAir(w));
    // The order is withdrawn first, otherwise the commanded target could be returned in spite of
    // its score of 0.
    v->vehicle_ai->commandedTarget = nullptr;
    a->flags = 0;
    b->attacker_count = 16;  // a candidate, but scores 0
    EXPECT_EQ(a, aiveh_ChooseTargetAir(v));
    // One attacker halves this score, and the other person is both nearer and free, so only the
    // side rule can make this one the choice.
    a->attacker_count = 1;
    b->attacker_count = 0;
    b->side = 1;  // own side
    EXPECT_EQ(a, aiveh_ChooseTargetAir(v));
    b->side = 2;
    b->flags |= DCB_NOT_TARGETABLE;
    a->hit_points = 0;
    EXPECT_EQ(nullptr, aiveh_ChooseTargetGround(v));
    b->flags = 0;
    // At (50, -200) the bearing is about 76 degrees off the nose and the distance about 206 m.
    // That is within view_dist 500, so it is the angle that rules the person out.
    b->pos[1] = -200 * 65536;  // outside the view cone
    EXPECT_EQ(nullptr, aiveh_ChooseTargetGround(v));
    b->pos[1] = 0;
    // The person is ahead, alive and targetable again, so the empty result comes from the
    // vehicle's side being 0.
    v->side = 0;
    EXPECT_EQ(nullptr, aiveh_ChooseTargetAir(v));
}

int32_t g_senseStopping = 0;
int32_t senseClientStopping() { return g_senseStopping; }

TEST_F(AivehSenseTest, HiddenPlayerAndAStoppingClientGiveNoTarget) {
    fixtures::AipFile f = aivehHelo();
    f.add("priority_air", "1").add("view_fov", "90").add("view_dist", "500");
    DCB* v = vehicle(0, "air.aip", f);
    v->pos[2] = 20 * 65536;
    DCB* pl = person(0, 60, 0, 20);
    pl->heat_sig = 1000;
    pl->flags |= DCB_PLAYER_SLOT;  // a flying person
    // The person is made the local player, the one object that the unseen cheat and a stopping
    // client hide. The frozen cheat must leave it visible.
    localperson_State.object = pl;
    aiveh_State.hooks.clientStopped = senseClientStopping;
    struct Case {
        uint32_t cheat;
        int32_t stopping;
        bool found;
    };
    const Case cases[] = {{0, 0, true}, {CHEAT_UNSEEN, 0, false}, {0, 1, false}, {CHEAT_FROZEN, 0, true}};
    for (const Case& c : cases) {
        cheat_State.word = c.cheat;
        g_senseStopping = c.stopping;
        EXPECT_EQ(c.found ? pl : nullptr, aiveh_ChooseTargetAir(v)) << c.cheat << " " << c.stopping;
    }
    // The cheat word, the local player and the hook are globals, so they are put back for the
    // tests that follow.
    cheat_State.word = 0;
    localperson_State.object = nullptr;
    aiveh_State.hooks.clientStopped = nullptr;
}

TEST_F(AivehSenseTest, AlarmRaisesNeighboursNotPeople) {
    DCB* v = vehicle(0, "h.aip", aivehHelo());
    DCB* near = vehicle(1, "h.aip", aivehHelo());
    DCB* far = vehicle(2, "h.aip", aivehHelo());
    DCB* foe = vehicle(3, "h.aip", aivehHelo());
    // The two neighbours at 99 m and 101 m bracket the alarm's reach of about 100 m. The foe stays
    // beside the caller, so only its side can spare it.
    near->pos[0] = 99 * 65536;
    far->pos[0] = 101 * 65536;
    foe->side = 2;
    DCB* man = person(0, 5, 0, 0, 1);
    // The man is 5 m away and on the caller's side; he needs this record so that his alert can be
    // read and shown to stay 0.
    dcb_AttachPersonExt(man);
    aiveh_AlarmNeighbours(v);
    EXPECT_EQ(2, near->vehicle_ai->requestedAlert);
    EXPECT_EQ(2, near->person_ext->alert);
    EXPECT_EQ(0, far->vehicle_ai->requestedAlert);
    EXPECT_EQ(0, foe->vehicle_ai->requestedAlert);
    EXPECT_EQ(2, v->person_ext->alert);
    EXPECT_EQ(0, man->person_ext->alert);
}

}  // namespace
