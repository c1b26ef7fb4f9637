/*
 * Satisfies calls to render_BreakGlass with an empty body: no pane changes.
 */
#include "render/glass.h"

void render_BreakGlass(DCB*, const int32_t*, int32_t, const char*) {}
