// A small world for the brain and room-flag fuzz target and its seeds: the sample navigation
// graph, three people with their brains (two in team 2, one teamless) and the path buffers.
#pragma once

#include <cstring>

#include "ai/ai.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "ai/team.h"
#include "ain_writer.h"
#include "sample_ai.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"

namespace fixtures {

// Sets the world up afresh (the definitions and the object block once); false without memory.
inline bool navFuzzWorld() {
    static const bool once = [] {
        if (!dcb_AllocArrays()) return false;
        itemdef_FreeAll();
        itemdef_Grow();
        ItemDef* soldier = itemdef_Grow();
        std::strcpy(soldier->name, "soldier");
        soldier->category = 3;
        soldier->hp = 100;
        return true;
    }();
    if (!once) return false;
    world_ClearAll();
    ai_ResetTeams();
    const std::vector<uint8_t> graph = ainFile(sampleNavGraph());
    ainav_LoadImage(graph.data(), static_cast<int32_t>(graph.size()));
    ainav_InitPaths();
    for (int32_t i = 0; i < 3; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        p->def_index = 1;
        p->def = itemdef_Get(1);
        p->mission_id = 90 + i;
        p->hit_points = 100;
        p->pos[0] = (30 + 5 * i) << 16, p->pos[1] = 30 << 16, p->pos[2] = 1 << 16;
        dcb_Arrays.peopleCount = i + 1;
        dcb_AttachPersonExt(p);
        if (i < 2) ai_AddToTeam(2, p->person_ext->brain);
    }
    return true;
}

}  // namespace fixtures
