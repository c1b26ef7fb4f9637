#include "particles/pfx.h"

uint8_t pfx_Disabled = 0;

void pfx_Shutdown() {}

// No collision sound sets are loaded yet: every name finds nothing.
ParticleSoundSet* pfx_FindCollideSound(const char*) { return nullptr; }
