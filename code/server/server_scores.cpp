/*
 * Ranks the players in the game, adds team totals where the game type has teams, and broadcasts
 * the result as one score message. server_BuildScoreTable collects the live records in the
 * RankedList kept in srvframe_State, sorts it and copies the top into a WireScoreList for the wire
 * writer. Hold times come from srvwin_State and team figures from server_TeamStats. Scores and
 * deaths are clamped to their wire widths, so a large value saturates instead of wrapping.
 */
#include "server/server_scores.h"

#include <algorithm>

#include "engine/containers.h"
#include "server/host_link.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_frame.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "server/stats.h"
#include "server/team_stats.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"

namespace {

constexpr int32_t kSscRankedMax = 64;

// 40000 is sent as 32767; a plain cast would turn it negative.
int16_t ssc_Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
uint8_t ssc_Byte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

bool ssc_NoTeams(int32_t type) { return gametype_IsFreeForAll(type); }

// The slot is checked before it indexes the hold table; a record outside 0 to 50 is ranked with no
// hold time.
int32_t ssc_PlayerScore(const ServerPlayer* p, int32_t type) {
    const int32_t hold = p->slot >= 0 && p->slot < 51 ? srvwin_State.playerHold[p->slot] : 0;
    return score_RankValue(&p->stats, type, hold);
}

// The two bytes of a team record by game type: the hill's occupied seconds (in minutes) for the
// hill game, the objectives destroyed for the objective games, the flags captured for flag capture.
void ssc_TeamBytes(const PlayerStats* s, int32_t type, int32_t team, WireTeamScore* out) {
    // Whole minutes only: 119 seconds is sent as 1, and from 15300 seconds the byte stays at 255.
    if (type == GAMETYPE_TEAM_KING_OF_THE_HILL) {
        out->c = ssc_Byte(srvwin_State.holdSeconds[team] / 60);
    } else if (type == GAMETYPE_SEARCH_AND_DESTROY || type == GAMETYPE_ATTACK_AND_DEFEND) {
        out->c = ssc_Byte(s->word(STATS_TARGETS_DESTROYED));
    } else if (type == GAMETYPE_CAPTURE_THE_FLAG) {
        out->c = ssc_Byte(s->word(STATS_FLAGS_CAPTURED));
    }
}

}  // namespace

int32_t server_BuildScoreTable(uint8_t* dst, int32_t capacity) {
    const int32_t type = server_State.settings.gameType;
    RankedList*& ranked = srvframe_State.ranked;
    // The list survives between calls and is rebuilt only when missing or too small. If creation
    // fails, the message still goes out without player rows.
    if (!ranked || ranked->capacity < kSscRankedMax) {
        util_RankedListFree(&ranked);
        ranked = util_RankedListCreate(kSscRankedMax);
    }
    WireScoreList m{};
    m.teams = -1;
    if (ranked) {
        util_RankedListClear(ranked);
        ServerPlayerTable* t = server_State.table;
        // The cap applies in list order, before the sort, so a record past the 64th candidate is
        // not ranked at all.
        for (ServerPlayer* p = t ? t->inUse.first : nullptr; p && ranked->count < kSscRankedMax; p = p->next) {
            if (p->state != SPS_IN_GAME || !p->person || (p->hostOwn && !client_HasLocalPlayer)) continue;
            util_RankedListPush(ranked, ssc_PlayerScore(p, type), p, 0, 0);
        }
        util_RankedListSortDesc(ranked);
        // Cutting to the wire limit after the sort drops the lowest scores.
        for (int32_t i = 0; i < ranked->count && m.count < WIRE_SCORE_ENTRIES; ++i) {
            const auto* p = static_cast<const ServerPlayer*>(ranked->entries[i].pointer);
            WireScoreEntry& e = m.entries[m.count++];
            e.slot = static_cast<int8_t>(p->slot);
            e.person = static_cast<int16_t>(dcb_PersonIndex(p->person) - 1);
            e.a = ssc_Clamp16(ranked->entries[i].key);
            e.b = ssc_Clamp16(p->stats.word(STATS_DEATHS));
        }
    }
    if (!ssc_NoTeams(type)) {
        const bool four =
            server_GameInfo.numTeams >= 4 &&
            (type == GAMETYPE_TEAM_DEATHMATCH || type == GAMETYPE_TEAM_KING_OF_THE_HILL || type == GAMETYPE_FLAGBALL);
        // m = the team count: records 0..m follow, team n in record n (record 0 stays empty).
        const int32_t count = four ? 4 : 2;
        m.teams = static_cast<int8_t>(count);
        for (int32_t team = 1; team <= count; ++team) {
            const PlayerStats* s = server_TeamStats(team);
            // A team without statistics keeps its zeroed record, so the later teams stay at their
            // own index.
            if (!s) continue;
            WireTeamScore& r = m.teamRecords[team];
            r.a = ssc_Clamp16(score_RankValue(s, type, srvwin_State.holdSeconds[team]));
            r.b = ssc_Clamp16(s->word(STATS_DEATHS));
            ssc_TeamBytes(s, type, team, &r);
        }
    }
    m.listFlags = static_cast<uint8_t>((ssc_NoTeams(type) ? 0 : 1) | (type == GAMETYPE_KING_OF_THE_HILL ? 2 : 0));
    return wire_WriteScoreList(dst, capacity, m);
}

void server_SendScoreTable() {
    uint8_t b[kServerSendBufferSize];
    const int32_t n = server_BuildScoreTable(b, sizeof b);
    if (n <= 0) return;
    // The filter is shared by all sends, so it is set here rather than inherited from the previous
    // message.
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(WIRE_SCORE_LIST, 0, 0, b, n);
}
