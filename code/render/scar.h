// Scars on models: the marks rounds leave where they hit.
// (Stand-in until the scars exist: a hit leaves no mark.)
#pragma once

#include <cstdint>

struct DCB;

// Adds a hit mark of a scar type to an object's model at a 16.16 position.
void scar_AddHit(DCB* object, void* model, const int32_t position[3], int32_t scarType);
