// The game information record's writers: the menus set the running game's type and team count,
// the host builds the record, a pure client unpacks the host's copy into it. The record and its
// readers' name, server_GameInfo, are world/game_info.h's.
#pragma once

#include "world/game_info.h"

#include <cstdint>

// Sets the running game's type and number of teams (the hosted game chosen in the menus).
void server_SetRunningGame(int32_t gameType, int32_t numTeams);
// The host's flag-return setting (steps a picked-up flag may stay away) the flags read.
void server_SetFlagReturnTime(int32_t steps);
// At a mission's start: notes the game's start time, name and mission title, then builds the record.
void server_BeginGameInfo();
// Builds the record afresh from the running game (cleared when this process does not host).
void server_BuildGameInfo();
