// The world renderers' steps around a device reset, which the render core's device callbacks run
// in a fixed order through its hook record.
#pragma once

#include "render/water.h"

void sky_ReleaseDomeBuffers();
void sky_CreateDomeBuffers();
void shadow_ReleaseGridBuffers();
void shadow_DeviceRestored();
void scar_ReleaseBuffers();
void scar_CreateBuffers();

// Puts the steps above into the render core's hook record; called once at start-up.
void render_InstallDeviceHooks();
