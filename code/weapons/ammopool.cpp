#include "weapons/ammopool.h"

#include <cstring>

#include "weapons/wpnstate.h"

PoolSet wpn_LocalPools{};

void wpn_ClearLocalClipSlots() { std::memset(wpn_LocalPools.clipSlots, 0, sizeof wpn_LocalPools.clipSlots); }
