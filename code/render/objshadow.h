// What the object world uses of the world renderer's shadows and scars (defined in shadow.cpp and
// scar.cpp).
#pragma once

#include <cstdint>

struct DCB;
class GTexture;

// Adds a shadow caster of kind 0 (texture) or 1 (person) for the object; its handle, 0 for none.
int16_t shadow_AddCaster(DCB* object, int32_t kind);
void shadow_RemoveCaster(int16_t handle);
// Every scar that belongs to the object is forgotten.
void scar_ForgetObject(const DCB* object);
// The blob texture of an item's shadow (loaded once per item, as alpha only); the blob material
// takes it when the blob is drawn. None without a device or a name.
GTexture* shadow_LoadBlobMaterial(const char* textureName);
// Moves the shadow caster with its object. Object shadows are off (no setting turns them on), so
// the world's steps do not call it; the shadow tests do.
void shadow_UpdateCaster(int16_t handle, DCB* object);
