// The attack-and-defend game's side flags the server reports: none yet, so the side text stays
// hidden. (The take-over progress: client_text.cpp.)
#include "multiplayer/hud_takeover.h"

uint32_t client_GetSideFlags() { return 0; }
