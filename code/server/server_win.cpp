// Win conditions, the end of a game and the game-over statistics. Everything here reads only the
// game's counters and the player table in slot order, so one game gives one game-over record, byte
// for byte.
#include "server/server_win.h"

#include "engine/mission_clock.h"
#include "net/msg.h"
#include "net/net_gameend.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/flagrules.h"
#include "server/host_link.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_gamestate.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"

#include <algorithm>
#include <cstring>

SrvwinState srvwin_State;

void srvwin_Reset() { srvwin_State = SrvwinState{}; }

namespace {

// Item id and the bit it sets in a player's zoneBits while the player is alive and close to it;
// server_CountZones reads the table.
constexpr int32_t kWinZoneItems[5][2] = {{4091, 2}, {4093, 4}, {4095, 1}, {4096, 16}, {4097, 8}};
constexpr int32_t kWinZoneMarker = 6006;

int32_t win_GameType() { return server_State.settings.gameType; }

bool win_TeamType(int32_t type) { return gametype_HasTeams(type); }

// In the game: playing, or looking at the statistics of the game that just ended.
bool win_InGame(const ServerPlayer* p) { return p->inUse && (p->state == SPS_IN_GAME || p->state == SPS_STATISTICS); }

// A player without a person counts as dead.
bool win_Dead(const DCB* person) { return !person || (person->flags & DCB_DESTROYED); }

template <typename F>
void win_EachPlayer(F f) {
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    // The next link is read after f returns, so f must not take the player out of the list.
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) f(p);
}

int32_t win_TeamWord(int32_t team, int32_t word) {
    const PlayerStats* s = server_TeamStats(team);
    return s ? s->word(word) : 0;
}

// The team 1..4 with the uniquely highest value, else 0.
int32_t win_UniqueHighest(const int32_t values[5]) {
    int32_t best = 0, bestValue = 0;
    bool tie = false;
    for (int32_t t = 1; t <= 4; ++t) {
        // A new highest value cancels an earlier tie: 3, 3, 5, 0 gives team 3, while 3, 5, 5, 2
        // gives 0. If all four are equal the result is also 0.
        if (best == 0 || values[t] > bestValue) {
            best = t, bestValue = values[t], tie = false;
        } else if (values[t] == bestValue) {
            tie = true;
        }
    }
    return tie ? 0 : best;
}

// -1 while the game goes on, else the winner.
int32_t win_Test(int32_t type, const ServerWinLimits& l) {
    // Without a time limit a remaining time of 0 means nothing and must not end the game.
    const bool timeOut = l.timeLimited && l.timeRemaining <= 0;
    int32_t values[5] = {};
    int32_t result = -1;
    switch (type) {
    case GAMETYPE_DEATHMATCH:
    case GAMETYPE_FLAGMATCH: {
        const int32_t word = type == GAMETYPE_DEATHMATCH ? STATS_ENEMY_KILLS : STATS_FLAGS_CAPTURED;
        win_EachPlayer([&](ServerPlayer* p) {
            if (win_InGame(p) && l.scoreLimit > 0 && p->stats.word(word) >= l.scoreLimit) result = 0;
        });
        // The winner 0 names no team. Time alone ends only the deathmatch here; a flag match goes
        // on until a player reaches the limit.
        if (type == GAMETYPE_DEATHMATCH && timeOut) result = 0;
        return result;
    }
    case GAMETYPE_TEAM_DEATHMATCH:
        if (l.scoreLimit <= 0) return -1;
        for (int32_t t = 0; t <= 4; ++t)
            if (win_TeamWord(t, STATS_ENEMY_KILLS) >= l.scoreLimit) return t;
        for (int32_t t = 1; t <= 4; ++t) values[t] = win_TeamWord(t, STATS_ENEMY_KILLS);
        return timeOut ? win_UniqueHighest(values) : -1;
    case GAMETYPE_TEAM_KING_OF_THE_HILL:
        // The limit is in minutes and the count in seconds, so a limit of 5 is reached at 300. If
        // two teams get there in the same second, the lower number wins.
        for (int32_t t = 1; t <= 4; ++t)
            if (l.holdLimitMinutes > 0 && srvwin_State.holdSeconds[t] >= l.holdLimitMinutes * 60) return t;
        for (int32_t t = 1; t <= 4; ++t) values[t] = srvwin_State.holdSeconds[t];
        return timeOut ? win_UniqueHighest(values) : -1;
    case GAMETYPE_KING_OF_THE_HILL:
        win_EachPlayer([&](ServerPlayer* p) {
            if (win_InGame(p) && l.holdLimitMinutes > 0 && srvwin_State.playerHold[p->slot] >= l.holdLimitMinutes * 60)
                result = 0;
        });
        return timeOut ? 0 : result;
    case GAMETYPE_SEARCH_AND_DESTROY:
    case GAMETYPE_ATTACK_AND_DEFEND:
        // The first entry belongs to team 1 and the second to team 2. Team 1 is tested first and
        // takes the game when both finish in the same second.
        if (l.objectives[0] > 0 && l.objectivesDone[0] >= l.objectives[0]) return 1;
        if (l.objectives[1] > 0 && l.objectivesDone[1] >= l.objectives[1]) return 2;
        if (!timeOut) return -1;
        // When time runs out, the side that had nothing to do but defend wins. Objectives of {3,
        // 0} give team 2, {0, 2} give team 1, and {3, 2} give 0 because both sides fell short.
        return l.objectives[1] == 0 ? 2 : l.objectives[0] > 0 ? 0 : 1;
    case GAMETYPE_CAPTURE_THE_FLAG:
        // Captures are held against the other side's number of flags: team 1 is done when its
        // captures reach the count of side 2.
        if (l.flagCounts[1] > 0 && l.flagsCaptured[0] >= l.flagCounts[1]) return 1;
        if (l.flagCounts[0] > 0 && l.flagsCaptured[1] >= l.flagCounts[0]) return 2;
        if (!timeOut) return -1;
        // At time out the side with more captures wins and equal captures give 0. If only one side
        // has flags, that side has kept them and wins: counts of {3, 0} give team 1 and {0, 3}
        // give team 2.
        if (l.flagCounts[0] > 0 && (l.flagCounts[1] == 0 || l.flagsCaptured[0] >= l.flagsCaptured[1]))
            return l.flagCounts[1] > 0 && l.flagsCaptured[0] == l.flagsCaptured[1] ? 0 : 1;
        return 2;
    case GAMETYPE_FLAGBALL:
        for (int32_t t = 1; t <= 4; ++t) {
            values[t] = score_RankValue(server_TeamStats(t), 8, 0);
            if (l.scoreLimit > 0 && values[t] >= l.scoreLimit) return t;
        }
        return timeOut ? win_UniqueHighest(values) : -1;
    default: return -1;
    }
}

// Where a zone item is: its carrier's place while a player's person carries it.
const int32_t* win_CarriedAt(const DCB* item) {
    // The result points into the item or into its carrier's person, so it is to be read at once
    // and not kept.
    const int32_t* at = item->pos;
    win_EachPlayer([&](ServerPlayer* p) {
        if (p->person && p->person->carried.get() == item) at = p->person->pos;
    });
    return at;
}

void win_Put16(WireWriter* w, int32_t v) { wire_PutU16(w, static_cast<uint32_t>(v)); }

// Writes the record in a fixed order: the result and team scores, the columns, the player rows,
// the team rows. Each list has its count in front, but the column values in a row do not; a reader
// takes their number from the column count, so the columns must come first.
void win_Serialise() {
    const GameOverStats& s = srvwin_State.stats;
    WireWriter w = wire_Writer(srvwin_State.buffer, kGameOverBufferSize);
    wire_PutU8(&w, static_cast<uint32_t>(s.winner));
    win_Put16(&w, s.teamScores[0]);
    win_Put16(&w, s.teamScores[1]);
    wire_PutU8(&w, static_cast<uint32_t>(s.columnCount));
    for (int32_t c = 0; c < s.columnCount; ++c) {
        wire_PutU8(&w, static_cast<uint32_t>(s.columnIds[c]));
        wire_PutU8(&w, s.columnShown[c]);
    }
    wire_PutU8(&w, static_cast<uint32_t>(s.rowCount));
    for (int32_t r = 0; r < s.rowCount; ++r) {
        const ServerGameOverRow& row = s.rows[r];
        wire_PutU8(&w, static_cast<uint32_t>(row.slot));
        wire_PutString(&w, row.name, 15);
        wire_PutString(&w, row.secondName, 15);
        wire_PutU8(&w, row.team);
        wire_PutU8(&w, row.charClass);
        win_Put16(&w, row.score);
        for (int32_t v = 0; v < 6; ++v) win_Put16(&w, row.values[v]);
        for (int32_t c = 0; c < s.columnCount; ++c) win_Put16(&w, row.columns[c]);
    }
    wire_PutU8(&w, static_cast<uint32_t>(s.teamRowCount));
    for (int32_t r = 0; r < s.teamRowCount; ++r)
        for (int32_t c = 0; c < s.columnCount; ++c) win_Put16(&w, s.teamRows[r][c]);
    srvwin_State.bufferLength = w.length;
}

// Shots fired per kill with 16 fraction bits: 30 shots and 4 kills are 7.5, stored as 491520. The
// shift is done in 64 bits because 32768 shots would already overflow 32. No kills gives -1.
int32_t win_Ratio(const PlayerStats* s) {
    const int32_t kills = s->word(STATS_ENEMY_KILLS);
    if (kills == 0) return -1;
    return static_cast<int32_t>((int64_t{s->word(STATS_SHOTS_FIRED)} << 16) / kills);
}

}  // namespace

// Turns a column id of the score table into a value from the statistics words. The two numberings
// differ, so columns 6 to 17 read words 8 to 19, and some ids share a word. A missing record or an
// unknown id gives 0.
int32_t server_ColumnValue(int32_t column, const PlayerStats* s, int32_t factor) {
    if (!s) return 0;
    if (column >= 1 && column <= 4) return s->word(column);
    // The factor is the SCORE_ZONEQUANTUM rule, handed in by server_BuildGameOverStats: a word of
    // 4 with a factor of 5 shows 20.
    if (column == 5) return s->word(5) * factor;
    if (column >= 6 && column <= 17) return s->word(column + 2);
    if (column == 18 || column == 28) return s->word(21);
    if (column == 19 || column == 20) return s->word(column + 8);
    // Whole-number division, so 7 over 2 shows 3; -1 marks a divisor of 0.
    if (column == 21) return s->word(3) == 0 ? -1 : s->word(11) / s->word(3);
    if (column == 22 || column == 29) return s->word(22);
    if (column >= 23 && column <= 26) return s->word(column);
    if (column == 27) return s->word(20);
    if (column == 30) return s->word(29);
    return 0;
}

// Finds the player by slot in the ranking of the last build, whose order is also that of the rows
// in the record. -1 for null or for a player who was not ranked.
int32_t server_GameOverRow(const ServerPlayer* p) {
    const SrvwinState& w = srvwin_State;
    for (int32_t r = 0; p && r < w.rankedCount; ++r)
        if (w.ranked[r] == p->slot) return r;
    return -1;
}

int server_PackGameOverFor(uint8_t* dst, int capacity, const ServerPlayer* p) {
    const GameOverStats& s = srvwin_State.stats;
    return server_PackGameOver(dst, capacity, p, s.winner, s.teamScores[0], s.teamScores[1], server_GameOverRow(p));
}

// The buffer belongs to the state and is overwritten by the next build. Its length is 0 after a
// clear.
const uint8_t* server_GameOverBuffer(int32_t* length) {
    if (length) *length = srvwin_State.bufferLength;
    return srvwin_State.buffer;
}

// Builds the record in steps that depend on each other: the columns are chosen first, the rows are
// filled from them, and the finished record is turned into bytes last. With build 0 it only
// clears, which is how server_ClearGameOver uses it.
void server_BuildGameOverStats(int32_t build, int32_t winner) {
    SrvwinState& w = srvwin_State;
    w.stats = GameOverStats{};
    std::memset(w.buffer, 0, sizeof w.buffer);
    w.bufferLength = 0;
    w.rankedCount = 0;
    if (!build) return;
    GameOverStats& s = w.stats;
    const int32_t type = win_GameType();
    s.winner = winner;
    s.teamScores[0] = score_RankValue(server_TeamStats(1), type, w.holdSeconds[1]);
    s.teamScores[1] = score_RankValue(server_TeamStats(2), type, w.holdSeconds[2]);
    ScoreColumn columns[kScoreMaxColumns] = {};
    score_SelectColumns(type, &s.columnCount, columns);
    for (int32_t c = 0; c < s.columnCount; ++c) {
        s.columnIds[c] = columns[c].field;
        s.columnShown[c] = columns[c].shown;
    }
    const int32_t factor = score_GetRuleValue(SCORE_ZONEQUANTUM);

    struct Ranked {
        ServerPlayer* p;
        int32_t score;
    };
    Ranked ranked[kGameOverRows];
    int32_t n = 0;
    win_EachPlayer([&](ServerPlayer* p) {
        // The first test keeps the local array within its size; players beyond kGameOverRows are
        // left out in list order, before any ranking.
        if (n >= kGameOverRows || !win_InGame(p) || !p->person) return;
        // A host without a local player has no one to show, so its own record is left out.
        if (p->hostOwn && !client_HasLocalPlayer) return;
        ranked[n++] = Ranked{p, score_RankValue(&p->stats, type, w.playerHold[p->slot])};
    });
    // Stable, so equal scores keep the order of the player list: scores 5, 9, 5 become the 9, then
    // the earlier 5, then the later one. An unstable sort could give different bytes for the same
    // game.
    std::stable_sort(ranked, ranked + n, [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    s.rowCount = n;
    for (int32_t r = 0; r < n; ++r) {
        ServerPlayer* p = ranked[r].p;
        ServerGameOverRow& row = s.rows[r];
        row.slot = p->slot;
        std::memcpy(row.name, p->name, sizeof row.name);
        // The copy takes the whole field, which may be full, so the end is forced.
        row.name[sizeof row.name - 1] = 0;
        std::memcpy(row.secondName, p->secondName, sizeof row.secondName);
        row.secondName[sizeof row.secondName - 1] = 0;
        row.team = p->team;
        row.charClass = static_cast<uint8_t>(p->charClass);
        row.score = ranked[r].score;
        const int32_t words[5] = {STATS_EXPERIENCE, STATS_ITEM_POINTS, STATS_DEATHS, STATS_ENEMY_KILLS, 9};
        for (int32_t v = 0; v < 5; ++v) row.values[v] = p->stats.word(words[v]);
        row.values[5] = win_Ratio(&p->stats);
        for (int32_t c = 0; c < s.columnCount; ++c)
            row.columns[c] = server_ColumnValue(s.columnIds[c], &p->stats, factor);
        w.ranked[r] = p->slot;
    }
    w.rankedCount = n;
    if (win_TeamType(type)) {
        // Row 0 is team record 0, so four teams need rows 0 to 4 and two teams rows 0 to 2.
        s.teamRowCount = w.limits.numTeams == 4 ? 5 : 3;
        for (int32_t t = 0; t < s.teamRowCount; ++t)
            for (int32_t c = 0; c < s.columnCount; ++c)
                s.teamRows[t][c] = server_ColumnValue(s.columnIds[c], server_TeamStats(t), factor);
    }
    win_Serialise();
}

void server_ClearGameOver() {
    SrvwinState& w = srvwin_State;
    server_BuildGameOverStats(0, 0);
    w.gameOver = w.winner = w.statusKind = w.displayTimer = 0;
    std::memset(w.holdSeconds, 0, sizeof w.holdSeconds);
    std::memset(w.playerHold, 0, sizeof w.playerHold);
    std::memset(w.zoneCounts, 0, sizeof w.zoneCounts);
    // Takes back only the value that server_MissionOver sets; any other game state is left alone.
    if (server_GameState == 2) server_GameState = 0;
}

void server_MissionOver(int32_t winner) {
    SrvwinState& w = srvwin_State;
    server_State.gameOn = 0;
    // A second call still stops the game, but must not count the mission, send the record or note
    // the win again.
    if (w.gameOver) return;
    w.winner = winner;
    ++w.missionsPlayed;
    // Has to come before the players are visited, because server_PackGameOverFor takes the winner,
    // the team scores and the player's row from this record.
    server_BuildGameOverStats(1, winner);
    if (server_IsHost()) w.statusKind = 4;
    if (server_IsNetworked()) w.displayTimer = kGameOverDisplayFrames;
    const int32_t type = win_GameType();
    uint8_t b[kGameOverBufferSize];
    // The winning team's players, best first (team game types only).
    w.winnerCount = 0;
    struct WinRanked {
        int32_t slot, score;
    } winners[kServerMaxPlayers];
    win_EachPlayer([&](ServerPlayer* p) {
        if (!win_InGame(p)) return;
        server_SetFireWatch(p, 0);
        // Winners are picked by the side of their person, and a result of 0 gives an empty list.
        // The bound keeps the local array within its size.
        if (win_TeamType(type) && p->person && winner != 0 && p->person->side == winner &&
            w.winnerCount < kServerMaxPlayers)
            winners[w.winnerCount++] = WinRanked{p->slot, score_RankValue(&p->stats, type, w.playerHold[p->slot])};
        // At most one message's payload: a longer record is fetched in pieces (message 0x2b).
        const int n = server_PackGameOverFor(b, MSG_MAX_PAYLOAD, p);
        server_SendTo(p, WIRE_GAME_OVER, -1, b, n);
        // Players at the statistics still pass win_InGame, so they go on being counted as part of
        // the game.
        server_SetPlayerState(p, SPS_STATISTICS);
    });
    std::stable_sort(winners, winners + w.winnerCount,
                     [](const WinRanked& a, const WinRanked& b) { return a.score > b.score; });
    for (int32_t i = 0; i < w.winnerCount; ++i) w.winners[i] = winners[i].slot;
    if ((type == GAMETYPE_TEAM_DEATHMATCH || type == GAMETYPE_TEAM_KING_OF_THE_HILL ||
         type == GAMETYPE_CAPTURE_THE_FLAG)) {
        ++w.teamGames;
        if (winner >= 1 && winner <= 4) ++w.teamWins[winner];
    }
    // From here server_CheckWinConditions and server_CountZones return at once, until
    // server_ClearGameOver takes the flag back.
    w.gameOver = 1;
    server_GameState = 2;
    if (server_IsHost() && client_HasLocalPlayer) w.overStamp = static_cast<int32_t>(msg_Now());
    if (server_IsNetworked() && server_State.settings.connectionType == 1) w.serviceNoted = net_NoteGameEnded();
    const ServerEndingHooks& h = w.hooks;
    if (server_IsNetworked()) {
        if (h.gameOver) h.gameOver(winner);
        return;
    }
    if (h.resetDialogs) h.resetDialogs();
    if (h.muteWorldSounds) h.muteWorldSounds();
    if (winner == 1 && h.startVictory) h.startVictory();
    // Any result but 1 is a defeat in single play, 0 included.
    if (winner != 1 && h.startDefeat) h.startDefeat();
    if (h.musicCue) h.musicCue(winner == 1 ? 1 : 2);
}

void server_CheckWinConditions() {
    SrvwinState& w = srvwin_State;
    if (w.gameOver) return;
    // Single play ends on its player's death through the mission's own check, which plays the
    // defeat once; the host's record must not end it a second time.
    if (!server_IsNetworked()) return;
    const int32_t winner = win_Test(win_GameType(), w.limits);
    // 0 is a real result, a draw or a game without teams, so only -1 lets the game go on.
    if (winner >= 0) server_MissionOver(winner);
}

void server_CountZones() {
    if (!server_IsNetworked() || srvwin_State.gameOver) return;
    const int32_t type = win_GameType();
    // Positions carry 16 fraction bits, so the radius is brought to the same scale.
    const int64_t r = int64_t{kZoneRadius} << 16;
    win_EachPlayer([&](ServerPlayer* p) {
        if (!win_InGame(p) || !p->person) return;
        DCB* person = p->person;
        const bool alive = !win_Dead(person);
        // Rebuilt on each pass, so the bits of a zone vanish once the player has left it.
        p->zoneBits = 0;
        bool inside = false, noted = false;
        for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
            const DCB& o = dcb_Arrays.items[i];
            if (!o.def_index || !o.def) continue;
            const int32_t* at = win_CarriedAt(&o);
            const int64_t dx = int64_t{at[0]} - person->pos[0], dy = int64_t{at[1]} - person->pos[1];
            // The square around the item is tested first, as the cheaper test. The circle then
            // drops 8 bits before squaring: 50 units are 12800 there. Height plays no part.
            if (dx > r || dx < -r || dy > r || dy < -r ||
                (dx >> 8) * (dx >> 8) + (dy >> 8) * (dy >> 8) > (r >> 8) * (r >> 8))
                continue;
            for (const auto& k : kWinZoneItems)
                if (o.def->id == k[0] && alive) p->zoneBits |= static_cast<uint8_t>(k[1]);
        }
        for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
            const DCB& m = dcb_Arrays.markers[i];
            if (!m.def_index || !m.def || m.def->id != kWinZoneMarker) continue;
            const int64_t dx = int64_t{m.pos[0]} - person->pos[0], dy = int64_t{m.pos[1]} - person->pos[1];
            // A marker's radius is already in the scale of the positions, so it is not shifted up
            // as the item radius is.
            const int64_t rr = int64_t{m.radius};
            if ((dx >> 8) * (dx >> 8) + (dy >> 8) * (dy >> 8) > (rr >> 8) * (rr >> 8)) continue;
            inside = true;
            if (win_TeamType(type)) {
                // The bits are eight wide, so a side of 8 or more has none.
                if (alive && m.side < 8) p->zoneBits |= static_cast<uint8_t>(1u << m.side);
                // In a team game only zones of side 0 count towards the zone ticks. Since this is
                // a flag and not a sum, a player inside two overlapping zones still gets one
                // second.
                if (m.side == 0) noted = true;
            } else {
                p->zoneBits |= 1;
                noted = true;
            }
        }
        int32_t* c = srvwin_State.zoneCounts[p->slot];
        // Leaving all the marker zones loses the seconds gathered towards the next tick.
        if (!inside) {
            c[0] = c[1] = c[2] = 0;
            return;
        }
        if (noted && alive) {
            ++c[0];
            ++c[1];
            int32_t interval = score_GetRuleValue(SCORE_ZONEQUANTUM);
            if (interval < 1) interval = 1;
            // With a rule value of 5, four passes only count, and the fifth sets the part count
            // back to 0 and scores. A rule below 1 is raised to 1 and scores on each pass.
            if (c[1] >= interval) {
                c[1] = 0;
                score_Event(type, person, SCORE_EV_ZONE_TICK, nullptr);
            }
        }
        c[2] = (c[2] + 1) % 10;
    });
}

void server_CountHoldTimes() {
    SrvwinState& w = srvwin_State;
    if (!win_TeamType(win_GameType())) return;
    for (int32_t t = 0; t < kServerTeamRecords; ++t) {
        PlayerStats* s = server_TeamStats(t);
        if (!s) continue;
        s->words[0] = 0;
        w.holdSeconds[t] = s->word(STATS_ZONE_SECONDS) > 0 ? w.holdSeconds[t] + 1 : 0;
    }
    win_EachPlayer([&](ServerPlayer* p) {
        // Must follow the loop above, which can set a team's entry to 0 and would wipe these sums.
        if (win_InGame(p) && p->team < kServerTeamRecords) w.holdSeconds[p->team] += w.playerHold[p->slot];
    });
}

void server_WinSecond() {
    SrvwinState& w = srvwin_State;
    // Meant to be called once per mission tick: the work below runs on each
    // kMissionTicksPerSecond-th call.
    if (++w.secondCounter < kMissionTicksPerSecond) return;
    w.secondCounter = 0;
    // Stands before the game-over test because this timer runs only once the game has ended. Both
    // timers count in ticks, so each pass takes off a whole second and stops at 0.
    if (w.displayTimer > 0) w.displayTimer = std::max(0, w.displayTimer - kMissionTicksPerSecond);
    if (w.gameOver) return;
    if (w.limits.timeLimited && w.limits.timeRemaining > 0)
        w.limits.timeRemaining = std::max(0, w.limits.timeRemaining - kMissionTicksPerSecond);
    // The order matters: zones are counted, then hold times are summed, and the win test last, so
    // that it sees this second's values and the time already lowered above.
    server_CountZones();
    server_CountHoldTimes();
    server_CheckWinConditions();
}

void server_FlagCaptured(DCB* carrier, DCB* flag) {
    // Recorded before the host test, so the event is also noted where the rest of the function
    // does nothing.
    server_LastFlagEvent = FlagEvent{FLAGEVENT_CAPTURED, carrier, flag, 0, {0, 0, 0}};
    if (!server_IsHost() || !carrier || !flag) return;
    const int32_t type = win_GameType();
    ++srvwin_State.flagCaptures;
    score_Event(type, carrier, SCORE_EV_FLAG_CAPTURED, flag);
    // The captures the win test counts go to the team the flag's kind is taken by: the second
    // kind's flags to team 1, the first kind's to team 2 (as the scoring credits them).
    const int32_t id = flag->def ? flag->def->id : 0;
    if (id == kServerFlagItemIds[1]) ++srvwin_State.limits.flagsCaptured[0];
    if (id == kServerFlagItemIds[0]) ++srvwin_State.limits.flagsCaptured[1];
    uint8_t b[32];
    const int n =
        server_PackNotice(b, sizeof b, 19, dcb_PersonIndex(carrier) - 1, -1, flag->pos[0] >> 16, flag->pos[1] >> 16);
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(WIRE_NOTICE, 1, -1, b, n);
    if (type != GAMETYPE_CAPTURE_THE_FLAG) {
        // Only a carrier that really holds this flag is emptied; it may be carrying something
        // else.
        if (carrier->carried.get() == flag) carrier->carried = nullptr;
        flag->flags &= ~DCB_HELD;
        const int m = server_PackPersonEvent(b, sizeof b, flag, 0, 0, 0);
        // The host is left out because its own flag was changed just above.
        server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
        server_Broadcast(WIRE_FLAG_STATE, 1, -1, b, m);
        return;
    }
    // Comes last, since the score event and the notice still need the flag and its position.
    server_RemoveObject(flag);
}
