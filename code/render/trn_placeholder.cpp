#include "render/trn_placeholder.h"

void trn_SetFoliageEntries() {}
void water_AddWake(int32_t, int32_t, float) {}
void sky_SetCloudMap2(const char*) {}
void water_Draw(int32_t) {}
void water_RenderMainReflection() {}
