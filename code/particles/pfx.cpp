#include "particles/pfx.h"

uint8_t pfx_Disabled = 0;

void pfx_Shutdown() {}

PfxStockEffects pfx_StockEffects{};

int32_t pfx_SpawnAt(DCB*, int32_t, const int32_t*, int32_t) { return 0; }
void pfx_MoveEffect(int32_t, const int32_t*, int32_t) {}
void pfx_ReleaseEffect(int32_t) {}

// No effect exists until the particle system does: nothing to stop, nothing found.
void pfx_StopObjectEffect(DCB*) {}
int32_t pfx_FindEffect(const char*) { return 0; }

// No collision sound sets are loaded yet: every name finds nothing.
ParticleSoundSet* pfx_FindCollideSound(const char*) { return nullptr; }
void pfx_UpdateObjectEffect(DCB*) {}

// Without a view nothing is culled.
int32_t pfx_SphereVisible(const float*, float) { return 1; }
int32_t pfx_SystemVisible(ParticleSystem*) { return 1; }
