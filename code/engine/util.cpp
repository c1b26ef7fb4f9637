#include "engine/util.h"

uint32_t util_Crc32Continue(const void* data, int32_t length, uint32_t crc) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

uint32_t util_Crc32(const void* data, int32_t length) { return util_Crc32Continue(data, length, 0xFFFFFFFFu); }
