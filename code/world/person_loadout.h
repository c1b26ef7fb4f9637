// The weapon selection kept beside each person extension: the six weapon indices of the person's
// last granted loadout choice (primary, second and third weapon, then the three extras; 0 none).
// The command map's weapon page starts from the local player's.
#pragma once

#include <cstdint>

struct DCB;
struct PersonExt;

constexpr int32_t kPersonWeaponSelection = 6;

// The person's six bytes (writable), null for an object without an extension of the block.
uint8_t* dcb_WeaponSelection(const DCB* person);
// Forgets one extension's selection (a new owner takes it) or every one (the extensions cleared).
void dcb_ClearWeaponSelection(const PersonExt* ext);
void dcb_ClearWeaponSelections();
