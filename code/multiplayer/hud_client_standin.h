// What the HUD reads of the multiplayer client: the running game's option word, the measured ping,
// the game clock, the roster and the game type. The roster comes from the server's roster messages
// (client_text.cpp). (Stand-in until the client's timers and game information exist: the option
// word is 0, no ping, no clock, the game type the hosted game's.)
#pragma once

#include <cstdint>

struct DCB;

// One roster entry as the HUD draws it.
struct HudRosterEntry {
    uint8_t inUse;
    uint8_t count;  // a count the server gives a dead player
    uint8_t call;   // the player calls for help
    const char* name;
    DCB* object;
};

uint32_t client_GameOptionWord();
// Milliseconds, 0 when none was measured.
int32_t client_GetPing();
// The game clock in ticks, negative when there is none.
int32_t client_GetGameClock();
int32_t client_GetGameType();
int32_t client_RosterCount();
// Entry i of the roster (0 .. count - 1), else null.
const HudRosterEntry* client_RosterAt(int32_t index);
