/*
 * Answers both queries with 0 and leaves kinds[] unwritten.
 */
#include "gfx/model_parts.h"

int32_t model_PartGroupCount(const void*) { return 0; }
int32_t model_PartKinds(const void*, int32_t, int32_t*, int32_t) { return 0; }
