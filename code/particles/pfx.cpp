#include "particles/pfx.h"

uint8_t pfx_Disabled = 0;

void pfx_Shutdown() {}

// No effect exists until the particle system does: nothing to stop, nothing found.
void pfx_StopObjectEffect(DCB*) {}
int32_t pfx_FindEffect(const char*) { return 0; }
