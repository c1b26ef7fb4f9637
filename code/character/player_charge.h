// The charge of the local player's current weapon (a weapon that charges before it fires).
#pragma once

#include <cstdint>

// The game tick at which the current weapon began charging; 0 while it is not charging or does
// not charge.
int32_t player_ChargeStartTick();
