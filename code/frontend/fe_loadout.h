// What the loadout screens use of the front end: the weapon lists and availability kept in the game
// settings and the player profile, menu strings, the menu callback table, the new-game start and the
// character change. (Stand-in until the front end's settings, profiles and menus exist: plain values
// a test or the start-up code set; callbacks are kept by name; starting a game or changing the
// character only counts the call.)
#pragma once

#include <cstdint>

constexpr int32_t kWeaponListBytes = 600;
constexpr int32_t kLoadoutRecords = 60;

struct FeLoadoutSettings {
    char spList[kWeaponListBytes];          // the single-player weapon list
    char typeLists[13][kWeaponListBytes];   // the list of each character type (5..12 used)
    char defaultList[kWeaponListBytes];     // the profile's default weapon list
    int32_t availability[kLoadoutRecords];  // the profile's values: 1 = may be chosen in single player
    int32_t availableSaves;
    int32_t characterType;
    uint8_t singlePlayer;  // the front end's single-player mode
    uint8_t skipLoadout;   // start the new game without the loadout screen
    uint8_t hasProfile;
};
extern FeLoadoutSettings fe_Loadout;

// One menu element as callbacks see it.
struct MenuElement {
    char tag;          // the element's tag character
    char picture[40];  // its picture name
    int32_t state;     // 3 = disabled
};
// A menu callback: the element, the integer it was bound with and the call's argument.
using MenuCallback = int32_t (*)(MenuElement* element, int32_t integer, int32_t argument);

void menu_BindCallback(const char* name, MenuCallback callback, int32_t integer);
// Runs the callback bound to the name; 0 when none is.
int32_t menu_RunCallback(const char* name, MenuElement* element, int32_t argument);
bool menu_HasCallback(const char* name);

// Menu strings by name ("" when none); formatting one fills its "%i" with a number.
void menu_SetString(const char* name, const char* text);
const char* menu_GetString(const char* name);
void menu_FormatString(const char* name, int32_t value);

void newgame_Start();
void changecharacter();
extern int32_t fe_CharacterChanges;
