#include "render/trn_placeholder.h"

void trn_SetFoliageEntries() {}
void shadow_SetupTerrain() {}
void water_AddWake(int32_t, int32_t, float) {}
void sky_SetCloudMap2(const char*) {}
void shadow_MissionInit() {}
void shadow_CreateTargets() {}
void shadow_InitGridBuffers() {}
void shadow_CreateMaterials() {}
void shadow_ReleaseTargets() {}
void shadow_RenderAll(int32_t) {}
void shadow_DrawOnTerrain() {}
void water_Draw(int32_t) {}
void water_RenderMainReflection() {}
int32_t optics_NightVisionOwnCamera() { return 0; }
