// The loadout screens' link to the menus: the weapons' loadout commands read menu STRING texts,
// fill a STRING's number, start the new game and change the pilot's character class through the
// hooks installed here (weapons/loadout.h).
#pragma once

#include <cstdint>

// Installs the loadout screens' menu hooks (front-end start-up).
void fe_InstallLoadoutHooks();
// The STRING record's text, "" when the menus hold no such STRING.
const char* menu_GetString(const char* name);
// Replaces the first "%i" of the STRING's text by the value; nothing without the STRING or "%i".
void menu_FormatString(const char* name, int32_t value);
