// Entries of the foliage, the water, the sky, the object shadows, the frame structure
// that the terrain data, queries, walks, views and mission steps call. (Placeholders until those modules exist:
// they draw and keep nothing.)
#pragma once

#include <cstdint>

void trn_SetFoliageEntries();
void shadow_SetupTerrain();
void water_AddWake(int32_t x, int32_t y, float strength);
void sky_SetCloudMap2(const char* name);
// Object shadows (defined in shadow.cpp and shadow_draw.cpp): mission set-up and release, the
// per-frame pre-pass and the ground shadows of a view.
void shadow_MissionInit();
void shadow_CreateTargets();
void shadow_InitGridBuffers();
void shadow_CreateMaterials();
void shadow_ReleaseTargets();
void shadow_RenderAll(int32_t enabled);
void shadow_DrawOnTerrain();
// Water: the surface of a pass (0 above the water, 1 below) and the main view's reflection.
void water_Draw(int32_t pass);
void water_RenderMainReflection();
