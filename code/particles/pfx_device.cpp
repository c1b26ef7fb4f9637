/*
 * Registers the particle graphics callbacks with the renderer.
 */
#include "particles/pfx_device.h"

#include "gfx/r3d.h"

void pfx_InstallDeviceHooks() {
    // Held by reference; a copy would lose both assignments.
    R3dDeviceHooks& h = r3d_DeviceHooks();
    h.pfxReleaseGfx = pfx_ReleaseGfx;
    h.pfxInitGfx = pfx_InitGfx;
}
