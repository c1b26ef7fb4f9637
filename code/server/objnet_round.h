// Building the round events of weapons/round_event.h.
#pragma once

#include <cstdint>

#include "weapons/round_event.h"

struct Round;

// Builds the event record (mode 1) for the round: -1 when not hosting, when the round's body has no
// codec, when the codec refuses or when its payload does not fit; else 0 with the record's length.
int32_t objnet_BuildRoundEvent(Round* round, uint8_t* record, int32_t capacity, int32_t code, int32_t* length);
