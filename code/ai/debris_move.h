// How a debris piece or a crashing vehicle moves, as the vehicle code decides it (aiveh_wreck.cpp).
#pragma once

#include <cstdint>

struct DebrisPiece;
struct DCB;
class ParticleSystem;

// One step of a piece: under water its horizontal speed is halved and it sinks 1/16 unit a step,
// above it falls with gravity (334 raw units a step); position and tumble angles move.
void debris_MovePiece(DebrisPiece* piece);
// The release callback of a wreck's point effect: clears the handle it was given as value.
void debris_EffectEnded(ParticleSystem* effect, void* value);
// The per-step fall of an AI vehicle's wreck (also unit type 3): tumbling under gravity, one splash
// on entering the water then sinking, or landing on the ground and settling.
void aiveh_CrashThink(DCB* object);
// A landed wreck turns its pitch to the slope in 2-degree steps, then comes to rest.
void aiveh_WreckSettleThink(DCB* object);
