/*
 * Applies scenery actions to the world: a box test that zeroes hit points across the three object
 * arrays, and an effect that is broadcast when hosting and then run locally. The flag return and
 * sound calls do nothing.
 */
#include "multiplayer/scenery_net.h"

#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "multiplayer/mpwire.h"
#include "multiplayer/outgoing.h"
#include "multiplayer/server_send.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "world/dcb.h"

void server_KillInBox(const int32_t c[3], int32_t a, int32_t b) {
    auto inside = [&](const DCB& o) {
        // Widened to 64 bits so that a large box cannot overflow: a centre of 1000000000 plus a
        // reach of 2000000000 exceeds the 32-bit range. Both edges count as inside.
        const int64_t h = a, v = b;
        return int64_t(o.pos[0]) >= c[0] - h && int64_t(o.pos[0]) <= c[0] + h && int64_t(o.pos[1]) >= c[1] - h &&
               int64_t(o.pos[1]) <= c[1] + h && int64_t(o.pos[2]) >= c[2] - v && int64_t(o.pos[2]) <= c[2] + v;
    };
    auto sweep = [&](DCB* array, int32_t count, bool spareBuildings) {
        for (int32_t i = 0; array && i < count; ++i) {
            DCB& o = array[i];
            // A slot whose def_index is 0 is passed over before its position is looked at.
            if (!o.def_index || !inside(o)) continue;
            if (spareBuildings && o.def && o.def->category == 5) continue;
            // Only the hit points change here; nothing is removed from the array.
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
    const int32_t id = effect && effect[0] ? pfx_FindEffect(effect) : 0;
    if (server_IsNetworked() && server_IsHost() && position) {
        uint8_t b[64];
        const int n = server_PackEffect(b, sizeof b, position, id, sound ? sound->name : "");
        server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
        server_Broadcast(WIRE_EFFECT, 0, 0, b, n);
    }
    if (effect && effect[0]) pfx_SpawnAt(nullptr, nullptr, position, id);
    if (sound) wsnd_PlayAt(sound, position);
}
