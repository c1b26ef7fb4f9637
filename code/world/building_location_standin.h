// The location number of the building an object stands in, which the buildings' definitions do not
// carry yet. (Stand-in until they do: -1, inside no building with a location number.)
#pragma once

#include <cstdint>

struct DCB;

// The location number of the building the object is inside, or -1 when it is inside none that has one.
int32_t world_BuildingLocation(const DCB* object);
