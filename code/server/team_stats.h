// The statistics part of the team records (server_spawn.h), addressed by a person's side byte.
#pragma once

#include <cstdint>

#include "server/stats.h"

constexpr int32_t kServerTeamRecords = 70;
// The statistics of the team record of a side, null outside 0..69.
PlayerStats* server_TeamStats(int32_t side);
// Clears every team record's statistics (mission end).
void server_ClearTeamStats();
