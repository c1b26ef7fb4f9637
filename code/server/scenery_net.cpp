/*
 * Packs one effect into a local buffer, selects the recipients and then broadcasts it; a null
 * position or a machine that is not a networked host sends nothing.
 */
#include "server/scenery_net.h"

#include "engine/sndtrig.h"
#include "net/netmode.h"
#include "server/outgoing.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

void server_SendEffectMessage(const int32_t position[3], int32_t effectId, const SndTrigSet* sound) {
    if (!server_IsNetworked() || !server_IsHost() || !position) return;
    uint8_t b[64];
    const int n = server_PackEffect(b, sizeof b, position, effectId, sound ? sound->name : "");
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(WIRE_EFFECT, 0, 0, b, n);
}
