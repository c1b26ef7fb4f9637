// The part words of a building object: up to 16 words naming the breakable parts of its model's
// sub-model groups. (Stand-in until the objects keep them: no word is kept.)
#pragma once

#include <cstdint>

struct DCB;

// Stores the word in the object's next free part word; the slot, or -1 when none is kept.
int32_t world_AddPartWord(DCB* object, uint32_t word);
