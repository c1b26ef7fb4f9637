// The player's view point until the first-person view exposes it: no view, so nothing is aimed.
#include "character/player_view.h"

int32_t player_GetViewPoint(int32_t, int32_t*) { return 0; }
