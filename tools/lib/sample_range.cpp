#include "sample_range.h"

#include "itemdef_writer.h"

namespace fixtures {

void sample_AddRangeObjects(BmsMission& m) {
    constexpr int32_t U = 0x10000;
    constexpr int32_t kSoldierId = 10;
    constexpr int32_t kBarrelId = 3100;
    BmsObject shooter;
    shooter.itemId = kSoldierId;
    shooter.missionId = kRangeShooterId;
    shooter.pos[0] = 20 * U, shooter.pos[1] = 90 * U;
    shooter.side = 1;
    shooter.group = 2;
    m.people.push_back(shooter);
    const int32_t targets[2][2] = {{20, 104}, {21, 118}};  // along the shooter's facing (+y)
    for (int i = 0; i < 2; ++i) {
        BmsObject t;
        t.itemId = kSampleSecondSideSoldierId;  // in the other side's uniform
        t.missionId = kRangeTargetIds[i];
        t.pos[0] = targets[i][0] * U,
        t.pos[1] = targets[i][1] * U;  // on the shooter's ground: hips level with the muzzle
        t.heading = 180;
        t.side = 2;
        t.group = 3;
        m.people.push_back(t);
    }
    BmsObject barrel;
    barrel.itemId = kBarrelId;
    barrel.missionId = kRangeBarrelId;
    barrel.pos[0] = 17 * U, barrel.pos[1] = 98 * U;
    m.items.push_back(barrel);
}

}  // namespace fixtures
