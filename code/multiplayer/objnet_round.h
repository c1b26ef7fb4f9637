// Round events (message 0x41): the 5-byte head {i16 the shooter's people index, u16 round id,
// u8 event code} followed by the payload of the round class's codec.
#pragma once

#include <cstdint>

struct DCB;
struct Round;

constexpr int32_t kRoundEventType = 0x41;
constexpr int32_t kRoundEventHead = 5;
constexpr int32_t kRoundEventCapacity = 128;

// A round codec: mode 1 build on the server, 2 apply on a client, 3 build on a client, 4 apply on
// the server; bytes written or read, -1 refused.
using RoundCodecFn = int32_t (*)(DCB* round, int32_t mode, int32_t code, uint8_t* data, int32_t size);

// Builds the event record (mode 1) for the round: -1 when not hosting, without a codec or when the
// codec refuses; else 0 with the record's length.
int32_t objnet_BuildRoundEvent(Round* round, RoundCodecFn codec, uint8_t* record, int32_t capacity, int32_t code,
                               int32_t* length);
