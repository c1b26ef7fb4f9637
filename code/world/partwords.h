// The part words of a building object: up to 16 words naming the interior parts of its model's
// collision parts, registered at mission start.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kPartWordsMax = 16;

// Stores the word in the object's next free part word; the slot, or -1 when all 16 are taken.
int32_t world_AddPartWord(DCB* object, uint32_t word);
