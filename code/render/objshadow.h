// What the object world uses of the world renderer's shadows and scars (defined in shadow.cpp and
// scar.cpp).
#pragma once

#include <cstdint>

struct DCB;
class GTexture;

// Object shadows are in use while this is above 0 (no setting turns them on).
inline constexpr int32_t shadow_level = 0;
// Adds a shadow caster of kind 0 (texture) or 1 (person) for the object; its handle, 0 for none.
int16_t shadow_AddCaster(DCB* object, int32_t kind);
void shadow_RemoveCaster(int16_t handle);
// Every scar that belongs to the object is forgotten.
void scar_ForgetObject(const DCB* object);
// The blob texture of an item's shadow (loaded once per item, as alpha only); the blob material
// takes it when the blob is drawn. None without a device or a name.
GTexture* shadow_LoadBlobMaterial(const char* textureName);
// Moves the shadow caster with its object once a world step.
void shadow_UpdateCaster(int16_t handle, DCB* object);
