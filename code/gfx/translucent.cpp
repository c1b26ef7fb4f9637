#include "gfx/translucent.h"

void r3d_ClearTranslucent() {}
