// Game-command flags and the camera shake the environment's quake sets.
// (Placeholder until the game commands and the camera exist.)
#pragma once

#include <cstdint>

// [0]: the world tick count stands still; [1]: the dynamic lights are not updated. The downwash
// dust runs only while both are 0.
extern int32_t cmd_Flags[2];
// The camera shake amount; the quake sets it to 32.
extern int32_t cam_Shake;
// The cheat word; bit 0x40000 makes ray hits test object polygons.
extern uint32_t cmd_CheatWord;
