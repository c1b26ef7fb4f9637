// Particle effects: what start-up, shutdown and the rest of the game use of them.
#pragma once

#include <cstdint>

#include "particles/ptldef.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"

// 1 after "/NOPARTICLES": no definitions load and no effect starts.
extern uint8_t pfx_Disabled;

// Deletes the particle manager and everything it holds; safe when nothing was made.
void pfx_Shutdown();

// The collision sound set of a name; null while the game has none of that name.
ParticleSoundSet* pfx_FindCollideSound(const char* name);
