// The projectiles in flight that the renderer draws.
// (Stand-in until the rounds in flight exist: the table is empty.)
#pragma once

#include <cstdint>

struct DCB;

enum : int32_t { ROUND_SLOTS = 512 };

// The 512-slot table of projectiles in flight and its parallel in-use bytes; null when none.
DCB* round_GetRounds(const uint8_t** inUse);
