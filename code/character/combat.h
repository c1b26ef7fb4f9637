// What the weapons ask of the characters and the local player: character attributes, the damage
// flash, the animation triggers of a shot, whether the local player mans a gun and the
// weapon-change notice. The flash and the notice are also counted in player_State.combatRecord
// for tests and tools.
#pragma once

#include <cstdint>

#include "character/charattr.h"

struct DCB;

// Character attribute flags.
constexpr int32_t kCharKnifeBonus = 4;
constexpr int32_t kCharMedic = 8;

// charattr_HasFlag for the character class of a person (the local player's class for the local player).
bool charattr_HasFlagOf(const DCB* person, int32_t flag);

// Raises the local player's damage-flash intensities toward the source.
void player_FlashDamage(const DCB* source, const int32_t position[3]);

// The animation triggers of a character are its pose countdowns (person words, in steps): which 0
// the firing pose `shot_steps` (a shot sets 40), 1 and 2 the arm dip `dip_steps` (a second-style
// shot sets 8, a reload 80). Other characters than people and other trigger numbers are ignored
// (the read answers 0).
constexpr int32_t kAnimTriggerReload = 2;
constexpr int32_t kReloadAnimTrigger = 80;
void player_SetAnimTrigger(DCB* character, int32_t which, int32_t value);
int32_t player_GetAnimTrigger(const DCB* character, int32_t which);

// The second view flag; nothing sets it. (The camera view mode is player_State.viewMode.)
constexpr int32_t kPlayerSecondViewFlag = 0;
// The local player sits at a seat of an object (a gun it fires, or a vehicle seat).
bool player_MansGun();
// The weapon state machine completed a switch of the local player's weapon: the new weapon is
// raised into view (player_StartRaise).
void player_WeaponChanged();

// Recorded calls, for tests and tools (player_State.combatRecord).
struct CombatRecord {
    int32_t flashes;
    int32_t weaponChanges;
};
