#include "frontend/controls.h"

FeControls fe_Controls{1, 0, 64, 0, 0, 0, 0, {0, 0, 0}};
char fe_ChatMacros[10][40] = {};
FeSession fe_Session{"Player", 0, 0, "", 0, 0};

namespace {
bool g_menuOpen = false;
}

bool fe_IngameMenuOpen() { return g_menuOpen; }
void fe_OpenIngameMenu(const char*) { g_menuOpen = true; }
void fe_CloseIngameMenu() { g_menuOpen = false; }
