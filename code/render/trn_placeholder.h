// Entries of the terrain drawing, the tile textures, the foliage, the water, the sky and the object
// shadows that the terrain data, queries and walks call. (Placeholders until those modules exist:
// they draw and keep nothing.)
#pragma once

#include <cstdint>

void trn_ScorchForEvent(int32_t x, int32_t y, int32_t eventKind);
void trn_ScorchSizedForEvent(int32_t x, int32_t y, int32_t eventKind, int32_t halfSize);
void trn_InvalidateRect(const int32_t low[2], const int32_t high[2]);
void trn_ResetDecals();
void trn_SetFoliageEntries();
void shadow_SetupTerrain();
void water_AddWake(int32_t x, int32_t y, float strength);
void sky_SetCloudMap2(const char* name);
// Makes the tile texture of a patch about to be drawn.
void trn_RenderTile(int32_t level, uint32_t key, int32_t rowBase, int32_t colBase);
