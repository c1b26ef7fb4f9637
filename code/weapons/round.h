// Rounds in flight and pending blasts as the world tick drives them, and the hit being applied.
// (Stand-in until the ballistics exist: no round flies, no blast is pending, and the hit record
// stays empty unless a caller fills it.)
#pragma once

#include <cstdint>

struct DCB;

void round_TickAll();
void round_ApplyBlasts();

// The hit whose damage is being applied: its kind (1 to 13 a person's body part, larger values
// other kill zones; for objects the part hit), the attacker and the damage.
struct RoundHitInfo {
    int32_t type;
    DCB* attacker;
    int32_t damage;
};
RoundHitInfo* round_GetHitInfo();
