/*
 * Holds the no-fall-damage flag, 0 at start, and returns it unchanged.
 */
#include "ai/ai_player.h"

int32_t ainav_NoFallDamage = 0;

int32_t ainav_IsFallDamageOff() { return ainav_NoFallDamage; }
