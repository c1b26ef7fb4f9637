// What the player-driven person's HUD status needs of the AI: the room offered for clearing
// (ai/teamtask.cpp) and the fire missions left, the gunship's artillery calls (gunship_weapons.cpp).
#pragma once

#include <cstdint>

int32_t ai_IsRoomAvailable();
int32_t ai_FireMissionsLeft();
