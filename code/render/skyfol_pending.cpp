/*
 * Empty bodies let the terrain code run without sky or foliage.
 */
#include "render/skyfol_pending.h"

void sky_DrawDome() {}
void sky_DrawDomeWithSkyFog() {}
void sky_LoadModels() {}
void sky_LoadCloudTextures() {}
void sky_FreeCloudTextures() {}

void trn_InitFoliage(int32_t, int32_t, const uint16_t*) {}
// Reports every tile as not cached.
int32_t trn_GetFoliageBatch(int32_t, uint32_t, PatchDraw*) { return -1; }
void trn_SetFoliageColours(uint32_t, uint32_t) {}
void trn_ReleaseFoliage() {}
void trn_RecreateFoliage() {}
