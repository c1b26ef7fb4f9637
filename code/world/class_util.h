// Small helpers the object classes share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "multiplayer/server.h"

// This process decides for the objects: not networked, or hosting.
inline bool class_IsHost() { return !(server_IsNetworked && !server_IsHost); }
// A 64-bit intermediate saturated to 32 bits.
inline int32_t class_Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The binary angle of atan2(dy, dx).
inline int32_t class_Bearing(int64_t dx, int64_t dy) {
    return int32_t(uint32_t(int64_t(std::atan2(double(dy), double(dx)) * (4294967296.0 / 6.283185307179586))));
}
