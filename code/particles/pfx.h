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

// ---- live effects started by the world environment (placeholders until the particle system: no
// stock effect is known, so nothing is ever started) ----
struct DCB;

// The stock effect handles looked up by name when the definitions load; 0 or below: missing.
struct PfxStockEffects {
    int32_t rwDust, rwWater, rwSnow, rwGrass, rwSand;
};
extern PfxStockEffects pfx_StockEffects;

// A new live effect of a stock effect at a 16.16 position; 0 when none started.
int32_t pfx_SpawnAt(DCB* owner, int32_t zero, const int32_t position[3], int32_t stockEffect);
void pfx_MoveEffect(int32_t effect, const int32_t position[3], int32_t zero);
void pfx_ReleaseEffect(int32_t effect);

// Stops the live effect bound to the object and clears its effect field.
void pfx_StopObjectEffect(DCB* object);
// The 1-based handle of a named effect; 0 when no effect of that name is loaded.
int32_t pfx_FindEffect(const char* name);

// The collision sound set of a name; null while the game has none of that name.
ParticleSoundSet* pfx_FindCollideSound(const char* name);
// Moves the live effect bound to the object with it once a world step (stand-in: nothing live).
void pfx_UpdateObjectEffect(DCB* object);

// Whether a sphere (particle space) or a live effect can be seen this frame. No view is set up
// yet, so nothing is culled.
int32_t pfx_SphereVisible(const float centre[3], float radius);
int32_t pfx_SystemVisible(ParticleSystem* system);
