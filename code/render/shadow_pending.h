// Scorch marks and object shadows the world pass calls.
// (Stand-ins until those modules exist: nothing is collected, drawn or adapted.)
#pragma once

#include <cstdint>

struct DCB;

// Picks the scorch marks of this frame's visible objects and world spots.
void scar_CollectVisible();
void scar_DrawAll();
void scar_DrawObject(DCB* object, int32_t level);
// Adapts the number of shadow textures to last frame's shadow vertex total and pass count.
void shadow_AdaptCount(int32_t vertexTotal, int32_t passCount);
