// The pack-file key: flagged entries are scrambled with the stream it starts. Pack files written
// for this program must use the same value.
#pragma once

#include <cstdint>

constexpr uint32_t kPffKey = 0x5A3C96E1u;
