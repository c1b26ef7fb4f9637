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

// What the loadout screens read of the game settings and the player profile: the weapon lists and
// availability. The front end fills it (the profile's class and default list when a pilot is
// published); tests and tools set it directly.
struct LoadoutSettings {
    // The lists the screens edit when no pilot's lists are bound (tests and tools fill these).
    char spList[kLoadoutListBytes];         // the single-player weapon list
    char typeLists[13][kLoadoutListBytes];  // the list of each character type (5..12 used)
    // The published pilot's own lists, which the screens then edit in place: 0 single play, 5..12
    // the character types (a pilot keeps one list for types 5 and 9, 6 and 10, ...); null: unbound.
    char* pilotLists[13];
    char defaultList[kLoadoutListBytes];  // the profile's default weapon list
    int32_t availability[kLoadoutMax];    // the profile's values: 1 = may be chosen in single player
    int32_t availableSaves;
    int32_t characterType;
    uint8_t singlePlayer;  // the front end's single-player mode
    uint8_t hasProfile;
};

// What the loadout screens use of the menus, installed by the front end at start-up. Each may be
// null: texts then read "", formatting and the two requests do nothing, and no movie played.
struct LoadoutMenuHooks {
    const char* (*text)(const char* name);                // a menu STRING's text
    void (*formatText)(const char* name, int32_t value);  // fills the STRING's "%i" with the value
    void (*startNewGame)();                               // the new-game start of the front end
    void (*changeCharacter)();  // the pilot's next character class (settings.characterType follows)
    int32_t (*moviePlayed)();   // non-zero once the mission's opening movie played: start at once
};

// The button a loadout command acts on, as the menu's callback table hands it over: the tag (the
// first character of the button's PARAM1), its IMAGE name and its state (3 disabled).
struct LoadoutElement {
    char tag;
    char picture[40];
    int32_t state;
};
// A loadout command: the button (or null), the integer it is entered with and the call's argument.
using LoadoutCommandFn = int32_t (*)(LoadoutElement* element, int32_t integer, int32_t argument);
struct LoadoutCommand {
    const char* name;
    LoadoutCommandFn fn;
    int32_t integer;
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
    LoadoutSettings settings{};
    LoadoutMenuHooks hooks{};
};
extern LoadoutState loadout_State;
// Puts loadout_State back to its start: no choices, no current list, no texts, empty settings, no
// menu hooks.
void loadout_Reset();
// The menus' hooks, installed by the front end at start-up.
void loadout_SetMenuHooks(const LoadoutMenuHooks& hooks);
// A pilot's profile is published: its character class becomes the screens' character type, and
// its five lists (single play, then the four kinds of the networked classes) become the lists the
// screens edit. Null lists leave the screens on their own copies.
void loadout_UseProfile(int32_t characterType, char (*lists)[kLoadoutListBytes] = nullptr);
// The single-player mission chosen for the next game: its maximum saves ("MAX_SAVES_AVAIL") and its
// default weapon list (zero-ended names, at most `size` bytes), which "UseDefaultLoadout" copies.
void loadout_UseMission(int32_t maxSaves, const char* defaultList, int32_t size);
// Copies a whole weapon list (kLoadoutListBytes) over the current list; nothing when there is none.
void loadout_CopyToList(const uint8_t (&list)[kLoadoutListBytes]);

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
// The eleven menu commands ("initLoadoutSP", "initLoadoutMP", "Primary_UP" ... "LOchangecharacter")
// with their integers, ended by an entry with a null name; the front end's callback table enters
// them by name.
const LoadoutCommand* loadout_MenuCommands();
// Runs the command of that name (any case) on the element; 0 when there is none.
int32_t loadout_RunMenuCommand(const char* name, LoadoutElement* element, int32_t argument);

// Free the definitions; safe when none were loaded.
void powerup_FreeDefs();
void ammodef_FreeAll();
