// Sky and foliage entries the terrain's mission steps, views and drawing call.
// (Stand-ins until the sky and the foliage exist: they make, keep and draw nothing.)
#pragma once

#include <cstdint>

struct PatchDraw;

void sky_DrawDome();
void sky_DrawDomeWithSkyFog();
void sky_LoadModels();
void sky_LoadCloudTextures();
void sky_FreeCloudTextures();

void trn_InitFoliage(int32_t mapSize, int32_t tileSize, const uint16_t* depth);
// 0 and the batch of a cached tile and kind, or -1 when the tile is not cached.
int32_t trn_GetFoliageBatch(int32_t kind, uint32_t tileKey, PatchDraw* out);
void trn_SetFoliageColours(uint32_t sun, uint32_t sky);
void trn_ReleaseFoliage();
void trn_RecreateFoliage();
