// The stored states (0..3) of an object's numbered parts, which clients change through the server
// (message 0x1a). (Stand-in until the object parts exist: 15 parts for any object with a
// definition, their states kept two bits each beside the object block, by object index.)
#pragma once

#include <cstdint>

struct DCB;

// The object's part count; 0 for null or an object without a definition.
int32_t objpart_Count(const DCB* object);
// The stored state of part 1..count, 0 outside.
int32_t objpart_GetState(const DCB* object, int32_t part);
// Stores state 0..3 of part 1..count; anything else changes nothing.
void objpart_SetState(DCB* object, int32_t part, int32_t state);
// Every stored state back to 0 (mission start).
void objpart_ClearAll();
