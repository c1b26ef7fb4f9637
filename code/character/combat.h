// What the weapons ask of the characters and the local player: character attributes, the damage
// flash, the animation triggers of a shot, the camera view mode and the weapon-change notice.
// (Stand-in until the characters exist: no class has an attribute, the flash, the triggers and
// the notices are recorded for whoever reads them, the view mode is the first-person one.)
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

// The animation triggers of a character: which 0 the first (a shot, 40), 1 the second (a shot, 8),
// 2 the reload trigger (80).
constexpr int32_t kAnimTriggerReload = 2;
constexpr int32_t kReloadAnimTrigger = 80;
void player_SetAnimTrigger(DCB* character, int32_t which, int32_t value);
int32_t player_GetAnimTrigger(const DCB* character, int32_t which);

// The second view flag; nothing sets it. (The camera view mode is player_State.viewMode.)
constexpr int32_t kPlayerSecondViewFlag = 0;
// The local player mans a gun.
bool player_MansGun();
// The local player code is told that the current weapon changed.
void player_WeaponChanged();

// Recorded calls, for tests and tools (player_State.combatRecord).
struct CombatRecord {
    int32_t flashes;
    int32_t weaponChanges;
};
