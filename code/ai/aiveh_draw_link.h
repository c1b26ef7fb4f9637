// What the player's gunship needs of the AI vehicles: the helicopter destruction that starts the
// wreck, and what the "aitv" visual draws of an AI helicopter (rotor, gear, chin-gun aim, ropes,
// weapon), and the pieces of the AI vehicle drawing that tests and benchmarks look at
// (aiveh_draw.cpp, aiveh_wreck.cpp).
#pragma once

#include <cstdint>

struct DCB;
struct ModelPoint;
struct ImmediateVertex;

// Starts the wreck of a destroyed helicopter (falling: it was in the air): blasts on the host, the
// destruction and wreck effects, the falling think or the crash effects, the tumble rates. 1 when
// it did so, 0 for no vehicle.
int32_t aiveh_DestroyHelicopter(DCB* vehicle, int32_t falling, int32_t cause);
// The extension of rope 1 or 2 of an AI helicopter's block (16-bit), 0 without ropes.
int32_t aiveh_RopeExtension(const DCB* vehicle, int32_t rope);
// An AI helicopter's rotor speed and blade angle (angle words), and its gear value (0 = down).
uint32_t aiveh_HeloRotorSpeed(const DCB* vehicle);
uint32_t aiveh_HeloRotorAngle(const DCB* vehicle);
int32_t aiveh_HeloGearValue(const DCB* vehicle);
// The turret yaw and pitch (angle words) of its weapon aim record.
void aiveh_HeloTurretAim(const DCB* vehicle, int32_t* yaw, int32_t* pitch);
// True when its weapon definition has this name.
bool aiveh_HeloWeaponIs(const DCB* vehicle, const char* weapon);

// The mount point of the mount that fired in the latest update (last fired byte: bit 7 fired, bit 6
// primary, low bits the mount, below that weapon's mount count), else null.
const ModelPoint* aiveh_LastFiredMount(const DCB* vehicle);
// The parts (bit n: part n) a draw hides besides the broken ones: rotor blur sets by the rotor speed
// against 42949671 (both sets shown at exactly that speed), the part hidden in the air, the part
// hidden when stopped.
uint64_t aiveh_HeloHiddenParts(const DCB* vehicle);
uint64_t aiveh_PlaneHiddenParts(const DCB* vehicle);
// The fast-rope's triangle strip for a view whose right axis (renderer axes) is given: 30 points
// from the "attach" point down along the extended length, 0.05 m to either side; the count of
// vertices to draw (58), or 0 when the rope is in or the vehicle has no block. `out` holds 60.
int32_t aiveh_RopeVertices(DCB* vehicle, const float right[3], ImmediateVertex* out);
// Draws rope 1 as a strip with system material 1 and fog off; the vertices drawn, 0 for none.
int32_t aiveh_DrawRope(DCB* vehicle);
