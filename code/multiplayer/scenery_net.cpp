/*
 * Sends an effect with its sound to remote players, then runs both locally.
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

void server_SendEffect(const int32_t position[3], const char* effect, SndTrigSet* sound) {
    // Looked up even without a network, since the local spawn uses the same id.
    const int32_t id = effect && effect[0] ? pfx_FindEffect(effect) : 0;
    if (server_IsNetworked() && server_IsHost() && position) {
        uint8_t b[64];
        const int n = server_PackEffect(b, sizeof b, position, id, sound ? sound->name : "");
        // Must precede the broadcast, which reads the filter; leaving out the host keeps it from
        // getting an effect it starts itself below.
        server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
        server_Broadcast(WIRE_EFFECT, 0, 0, b, n);
    }
    if (effect && effect[0]) pfx_SpawnAt(nullptr, nullptr, position, id);
    if (sound) wsnd_PlayAt(sound, position);
}
