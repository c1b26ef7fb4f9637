// The seat messages a client sends the host (38 enter, 39 leave, 42 link query), checked against
// their sender: the host's handlers of the message table call seatnet_HostReceive.
#pragma once

#include <cstdint>

struct ServerPlayer;

// 1 when the message was accepted and handled; a refusal is logged and changes nothing.
int32_t seatnet_HostReceive(const ServerPlayer* sender, int32_t type, const uint8_t* payload, int32_t size);
