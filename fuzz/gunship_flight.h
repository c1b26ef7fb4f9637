// Shared set-up of the gunship fuzz targets: one definition with 1000 hit points and a gunship
// spawned in item slot 0 (the local one) and, for the network target, a second in slot 1.
#pragma once

#include <cstring>

#include "ai/gunship.h"
#include "client/gunship_net.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/world_state.h"

inline bool gsfuzz_Ready() {
    static const bool ready = [] {
        math_InitSinTable();
        if (!dcb_AllocArrays()) return false;
        itemdef_FreeAll();
        ItemDef* d = itemdef_Grow();
        std::strncpy(d->name, "tvrk", sizeof d->name - 1);
        d->hp = 1000;
        return true;
    }();
    return ready;
}

inline DCB* gsfuzz_Spawn(int32_t slot, bool local) {
    DCB* o = &dcb_Arrays.items[slot];
    *o = DCB{};
    o->def_index = 1;
    o->def = itemdef_Get(0);
    o->pos[2] = 0x20000;
    if (dcb_Arrays.itemCount <= slot) dcb_Arrays.itemCount = slot + 1;
    if (local) gunship_State.localGunship = o;
    gunship_Spawn(o);
    return o;
}

// Steps of the world for every spawned gunship.
inline void gsfuzz_Steps(int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
        for (int32_t slot = 0; slot < dcb_Arrays.itemCount; ++slot) gunship_Move(&dcb_Arrays.items[slot]);
        ++world_State.stepCount;
        if ((world_State.stepCount & 3) == 0) ++world_State.tickCount;
    }
}
