#include "multiplayer/scenery_net.h"

#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "world/dcb.h"

void server_KillInBox(const int32_t c[3], int32_t a, int32_t b) {
    auto inside = [&](const DCB& o) {
        const int64_t h = a, v = b;
        return int64_t(o.pos[0]) >= c[0] - h && int64_t(o.pos[0]) <= c[0] + h && int64_t(o.pos[1]) >= c[1] - h &&
               int64_t(o.pos[1]) <= c[1] + h && int64_t(o.pos[2]) >= c[2] - v && int64_t(o.pos[2]) <= c[2] + v;
    };
    auto sweep = [&](DCB* array, int32_t count, bool spareBuildings) {
        for (int32_t i = 0; array && i < count; ++i) {
            DCB& o = array[i];
            if (!o.def_index || !inside(o)) continue;
            if (spareBuildings && o.def && o.def->category == 5) continue;
            o.hit_points = 0;
        }
    };
    sweep(dcb_Arrays.people, dcb_Arrays.peopleCount, false);
    sweep(dcb_Arrays.items, dcb_Arrays.itemCount, false);
    sweep(dcb_Arrays.decorations, dcb_Arrays.decorationCount, true);
}

void server_AnnounceFlagReturn(DCB*) {}
void server_SendSoundEvent(SndTrigSet*, const int32_t*) {}

void server_SendEffect(const int32_t position[3], const char* effect, SndTrigSet* sound) {
    if (effect && effect[0]) pfx_SpawnAt(nullptr, nullptr, position, pfx_FindEffect(effect));
    if (sound) wsnd_PlayAt(sound, position);
}
