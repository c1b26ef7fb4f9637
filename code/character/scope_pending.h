// Whether the local player looks through a weapon's scope. (Stand-in until the local player's
// scope exists: never.)
#pragma once

#include <cstdint>

int32_t player_IsScopedIn();
