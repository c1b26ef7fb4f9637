// The marker of a path nearest to an object.
#pragma once

#include <cstdint>

struct DCB;

int32_t dcb_FindNearestMarker(DCB* object, int32_t path);
