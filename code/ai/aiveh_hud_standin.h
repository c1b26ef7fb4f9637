// What the HUD calls of the AI vehicles and the arming points. (Stand-in until the vehicle
// messages and the arming-point menu exist: no message waits, no menu is up.)
#pragma once

#include <cstdint>

// Hands the AI vehicles' queued messages on; the number handled (none yet).
int32_t aiveh_PumpMessages();
// Draws the arming-point menu when it is up; 1 when drawn (never yet).
int32_t farp_DrawMenu();
