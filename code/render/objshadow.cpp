/*
 * Defines the shared shadow level, which starts at zero.
 */
#include "render/objshadow.h"

int32_t shadow_level = 0;
