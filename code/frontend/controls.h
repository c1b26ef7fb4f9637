// The control settings, chat macros, session values and in-game menu the game commands read.
// The current pilot's values are copied in whenever a pilot is selected (profile_Publish); the
// in-game menu is the front end's (frontend/fe.cpp).
#pragma once

#include <cstdint>

#include "character/control_settings.h"
#include "character/session_values.h"

// Writes "keylist.key" (console word SAVEKEYS); the result of closing the file, 0 when it cannot
// be created.
int32_t keymap_WriteKeyList();
// The in-game menu: a menu file shown over the running mission, set up by `init`.
bool fe_IsIngameMenuOpen();
int32_t fe_OpenIngameMenu(const char* menuFile, void (*init)());
void fe_CloseIngameMenu();
// The loadout screen's set-up of the in-game menu.
void fe_IngameLoadoutInit();
