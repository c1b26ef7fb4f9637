/*
 * Ties an item to its carrier through a pointer on each side plus the held flag, all set together.
 */
#include "world/carry_standin.h"

#include "multiplayer/server.h"
#include "world/dcb.h"

void dcb_PickUpIfFree(DCB* carrier, DCB* item) {
    if (!carrier || !item || !item->def || item->rider) return;
    if (server_IsNetworked && !server_IsHost) return;
    carrier->carried = item;
    item->rider = carrier;
    item->flags |= DCB_HELD;
}

int32_t dcb_SyncPosition(DCB*) { return 0; }
