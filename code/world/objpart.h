// The numbered parts of an object that clients change through the server (message 0x1a): the
// object's doors, each an animated element (world/element.h) whose state the part carries. Part n
// of an object is its door n: the element in slot (first element slot + n - 1), which must belong
// to the object; an object without door elements has no parts.
#pragma once

#include <cstdint>

struct DCB;
struct ItemDef;

// The object's part count: its definition's door count while its first element slot holds one of
// its own doors; 0 for null, an object without a definition or without door elements.
int32_t objpart_Count(const DCB* object);
// The state (0 closed, 1 opening, 2 open, 3 closing) of part 1..count; 0 outside.
int32_t objpart_GetState(const DCB* object, int32_t part);
// Stores state 0..3 of part 1..count; closed also shuts the door and open opens it fully, as the
// clients apply the broadcast state. Anything else changes nothing.
void objpart_SetState(DCB* object, int32_t part, int32_t state);
// Every door element back to closed (the element table keeps its slots).
void objpart_ClearAll();
// Gives a building or decoration with the door attribute one element slot per door of its
// definition, all closed, the first slot number kept in its class state (mission load). The
// number of slots taken; doors past the last free slot get none.
int32_t objpart_AttachDoors(DCB* object, const ItemDef* def);
