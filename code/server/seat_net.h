// The seat messages on the network. A client sends the host 38 (enter), 39 (leave) and 42 (link
// query); the host answers with 71 (entered), 72 (left) and 82 (link state). The host's handlers
// check every index against the sender (net_PeerObject) before the seats act on it; the client's
// handlers act on what the host says. seatnet_Install makes the seats send through the client's
// sender (messages to the host) and the server's broadcast (messages to clients).
#pragma once

#include <cstdint>

struct ServerPlayer;

// 1 when the message was accepted and handled; a refusal is logged and changes nothing.
int32_t seatnet_HostReceive(const ServerPlayer* sender, int32_t type, const uint8_t* payload, int32_t size);
// Hands the seats their network sender.
void seatnet_Install();

// The server's message-table handlers of 38 (0x26), 39 (0x27) and 42 (0x2a); the context is the
// sending player's record.
void server_OnSeatEnter(void* player, const uint8_t* payload, int length);
void server_OnSeatLeave(void* player, const uint8_t* payload, int length);
void server_OnSeatQuery(void* player, const uint8_t* payload, int length);

// The client's message-table handlers of 71 (0x47), 72 (0x48) and 82 (0x52).
void client_OnSeatEntered(void* context, const uint8_t* payload, int length);
void client_OnSeatLeft(void* context, const uint8_t* payload, int length);
void client_OnSeatLinkState(void* context, const uint8_t* payload, int length);
