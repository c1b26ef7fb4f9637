// Adds what a mission gave to the current pilot's statistics when the mission ends.
#include "program/mission_stats_hooks.h"

#include <strings.h>

#include <iterator>

#include "client/client_text.h"
#include "client/gameover.h"
#include "engine/mission_clock.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "server/host_link.h"
#include "server/server_player.h"
#include "server/server_tally.h"
#include "server/server_win.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

// The pilot's record holds the tally's mission record and every counter of the player's
// statistics after the end-of-game header.
static_assert(kMissionRecordWords == kTallyRecordWords);
static_assert(kEndGameStatsWord + kServerStatsWords <= kEndGameWords);

// Which of the player's counters (numbered from 1) the client's statistics message carries, in
// its order.
constexpr int32_t kClientStatsCounters[15] = {27, 28, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

bool sameFile(const char* a, const char* b) { return a && b && a[0] && strcasecmp(a, b) == 0; }

// The mission table's entry of the running mission: the one chosen on the new-game screen when it
// is still the one that runs (a linked mission replaces the file), else the table's entry of that
// file; null when the mission is in no table.
const MissionEntry* runningEntry() {
    const char* file = mission_State.missionFile;
    if (spmenu_State.chosen && sameFile(spmenu_State.chosen->fileName, file)) return spmenu_State.chosen;
    for (int32_t i = 0; i < mtable_State.count && i < kMissionEntries; ++i)
        if (sameFile(mtable_State.missions[i].fileName, file)) return &mtable_State.missions[i];
    return nullptr;
}

// The host's own record (the table's first) holds the local player's counters.
ServerPlayer* hostOwnPlayer() {
    ServerPlayer* p = server_GetPlayer(0);
    return p && p->hostOwn ? p : nullptr;
}

void putCounters(ProfileMissionStats* s, const PlayerStats& stats) {
    for (int32_t n = 1; n <= kServerStatsWords; ++n) s->endGame[kEndGameStatsWord + n - 1] = stats.word(n);
}

bool gatherNetworked(ProfileMissionStats* s) {
    int32_t* w = s->endGame;
    if (server_IsHost()) {
        const ServerPlayer* p = client_HasLocalPlayer ? hostOwnPlayer() : nullptr;
        if (!p || !srvwin_State.gameOver) return false;
        w[ENDGAME_WINNER] = srvwin_State.winner;
        w[ENDGAME_BLUE_SCORE] = srvwin_State.stats.teamScores[0];
        w[ENDGAME_RED_SCORE] = srvwin_State.stats.teamScores[1];
        w[ENDGAME_TEAM] = p->team;
        putCounters(s, p->stats);
        return true;
    }
    // A pure client knows its counters from the server's last statistics message.
    const GameOverTable* over = client_GetGameOverTable();
    if (!over) return false;
    w[ENDGAME_WINNER] = over->winner >= 1 && over->winner <= 4 ? over->winner : 0;  // else none
    w[ENDGAME_BLUE_SCORE] = over->blueScore;
    w[ENDGAME_RED_SCORE] = over->redScore;
    const ClitextState& c = clitext_State;
    if (c.hasStats) {
        if (c.stats.hasTeam) w[ENDGAME_TEAM] = c.stats.team;
        for (int32_t i = 0; i < int32_t(std::size(kClientStatsCounters)); ++i)
            w[kEndGameStatsWord + kClientStatsCounters[i] - 1] = c.stats.values[i];
    }
    if (!c.hasStats || !c.stats.hasTeam)
        if (over->localRow >= 0 && over->localRow < over->playerCount && over->localRow < kGameOverPlayers)
            w[ENDGAME_TEAM] = over->players[over->localRow].team;
    return true;
}

void gatherSingle(ProfileMissionStats* s) {
    int32_t* w = s->endGame;
    s->missionFinished = mission_gameover ? 1 : 0;
    const int32_t result = s->missionFinished && mission_State.winner > 0 ? mission_State.winner : 0;
    w[ENDGAME_WINNER] = result;
    const DCB* me = localperson_State.object;
    w[ENDGAME_TEAM] = me && me->side <= 4 ? me->side : 1;
    // The counters come from the host's own record where single play keeps one; without it they
    // stay 0.
    if (const ServerPlayer* p = hostOwnPlayer()) putCounters(s, p->stats);
    server_TallyRecord(s->spRecord, kMissionRecordWords, result, w[ENDGAME_SECONDS]);
    if (const MissionEntry* e = runningEntry()) {
        s->campaign = e->campaign;
        s->mission = e->mission;
    }
    // The session keeps the pilot's campaign progress and its session value unchanged through a
    // mission: what goes back is what the pilot holds.
    const PilotRecord* pilot = profile_State.current;
    if (pilot && s->campaign >= 1 && s->campaign <= 32) s->progress = pilot->progress[s->campaign - 1];
}

}  // namespace

bool program_GatherMissionStats(ProfileMissionStats* out) {
    if (!out) return false;
    *out = ProfileMissionStats{};
    out->networked = server_IsNetworked() ? 1 : 0;
    out->gameType = mission_State.gameType;
    if (const PilotRecord* pilot = profile_State.current) out->sessionValue = pilot->sessionValue;
    int32_t* w = out->endGame;
    w[ENDGAME_GAME_TYPE] = out->gameType;
    w[ENDGAME_NETWORKED] = out->networked;
    w[ENDGAME_SECONDS] = mission_tick / kMissionTicksPerSecond;
    if (out->networked) return gatherNetworked(out);
    gatherSingle(out);
    return true;
}

void program_InstallMissionStatsHook() {
    mission_State.hooks.missionStatsToProfile = [] {
        // Without a pilot read (a tool that plays a mission without the front end) there is no
        // one to credit, and no pilot file to write over.
        if (!profile_State.current) return;
        ProfileMissionStats stats;
        if (program_GatherMissionStats(&stats)) profile_AddMissionStats(stats);
    };
}
