// Mission flow: what the terrain and the environment read of the running mission: the name stem
// (empty while no one names it), the tile strip the render start names and the world tick count.
#pragma once

#include <cstdint>

// The mission's file name stem ("<mission>.smp", "<mission>.TIL"); empty until a mission loads.
extern char mission_Name[64];
// The mission header's tile-strip name; empty for none.
extern char mission_TileStripName[64];
// The game loop's world tick count.
extern int32_t mission_TickCount;

// Runs the mission script; called once per frame by the terrain frame tick.
void wac_Tick();
// Compiles the mission's scripts (the old ones freed first) / frees the compiled script.
void wac_Load();
void wac_Unload();
