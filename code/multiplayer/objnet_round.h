// Round events (message 0x41): the 5-byte head {i16 the shooter's people index, u16 round id,
// u8 event code} followed by the payload of the codec of the round's body (its tracer item).
#pragma once

#include <cstdint>

struct Round;

constexpr int32_t kRoundEventType = 0x41;
constexpr int32_t kRoundEventHead = 5;
constexpr int32_t kRoundEventCapacity = 128;

// Builds the event record (mode 1) for the round: -1 when not hosting, when the round's body has no
// codec, when the codec refuses or when its payload does not fit; else 0 with the record's length.
int32_t objnet_BuildRoundEvent(Round* round, uint8_t* record, int32_t capacity, int32_t code, int32_t* length);
