// Object handles: a 32-bit word that names an object slot and the slot's life, for records that
// must hold an object in a plain word (queued messages, side records). A handle of a slot that has
// since been deleted (and perhaps reused) gives null, never the new occupant.
#pragma once

#include <cstdint>

struct DCB;

// Low 16 bits: the 1-based object index; bits 16-30: the slot's generation. 0 for null or an object
// outside the block; never negative.
int32_t dcb_Handle(const DCB* object);
// The object the handle names while its slot still holds the same life and is in use, else null.
DCB* dcb_FromHandle(int32_t handle);
// Ends the life of the object's slot (dcb_Delete calls it): its earlier handles go stale.
void dcb_BumpGeneration(const DCB* object);
