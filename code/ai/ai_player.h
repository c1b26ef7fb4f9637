// What the player-driven person update and its HUD status need of the AI: the room offered for
// clearing (ai/teamtask.cpp), the navigation module's no-fall-damage switch and the fire missions left.
// (Stand-in until those exist: fall damage on, no fire missions.)
#pragma once

#include <cstdint>

int32_t ai_IsRoomAvailable();
int32_t ainav_IsFallDamageOff();
extern int32_t ainav_NoFallDamage;
int32_t ai_FireMissionsLeft();
