// What the HUD reads of the multiplayer client: the running game's option word, the measured ping,
// the game clock, the roster and the game type. On the host each comes from the hosted game; on a
// pure client from what the server sent (the session record, ping echoes, the game information
// record, the roster messages of client_text.cpp and the game settings).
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
