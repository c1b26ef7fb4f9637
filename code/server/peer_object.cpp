/*
 * Resolves the object a sender may act on: its own live person, or the object at a received index.
 */
#include "server/peer_object.h"

#include "ai/seat.h"
#include "server/server_player.h"
#include "world/dcb.h"

DCB* net_PeerObject(const ServerPlayer* sender) {
    if (!sender || !sender->inUse || !sender->person || !sender->person->def_index) return nullptr;
    return sender->person;
}

DCB* net_PeerObject(int32_t index, const ServerPlayer* sender, int32_t mustOwn) {
    DCB* object = seat_ObjectAt(index);
    if (!object) return nullptr;
    // A sender without a live person yields null here, which never equals the object, so the
    // request fails.
    if (mustOwn && object != net_PeerObject(sender)) return nullptr;
    return object;
}
