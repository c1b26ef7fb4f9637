#include "character/refill.h"

int32_t player_RefillCalls = 0;

void player_RefillAmmo(DCB*) { ++player_RefillCalls; }
