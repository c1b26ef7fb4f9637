// Segment and sight queries: the segment record, the friendly-person clearance, objects that
// block without being reported, polygon crossings, the triangle test with large coordinates,
// water crossings, the terrain-and-objects codes and the neighbour walk of the sight line.
#include <memory>

#include "box_model.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "units.h"
#include "world/itemdef.h"
#include "world/query.h"
#include "world/volume.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

struct QueryTest : WorldTest {
    // A solid box of half-size 1.0 with its -x face a wall of two polygons, posed at the object's
    // position.
    std::unique_ptr<fixtures::BoxModel> box =
        std::make_unique<fixtures::BoxModel>(std::vector<fixtures::BoxVolume>{{VOL_SOLID, {-U, -U, -U}, {U, U, U}}}, 2);
    DCB* place(DCB* o, int32_t def, int32_t x, int32_t y = 0) {
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->radius = 2 * U;
        o->pos[0] = x;
        o->pos[1] = y;
        o->model = &box->node;
        return o;
    }
    void TearDown() override {
        env_State.waterHeight = 0;
        WorldTest::TearDown();
    }
};

TEST_F(QueryTest, InitSegmentNeedsSixteenRawUnits) {
    SegmentQuery q;
    const int32_t s[3] = {0, 0, 0}, e15[3] = {15, 0, 0}, e16[3] = {0, 16, 0}, far[3] = {3 * U, 4 * U, 0};
    EXPECT_EQ(1, query_InitSegment(&q, s, e15, 0));
    EXPECT_EQ(0, query_InitSegment(&q, s, e16, 0));
    ASSERT_EQ(0, query_InitSegment(&q, s, far, 7));
    EXPECT_EQ(5 * U, q.length);
    EXPECT_EQ((3 * U) * 65536LL / (5 * U), q.direction[0]);
    EXPECT_EQ(4 * U, q.boxMax[1]);
    EXPECT_EQ(7, q.pad);
}

TEST_F(QueryTest, FriendlyPersonNearTheStartIsIgnored) {
    DCB* looker = place(&dcb_Arrays.people[0], kSoldier, 0);
    const struct {
        int32_t x;
        uint8_t side;
        int32_t result;
    } cases[] = {{0x2E666, 1, 1}, {3 * U, 1, 0}, {0x2E666, 2, 0}};  // 2.9 and 3.0 units; an enemy always
    for (const auto& c : cases) {
        looker->side = 1;
        DCB* p = place(&dcb_Arrays.people[1], kSoldier, c.x);
        p->side = c.side;
        SegmentQuery q;
        const int32_t s[3] = {0, 0, 0}, e[3] = {10 * U, 0, 0};
        ASSERT_EQ(0, query_InitSegment(&q, s, e, 0));
        q.ignored[0] = looker;
        EXPECT_EQ(c.result, query_SweepObjects(dcb_Arrays.people, 2, &q, 0)) << c.x;
        if (!c.result) {
            EXPECT_EQ(1, q.hitFlag);
            EXPECT_EQ(1, q.hitIndex);
            EXPECT_EQ(c.x, q.end[0]);  // the segment ends at the projection of the centre
        }
    }
}

TEST_F(QueryTest, UntargetableObjectBlocksButIsReportedOnlyWithInclude) {
    DCB* crate = place(&dcb_Arrays.items[3], kBarrel, 5 * U);
    crate->flags |= DCB_NOT_TARGETABLE;
    for (int include = 0; include < 2; ++include) {
        SegmentQuery q;
        const int32_t s[3] = {0, 0, 0}, e[3] = {10 * U, 0, 0};
        ASSERT_EQ(0, query_InitSegment(&q, s, e, 0));
        EXPECT_EQ(include ? 0 : 1, query_SweepObjects(dcb_Arrays.items, 4, &q, include));
        EXPECT_EQ(include, q.hitFlag);
        EXPECT_EQ(include ? 3 : 0, q.hitIndex);
        // With include 0 the object is not even swept; a targetable one blocks quietly when dead.
    }
    crate->flags &= ~DCB_NOT_TARGETABLE;
    crate->flags |= DCB_SHOW_DEAD;
    crate->model_dead = &box->node;
    SegmentQuery q;
    const int32_t s[3] = {0, 0, 0}, e[3] = {10 * U, 0, 0};
    ASSERT_EQ(0, query_InitSegment(&q, s, e, 0));
    EXPECT_EQ(0, query_SweepObjects(dcb_Arrays.items, 4, &q, 0));
    EXPECT_EQ(0, q.hitFlag);
    EXPECT_EQ(5 * U, q.end[0]);
    // A segment that passes beside the box's volume (inside its radius) is not blocked.
    const int32_t s2[3] = {0, U + U / 2, 0}, e2[3] = {10 * U, U + U / 2, 0};
    ASSERT_EQ(0, query_InitSegment(&q, s2, e2, 0));
    EXPECT_EQ(1, query_SweepObjects(dcb_Arrays.items, 4, &q, 1));
}

TEST_F(QueryTest, PolygonCrossingsAndTouches) {
    place(&dcb_Arrays.decorations[0], kHut, 5 * U);  // wall at x = 4
    const struct {
        int32_t sx, ex, y;
        int32_t result;
    } cases[] = {
        {0, 10 * U, 0, 0},      // through the wall
        {0, 10 * U, U / 2, 0},  // through the other triangle
        {0, 10 * U, 2 * U, 1},  // beside it
        {4 * U, 6 * U, 0, 1},   // ds = 0, de <= 0: starts on the wall, not crossed
        {6 * U, 4 * U, 0, 1},   // ds <= 0, de = 0: ends on it from behind, not crossed
        {0, 4 * U, 0, 0},       // ds > 0 >= de: ends on it from the front, crossed
    };
    for (const auto& c : cases) {
        SegmentQuery q;
        const int32_t s[3] = {c.sx, c.y, 0}, e[3] = {c.ex, c.y, 0};
        ASSERT_EQ(0, query_InitSegment(&q, s, e, 0));
        const int32_t expected = c.result;
        EXPECT_EQ(expected, query_SegmentVsModelPolys2(dcb_Arrays.decorations, 1, &q)) << c.sx << " " << c.y;
        if (!expected) {
            EXPECT_EQ(4 * U, q.hitDistance);
            EXPECT_EQ(0, q.hitPart);
        }
    }
    SegmentQuery q;
    const int32_t s[3] = {0, 0, 0}, e[3] = {10 * U, 0, 0};
    ASSERT_EQ(0, query_InitSegment(&q, s, e, 0));
    EXPECT_EQ(4 * U, query_SegmentVsModelPolys(dcb_Arrays.decorations, 1, &q));
    // Plane distances whose sum overflows 32 bits: the crossing is kept at the overflow distance.
    const int32_t fs[3] = {-30000 * U, 0, 0}, fe[3] = {30000 * U, 0, 0};
    ASSERT_EQ(0, query_InitSegment(&q, fs, fe, 0));
    EXPECT_EQ(0, query_SegmentVsModelPolys2(dcb_Arrays.decorations, 1, &q));
    EXPECT_EQ(kOverflowHitDistance, q.hitDistance);
}

TEST_F(QueryTest, PointInTriangleWithFarCoordinates) {
    // Corners 100 units apart: the edge products need more than 32 bits.
    const int16_t v[12] = {-25600, -25600, 0, 0, 25600, -25600, 0, 0, 0, 25600, 0, 0};
    const int16_t idx[3] = {0, 1, 2};
    const struct {
        int32_t x, y, inside;
    } cases[] = {{0, 0, 1},
                 {90 * U, -90 * U, 1},
                 {90 * U, 90 * U, 0},
                 {-101 * U, 0, 0},
                 {0, -100 * U, 0}};  // the lowest edge is outside
    for (const auto& c : cases) {
        const int32_t p[3] = {c.x, c.y, 0};
        EXPECT_EQ(c.inside, query_PointInTriangle(p, idx, v, 1)) << c.x << "," << c.y;
    }
}

TEST_F(QueryTest, WaterCrossingIsSymmetric) {
    env_State.waterHeight = 10 * U;
    const int32_t below[3] = {0, 0, 9 * U}, above[3] = {0, 0, 11 * U}, surface[3] = {0, 0, 10 * U};
    SegmentQuery up, down, touch;
    ASSERT_EQ(0, query_InitSegment(&up, below, above, 0));
    ASSERT_EQ(0, query_InitSegment(&down, above, below, 0));
    EXPECT_EQ(0, query_SegmentVsWater(&up));
    EXPECT_EQ(0, query_SegmentVsWater(&down));
    EXPECT_EQ(U, up.hitDistance);
    EXPECT_EQ(U, down.hitDistance);
    ASSERT_EQ(0, query_InitSegment(&touch, surface, above, 0));
    EXPECT_EQ(1, query_SegmentVsWater(&touch));
}

TEST_F(QueryTest, TerrainAndObjectCodes) {
    DCB* a = place(&dcb_Arrays.people[0], kSoldier, 0);
    DCB* b = place(&dcb_Arrays.people[1], kSoldier, 10 * U);
    a->flags |= DCB_IN_BUILDING;  // no terrain test
    const int32_t from[3] = {0, 0, 0}, to[3] = {10 * U, 0, 0};
    EXPECT_EQ(1, query_SegmentVsTerrainAndObjects(a, from, b, from));
    EXPECT_EQ(1, query_SegmentVsTerrainAndObjects(a, from, b, to));
    env_State.waterHeight = 0;
    const int32_t wet[3] = {10 * U, 0, 0};
    env_State.waterHeight = 1;  // any non-zero level at or above an end
    EXPECT_EQ(2, query_SegmentVsTerrainAndObjects(a, from, b, wet));
    env_State.waterHeight = 0;
    place(&dcb_Arrays.decorations[0], kHut, 5 * U);
    dcb_Arrays.decorationCount = 1;
    EXPECT_EQ(-4 * U, query_SegmentVsTerrainAndObjects(a, from, b, to));
    const int32_t far[3] = {800 * U, 0, 3 * U};
    EXPECT_EQ(0, query_SegmentVsWaterAndObjects(a, from, b, far));
    const int32_t near[3] = {0, 799 * U, 3 * U};
    EXPECT_EQ(1, query_SegmentVsWaterAndObjects(a, from, b, near));
}

TEST_F(QueryTest, SightLineTestsOnlyBuildingsAmongNeighbours) {
    DCB* a = place(&dcb_Arrays.people[0], kSoldier, 0);
    DCB* b = place(&dcb_Arrays.people[1], kSoldier, 10 * U);
    a->flags |= DCB_IN_BUILDING;
    b->flags |= DCB_IN_BUILDING;
    DCB* truck = place(&dcb_Arrays.items[0], kJeep, 3 * U);
    DCB* house = place(&dcb_Arrays.decorations[0], kHut, 6 * U);
    DCB* list[2] = {truck, house};
    a->neighbours = list;
    const int32_t from[3] = {0, 0, 0}, to[3] = {10 * U, 0, 0};
    const struct {
        int32_t count, include;
        int32_t result;
        DCB* blocker;
    } cases[] = {{0, 0, 1, nullptr}, {1, 0, 1, nullptr}, {1, 1, 0, truck}, {2, 0, 0, house}};
    for (const auto& c : cases) {
        a->neighbour_count = c.count;
        DCB* blocker = reinterpret_cast<DCB*>(1);
        EXPECT_EQ(c.result, query_LineOfSight(a, b, from, to, 0, c.include, &blocker)) << c.count << c.include;
        EXPECT_EQ(c.blocker, blocker);
    }
    a->neighbour_count = 0;
}

}  // namespace
