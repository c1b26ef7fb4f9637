// The loadout table read from "weapon.def" at start-up, and the loadout screens that choose a
// primary, a secondary and an accessory and turn the choice into the character's weapon list.
// Also what start-up and shutdown use of the weapon, ammunition and powerup definitions.
#pragma once

#include <cstddef>
#include <cstdint>

struct TokenLine;

constexpr int32_t kLoadoutMax = 60;
constexpr int32_t kLoadoutListBytes = 600;

struct LoadoutWeapon {
    char name[32];
    int32_t selectable;    // 1 after "loadout_selectable"
    int32_t subclasses;    // following blocks that travel with this weapon
    const char* menuText;  // "loadout_menu_textid" in "WepDes"; null none
    char tooltipName[64];  // "loadout_menu_ttdesc": a menu string's name
    int32_t weaponClass;   // accessory 0, primary 1, secondary 2, grenade 3
    uint32_t flags;        // weapon flag bits
    uint32_t classFilter;  // cqb 0x20, medic 0x40, vudavo 0x80, gunner 0x100
};

// The screen's state: the three choices (table indexes, 0 none), the current list and the display
// texts of each choice.
struct LoadoutScreen {
    int32_t primary, secondary, accessory;
    char* list;            // the current weapon list (600 bytes), null none
    const char* names[3];  // primary, secondary, accessory
    const char* descriptions[3];
};
struct LoadoutState {
    LoadoutScreen screen{};
};
extern LoadoutState loadout_State;
// Puts loadout_State back to its start: no choices, no current list, no texts.
void loadout_Reset();

// Clears the table, names record 0 "null" and reads "weapon.def" silently; the reader's result.
int32_t loadout_LoadWeaponDefs();
int32_t loadout_Count();
const LoadoutWeapon* loadout_Get(int32_t index);
// The record with the name in any case among the loaded ones, or -1.
int32_t loadout_FindIndex(const char* name);
// The reader's line callback, and its reset (table cleared, record 0 "null").
void loadout_ResetReader();
int32_t loadout_ParseLine(const TokenLine* line, int32_t lineNumber);

// The class mask of a character type (all ones in single-player mode).
uint32_t loadout_ClassMask(int32_t characterType);
// Chooses the three weapons from a weapon list (read within 600 bytes) into the screen.
void loadout_ApplyList(const char* list);
// Steps a choice of a class (1 primary, 2 secondary, 0 accessory) by +1 or -1 with wrap-around, then
// refreshes the texts and rebuilds the current list.
void loadout_Step(int32_t weaponClass, int32_t step);
// Writes the three choices with their runs and the four fixed names into the current list.
void loadout_RebuildList();
void loadout_RefreshTexts();
// Fills 60 availability values from a limit list (entries of a name, a zero byte and a signed value
// byte, ended by an empty name; read within `limitBytes`), else from source values, else 1.
void loadout_SetLimits(int32_t values[kLoadoutMax], const int32_t* source, const uint8_t* limits, size_t limitBytes);
// Binds the eleven menu commands by name.
void loadout_BindMenuCommands();

// Free the definitions; safe when none were loaded.
void powerup_FreeDefs();
void ammodef_FreeAll();
