// The menu system: what the main loop uses of it. (Placeholder until the menus exist.)
#pragma once

// True while the menu system is loaded (the main loop then throttles to the frame period).
bool menu_IsLoaded();
void menu_SetLoaded(bool loaded);
// The menu screen now active ("" when none).
const char* menu_ActiveScreen();
void menu_ActivateScreen(const char* name, int argument);
void menu_DeactivateScreen(const char* name);
void menu_PlayNewScreenSound();
