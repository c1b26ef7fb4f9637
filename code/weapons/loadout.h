// Weapon, ammunition and powerup definitions, as start-up and shutdown use them.
// (Placeholder until the weapons exist.)
#pragma once

// Clears the 60-entry loadout table and reads "weapon.def" into it.
void loadout_LoadWeaponDefs();
// Free the definitions; safe when none were loaded.
void powerup_FreeDefs();
void ammodef_FreeAll();
