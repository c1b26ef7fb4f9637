/*
 * Hands the payload and length of two ordnance messages unchanged to the round and charge code,
 * ignoring the context.
 */
#include "client/client_ordnance.h"

#include "server/objnet_event.h"
#include "server/objnet_round.h"
#include "weapons/ord_charge.h"
#include "weapons/ord_net.h"

void client_OnRoundEvent(void*, const uint8_t* payload, int length) { objnet_ApplyRoundEvent(payload, length); }

void client_OnChargePlaced(void*, const uint8_t* payload, int length) { ord_OnChargePlaced(payload, length); }
