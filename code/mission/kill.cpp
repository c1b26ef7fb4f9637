/*
 * Scans the four object arrays in order and kills only the first match.
 */
#include "mission/kill.h"

#include "world/dcb.h"

void mission_KillBySerial(int32_t serial) {
    const auto arrays = dcb_ObjectArrays();
    for (int a = 0; a < 4; ++a)
        for (int32_t i = 0; arrays[a].array && i < arrays[a].count; ++i) {
            DCB* o = &arrays[a].array[i];
            // An entry without a def_index is passed over even if its id matches.
            if (!o->def_index || o->mission_id != serial) continue;
            // No kill credit for anyone: the mission killed it.
            o->hit_points = 0;
            o->last_attacker = nullptr;
            if (a == 0) o->goal_ref = 0;
            // Called last, so the handler already sees zero hit_points.
            if (o->event) o->event(o, a == 3 ? 4 : 1, 0);
            return;
        }
}
