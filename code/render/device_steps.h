// The world renderers' steps that make and free their device resources: around a device reset,
// which the render core's device callbacks run in a fixed order through its hook record, and at a
// mission's start and end, which the terrain's mission steps run.
#pragma once

#include "render/water.h"

void sky_ReleaseDomeBuffers();
void sky_CreateDomeBuffers();
void shadow_ReleaseGridBuffers();
void shadow_DeviceRestored();
void scar_ReleaseBuffers();
void scar_CreateBuffers();
// Object shadows at a mission's start and end (defined in shadow.cpp and shadow_draw.cpp).
void shadow_MissionInit();
void shadow_CreateTargets();
void shadow_InitGridBuffers();
void shadow_CreateMaterials();
void shadow_ReleaseTargets();

// Puts the steps above into the render core's hook record; called once at start-up.
void render_InstallDeviceHooks();
