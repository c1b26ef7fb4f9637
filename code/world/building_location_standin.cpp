/*
 * Answers each query with the no-building value, without looking at the object.
 */
#include "world/building_location_standin.h"

int32_t world_BuildingLocation(const DCB*) { return -1; }
