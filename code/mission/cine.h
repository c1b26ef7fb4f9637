// The cinematics as the rest of the game sees them. (Stand-in until the cinematics exist: none
// ever runs; the victory and defeat endings end the mission at once with exit code 1.)
#pragma once

#include <cstdint>

// True while a cinematic camera sequence runs.
bool cine_IsRunning();
// True while a cinematic runs with a scripted camera selected.
bool cine_IsCameraActive();
// Writes the cinematic camera's position (16.16); unchanged when none runs.
void cine_GetCameraPosition(int32_t position[3]);
// Clears the cinematic.
void cine_Clear();
// The mission endings that follow a mission end in single play.
void cine_StartVictory();
void cine_StartDefeat();
