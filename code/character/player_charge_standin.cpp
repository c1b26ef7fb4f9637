// The charge of the local player's current weapon: no weapon charges yet, so the charge bar stays
// hidden.
#include "character/player_charge.h"

int32_t player_ChargeStartTick() { return 0; }
