// A client's receipt of the host's round events (message 0x41): the record names a round by its id
// and carries a payload for the codec of the round's body. (Placed charges, message 0x56, are
// received by ord_OnChargePlaced, ord_charge.h.)
#pragma once

#include <cstdint>

// Applies a round event record of `length` bytes on a client: the live round with the record's id,
// when its body has a codec, takes the payload in mode 2. 0 when applied. -1 when nothing changed:
// quietly without a local player or an ammunition table and for a round that has ended (an event
// may arrive after it); with a log line for a record shorter than its head or longer than a round
// event can be, or for a code or payload that the codec refuses.
int32_t ord_ApplyRoundEvent(const uint8_t* record, int32_t length);
