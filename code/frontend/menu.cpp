#include "frontend/menu.h"

#include <cstring>

#include "engine/bytes.h"

static bool g_loaded = false;
static char g_active[32] = {};

bool menu_IsLoaded() { return g_loaded; }
void menu_SetLoaded(bool loaded) { g_loaded = loaded; }
const char* menu_ActiveScreen() { return g_active; }

void menu_ActivateScreen(const char* name, int) { str_Copy(g_active, sizeof g_active, name ? name : ""); }

void menu_DeactivateScreen(const char* name) {
    if (name && std::strcmp(name, g_active) == 0) g_active[0] = '\0';
}

void menu_PlayNewScreenSound() {}
