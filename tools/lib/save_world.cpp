#include "save_world.h"

#include <cstring>

#include "character/player.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/savegame.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/world_state.h"

namespace fixtures {

bool saveWorldSetUp() {
    static const bool allocated = dcb_AllocArrays() == 1;
    if (!allocated) return false;
    player_State.object = nullptr;
    mission_Reset();
    event_Reset();
    save_Reset();
    server_SetNetworked(0);
    std::strcpy(mission_State.missionFile, "camp01.bms");
    mission_State.savesAllowed = mission_State.savesLeft = 3;
    mission_State.frameCounter = 620;
    DCB* objects[3] = {&dcb_Arrays.people[4], &dcb_Arrays.items[1], &dcb_Arrays.decorations[7]};
    for (int i = 0; i < 3; ++i) {
        *objects[i] = DCB{};
        objects[i]->def_index = 9 + i;
        objects[i]->pos[0] = 0x10000 * (i + 1);
        objects[i]->hit_points = int16_t(20 * (i + 1));
    }
    objects[1]->riding = objects[0];
    // The person's extension: a target, no navigation node, a name.
    dcb_State.personExts[0] = PersonExt{};
    PersonExt* ext = &dcb_State.personExts[0];
    ext->owner = objects[0];
    ext->target = objects[1];
    ext->prev_node = ext->cur_node = -1;
    std::strcpy(ext->ai_name, "Scout");
    objects[0]->person_ext = ext;
    objects[0]->focus = objects[2];
    world_State.animElements[3] = {};
    world_State.animElements[3].object = objects[2];
    world_State.animElements[3].state = 1;
    event_State.groupHitGroup[2] = 0x10;
    event_State.ssnWaypoints[5][6] = 3;
    return true;
}

}  // namespace fixtures
