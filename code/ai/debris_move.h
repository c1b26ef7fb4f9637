// How a debris piece or a crashing vehicle moves, as the vehicle code decides it. (Stand-in until
// the vehicle motion exists: see debris_move_standin.cpp.)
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
// The per-step crash of an AI vehicle's wreck (unit type 3).
void aiveh_CrashThink(DCB* object);
