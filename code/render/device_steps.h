// The world renderers' steps around a device reset, which the render core's device callbacks run
// in a fixed order through its hook record.
// (Stand-ins until the shadows, scorch marks and optics exist: each
// step has nothing to release or make yet.)
#pragma once

#include "render/water.h"

void sky_ReleaseDomeBuffers();
void sky_CreateDomeBuffers();
void shadow_ReleaseGridBuffers();
void shadow_DeviceRestored();
void scar_ReleaseBuffers();
void scar_CreateBuffers();
void optics_ReleaseTargets();
void optics_CreateTargets();

// Puts the steps above into the render core's hook record; called once at start-up.
void render_InstallDeviceHooks();
