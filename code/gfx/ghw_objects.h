// Hands the device code of the graphics layer the services of the texture, material and 2D
// drawing modules (free-all calls, limits, counters, the 2D buffers, system materials).
#pragma once

// Call once at start-up, before the first device is made; keeps any hooks other modules set.
void ghw_InstallObjectHooks();
