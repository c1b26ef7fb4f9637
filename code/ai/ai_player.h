// What the player-driven person update and its HUD status need of the AI: the room offered for
// clearing (ai/teamtask.cpp), the navigation module's no-fall-damage switch and the fire missions left.
// (Stand-in until the navigation module keeps it: fall damage on.) The fire missions left are the
// gunship's artillery calls (gunship_weapons.cpp).
#pragma once

#include <cstdint>

int32_t ai_IsRoomAvailable();
int32_t ainav_IsFallDamageOff();
extern int32_t ainav_NoFallDamage;
int32_t ai_FireMissionsLeft();
