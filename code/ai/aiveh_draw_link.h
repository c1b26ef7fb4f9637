// What the player's gunship needs of the AI vehicles: the helicopter destruction that starts the
// wreck, and what the "aitv" visual draws of an AI helicopter (rotor, gear, chin-gun aim, ropes,
// weapon). (Stand-ins until the AI vehicle blocks, drawing and wrecks exist:
// aiveh_draw_link_standin.cpp.)
#pragma once

#include <cstdint>

struct DCB;

// Starts the wreck of a destroyed helicopter (falling: it was in the air); 0 when it did nothing.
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
