// Entries of the foliage, the sky, the object shadows, the frame structure and the optics
// that the terrain data, queries, walks, views and mission steps call. (Placeholders until those modules exist:
// they draw and keep nothing.)
#pragma once

#include <cstdint>

#include "render/water.h"

void trn_SetFoliageEntries();
void shadow_SetupTerrain();
void sky_SetCloudMap2(const char* name);
// Object shadows (defined in shadow.cpp): mission set-up and release, the per-frame pre-pass and
// the ground shadows of a view.
void shadow_MissionInit();
void shadow_CreateTargets();
void shadow_InitGridBuffers();
void shadow_CreateMaterials();
void shadow_ReleaseTargets();
void shadow_RenderAll(int32_t enabled);
void shadow_DrawOnTerrain();
// Night vision is on and the camera is in its own mode.
int32_t optics_NightVisionOwnCamera();
