// Helpers the gunship's files share: fixed-point products, sounds by name and the radio calls.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ai/gunship.h"
#include "engine/math.h"

struct DCB;

// a x b for a 10.22 factor b (64-bit product shifted back).
inline int32_t gs_Mul22(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 22); }
// An angle or rate sum that wraps as the 32-bit words do.
inline int32_t gs_Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t gs_Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }
inline int32_t gs_Abs(int32_t v) { return v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v; }
// The fast distance estimate of a velocity: the length of a vector is the estimate of its
// components' magnitudes, whichever way it points.
inline int32_t gs_Speed(int32_t x, int32_t y, int32_t z) { return math_FastDistance(gs_Abs(x), gs_Abs(y), gs_Abs(z)); }

// Plays a named sound at the gunship at a volume (0..255); notes the name for the tools.
void gs_PlayAt(DCB* gunship, const char* name, int32_t volume);
// Spawns a named effect at a point for the gunship; notes the name for the tools.
void gs_Effect(DCB* gunship, const char* name, const int32_t at[3]);
// Effects of the flight model: sparks where a blade strikes, spray off the water under the rotor.
constexpr const char* kGunshipStrikeEffect = "Effect_RotorSparks";
constexpr const char* kGunshipSprayEffect = "Effect_WaterSpray";
// The destruction effect when the definition names none.
constexpr const char* kGunshipDeathEffect = "Effect_HeliExplode";
// Queues a named radio call of the gunship's crew.
void gs_Radio(DCB* gunship, const char* name);
// The game tick that shake, wobble and the matrix tidy read.
int32_t gs_Tick();
// The water level and the ground-or-water height under a point.
int32_t gs_WaterLevel();
// True on the machine that owns the world (host or single play).
bool gs_IsHost();
// The full hit points of the gunship's definition (at least 1).
int32_t gs_FullHitPoints(const DCB* gunship);
// The gear height: the absolute lowest z of the definition's model, 2.0 without one.
int32_t gs_GearHeight(const DCB* gunship);
// The local player looks through the pilot's own view (the eye camera), and its cockpit view bit.
bool gs_PilotView();
bool gs_CockpitBit();
// The gunship is the one the local player flies.
