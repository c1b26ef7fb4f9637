// Mission flow: what the terrain and the render start share of the running mission, the tile
// strip that the render start names and the terrain settings take, and the mission script's frame
// step, load and unload that the terrain runs. (The mission's name stem and world tick count are
// read in engine/mission_clock.h.)
#pragma once

#include "terrain/tile_strip.h"

// Runs the mission script; called once per frame by the terrain frame tick.
void wac_Tick();
// Compiles the mission's scripts (the old ones freed first) / frees the compiled script.
void wac_Load();
void wac_Unload();
