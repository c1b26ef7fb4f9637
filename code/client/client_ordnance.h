// The client's handlers of the host's ordnance messages: 0x41, a round's event, and 0x56, a placed
// charge at rest (entries of the client's one message table, client/client_handlers.h).
#pragma once

#include <cstdint>

#include "net/msg.h"

// 0x41: the whole payload is one round event record (weapons/ord_net.h).
void client_OnRoundEvent(void* context, const uint8_t* payload, int length);
// 0x56: the payload is the placed charge's record (weapons/ord_charge.h).
void client_OnChargePlaced(void* context, const uint8_t* payload, int length);
