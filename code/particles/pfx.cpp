#include "particles/pfx.h"

uint8_t pfx_Disabled = 0;

void pfx_Shutdown() {}
