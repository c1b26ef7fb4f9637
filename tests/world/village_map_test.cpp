// The village map's ground as the builder makes it: every quadrant meets the plain along its whole
// border, so the sector map may put any quadrant beside any other without a step; the sample
// mission's layout, shifted onto the village quadrant, stands on the sample plain's height with its
// pit under the water; the navigation graph leads into each street house through its real door.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ain_writer.h"
#include "bms_writer.h"
#include "engine/math.h"
#include "sample_units.h"
#include "sample_village.h"
#include "world/dcb.h"
#include "world/mission_load.h"

namespace {

constexpr int kVillageMapSide = 1024, kVillageQuadrantSide = 512;

TEST(VillageMap, EveryQuadrantBorderLiesOnThePlain) {
    for (int q = 0; q < 4; ++q) {
        const int row0 = (q & 1) * kVillageQuadrantSide, col0 = (q >> 1) * kVillageQuadrantSide;
        const int last = kVillageQuadrantSide - 1;
        for (int k = 0; k < kVillageQuadrantSide; ++k) {
            const int edges[4][2] = {
                {row0, col0 + k}, {row0 + last, col0 + k}, {row0 + k, col0}, {row0 + k, col0 + last}};
            for (const auto& e : edges)
                ASSERT_EQ(fixtures::kVillagePlainByte, fixtures::villageHeight(e[0], e[1]))
                    << "quadrant " << q + 1 << " row " << e[0] << " column " << e[1];
        }
    }
}

TEST(VillageMap, HillsAndLakeReachBeyondThePlain) {
    int lowest = 255, highest = 0;
    for (int r = 0; r < kVillageMapSide; r += 2)
        for (int c = 0; c < kVillageMapSide; c += 2) {
            const int h = fixtures::villageHeight(r, c);
            lowest = h < lowest ? h : lowest;
            highest = h > highest ? h : highest;
        }
    EXPECT_LT(lowest, 2 * fixtures::kVillageWaterHeight);  // depth bytes are half units
    EXPECT_GT(highest, 200);
}

// The sample's objects keep their ground once shifted: those at its pit stand in water, the rest on
// the plain, all inside the village quadrant (entry 2: depth rows 512..1023, columns 0..511).
TEST(VillageMap, SampleLayoutKeepsItsGroundInTheVillage) {
    const fixtures::BmsMission m = fixtures::villageMission();
    int checked = 0, wet = 0;
    for (const auto* list : {&m.items, &m.decorations, &m.people})
        for (const fixtures::BmsObject& o : *list) {
            const int32_t x = o.pos[0] / fixtures::U, y = o.pos[1] / fixtures::U;
            if (x < 0 || x >= kVillageQuadrantSide || y > 0 || y <= -kVillageQuadrantSide) continue;  // the lake
            const int h = fixtures::villageHeight(kVillageQuadrantSide + (-y & 511), x);
            ++checked;
            if (h < 2 * fixtures::kVillageWaterHeight) {
                ++wet;
                continue;
            }
            EXPECT_EQ(fixtures::kVillagePlainByte, h) << "mission id " << o.missionId << " at " << x << "," << y;
        }
    EXPECT_GT(checked, 40);
    EXPECT_GE(wet, 1);  // the boat sinking in the pit
    EXPECT_LE(wet, 3);
}

// Each street house's entrance node stands just before its door, where the house as placed in the
// mission turns its model's "DOOR1" point, and the ways to it from outside run clear of the house:
// people that enter or leave a house go through the doorway, not through a wall.
TEST(VillageMap, HouseEntrancesStandBeforeTheDoors) {
    const fixtures::BmsMission m = fixtures::villageMission();
    const fixtures::AinFile graph = fixtures::villageNavGraph();
    const fixtures::MdlFile model = fixtures::villageHouseModel();
    const fixtures::MdlPoint* doorPoint = nullptr;
    for (const fixtures::MdlPoint& p : model.points)
        if (p.name == "DOOR1") doorPoint = &p;
    ASSERT_NE(nullptr, doorPoint);
    const double half = 4.0;  // the house's half-size
    for (int h = 0; h < fixtures::kVillageHouses; ++h) {
        const fixtures::BmsObject* placed = nullptr;
        for (const fixtures::BmsObject& o : m.decorations)
            if (o.itemId == fixtures::kVillageHouseId && o.missionId == fixtures::kVillageHouseMission + h) placed = &o;
        ASSERT_NE(nullptr, placed) << h;
        auto house = std::make_unique<DCB>();
        for (int i = 0; i < 3; ++i) house->pos[i] = placed->pos[i];
        house->yaw = world_HeadingToYaw(placed->heading);
        dcb_RefreshMatrix(house.get());
        const FixVec local{doorPoint->x, doorPoint->y, doorPoint->z};
        FixVec door{};
        math_TransformFix(&house->matrix, &local, &door);
        const double hx = placed->pos[0] / 65536.0, hy = placed->pos[1] / 65536.0;
        int entrances = 0;
        for (const fixtures::AinNode& n : graph.nodes) {
            if (n.type != 2 || n.roomEntered != 2 + h) continue;
            ++entrances;
            EXPECT_LT(std::hypot((n.x - door.x) / 65536.0, (n.y - door.y) / 65536.0), 1.0)
                << "house " << h << " entrance at " << n.x / 65536.0 << "," << n.y / 65536.0 << ", door before "
                << door.x / 65536.0 << "," << door.y / 65536.0;
            // Every link from the entrance to a node outside the rooms stays off the house's ground.
            for (int k = 0; k < n.linkCount; ++k) {
                const fixtures::AinNode& o = graph.nodes[n.links[k]];
                if (o.group != 0) continue;
                for (int s = 0; s <= 32; ++s) {
                    const double t = s / 32.0;
                    const double x = (n.x + t * (o.x - n.x)) / 65536.0 - hx, y = (n.y + t * (o.y - n.y)) / 65536.0 - hy;
                    EXPECT_FALSE(std::abs(x) < half && std::abs(y) < half)
                        << "house " << h << ": the way to node " << n.links[k] << " crosses it at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(1, entrances) << h;
    }
}

}  // namespace
