// What the player-driven person update and its HUD status need of the AI: the room offered for
// clearing (ai/teamtask.cpp), the navigation module's no-fall-damage switch (ainav_State.noFallDamage,
// ai/nav.h; cleared by ainav_Reset) and the fire missions left, the gunship's artillery calls
// (gunship_weapons.cpp).
#pragma once

#include <cstdint>

int32_t ai_IsRoomAvailable();
int32_t ainav_IsFallDamageOff();
int32_t ai_FireMissionsLeft();
