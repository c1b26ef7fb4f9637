// Missiles closing on the local player: the list the HUD marks them from (at most 64, each entry
// refreshed in place while its missile is listed) and the local player's missile-warning countdown.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kIncomingMissiles = 64;
struct IncomingMissile {
    DCB* missile;
    int32_t pos[3];
};

// Ticks the warning still shows; set to 31 by a seeker homing on the local player.
extern int32_t hud_MissileWarning;

// Enters the missile at the position, or refreshes its entry; a full list takes nothing new.
void hud_NoteIncomingMissile(DCB* missile, const int32_t pos[3]);
int32_t hud_IncomingCount();
const IncomingMissile* hud_IncomingAt(int32_t index);
void hud_ClearIncoming();
