#include "world/class_fns.h"

int32_t class_prnh_event(DCB*, int32_t, int32_t) { return 0; }

void class_prnh_think(DCB*) {}

void world_RebuildNeighbours() {}
