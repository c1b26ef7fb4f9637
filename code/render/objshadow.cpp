#include "render/objshadow.h"

int32_t shadow_level = 0;
int16_t shadow_AddCaster(DCB*, int32_t) { return 0; }
void shadow_RemoveCaster(int16_t) {}
void scar_ForgetObject(const DCB*) {}
void shadow_UpdateCaster(int16_t, DCB*) {}
