// Entries of the sky and the object shadows that the terrain data, queries, walks, views and
// mission steps call, each defined by its module in render/ (sky.cpp, shadow.cpp, shadow_draw.cpp).
#pragma once

#include <cstdint>

#include "render/water.h"

// The sky's second cloud layer takes the named map (the environment's "sky_map2"); while the dome's
// cloud textures are loaded they are loaded afresh, so the layer shows it at once.
void sky_SetCloudMap2(const char* name);
// Object shadows (defined in shadow.cpp and shadow_draw.cpp): the terrain's mission steps set them
// up and release them.
void shadow_MissionInit();
void shadow_CreateTargets();
void shadow_InitGridBuffers();
void shadow_CreateMaterials();
void shadow_ReleaseTargets();
