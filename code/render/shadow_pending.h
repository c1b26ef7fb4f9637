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
// Shadows falling on a receiver: 1 when any shadow reaches the sphere (16.16 position and radius).
int32_t shadow_CollectForReceiver(const int32_t position[3], int32_t radius);
void shadow_BeginReceiver();
// The caster of the next shadow of this pass (0 sun, 1 dynamic light), or null when none is left.
DCB* shadow_NextForReceiver(int32_t pass);
void shadow_EndReceiver();
