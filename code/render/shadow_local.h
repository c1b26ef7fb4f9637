// What the caster bookkeeping (shadow.cpp) and the device half (shadow_draw.cpp) share.
#pragma once

#include <cstdint>

struct ShadowVertex;
struct DCB;
struct ModelNode;
class GMaterial;

// Writes a slot's grid into the device vertex buffer: false when the buffer exists but does not
// lock, true when written or when there is no device buffer (the grid is kept in memory only).
bool shadow_UploadSlot(int32_t slot, const ShadowVertex* vertices, int32_t count);
// The camera position the ranking and the fades measure from (16.16).
const int32_t* shadow_CameraPosition();
// Called every pre-pass: the ranking follows the current view unless a camera was set.
void shadow_FollowView();
void shadow_ResetFrameCount();
// Draws an object's model level with the object moved to `at` (16.16) for the call (its position
// and the translation of its matrix, both put back after), through the item's own draw function
// when it has one.
void shadow_DrawObjectAt(DCB* object, ModelNode* model, int32_t level, const int32_t at[3]);
// The material that draws objects into terrain tiles in the texture factor's flat colour.
GMaterial* shadow_FlatMaterial();
