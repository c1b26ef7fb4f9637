// The mission targets' definitions and quiet error hooks (fuzz/mission_file.cpp, fuzz/mission_world.cpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/world_state.h"

inline void fuzz_QuietBox(const char*, const char*) {}
inline int fuzz_QuietLog(const char*) { return 0; }

// The object arrays and the definitions the seeds name: ids 10 (person), 1200 (vehicle), 2300
// (building with doors), 4000 (marker), 6005, 6006, 3100 (object), 1300 (carrier of 1301), 2310 and
// 2320 (ladder and hazard decorations), 3300 (powerup), 4091 (side 1's flag). The mission loader's
// boxes and log lines go nowhere. False when the arrays cannot be had.
inline bool fuzz_MissionDefinitions() {
    if (!dcb_AllocArrays()) return false;
    itemdef_FreeAll();
    const int32_t rows[][3] = {{0, 6, 0},
                               {10, 3, ITEMATTR_AIDATA},
                               {1200, 1, 0},
                               {2300, 5, ITEMATTR_DOOR},
                               {4000, 4, 0},
                               {6005, 4, 0},
                               {6006, 4, 0},
                               {3100, 6, 0},
                               {1300, 1, 0},
                               {1301, 6, 0},
                               {2310, 2, 0},
                               {2320, 2, 0},
                               {3300, 6, ITEMATTR_POWERUP},
                               {4091, 6, ITEMATTR_MOVECB | ITEMATTR_TAKEABLE}};
    for (const auto& r : rows) {
        ItemDef* d = itemdef_Grow();
        d->id = r[0];
        d->category = r[1];
        d->attributes = static_cast<uint32_t>(r[2]);
    }
    itemdef_Get(3)->kind.doors.numDoors = 3;
    itemdef_Get(3)->kind.doors.openRate = 0x1000;
    std::memcpy(itemdef_Get(8)->addeweapPoints[0], "gun", 4);
    itemdef_Get(8)->addeweapIds[0] = 1301;
    std::memcpy(itemdef_Get(1)->anim_def, "soldier", 8);
    itemdef_Get(1)->hp = 100;
    itemdef_Get(1)->kind.person.clipSize = 5;
    itemdef_Get(1)->kind.person.deathTime = 70;
    world_State.showErrorBox = fuzz_QuietBox;
    world_State.missionLog = fuzz_QuietLog;
    return true;
}
