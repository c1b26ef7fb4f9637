// What the HUD calls of the arming points. (Stand-in until the arming-point menu exists: no menu
// is up.)
#pragma once

#include <cstdint>

// Draws the arming-point menu when it is up; 1 when drawn (never yet).
int32_t farp_DrawMenu();
