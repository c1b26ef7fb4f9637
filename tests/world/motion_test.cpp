// Moving scenery: locomotive rails and coupling, path ends, cargo rocking and tower damage.
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/class_fns.h"
#include "world/class_motion.h"
#include "world_fixture.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model.h"
#include "world/world_state.h"

namespace {
using worldtest::WorldTest;

// Gives the tests decorations made by hand in place of a loaded mission, and clears the global
// state they write to.
struct MotionTest : WorldTest {
    // Resets slot i and makes it a barrel with 10 hit points. The definition is shared by all
    // these objects: a test that changes o->def changes it for every one of them, which is why the
    // tests set such fields back to 0.
    DCB* deco(int32_t i) {
        DCB* o = &dcb_Arrays.decorations[i];
        *o = DCB{};
        o->def_index = worldtest::kBarrel;
        o->def = itemdef_Get(worldtest::kBarrel);
        o->hit_points = 10;
        // The count only grows, so asking for slot 0 again does not drop slot 1.
        dcb_Arrays.decorationCount = std::max(dcb_Arrays.decorationCount, i + 1);
        return o;
    }
    // Marker paths and the hit record are globals that would carry over into the next test; they
    // are cleared before the base fixture takes down the rest.
    void TearDown() override {
        for (MarkerPath& p : world_State.markerPaths) p = MarkerPath{};
        *round_GetHitInfo() = HitRecord{};
        WorldTest::TearDown();
    }
};

// Rails run along y only. The yaw snaps to +y (0x40000000) when its top bit is clear and to -y
// (0xC0000000) when it is set, and a step moves speed / 64: 640 gives 10. In the last row, facing
// -y at speed -640 comes out as +10.
TEST_F(MotionTest, LocomotiveRunsAlongItsRailAndFollowsItsLeader) {
    struct Case {
        uint32_t yaw;
        int32_t speed, dy;
    } cases[] = {{0, 640, 10}, {0x80000000u, 640, -10}, {0x7FFFFFFFu, 640, 10}, {0xC1000000u, -640, 10}};
    for (const Case& c : cases) {
        DCB* o = deco(0);
        o->yaw = int32_t(c.yaw);
        // orders holds the present speed and ammo_kind the wanted one; with both equal, no
        // speeding up or braking disturbs the distance.
        o->orders = o->ammo_kind = c.speed;
        class_loco_think(o);
        EXPECT_EQ(c.dy, o->pos[1]) << std::hex << c.yaw;
        EXPECT_TRUE(o->yaw == 0x40000000 || o->yaw == int32_t(0xC0000000u));
    }
    DCB* leader = deco(0);
    DCB* car = deco(1);
    leader->orders = leader->ammo_kind = 6400;
    car->attach_ref = leader;
    // The leader has to think first, so that its step is already made when the car follows. 6400 /
    // 64 moves both by 100.
    class_loco_think(leader);
    class_loco_think(car);  // speed 0, coupled: moves with its leader
    EXPECT_EQ(100, leader->pos[1]);
    EXPECT_EQ(100, car->pos[1]);
    // Speed moves toward the wanted speed by "basetime" per step, twice that when destroyed.
    leader->def->kind.timed.baseTime = 100;
    leader->ammo_kind = 6000;
    // The speed goes down from 6400 by 100 to 6300; with the destroyed flag 0x4 set, the next step
    // takes 200 and gives 6100.
    class_loco_think(leader);
    EXPECT_EQ(6300, leader->orders);
    leader->flags |= 0x4;
    class_loco_think(leader);
    EXPECT_EQ(6100, leader->orders);
    leader->def->kind.timed.baseTime = 0;
}

// The object stands on the last marker of a two-entry path. On a looping path it goes on to entry
// 0 and its order stays on; on a one-way path the call returns 0 and switches the order off. The
// entry number is back at 0 either way.
TEST_F(MotionTest, PathsEndOrLoop) {
    for (int32_t oneWay : {0, 1}) {
        world_State.markerPaths[3] = MarkerPath{oneWay, 2, {0, 1}};
        DCB* m0 = &dcb_Arrays.markers[0];
        DCB* m1 = &dcb_Arrays.markers[1];
        *m0 = DCB{}, *m1 = DCB{};
        m0->def_index = m1->def_index = worldtest::kMarker;
        m1->pos[1] = 0x100000;
        m0->radius = m1->radius = 0x10000;
        dcb_Arrays.markerCount = 2;
        DCB* o = deco(0);
        dcb_State.personExts[0] = PersonExt{};
        // A barrel has no person data of its own, so it borrows the first record, since the order
        // fields live there.
        o->person_ext = &dcb_State.personExts[0];
        o->person_ext->order_switch = 1;
        o->person_ext->order_value1 = 3;
        o->person_ext->order_value2 = 1;
        o->pos[1] = 0x100000;  // at the last marker
        EXPECT_EQ(oneWay ? 0 : 1, class_AdvanceWaypoint(o, 0));
        EXPECT_EQ(oneWay ? 0 : 1, o->person_ext->order_switch);
        EXPECT_EQ(0, o->person_ext->order_value2);
        int32_t yaw = 0, distance = 0, radius = 0, markerYaw = 0;
        o->person_ext->order_switch = 1, o->person_ext->order_value1 = 0;  // no path: no goal
        EXPECT_EQ(0, class_GetGoalBearing(o, &yaw, &distance, &radius, &markerYaw));
    }
}

// The roll depends on the position, not on time: it is at its peak of 1/256 turn at y = 0 and
// passes through zero a quarter period later. The tolerance is 1/256 of that peak.
TEST_F(MotionTest, CargoRocksWithTravel) {
    DCB* o = deco(0);
    class_carg_think(o);
    EXPECT_EQ(0x1000000, o->roll);
    o->pos[1] = 0x80000;  // 8.0: a quarter of the 32.0 period
    class_carg_think(o);
    EXPECT_NEAR(0, o->roll, 0x10000);
}

// Each section has a one-byte damage counter, so 256 wraps to 0. The rows add up on one tower:
// after the 5, hits on parts 9, 200 and -1 are ignored because the tower has 3 sections, and part
// 2 must not touch the counter of part 1. A network game without being host gives the same counts.
TEST_F(MotionTest, TowerDamageChecksTheSectionAndWraps) {
    for (int32_t networked : {0, 1}) {
        server_SetNetworked(networked);
        server_SetHost(0);
        DCB* t = deco(0);
        t->def->huskSubPartCount = 3;
        HitRecord* hit = round_GetHitInfo();
        struct Case {
            int32_t kind, damage, counter1;
        } cases[] = {{1, 256, 0}, {1, 5, 5}, {9, 200, 5}, {200, 7, 5}, {-1, 7, 5}, {2, 3, 5}};
        for (const Case& c : cases) {
            hit->part = c.kind, hit->damage = c.damage;
            class_towr_event(t, 1, 0);
            EXPECT_EQ(c.counter1, t->class_state.raw[1]) << c.kind << " networked " << networked;
            EXPECT_EQ(32, t->class_state.decide_steps);
        }
        EXPECT_EQ(0, t->class_state.raw[9]);
        // Byte 60 would change if a part number too large were wrapped into the 140 bytes instead
        // of being refused.
        EXPECT_EQ(0, t->class_state.raw[200 % 140]);
    }
    server_SetNetworked(0);
    DCB* none = deco(1);  // a tower of no sections is never destroyed
    none->def->huskSubPartCount = 0;
    class_towr_event(none, 0, 0);
    EXPECT_EQ(0u, none->flags & 0x4);
    none->def->huskSubPartCount = 1;  // one section: destroyed at once
    class_towr_event(none, 0, 0);
    EXPECT_EQ(0x4u, none->flags & 0x4);
    none->def->huskSubPartCount = 0;
}
// A collision model whose parts have only boxes from z = 0 to the given heights (16.16).
struct SectionModel {
    // The parts point into raw, and cm and node point into this same object, so a copy would still
    // refer to the original. raw gets its full size before any pointer is taken, since growing it
    // later would move the bytes.
    std::vector<std::array<uint8_t, 128>> raw;
    ModelNode node{};
    CollisionModel cm{};
    explicit SectionModel(const std::vector<int32_t>& heights) {
        raw.resize(heights.size());
        cm.partStore.resize(heights.size());
        for (size_t i = 0; i < heights.size(); ++i) {
            raw[i].fill(0);
            // The two values lie exactly one height apart but do not start at 0: for 8.0 they are
            // -2.0 and 6.0. Code that read only the upper one would come out a quarter short.
            put_i32le(raw[i].data() + 64 + 16, -heights[i] / 4);
            put_i32le(raw[i].data() + 64 + 20, heights[i] - heights[i] / 4);
            cm.partStore[i].raw = raw[i].data();
        }
        cm.parts = cm.partStore.data();
        cm.partCount = int32_t(heights.size());
        node.collision = &cm;
    }
};

// Adds up the sections from first onward whose bit in broken_parts2 is clear. With heights 2, 3
// and 4, first 1 and mask 0x5 hide the outer two and leave 3.0; first 3 is past the last section
// and gives 0, as does a piece without a model.
TEST_F(MotionTest, TowerPieceHeightCountsItsShownSectionsFromTheFirst) {
    SectionModel model({2 * kFixOne, 3 * kFixOne, 4 * kFixOne});
    struct Case {
        uint8_t first;
        uint32_t hidden;
        int32_t height;
    } cases[] = {{0, 0, 9 * kFixOne}, {1, 0x1, 7 * kFixOne}, {1, 0x5, 3 * kFixOne}, {2, 0x3, 4 * kFixOne}, {3, 0x7, 0}};
    for (const Case& c : cases) {
        DCB* piece = deco(0);
        piece->model = &model.node;
        piece->broken_parts2 = c.hidden;
        class_TowerPiece(piece)->first = c.first;
        EXPECT_EQ(c.height, class_TowerPieceHeight(piece)) << int(c.first) << " " << c.hidden;
    }
    DCB* bare = deco(1);
    EXPECT_EQ(0, class_TowerPieceHeight(bare));
}

TEST_F(MotionTest, ALandedPieceLiesFromItsBaseToItsTipsGroundPoint) {
    SectionModel model({8 * kFixOne});
    DCB* piece = deco(0);
    piece->model = &model.node;
    piece->pos[2] = 0x4000;               // resting on the ground (0.25 above the empty terrain)
    piece->yaw = 0x40000000;              // facing +y
    // A quarter turn down would be 0xC0000000; this is about 1.4 degrees further, which puts the
    // top of the 8.0 piece about 0.2 below its base. One step of the fall must then end it, level
    // the piece and hand over to class_TowerPieceFlash.
    piece->pitch = int32_t(0xBF000000u);  // tipped over forward, its top below the ground
    piece->think = class_TowerPieceFall;
    class_TowerPieceFall(piece);
    EXPECT_EQ(class_TowerPieceFlash, piece->think);
    const FixVec top{0, 0, 8 * kFixOne};
    FixVec at{};
    // The landing changed the angles, so the matrix is rebuilt before the tip is worked out from
    // it. Base and tip both at 0.25 mean the piece lies flat, and its full 8.0 length then shows
    // in x and y.
    dcb_RefreshMatrix(piece);
    math_TransformFix(&piece->matrix, &top, &at);
    EXPECT_NEAR(0x4000, at.z, 0x200);  // the tip lies on the ground too
    EXPECT_NEAR(8.0 * kFixOne, std::hypot(double(at.x), double(at.y)), 0x1000);
}
}  // namespace
