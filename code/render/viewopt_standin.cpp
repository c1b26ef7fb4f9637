/*
 * Holds the renderer's view-option word, with no option set initially.
 */
#include "render/viewopt.h"
int32_t render_viewoptions = 0;
