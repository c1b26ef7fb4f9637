// The game's description that a networked game's loading picture carries: the server's and the
// mission's names and the game type's title over the picture, the primary objective and the
// legend texts under them, and the server's own message at the bottom, drawn by the processor
// into the picture's pixels before it becomes a device picture.
#pragma once

#include <cstdint>

struct LoadscrGame {
    int32_t gameType = 0;
    char serverName[64] = {};
    char missionName[64] = {};
    char customText[256] = {};  // the server's message, empty for none
};

struct LoadscrNetHooks {
    // Builds the game information and fills the description's values.
    void (*describe)(LoadscrGame* out);
};
LoadscrNetHooks loadscr_DefaultNetHooks();
struct LoadscrNetState {
    LoadscrNetHooks hooks = loadscr_DefaultNetHooks();
};
extern LoadscrNetState loadscrnet_State;
void loadscrnet_Reset();

// The title and primary-objective keys of section "LoadingText" for a game type ("??" for types
// outside 0-8), and whether the type is played in teams.
void loadscr_GameTypeKeys(int32_t gameType, const char** title, const char** primary);
bool loadscr_IsTeamGame(int32_t gameType);
// Draws the description into pixels[width x height]; the fonts are "Arial22.fnt" and
// "Arials18.fnt" (a missing font leaves its texts out).
void loadscr_DrawDescription(uint32_t* pixels, int32_t width, int32_t height);
