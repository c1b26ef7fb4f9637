// Restocking a person's ammunition. (Stand-in until the character's loadout refill exists: the calls
// are counted and nothing is given.)
#pragma once

#include <cstdint>

struct DCB;

void player_RefillAmmo(DCB* person);
extern int32_t player_RefillCalls;
