/*
 * Callback bodies without side effects; the target query leaves its outputs unwritten.
 */
#include "terrain/noop.h"

void render_NoOp() {}
void render_NoOp(DCB*) {}
int32_t render_NoOp(DCB*, int32_t, int32_t) { return 0; }
int32_t render_NoOp(DCB*, int32_t, int32_t*, DCB**) { return 0; }
