// The map icon picture of the HUD: not loaded yet, so the legend's icon quads draw nothing.
#include "hud/keyhelp.h"

GImage* hud_GetIconImage() { return nullptr; }
