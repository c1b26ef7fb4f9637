// The team records' statistics, kept here until the team records themselves exist; they then
// answer server_TeamStats from their own records.
#include <cstring>

#include "multiplayer/team_stats.h"

namespace {
PlayerStats g_teamStats[kServerTeamRecords];
}  // namespace

PlayerStats* server_TeamStats(int32_t side) {
    return side >= 0 && side < kServerTeamRecords ? &g_teamStats[side] : nullptr;
}

void server_ClearTeamStats() { std::memset(g_teamStats, 0, sizeof g_teamStats); }
