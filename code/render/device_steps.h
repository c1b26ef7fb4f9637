// The world renderers' steps around a device reset, which the render core's device callbacks run
// in a fixed order through its hook record.
// (Stand-ins until the sky, water, wakes, shadows and scorch marks exist: each
// step has nothing to release or make yet.)
#pragma once

void sky_ReleaseDomeBuffers();
void sky_CreateDomeBuffers();
void water_ReleaseDynamicBuffer();
void water_CreateDynamicBuffer();
// The wake mesh's static index and vertex buffers, each released only when it exists.
void water_ReleaseWakeMesh();
void water_BuildWakeMesh();
void shadow_ReleaseGridBuffers();
void shadow_DeviceRestored();
void scar_ReleaseBuffers();
void scar_CreateBuffers();

// Puts the steps above into the render core's hook record; called once at start-up.
void render_InstallDeviceHooks();
