/*
 * Passes the finished frame straight to the graphics layer's present call.
 */
#include "mission/mission_present.h"

#include "gfx/ghw.h"

void mission_Present() { ghw_Present(); }
