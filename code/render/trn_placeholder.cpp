#include "render/trn_placeholder.h"

void trn_ScorchForEvent(int32_t, int32_t, int32_t) {}
void trn_ScorchSizedForEvent(int32_t, int32_t, int32_t, int32_t) {}
void trn_InvalidateRect(const int32_t*, const int32_t*) {}
void trn_ResetDecals() {}
void trn_SetFoliageEntries() {}
void shadow_SetupTerrain() {}
void water_AddWake(int32_t, int32_t, float) {}
void sky_SetCloudMap2(const char*) {}
void trn_RenderTile(int32_t, uint32_t, int32_t, int32_t) {}
