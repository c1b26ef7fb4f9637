#include "render/trn_placeholder.h"

void trn_SetFoliageEntries() {}
void water_AddWake(int32_t, int32_t, float) {}
void sky_SetDomeHeight(float) {}
void sky_SetCloudMap2(const char*) {}
void trn_RequestFoliage(int32_t, const uint32_t*, int32_t) {}
void water_Draw(int32_t) {}
void water_RenderMainReflection() {}
void render_SetOutdoorLight() {}
int32_t optics_NightVisionOwnCamera() { return 0; }
