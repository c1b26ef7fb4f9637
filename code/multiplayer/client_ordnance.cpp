/*
 * Passes round and charge messages from the host on to the weapons code, which does the decoding;
 * the context argument is ignored.
 */
#include "multiplayer/client_ordnance.h"

#include "multiplayer/objnet_round.h"
#include "weapons/ord_charge.h"
#include "weapons/ord_net.h"

void client_OnRoundEvent(void*, const uint8_t* payload, int length) { ord_ApplyRoundEvent(payload, length); }

void client_OnChargePlaced(void*, const uint8_t* payload, int length) { ord_OnChargePlaced(payload, length); }

// The null-name entry ends the table, so new handlers go above it.
const MsgHandler client_OrdnanceHandlers[] = {
    {kRoundEventType, "round event", client_OnRoundEvent},
    {kChargePlacedType, "charge placed", client_OnChargePlaced},
    {0, nullptr, nullptr},
};
