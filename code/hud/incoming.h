// Guided weapons closing on the local player: the HUD keeps them for one frame (at most 64, each
// entry refreshed in place while its weapon is listed) and marks them on the threat ring; and the
// local player's missile-warning countdown.
#pragma once

#include <cstdint>

struct DCB;

// Ticks the warning still shows; set to 31 by a seeker homing on the local player.
extern int32_t hud_MissileWarning;

// Enters the missile at the position, or refreshes its entry; a full list takes nothing new.
void hud_NoteIncomingMissile(DCB* missile, const int32_t pos[3]);
