// The particle renderer's device objects around a device reset.
#pragma once

void pfx_ReleaseGfx();
void pfx_InitGfx();

// Puts the two steps into the render core's hook record; called once at start-up.
void pfx_InstallDeviceHooks();
