// Entries of the foliage, the sky and the object shadows that the terrain data, queries, walks,
// views and mission steps call. (The foliage entries, the terrain's shadow set-up and the second
// cloud map are placeholders that keep nothing; the rest are defined by their modules.)
#pragma once

#include <cstdint>

#include "render/water.h"

void trn_SetFoliageEntries();
void shadow_SetupTerrain();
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
