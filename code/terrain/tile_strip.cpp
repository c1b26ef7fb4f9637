/*
 * Holds one name buffer; the reference aliases it, so resetting empties both.
 */
#include "terrain/tile_strip.h"

TileStripState tilestrip_State;
char (&mission_TileStripName)[64] = tilestrip_State.name;

void tilestrip_Reset() { tilestrip_State = TileStripState{}; }
