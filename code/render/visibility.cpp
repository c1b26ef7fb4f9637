#include "render/visibility.h"

uint32_t render_VisibilityWord(int32_t) { return 0xFFFFFFFFu; }
