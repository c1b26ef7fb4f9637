// The mission header's tile strip: the render start names it, the terrain settings take it.
#pragma once

struct TileStripState {
    char name[64] = "";  // empty for none
};
extern TileStripState tilestrip_State;
// Back to no tile strip.
void tilestrip_Reset();

// The mission header's tile-strip name; empty for none.
extern char (&mission_TileStripName)[64];
