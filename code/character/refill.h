// Restocking a person's ammunition. (Stand-in until the character's loadout refill exists: the calls
// are counted and nothing is given.)
#pragma once

#include <cstdint>

struct DCB;

// Counted in player_State.refillCalls.
void player_RefillAmmo(DCB* person);
