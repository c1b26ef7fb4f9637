// Blasts, debris rounds, hits and spreads of the round simulation that the object world calls.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct AmmoDef;
struct DCB;
struct ModelNode;

// Queues an area effect for the next tick (null ammunition: the default blast; radius 0: the
// ammunition's own).
void round_QueueBlast(AmmoDef* ammo, const int32_t pos[3], DCB* source, int32_t zero1, int32_t zero2, int32_t zero3,
                      int32_t zero4, float radius);
// Launches a debris round from a position with heading and pitch.
void round_LaunchPreset(const PosRecord* at, DCB* source, int32_t speed);
// Plays the ammunition's effect at the model points of that name.
void round_EffectAtUserPoint(AmmoDef* ammo, DCB* object, ModelNode* model, const char* pointName);
// The host's part of a hit: damage off hit_points, last_attacker, the hit record, event 1.
void round_ApplyHit(DCB* object, DCB* round, int32_t hitKind, int32_t damage);
// Random yaw and pitch offsets within a spread (16.16 degrees); 0 and 0 for no spread.
void round_RandomSpread(int32_t* yaw, int32_t* pitch, int32_t spread);
