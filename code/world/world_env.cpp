#include "world/world_env.h"

void world_QuakeObjects(uint32_t (*)()) {}

void world_AddNoiseArea(const int32_t*, int32_t, uint32_t, int32_t) {}
