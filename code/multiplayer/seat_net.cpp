/*
 * Resolves the sender to its object, then lets seat_ReceiveHost judge the message against that
 * object.
 */
#include "multiplayer/seat_net.h"

#include "ai/seat.h"
#include "multiplayer/peer_object.h"

int32_t seatnet_HostReceive(const ServerPlayer* sender, int32_t type, const uint8_t* payload, int32_t size) {
    return seat_ReceiveHost(type, payload, size, net_PeerObject(sender));
}
