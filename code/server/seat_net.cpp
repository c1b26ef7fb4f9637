/*
 * Carries the seat messages between the seats' own logic and the network. For sending,
 * seatnet_Install gives the seats one function that picks the route from the message's filter: the
 * host link, the one player who asked, or a broadcast. For receiving, the host's handlers share a
 * helper that notes the sender while the seats work on the message, and the client's handlers pass
 * theirs straight to the seats.
 */
#include "server/seat_net.h"

#include "ai/seat.h"
#include "engine/util.h"
#include "server/host_link.h"
#include "server/outgoing.h"
#include "server/peer_object.h"
#include "server/server_send.h"

namespace {

constexpr int32_t kSeatNetReliable = -1;
constexpr int32_t kSeatNetSendFlags = 1;

// The player whose link query is being answered: message 82 goes to it alone.
ServerPlayer* g_seatNetAsker = nullptr;

void seatnetSend(const SeatMessage& m) {
    if (m.filter == SEAT_TO_HOST) {
        client_HostLink().send(m.type, m.payload, m.size, kSeatNetSendFlags, kSeatNetReliable);
        return;
    }
    if (m.filter == SEAT_TO_ASKER) {
        // Only a query from a network player is answered; nothing else asks.
        if (g_seatNetAsker) server_SendTo(g_seatNetAsker, m.type, kSeatNetReliable, m.payload, m.size);
        else util_ErrLog("Seats: a link state with no one asking is dropped");
        return;
    }
    // Any other filter value is itself the recipient set, which has to be in place before the
    // broadcast.
    server_SetRecipients(static_cast<int32_t>(m.filter));
    server_Broadcast(m.type, kSeatNetSendFlags, kSeatNetReliable, m.payload, m.size);
}

void seatnetHostHandle(void* player, int32_t type, const uint8_t* payload, int length) {
    auto* sender = static_cast<ServerPlayer*>(player);
    // Set only for the length of this call, so the seats must answer a query from within it; a
    // link state sent later finds no asker and is dropped.
    g_seatNetAsker = sender;
    seatnet_HostReceive(sender, type, payload, length);
    g_seatNetAsker = nullptr;
}

}  // namespace

int32_t seatnet_HostReceive(const ServerPlayer* sender, int32_t type, const uint8_t* payload, int32_t size) {
    return seat_ReceiveHost(type, payload, size, net_PeerObject(sender));
}

void seatnet_Install() { seat_SetSender(seatnetSend); }

void server_OnSeatEnter(void* player, const uint8_t* payload, int length) {
    seatnetHostHandle(player, SEAT_MSG_ENTER_REQUEST, payload, length);
}

void server_OnSeatLeave(void* player, const uint8_t* payload, int length) {
    seatnetHostHandle(player, SEAT_MSG_LEAVE_REQUEST, payload, length);
}

void server_OnSeatQuery(void* player, const uint8_t* payload, int length) {
    seatnetHostHandle(player, SEAT_MSG_LINK_QUERY, payload, length);
}

void client_OnSeatEntered(void*, const uint8_t* payload, int length) {
    seat_ReceiveClient(SEAT_MSG_ENTERED, payload, length);
}

void client_OnSeatLeft(void*, const uint8_t* payload, int length) {
    seat_ReceiveClient(SEAT_MSG_LEFT, payload, length);
}

void client_OnSeatLinkState(void*, const uint8_t* payload, int length) {
    seat_ReceiveClient(SEAT_MSG_LINK_STATE, payload, length);
}
