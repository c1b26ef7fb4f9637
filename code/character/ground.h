// Ground finding under characters and other movers.
#pragma once

#include <cstdint>

struct DCB;

// The ground height (16.16) under (x + dx, y + dy), probing down from dz above the object's
// position with points `step` apart; sets the object's parent to what it stands on (null for
// terrain). (Stand-in until the hull probes exist: the terrain height, or the floor under the
// point from the world's floor query; include-all is not read.)
int32_t organic_FindGround(DCB* object, int32_t dx, int32_t dy, int32_t dz, int32_t step, int32_t includeAll);
