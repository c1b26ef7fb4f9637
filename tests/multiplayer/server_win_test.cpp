// Win conditions by game type, the end of a game (once), and the game-over record.
#include "server_fixture.h"

#include "client/mp_frame.h"
#include "server/flagrules.h"
#include "server/server_win.h"
#include "server/stats.h"
#include "server/team_stats.h"
#include "world/itemdef.h"

namespace {

// Fixture for the win tests: a started server plus the person, item and marker arrays, with win
// state, team statistics and game state cleared before and after, so a test's outcome comes from
// what it sets itself. Tests put people in the game through player() and run a single win check
// through over(), or set srvwin_State and call the server directly.
class WinTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        // A failed allocation stops the set-up here, because player() and the zone and flag tests
        // write straight into these arrays.
        ASSERT_EQ(1, dcb_AllocArrays());
        srvwin_Reset();
        server_ClearTeamStats();
        server_GameState = 0;
        server_State.gameOn = 1;
    }
    // The arrays are freed and the state cleared while the base fixture's server still exists;
    // MpServer::TearDown comes last, mirroring the order in SetUp.
    void TearDown() override {
        dcb_FreeArrays();
        srvwin_Reset();
        server_ClearTeamStats();
        server_GameState = 0;
        MpServer::TearDown();
    }
    // Joins a player named "w" plus the id, puts it in the game and gives it the person whose
    // index is the id. Ids must therefore be at least 1 and distinct within a test. The persons
    // share def_, so a later change to def_ is seen through each of them.
    ServerPlayer* player(uint32_t id, uint8_t team) {
        ServerPlayer* p = add(id, ("w" + std::to_string(id)).c_str());
        p->team = team;
        server_SetPlayerState(p, SPS_IN_GAME);
        DCB* o = dcb_PersonFromIndex(int32_t(id));
        o->def_index = 1;
        o->def = &def_;
        o->side = team;
        p->person = o;
        return p;
    }
    // Runs one win check under the given type and limits. -1 means the game goes on, 0 that it
    // ended without a winning team, and a positive number is the winner. It does not clear an
    // earlier ending, so a test calls srvwin_Reset before it expects a new result. The limits are
    // copied, which leaves the caller's struct unchanged.
    static int32_t over(int32_t type, const ServerWinLimits& limits) {
        server_State.settings.gameType = type;
        srvwin_State.limits = limits;
        server_CheckWinConditions();
        return srvwin_State.gameOver ? srvwin_State.winner : -1;
    }
    ItemDef def_{};
};

TEST_F(WinTest, HoldTimesAtTimeOut) {
    struct Case {
        int32_t holds[4];
        int32_t winner;
    };
    // Hold seconds of teams 1 to 4, then the winner at time out. 10, 20, 5, 5 goes to team 2 for
    // the longest hold; a shared longest hold, 20 and 20 or four zeros, gives 0.
    const Case cases[] = {{{10, 20, 5, 5}, 2}, {{20, 20, 5, 5}, 0}, {{1, 2, 3, 9}, 4}, {{0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        srvwin_Reset();
        // holdSeconds is indexed by team number from 1, so table column t belongs to team t + 1.
        for (int t = 0; t < 4; ++t) srvwin_State.holdSeconds[t + 1] = c.holds[t];
        ServerWinLimits l{};
        l.holdLimitMinutes = 10;
        l.timeLimited = 1;
        l.timeRemaining = 62;
        // With 62 frames, one second, still to run and holds far below the limit, the game goes
        // on; the same holds decide it once the time is 0.
        EXPECT_EQ(-1, over(3, l));
        l.timeRemaining = 0;
        srvwin_State.limits = l;
        EXPECT_EQ(c.winner, over(3, l)) << c.holds[0] << "," << c.holds[1];
    }
    srvwin_Reset();
    // 10 minutes are 600 seconds, so team 3 reaches the hold limit exactly and wins with time
    // still left.
    srvwin_State.holdSeconds[3] = 600;
    ServerWinLimits l{};
    l.holdLimitMinutes = 10;
    l.timeLimited = 1;
    l.timeRemaining = 100;
    EXPECT_EQ(3, over(3, l));
}

TEST_F(WinTest, ObjectiveAndFlagTypes) {
    // In the paired arrays index 0 belongs to team 1 and index 1 to team 2. The winner is written
    // as over() returns it.
    struct Case {
        int32_t type;
        int32_t objectives[2], done[2], flags[2], captured[2];
        int32_t remaining;
        int32_t winner;
    };
    // Completing the own objectives wins at once: done 2 of 2 with 50 frames left gives team 1. At
    // time out a team without objectives beats one that still has some open. For type 7 two
    // captures of two win at once, 1 to 0 wins at time out and 1 to 1 is a tie; without captures
    // the side whose flag count is not zero wins. Type 2 goes on even with no time left.
    const Case cases[] = {
        {5, {2, 3}, {0, 0}, {}, {}, 0, 0},  {5, {2, 0}, {0, 0}, {}, {}, 0, 2},  {6, {0, 3}, {0, 0}, {}, {}, 0, 1},
        {5, {2, 3}, {2, 0}, {}, {}, 50, 1}, {6, {2, 3}, {1, 3}, {}, {}, 50, 2}, {5, {2, 3}, {1, 1}, {}, {}, 50, -1},
        {7, {}, {}, {2, 2}, {2, 0}, 50, 1}, {7, {}, {}, {2, 2}, {0, 2}, 50, 2}, {7, {}, {}, {2, 2}, {1, 1}, 0, 0},
        {7, {}, {}, {2, 2}, {1, 0}, 0, 1},  {7, {}, {}, {2, 0}, {0, 0}, 0, 1},  {7, {}, {}, {0, 2}, {0, 0}, 0, 2},
        {2, {}, {}, {}, {}, 0, -1},
    };
    for (const Case& c : cases) {
        srvwin_Reset();
        ServerWinLimits l{};
        l.timeLimited = 1;
        l.timeRemaining = c.remaining;
        for (int i = 0; i < 2; ++i) {
            l.objectives[i] = c.objectives[i];
            l.objectivesDone[i] = c.done[i];
            l.flagCounts[i] = c.flags[i];
            l.flagsCaptured[i] = c.captured[i];
        }
        EXPECT_EQ(c.winner, over(c.type, l)) << "type " << c.type << " remaining " << c.remaining;
    }
}

// Capture the flag ends when a team has brought home every flag of the other side's kind: each
// capture counts for the team the flag's kind is taken by, the next once-a-second test ends the
// game for it and every player in the game is sent the game's end. With two flags of a kind one
// capture is not enough; a flag of no kind counts for nobody.
TEST_F(WinTest, CapturesReachingTheOtherSidesFlagCountEndTheFlagGame) {
    struct Case {
        const char* what;
        int32_t flagCounts[2];
        std::vector<std::pair<int32_t, int32_t>> captures;  // {carrier's team, flag's item id}
        int32_t captured[2];
        int32_t winner;  // -1: the game goes on
    };
    // Item 4093 brought in by team 1 counts for team 1 and 4091 brought in by team 2 for team 2,
    // while 4095 counts for neither. With two flags a side, one capture leaves 0 to 1 and the game
    // running; the second makes it 0 to 2 and team 2 wins.
    const Case cases[] = {
        {"team 1 takes the one flag", {1, 1}, {{1, 4093}}, {1, 0}, 1},
        {"team 2 takes the one flag", {1, 1}, {{2, 4091}}, {0, 1}, 2},
        {"one of two", {2, 2}, {{2, 4091}}, {0, 1}, -1},
        {"both of two", {2, 2}, {{2, 4091}, {2, 4091}}, {0, 2}, 2},
        {"a flag of no kind", {1, 1}, {{1, 4095}}, {0, 0}, -1},
    };
    // The flags point at these definitions, so they are declared outside the loop and outlive the
    // captures.
    ItemDef flagDefs[3]{};
    ServerPlayer* players[2] = {player(1, 1), player(2, 2)};
    // Counts the game-over messages waiting in a player's queue. The queue carries over from case
    // to case, so the test compares with the count taken before the captures.
    const auto gameOvers = [](const ServerPlayer* p) {
        int count = 0;
        for (const MsgNode* m = p->connection.queue.first; m; m = m->next) count += m->type == WIRE_GAME_OVER;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two players are kept for the whole table, so the rest of the game is put back by
        // hand: win state, team statistics, game state, the running flag and the limits.
        srvwin_Reset();
        server_ClearTeamStats();
        server_GameState = 0;
        server_State.gameOn = 1;
        server_State.settings.gameType = 7;
        srvwin_State.limits.numTeams = 2;
        srvwin_State.limits.flagCounts[0] = c.flagCounts[0];
        srvwin_State.limits.flagCounts[1] = c.flagCounts[1];
        int before[2];
        for (int i = 0; i < 2; ++i) {
            // A case that ended the game left both players in the statistics state; they must be
            // in the game again to be sent the next ending.
            server_SetPlayerState(players[i], SPS_IN_GAME);
            before[i] = gameOvers(players[i]);
        }
        int32_t n = 0;
        for (const auto& [team, id] : c.captures) {
            ItemDef& d = flagDefs[n % 3];
            d.id = id;
            // A capture takes its own item record, so two captures in one case are two different
            // flags. Numbering restarts at 0 with the next case, which is why the record is
            // cleared before use.
            DCB* flag = &dcb_Arrays.items[n++];
            *flag = DCB{};
            flag->def_index = 1;
            flag->def = &d;
            // The carrier is the person of the player on that team: team 1 is players[0].
            server_FlagCaptured(players[team - 1]->person, flag);
        }
        EXPECT_EQ(c.captured[0], srvwin_State.limits.flagsCaptured[0]);
        EXPECT_EQ(c.captured[1], srvwin_State.limits.flagsCaptured[1]);
        EXPECT_EQ(0, srvwin_State.gameOver);  // the once-a-second test ends it
        server_CheckWinConditions();
        EXPECT_EQ(c.winner, srvwin_State.gameOver ? srvwin_State.winner : -1);
        if (c.winner < 0) continue;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(SPS_STATISTICS, players[i]->state);
            // Exactly one more message than before: the ending is sent once to each of the two
            // players.
            EXPECT_EQ(before[i] + 1, gameOvers(players[i]));
        }
        // The reset at the top of the loop also clears the win counts, so the second win of team 2
        // in the table still reads 1.
        EXPECT_EQ(1, srvwin_State.teamWins[c.winner]);
    }
}

TEST_F(WinTest, DeathmatchLimitZeroEndsOnlyAtTimeOut) {
    ServerPlayer* p = player(1, 1);
    p->stats.word(STATS_ENEMY_KILLS) = 500;
    ServerWinLimits l{};
    l.timeLimited = 1;
    l.timeRemaining = 62;
    // The score limit is still 0 here, which means no limit: 500 kills do not end the game while
    // time remains.
    EXPECT_EQ(-1, over(0, l));
    l.scoreLimit = 500;
    // Reaching the limit of 500 ends the game, with winner 0 because deathmatch has no winning
    // team.
    EXPECT_EQ(0, over(0, l));
    // The game has ended above, so it is reset before the time-out ending can be tested by itself.
    srvwin_Reset();
    l.scoreLimit = 0;
    l.timeRemaining = 0;
    EXPECT_EQ(0, over(0, l));
}

TEST_F(WinTest, TeamKillsAndTimeOutTies) {
    server_TeamStats(2)->word(STATS_ENEMY_KILLS) = 7;
    server_TeamStats(1)->word(STATS_ENEMY_KILLS) = 7;
    ServerWinLimits l{};
    l.scoreLimit = 8;
    l.timeLimited = 1;
    l.timeRemaining = 10;
    // Seven kills each stay under the limit of 8 with time left. When the time is gone the same 7
    // to 7 is a tie, winner 0.
    EXPECT_EQ(-1, over(1, l));
    l.timeRemaining = 0;
    EXPECT_EQ(0, over(1, l));
    srvwin_Reset();
    server_TeamStats(2)->word(STATS_ENEMY_KILLS) = 8;
    l.timeRemaining = 10;
    EXPECT_EQ(2, over(1, l));
    // After the reset the counters hold just the game decided by the eighth kill: one win for team
    // 2 and one team game.
    EXPECT_EQ(1, srvwin_State.teamWins[2]);
    EXPECT_EQ(1, srvwin_State.teamGames);
}

// A hosted game's type and limits, as the host screen set them, reach the win test at every
// server start: one kill ends a team game with a kill limit of 1, its time runs from the whole
// length, and settings out of range start no limit and no endless count.
TEST_F(WinTest, TheHostedGamesLimitsEndItByKills) {
    // 30 minutes become 30 * 60 * 62 = 111600 frames. Zeros leave both limits off. A score limit
    // of -5 becomes 0, no limit, and 1 << 30 minutes is cut to the longest allowed time, since its
    // frame count would not fit 32 bits.
    const struct {
        int32_t scoreLimit, minutes;
        int32_t wantLimit, wantLimited, wantFrames, wantWinner;
    } cases[] = {{1, 30, 1, 1, 30 * 60 * 62, 2},
                 {0, 0, 0, 0, 0, -1},
                 {-5, 1 << 30, 0, 1, kServerMaxTimeLimitMinutes * 60 * 62, -1}};
    for (const auto& c : cases) {
        server_State.settings.gameType = 1;
        server_State.settings.scoreLimit = c.scoreLimit;
        server_State.settings.timeLimitMinutes = c.minutes;
        // The limits are taken from the settings when the server starts, so the settings are
        // written first and the running server is restarted.
        server_Stop();
        server_Start();
        // The first case ends its game, and that ending must be gone before the next check. The
        // limits have to survive this call, because they are read right after it.
        server_ClearGameOver();
        EXPECT_EQ(c.wantLimit, srvwin_State.limits.scoreLimit) << c.scoreLimit;
        EXPECT_EQ(c.wantLimited, srvwin_State.limits.timeLimited) << c.minutes;
        EXPECT_EQ(c.wantFrames, srvwin_State.limits.timeRemaining) << c.minutes;
        server_ClearTeamStats();
        player(1, 1);
        player(2, 2);
        // Team 2's single kill is written after the statistics are cleared. It meets the limit of
        // 1 in the first case and ends nothing where the limit is 0.
        server_TeamStats(2)->word(STATS_ENEMY_KILLS) = 1;
        server_CheckWinConditions();
        EXPECT_EQ(c.wantWinner, srvwin_State.gameOver ? srvwin_State.winner : -1) << c.scoreLimit;
    }
}

TEST_F(WinTest, MissionOverOnceSendsStatisticsToEveryone) {
    ServerPlayer* a = player(1, 1);
    ServerPlayer* b = player(2, 2);
    a->stats.word(STATS_EXPERIENCE) = 30;
    b->stats.word(STATS_EXPERIENCE) = 40;
    server_State.settings.gameType = 0;
    server_MissionOver(0);
    EXPECT_EQ(SPS_STATISTICS, a->state);
    EXPECT_EQ(SPS_STATISTICS, b->state);
    EXPECT_EQ(2, server_GameState);
    EXPECT_EQ(kGameOverDisplayFrames, srvwin_State.displayTimer);
    EXPECT_EQ(0, server_State.gameOn);
    EXPECT_EQ(0, a->fireWatch.on);
    int gameOvers = 0;
    for (const MsgNode* n = a->connection.queue.first; n; n = n->next) gameOvers += n->type == WIRE_GAME_OVER;
    EXPECT_EQ(1, gameOvers);
    // A copy, because the buffer lives in the shared win state and is built again further down.
    const std::vector<uint8_t> first(srvwin_State.buffer, srvwin_State.buffer + srvwin_State.bufferLength);
    EXPECT_EQ(2, srvwin_State.stats.rowCount);

    // A second end changes nothing.
    server_MissionOver(2);
    // The second call named team 2, yet the winner stays 0 and the mission is counted once.
    EXPECT_EQ(0, srvwin_State.winner);
    EXPECT_EQ(1, srvwin_State.missionsPlayed);
    EXPECT_EQ(first, std::vector<uint8_t>(srvwin_State.buffer, srvwin_State.buffer + srvwin_State.bufferLength));

    // The record is built the same way each time.
    server_BuildGameOverStats(1, 0);
    EXPECT_EQ(first, std::vector<uint8_t>(srvwin_State.buffer, srvwin_State.buffer + srvwin_State.bufferLength));
    // A first argument of 0 leaves an empty record, where 1 builds the full one.
    server_BuildGameOverStats(0, 0);
    EXPECT_EQ(0, srvwin_State.bufferLength);
}

// Fifty players make a record longer than one message: every connection stays open.
TEST_F(WinTest, LongRecordKeepsTheLinks) {
    // The fixture's server is already running, so it is stopped and started again with room for
    // fifty players.
    server_Stop();
    server_Reset();
    server_State.settings.maxPlayers = 50;
    server_Start();
    std::vector<ServerPlayer*> players;
    for (uint32_t id = 1; id <= 50; ++id) {
        // Odd ids join team 2 and even ids team 1, 25 on each side.
        ServerPlayer* p = player(id, uint8_t(id % 2 + 1));
        ASSERT_NE(nullptr, p);
        // Names filled to the last usable character make the rows long, which pushes the record
        // past MSG_MAX_PAYLOAD; the final byte is left for the terminator.
        std::memset(p->secondName, 'x', sizeof p->secondName - 1);
        players.push_back(p);
    }
    server_State.settings.gameType = 1;
    server_MissionOver(1);
    EXPECT_GT(srvwin_State.bufferLength, MSG_MAX_PAYLOAD);
    for (ServerPlayer* p : players) {
        EXPECT_EQ(0, p->connection.overflowed);
        EXPECT_EQ(SPS_STATISTICS, p->state);
    }
}

TEST_F(WinTest, SinglePlayEndingsByWinner) {
    // The hooks are lambdas without captures, so what they count has to be static. Statics outlive
    // a run of the test, hence the clearing below.
    static int victories, defeats, mutes;
    static std::vector<int32_t> cues;
    victories = defeats = mutes = 0;
    cues.clear();
    srvwin_State.hooks.startVictory = [] { ++victories; };
    srvwin_State.hooks.startDefeat = [] { ++defeats; };
    srvwin_State.hooks.muteWorldSounds = [] { ++mutes; };
    srvwin_State.hooks.musicCue = [](int32_t cue) { cues.push_back(cue); };
    server_SetNetworked(0);
    server_MissionOver(1);
    EXPECT_EQ(1, victories);
    // server_MissionOver does nothing while a game is over, so the flag is dropped by hand to end
    // a second game with the same hooks.
    srvwin_State.gameOver = 0;
    server_MissionOver(2);
    EXPECT_EQ(1, defeats);
    EXPECT_EQ(2, mutes);
    // The music cue equals the winner passed in, 1 and then 2, while the world sounds are muted at
    // both endings.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), cues);
    // A networked game ends without them.
    server_SetNetworked(1);
    srvwin_State.gameOver = 0;
    server_MissionOver(1);
    EXPECT_EQ(2, mutes);
    EXPECT_EQ(2u, cues.size());
}

TEST_F(WinTest, WinningTeamRankedBestFirst) {
    ServerPlayer* a = player(1, 1);
    ServerPlayer* b = player(2, 1);
    ServerPlayer* c = player(3, 2);
    a->stats.word(STATS_ENEMY_KILLS) = 3;
    b->stats.word(STATS_ENEMY_KILLS) = 5;
    // The highest score, 9 kills, is on the losing team and must not appear among the winners;
    // team 1 is listed as b with 5, then a with 3.
    c->stats.word(STATS_ENEMY_KILLS) = 9;
    server_State.settings.gameType = 1;
    server_MissionOver(1);
    // The list holds player slots and is read by index next, so a wrong count stops the test here.
    ASSERT_EQ(2, srvwin_State.winnerCount);
    EXPECT_EQ(b->slot, srvwin_State.winners[0]);
    EXPECT_EQ(a->slot, srvwin_State.winners[1]);
    // Deathmatch has no winning team.
    srvwin_Reset();
    server_State.settings.gameType = 0;
    server_MissionOver(1);
    EXPECT_EQ(0, srvwin_State.winnerCount);
}

TEST_F(WinTest, ZoneBitsByKindAndDistance) {
    ServerPlayer* a = player(1, 1);
    server_State.settings.gameType = 3;
    static ItemDef flagDef, hillDef, markerDef;
    flagDef.id = 4095;
    hillDef.id = 4091;
    markerDef.id = 6006;
    // Positions are 16.16 fixed point, so x << 16 is x whole units. The distances under test lie
    // along the x axis.
    auto place = [](DCB* o, ItemDef* def, int32_t x, uint8_t side) {
        o->def_index = 1;
        o->def = def;
        o->pos[0] = x << 16;
        o->side = side;
    };
    place(&dcb_Arrays.items[0], &flagDef, 19, 0);  // within 20 units
    place(&dcb_Arrays.items[1], &hillDef, 21, 0);  // beyond
    // The records are written directly into the arrays, so the counts that tell how many are in
    // use are set by hand too.
    dcb_Arrays.itemCount = 2;
    place(&dcb_Arrays.markers[0], &markerDef, 3, 2);
    // The marker is 3 units away and has a radius of its own of 5, so the player stands inside it.
    dcb_Arrays.markers[0].radius = 5 << 16;
    dcb_Arrays.markerCount = 1;
    server_CountZones();
    // Two of the three objects are in range and two bits are set; the item at 21 units adds none.
    EXPECT_EQ(1 | 4, a->zoneBits);
    // A destroyed person occupies no zone, and the count starts afresh: the bits found before are
    // gone.
    a->person->flags |= DCB_DESTROYED;
    server_CountZones();
    EXPECT_EQ(0, a->zoneBits);
}

TEST_F(WinTest, RespawnsCountedByUnitKind) {
    ServerPlayer* a = player(1, 1);
    // The person points at def_, so setting the kind after player() still takes effect.
    def_.unit_type = 3;
    server_CountRespawn(a->person);
    server_CountRespawn(a->person);
    // A null person is accepted and counted nowhere, kind 0 included.
    server_CountRespawn(nullptr);
    EXPECT_EQ(2, srvwin_State.respawnsByKind[3]);
    EXPECT_EQ(0, srvwin_State.respawnsByKind[0]);
}

TEST_F(WinTest, ColumnValues) {
    PlayerStats s{};
    // Words are numbered from 1 and hold ten times their number, so column 4 giving 40 shows that
    // it reads word 4.
    for (int w = 1; w <= kStatsWords; ++w) s.word(w) = w * 10;
    // Columns 18 and 28 give the same value, as do 22 and 29. The numbers 0 and 31 lie just
    // outside the columns and give 0.
    const std::pair<int32_t, int32_t> cases[] = {{1, 10},   {4, 40},   {5, 150},  {6, 80},   {17, 190}, {18, 210},
                                                 {28, 210}, {19, 270}, {20, 280}, {21, 3},   {22, 220}, {29, 220},
                                                 {23, 230}, {26, 260}, {27, 200}, {30, 290}, {0, 0},    {31, 0}};
    for (auto [column, value] : cases) EXPECT_EQ(value, server_ColumnValue(column, &s, 3)) << column;
    // Column 21 depends on word 3: it gave 3 above while that word was set, and gives -1 once it
    // is zero.
    s.word(3) = 0;
    EXPECT_EQ(-1, server_ColumnValue(21, &s, 3));
}

// The hold times grow a second at a time while a team occupies its zone and start again from 0 when
// it leaves; the team that held it for the hold limit wins before the time runs out.
TEST_F(WinTest, AZoneHeldForTheHoldLimitWins) {
    server_State.settings.gameType = 3;
    ServerWinLimits l{};
    l.holdLimitMinutes = 10;
    l.timeLimited = 1;
    // So much time is left that an ending can only come from the hold limit.
    l.timeRemaining = 100000;
    srvwin_State.limits = l;
    PlayerStats* held = server_TeamStats(3);
    ASSERT_NE(nullptr, held);
    held->word(STATS_ZONE_SECONDS) = 1;
    // One call stands for one second, and a nonzero zone word means the team is in its zone.
    for (int32_t s = 0; s < 300; ++s) server_CountHoldTimes();
    EXPECT_EQ(300, srvwin_State.holdSeconds[3]);
    held->word(STATS_ZONE_SECONDS) = 0;  // the team left its zone
    server_CountHoldTimes();
    EXPECT_EQ(0, srvwin_State.holdSeconds[3]);
    held->word(STATS_ZONE_SECONDS) = 1;
    // 599 seconds are one short of the 600 that 10 minutes make, so the game goes on; the next
    // call completes them.
    for (int32_t s = 0; s < 599; ++s) server_CountHoldTimes();
    EXPECT_EQ(-1, over(3, l));
    server_CountHoldTimes();
    EXPECT_EQ(600, srvwin_State.holdSeconds[3]);
    EXPECT_EQ(3, over(3, l));
}

}  // namespace
