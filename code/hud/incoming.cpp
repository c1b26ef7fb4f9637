/*
 * Holds the missile-warning countdown, which starts at zero with no warning.
 */
#include "hud/incoming.h"

int32_t hud_MissileWarning = 0;
