#include "save_world.h"

#include <array>
#include <cstring>

#include "ai/nav.h"
#include "character/player.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/savegame.h"
#include "net/netmode.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace fixtures {

bool saveWorldSetUp() {
    static const bool allocated = dcb_AllocArrays() == 1;
    if (!allocated) return false;
    localperson_State.object = nullptr;
    mission_Reset();
    event_Reset();
    save_Reset();
    server_SetNetworked(0);
    std::strcpy(mission_State.missionFile, "camp01.bms");
    mission_State.savesAllowed = mission_State.savesLeft = 3;
    missionclock_State.tick = 620;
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
    // A graph of three nodes with the person's route over it, and the person as the player with
    // one weapon slot in use, so the navigation block, the player record and the weapon block hold
    // more than zeros.
    static const bool paths = ainav_InitPaths() == 1;
    static const std::array<NavNode, 3> nodes = [] {
        std::array<NavNode, 3> n{};
        for (int32_t i = 0; i < 3; ++i) n[size_t(i)].x = 0x40000 * i, n[size_t(i)].radius = 4;
        return n;
    }();
    static const NavLink links[] = {{0, 1, 0}, {1, 2, 0}, {1, 0, 0}, {2, 1, 0}};
    ainav_SetGraph(nodes.data(), 3, links, 4);
    if (paths) ainav_FindPath(objects[0], 0, 2);
    localperson_State.object = objects[0];
    player_State.local.block = &wpn_State.localBlock;
    wpn_State.localBlock.slots[30] = InventorySlot{};
    wpn_State.localBlock.slots[30].state = 2;
    wpn_State.localBlock.slots[30].owner = objects[0];
    player_State.local.scopedSlot = &wpn_State.localBlock.slots[30];
    event_State.groupHitGroup[2] = 0x10;
    event_State.ssnWaypoints[5][6] = 3;
    return true;
}

}  // namespace fixtures
