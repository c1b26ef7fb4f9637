#include "world/world_env.h"

void world_QuakeObjects(uint32_t (*)()) {}
