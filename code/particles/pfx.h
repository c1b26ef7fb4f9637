// Particle effects: what start-up and shutdown use of them.
// (Placeholder until the particle system exists.)
#pragma once

#include <cstdint>

// 1 after "/NOPARTICLES": no definitions load and no effect starts.
extern uint8_t pfx_Disabled;

// Deletes the particle manager and everything it holds; safe when nothing was made.
void pfx_Shutdown();

struct DCB;
// Stops the live effect bound to the object and clears its effect field.
void pfx_StopObjectEffect(DCB* object);
// The 1-based handle of a named effect; 0 when no effect of that name is loaded.
int32_t pfx_FindEffect(const char* name);
