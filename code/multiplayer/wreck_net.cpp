#include "multiplayer/wreck_net.h"

#include "multiplayer/mpwire.h"
#include "multiplayer/outgoing.h"
#include "multiplayer/server_send.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/destroy.h"

// On the host: message 0x1d (kind 2 debris, 200 pieces, the object, the point) to the in-game
// players other than the host, reliably; the same debris sprays here.
void server_SendDebris(DCB* source, const int32_t pos[3]) {
    if (!pos) return;
    PosRecord at{pos[0], pos[1], pos[2], 0, 0, 0};
    server_BreakObjectPart(source, &at, 200);
}
void server_BreakObjectPart(DCB* source, const PosRecord* at, int32_t count) {
    if (server_IsNetworked() && server_IsHost() && at) {
        uint8_t b[32];
        const int32_t index = dcb_PersonIndex(source) - 1;  // -1: none
        const int n = server_PackPartBroken(b, sizeof b, 2, count, index, at);
        server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
        server_Broadcast(WIRE_PART_BROKEN, 1, -1, b, n);
    }
    dcb_SprayDebris(source, at, count);
}
// server_SendObjectDestroyed, server_ObjectDestroyedBy: multiplayer/server_kill.cpp.
