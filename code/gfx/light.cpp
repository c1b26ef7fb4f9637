#include "gfx/light.h"

void light_ReleaseDevice() {}
void light_RestoreDevice() {}
