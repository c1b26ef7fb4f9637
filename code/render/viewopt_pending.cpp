/*
 * Gives the renderer's view-option word its storage, starting at zero.
 */
#include "render/viewopt_pending.h"
int32_t render_viewoptions = 0;
