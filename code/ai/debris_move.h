// How a crashing vehicle moves, as the vehicle code decides it (aiveh_wreck.cpp). The debris
// pieces' own step is the world's (world/debris.h).
#pragma once

#include <cstdint>

#include "world/debris.h"

struct DebrisPiece;
struct DCB;
class ParticleSystem;

// The per-step fall of an AI vehicle's wreck (also unit type 3): tumbling under gravity, one splash
// on entering the water then sinking, or landing on the ground and settling.
void aiveh_CrashThink(DCB* object);
// A landed wreck turns its pitch to the slope in 2-degree steps, then comes to rest.
void aiveh_WreckSettleThink(DCB* object);
