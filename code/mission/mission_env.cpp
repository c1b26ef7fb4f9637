/*
 * Defines the 64-byte tile strip name, which starts out empty.
 */
#include "mission/mission_env.h"

char mission_TileStripName[64] = "";
