// The village map's ground as the builder makes it: every quadrant meets the plain along its whole
// border, so the sector map may put any quadrant beside any other without a step; the sample
// mission's layout, shifted onto the village quadrant, stands on the sample plain's height with its
// pit under the water.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bms_writer.h"
#include "sample_units.h"
#include "sample_village.h"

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

}  // namespace
