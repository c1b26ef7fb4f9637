/*
 * Counts the refill requests in player_State and changes no ammunition.
 */
#include "character/refill.h"

#include "character/player.h"

void player_RefillAmmo(DCB*) { ++player_State.refillCalls; }
