#include "render/viewopt_standin.h"
int32_t render_viewoptions = 0;
