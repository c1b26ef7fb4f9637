// The game information record: the hosted game's settings that other subsystems read, and what
// clients and the loading screen read of the running game. The record lives here, below its
// readers; the multiplayer folder fills it through gameinfo_Set (the host's server builds it, a
// pure client unpacks it from the host's message); everything else reads it as server_GameInfo.
#pragma once

#include <cstdint>

// An objective limit: kind 1 kills, 2 hill time, 3/4 the objective counts of SD and AD, 5 score,
// 6/7 the flag counts of CTF, 8 time in minutes.
struct GameInfoLimit {
    int32_t kind;
    int32_t value;
};

// The hosted game's settings that other subsystems read.
struct GameInfo {
    uint32_t options;  // 0x20 no single-player start place; 0x8000 same-side safe from claymores
    int32_t gameType;
    int32_t numTeams;
    int32_t maxPlayers;
    int32_t flagReturnTime;  // "flagreturntime": steps a picked-up flag may stay away
    // Option bits weapons obey: 0x200 friendly fire protection, 0x2000 / 0x4000 weapon spread in
    // networked / single play, 0x8000 clear claymore pellets show the enemy tracer.
    uint32_t mpattrib;
    int32_t oneshotonekill;  // a player's round does 500 before armour and head shots
    int32_t fatbullets;      // players' rounds hit people within at least 0.1
    int32_t destroybuild;    // blasts damage buildings in networked games

    // The game information record that clients and the loading screen read (filled by
    // score_BuildGameInfo on the host, by score_UnpackGameInfo on clients).
    int32_t valid;       // 1 once filled
    char gameName[32];   // the hosted game's name
    char mission[64];    // the running mission's title
    int32_t elapsed;     // milliseconds since the game started, at filling
    int32_t filledAt;    // millisecond clock when filled or unpacked
    int32_t points[29];  // the game type's point values (0 when the type has none)
    int32_t limitCount;  // 0..8
    GameInfoLimit limits[8];
};
extern GameInfo gameinfo_State;
// The running game's information, read-only.
extern const GameInfo& server_GameInfo;
// Replaces the record with `info` (the multiplayer folder's builds and unpacks).
void gameinfo_Set(const GameInfo& info);
