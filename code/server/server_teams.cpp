// The statistics part of the team records.
#include "server/server_spawn.h"
#include "server/team_stats.h"

static_assert(kServerTeamRecords == kServerTeams, "one statistics record per team record");

// Gives null for a side outside 0 to kServerTeams - 1, so a caller must test the result before
// reading it.
PlayerStats* server_TeamStats(int32_t side) {
    return side >= 0 && side < kServerTeams ? &srvspawn_State.teams[side].stats : nullptr;
}

void server_ClearTeamStats() {
    for (ServerTeam& t : srvspawn_State.teams) t.stats = PlayerStats{};
}
