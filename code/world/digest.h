// One little-endian int32 folded into a world digest (CRC-32 as util_Crc32Continue computes it).
#pragma once

#include <cstdint>

#include "engine/util.h"
#include "platform/bytes.h"

inline uint32_t world_DigestWord(uint32_t crc, int32_t value) {
    uint8_t word[4];
    put_i32le(word, value);
    return util_Crc32Continue(word, 4, crc);
}
