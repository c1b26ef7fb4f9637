// Round events (message 0x41): the 5-byte head {i16 the shooter's people index, u16 round id,
// u8 event code} followed by the payload of the codec of the round's body (its tracer item).
#pragma once

#include <cstdint>

constexpr int32_t kRoundEventType = 0x41;
constexpr int32_t kRoundEventHead = 5;
constexpr int32_t kRoundEventCapacity = 128;
