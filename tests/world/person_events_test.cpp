// Hit and death events of people: severing masks and the severed copy, a player hit without a
// round, the seat a killed rider leaves, the counters on host and client, the nearest marker.
#include "world/organic_event.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mission/kill.h"
#include "units.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/world_state.h"
#include "world_fixture.h"

namespace {

// The hit record is global, so it is emptied on both sides of each test. The round is a fixture
// member because the record keeps a pointer to it, which must stay valid while an event runs.
struct PersonEventTest : worldtest::WorldTest {
    Round round{};
    void SetUp() override {
        WorldTest::SetUp();
        *round_GetHitInfo() = HitRecord{};
        // Leftover notes would add bits, and the waypoint test compares whole masks.
        event_ClearWaypointNotes();
        for (MarkerPath& p : world_State.markerPaths) p = MarkerPath{};
    }
    void TearDown() override {
        *round_GetHitInfo() = HitRecord{};
        WorldTest::TearDown();
    }
    // Fills the slot directly and only ever raises peopleCount, so a test that has already set a
    // larger count keeps it.
    DCB* person(int32_t slot) {
        DCB* o = &dcb_Arrays.people[slot];
        o->def_index = worldtest::kSoldier;
        o->def = itemdef_Get(worldtest::kSoldier);
        o->hit_points = 10;
        dcb_AttachPersonExt(o);
        if (dcb_Arrays.peopleCount <= slot) dcb_Arrays.peopleCount = slot + 1;
        return o;
    }
    // The kind is stored as the hit part. The round flies along +x at one unit, which gives a
    // severed copy a velocity to inherit.
    void hitBy(int32_t kind) {
        round.obj.vel[0] = U;
        HitRecord hit{};
        hit.part = kind;
        hit.round = &round;
        hit.damage = 10;
        *round_GetHitInfo() = hit;
    }
};

// Bit n stands for part n, and a hit takes further parts along: 13 gives 0x6000, bits 13 and 14,
// while 14 gives only its own bit. Kinds 0 and 40 sever nothing.
TEST_F(PersonEventTest, SeverMasks) {
    struct Case {
        int32_t kind;
        uint32_t mask;
    } cases[] = {{1, 0x1E67E}, {4, 0x1E678}, {5, 0x10220}, {13, 0x6000}, {14, 0x4000}, {20, 0x100000}, {0, 0}, {40, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.mask, class_SeverMask(c.kind)) << c.kind;
}

TEST_F(PersonEventTest, AKillingHitSeversIntoACopy) {
    DCB* p = person(0);
    p->hit_points = 0;
    p->broken_parts = 0x4;  // part 2 already gone
    hitBy(1);
    class_organic_event(p, 1, 0);
    // Only parts still attached can move to the copy: 0x1E67E without bit 2 is 0x1E67A.
    const uint32_t m = 0x1E67E & ~0x4u;
    EXPECT_EQ(0x1E67Eu, p->broken_parts);
    DCB* copy = &dcb_Arrays.people[1];
    ASSERT_NE(0, copy->def_index);
    // The copy is the complement of the original: every part is marked broken except those just
    // severed, so part 2 appears on neither body.
    EXPECT_EQ(~m, copy->broken_parts);
    EXPECT_EQ(0, copy->hit_points);
    EXPECT_EQ(0, copy->mission_id);
    EXPECT_EQ(U / 256, copy->vel[0]);
}

TEST_F(PersonEventTest, NoFreeSlotMeansNoSeveredBody) {
    // A non-zero def_index is enough to make a slot count as taken.
    for (int32_t i = 1; i < DCB_PEOPLE; ++i) dcb_Arrays.people[i].def_index = worldtest::kSoldier;
    dcb_Arrays.peopleCount = DCB_PEOPLE;
    DCB* p = person(0);
    p->hit_points = 0;
    hitBy(3);
    class_organic_event(p, 1, 0);
    EXPECT_EQ(class_SeverMask(3), p->broken_parts);  // the parts still go
}

// No hitBy call here, so the record's round stays null and the event must cope without it.
TEST_F(PersonEventTest, APlayerHitWithoutARoundStillCountsAndNotesWaypoints) {
    DCB* p = person(0);
    p->flags |= DCB_PLAYER_SLOT;
    p->side = 1;
    p->mission_id = 7;
    p->person_ext->order_value1 = 3;
    DCB* m = &dcb_Arrays.markers[5];
    m->def_index = worldtest::kMarker;
    m->radius = 2 * U;
    // The centre is one unit from the origin and the radius is two, so a person at the origin
    // stands inside the marker.
    m->pos[0] = U;
    world_State.markerPaths[3].count = 1;
    world_State.markerPaths[3].markers[0] = 5;
    class_plyr_event(p, 1, 0);
    EXPECT_EQ(0, p->goal_ref);
    EXPECT_EQ(0, p->prev_pos[5]);
    EXPECT_EQ(64, p->person_ext->step_counters[0]);
    EXPECT_EQ(64, p->class_state.decide_steps);
    // The bit is the marker's position in the path, not its index: marker 5 is entry 0 of path 3,
    // hence 1.
    EXPECT_EQ(1u, event_GroupWaypointBits(1, 3));
    EXPECT_EQ(1u, event_SsnWaypointBits(7, 3));
}

// A networked machine that is not the host adds 128 steps per event instead of 64. Sight gains
// three quarters of that, 48 or 96.
TEST_F(PersonEventTest, ClientEventsCountTwice) {
    struct Case {
        int32_t networked, host, steps;
        bool inSight;
        int32_t sight, blind;
    } cases[] = {
        {0, 0, 64, false, 0, 64}, {1, 1, 64, false, 0, 64}, {1, 0, 128, false, 0, 128},
        {0, 0, 64, true, 48, 0},  {1, 1, 64, true, 48, 0},  {1, 0, 128, true, 96, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.networked << c.host << c.inSight);
        DCB* p = person(0);
        PersonExt* x = p->person_ext;
        x->step_counters[0] = x->sight_steps = 0;
        // Starting from 7 tells adding from overwriting: out of sight gives 71 or 135, in sight
        // resets it to 0.
        x->blind_steps = 7;
        x->step_countdowns[0] = 100;
        x->flags = c.inSight ? 0x80 : 0;
        server_SetNetworked(c.networked);
        server_SetHost(c.host);
        class_plyr_event(p, 2, 0);
        EXPECT_EQ(c.steps, x->step_counters[0]);
        EXPECT_EQ(std::max(0, 100 - c.steps), x->step_countdowns[0]);  // never below 0
        EXPECT_EQ(c.sight, x->sight_steps);
        EXPECT_EQ(c.inSight ? 0 : 7 + c.blind, x->blind_steps);
        // The doubling does not reach this counter; it is 64 on the client too.
        EXPECT_EQ(64, p->class_state.decide_steps);
    }
}

// ITEMATTR_EWEAP outranks ITEMATTR_PLAYERCONTROL when both are set, and having neither, or no
// ridden object, gives 0.
TEST_F(PersonEventTest, SeatKindsOfAKilledRider) {
    ItemDef* def = itemdef_Get(worldtest::kGun);
    struct Case {
        uint32_t attributes;
        int32_t kind;
    } cases[] = {
        {ITEMATTR_EWEAP, 2}, {ITEMATTR_PLAYERCONTROL, 1}, {0, 0}, {ITEMATTR_EWEAP | ITEMATTR_PLAYERCONTROL, 2}};
    DCB ridden{};
    ridden.def = def;
    for (const Case& c : cases) {
        def->attributes = c.attributes;
        EXPECT_EQ(c.kind, class_SeatLeaveKind(&ridden));
    }
    EXPECT_EQ(0, class_SeatLeaveKind(nullptr));
}

// Quadrants are relative to the person's yaw: 0 is ahead, 2 behind, and 1 the +y side at yaw 0. A
// round flying +x comes from behind; after a quarter turn, 0x40000000, the same round gives 1.
TEST_F(PersonEventTest, HitQuadrantIsTheSideTheRoundCameFrom) {
    DCB* p = person(0);
    struct Case {
        int32_t vx, vy, yaw;
        uint32_t q;
    } cases[] = {{U, 0, 0, 2}, {-U, 0, 0, 0}, {0, U, 0, 3}, {0, -U, 0, 1}, {U, 0, 0x40000000, 1}};
    for (const Case& c : cases) {
        p->yaw = c.yaw;
        round.obj.vel[0] = c.vx;
        round.obj.vel[1] = c.vy;
        EXPECT_EQ(c.q, class_HitQuadrant(p, &round.obj)) << c.vx << " " << c.vy << " " << c.yaw;
    }
}

// The light changes only for a non-player on side 1. The steps build on each other: the first call
// stores 2, and each refused call must leave it there.
TEST_F(PersonEventTest, TeamOrderLightOnlyForSquadMembers) {
    DCB* p = person(0);
    p->side = 1;
    class_SetTeamOrderLight(p, 2);
    EXPECT_EQ(2, p->person_ext->order_light);
    class_SetTeamOrderLight(p, 4);  // outside 0..3: nothing changes
    EXPECT_EQ(2, p->person_ext->order_light);
    p->side = 2;
    class_SetTeamOrderLight(p, 1);
    EXPECT_EQ(2, p->person_ext->order_light);
    p->side = 1;
    p->flags |= DCB_PLAYER_SLOT;
    class_SetTeamOrderLight(p, 1);
    EXPECT_EQ(2, p->person_ext->order_light);
}

TEST_F(PersonEventTest, NearestMarkerPrefersTheLaterOfEquals) {
    DCB* p = person(0);
    // Distances are 5, 3 and 3 units, so markers 1 and 2 tie and the later wins. The winner is not
    // marker 0 because 0 is also the answer when nothing is found.
    const int32_t xs[3] = {5, -3, 3};
    for (int i = 0; i < 3; ++i) {
        dcb_Arrays.markers[i].def_index = worldtest::kMarker;
        dcb_Arrays.markers[i].pos[0] = xs[i] * U;
        world_State.markerPaths[1].markers[i] = i;
    }
    world_State.markerPaths[1].count = 3;
    EXPECT_EQ(2, dcb_FindNearestMarker(p, 1));
    EXPECT_EQ(0, dcb_FindNearestMarker(p, 2));    // empty path
    EXPECT_EQ(0, dcb_FindNearestMarker(p, 500));  // outside the table
    // Path 1 still has its markers, so this 0 comes from the absent extension alone.
    p->person_ext = nullptr;
    EXPECT_EQ(0, dcb_FindNearestMarker(p, 1));
}

}  // namespace
