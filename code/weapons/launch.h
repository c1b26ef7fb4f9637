// Where a weapon on an object fires from.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;
struct ModelPoint;

// The launch position and orientation (`out`) and matrix (`matrix`, may be null) of the weapon on
// `object` (callers pass a ridden object for the weapon mounted on it). `block` is the weapon
// slot (null: the object's embedded slot), `point` a user point of the weapon's world model (null:
// the weapon's launch point). Without a weapon, launch point or world model: the object's own
// position record; null object: zeros.
void wpn_GetLaunchPoint(PosRecord* out, int32_t unused, FixMatrix* matrix, DCB* object, void* block,
                        const ModelPoint* point);
