// Ammunition pools and clips: where a character's rounds live, and the operations that read, take,
// add and set them with their caps.
#pragma once

#include <cstdint>

constexpr int32_t kPoolCount = 30;      // by ammunition class; index 0 unused
constexpr int32_t kClipSlotCount = 10;  // 1..9 used; 0 is a slot's own clip

struct PoolSet {
    int32_t pools[kPoolCount];
    int32_t clipSlots[kClipSlotCount];
};

// The process's own pool set (every character on a client; those without a player record on a host).
extern PoolSet wpn_LocalPools;

// Empties the local pool set's shared clip slots.
void wpn_ClearLocalClipSlots();
