#include "server/wreck_net.h"

#include "net/netmode.h"
#include "server/outgoing.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

// On a networked host: message 0x1d (kind 2 debris, the pieces, the object, the point) to the
// in-game players other than the host, reliably.
void server_SendPartBroken(DCB* source, const PosRecord* at, int32_t count) {
    if (!server_IsNetworked() || !server_IsHost() || !at) return;
    uint8_t b[32];
    const int32_t index = dcb_PersonIndex(source) - 1;  // -1: none
    const int n = server_PackPartBroken(b, sizeof b, 2, count, index, at);
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(WIRE_PART_BROKEN, 1, -1, b, n);
}
// server_SendObjectDestroyed, server_ObjectDestroyedBy: server/server_kill.cpp.
