#include "world/world_env.h"

#include "world/services.h"

void world_QuakeObjects(uint32_t (*)()) {}

void world_AddNoiseArea(const int32_t position[3], int32_t size, uint32_t flags, int32_t kind) {
    world_AddNoiseArea(position, size, kind, flags, nullptr, kNoiseAreaLifetime);
}
