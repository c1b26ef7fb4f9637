// The mission statistics the score page and the victory lines show: the host's single-play tally
// as the program hands it to the mission, and the saves; without the hook every counter is 0.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/client_text.h"
#include "client/gameover.h"
#include "engine/mission_clock.h"
#include "frontend/cfg.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "mission/mission.h"
#include "mission/mission_stats.h"
#include "net/netmode.h"
#include "program/mission_hooks.h"
#include "program/mission_stats_hooks.h"
#include "scratch.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_tally.h"
#include "server/server_win.h"

namespace {

// The counters are unlike one another where it matters, so a value copied into the wrong field
// shows up. The same tally is read twice, first without the program's hooks and then with them.
TEST(MissionStats, TheScorePageCountsWhatTheTallyCounted) {
    const MissionHooks kept = mission_State.hooks;
    srvtally_Reset();
    SrvtallyState& t = srvtally_State;
    t.scriptAwards = 2;
    t.objectiveSlots = 3;
    t.enemyTotal = 12;
    t.enemyHits[0] = 4;
    t.enemyHits[1] = 1;
    t.enemyHits[2] = 2;
    t.aiHits[TALLY_AI_ENEMY] = 3;
    t.friendlyHits = 1;
    t.aiHits[TALLY_AI_FRIENDLY] = 5;
    t.civilianHits = 6;
    t.aiHits[TALLY_AI_CIVILIAN] = 7;
    mission_State.savesAllowed = 5;
    mission_State.savesLeft = 4;

    MissionStats m{};
    // With the default hooks in place the filled tally must not reach the page. The saves left
    // still read 4, because they come from mission_State and not from a hook.
    mission_State.hooks = mission_DefaultHooks();
    mission_GetStats(&m);
    EXPECT_EQ(0, m.totalEnemies + m.enemy[0] + m.teamUnits[0] + m.friendlyUnits[0] + m.objectivesMet);
    EXPECT_EQ(4, m.savesLeft);

    program_InstallMissionHooks();
    mission_GetStats(&m);
    EXPECT_EQ(2, m.objectivesMet);
    EXPECT_EQ(3, m.objectivesTotal);
    EXPECT_EQ(12, m.totalEnemies);
    // The first three entries are the player's hits by kind of enemy and the fourth is the AI's
    // hits on enemies. The last two have no source in this tally and stay 0.
    EXPECT_EQ((std::vector<int32_t>{4, 1, 2, 3, 0, 0}), std::vector<int32_t>(m.enemy, m.enemy + 6));
    // Just the sum is checked here and for the civilians, so the order of the player's and the
    // AI's share within each pair is left open.
    EXPECT_EQ(1 + 5, m.teamUnits[0] + m.teamUnits[1]);
    EXPECT_EQ(6 + 7, m.friendlyUnits[0] + m.friendlyUnits[1]);
    EXPECT_EQ(5, m.saveSlots);
    EXPECT_EQ(4, m.savesLeft);

    srvtally_Reset();
    // mission_State is shared by the whole process, so the hooks found at the start go back for
    // the tests that follow.
    mission_State.hooks = kept;
    mission_State.savesAllowed = mission_State.savesLeft = 0;
}

// A single-play mission of campaign 1 ("camp12.bms", its second mission) at its end: the host's
// own record holds the player's counters and the tally what the player and the AI hit.
class MissionStatsEnd : public ::testing::Test {
protected:
    // The server must be started before its player record 0 can be filled. The mission table must
    // hold the running file before figures are gathered, since campaign and mission number are
    // taken from the entry with that file name.
    void SetUp() override {
        kept_ = mission_State.hooks;
        netmode_Reset();
        server_SetHost(1);
        server_Start();
        host_ = server_GetPlayer(0);
        ASSERT_NE(nullptr, host_);
        // Words count from 1, and each gets its own value (word 3 is 103), so a shift by one
        // between the server's record and the gathered figures is noticed.
        for (int32_t n = 1; n <= kServerStatsWords; ++n) host_->stats.word(n) = 100 + n;
        srvtally_Reset();
        SrvtallyState& t = srvtally_State;
        t.scriptAwards = 2;
        t.scriptPoints = 50;
        t.objectiveSlots = 3;
        t.objectivePersons = 1;
        t.enemyTotal = 12;
        t.enemyHits[0] = 4, t.enemyPoints[0] = 40;
        t.enemyHits[1] = 1, t.enemyPoints[1] = 15;
        t.enemyHits[2] = 2, t.enemyPoints[2] = 20;
        // Hits on civilians and friends carry negative points, which keeps the sign under test all
        // the way to the pilot's best score.
        t.civilianHits = 1, t.civilianPoints = -10;
        t.friendlyHits = 1, t.friendlyPoints = -5;
        t.objectiveHits = 3, t.objectivePoints = 30;
        t.aiHits[TALLY_AI_ENEMY] = 6, t.aiPoints[TALLY_AI_ENEMY] = 60;
        t.aiHits[TALLY_AI_CIVILIAN] = 2, t.aiPoints[TALLY_AI_CIVILIAN] = -20;
        t.aiHits[TALLY_AI_FRIENDLY] = 1, t.aiPoints[TALLY_AI_FRIENDLY] = -7;
        t.aiHits[TALLY_AI_OBJECTIVE] = 1, t.aiPoints[TALLY_AI_OBJECTIVE] = -9;
        server_Difficulty = 1;
        mtable_Reset();
        // A second entry of the same campaign, placed first, makes a lookup that merely takes the
        // first entry fail: it would give mission 1 instead of 2.
        std::strcpy(mtable_State.missions[0].fileName, "SAMPLE.BMS");
        mtable_State.missions[0].campaign = mtable_State.missions[0].mission = 1;
        std::strcpy(mtable_State.missions[1].fileName, "camp12.bms");
        mtable_State.missions[1].campaign = 1;
        mtable_State.missions[1].mission = 2;
        mtable_State.count = 2;
        mission_SetMissionFile("camp12.bms");
        // 5920 ticks at 62 to the second are 95 whole seconds; the 30 ticks left over must be
        // dropped, not rounded up.
        missionclock_State.tick = 62 * 95 + 30;
        mission_State.gameType = 2;
        mission_State.winner = 1;
        missionclock_State.gameover = 1;
        profile_Reset();
        // The index is set before the selection, so the current pilot is pilots[0], the one whose
        // file is examined later.
        cfg_Settings.player_index = 0;
        profile_SelectCurrent();
    }
    void TearDown() override {
        server_Stop();
        netmode_Reset();
        srvtally_Reset();
        server_Difficulty = 0;
        mtable_Reset();
        spmenu_State.chosen = nullptr;
        mission_SetMissionFile("");
        missionclock_State.tick = 0;
        mission_State.winner = -1;
        missionclock_State.gameover = 0;
        profile_Reset();
        mission_State.hooks = kept_;
    }
    // A copy by value, so hooks a test installs in mission_State cannot alter it before TearDown
    // puts it back.
    MissionHooks kept_;
    // Borrowed from the server and set in SetUp once the server runs; the fixture does not free
    // it.
    ServerPlayer* host_ = nullptr;
};

TEST_F(MissionStatsEnd, GathersTheFiguresOfTheFinishedMission) {
    // The new-game screen chose another mission; a linked mission replaced it, and the table's
    // entry of the running file counts.
    spmenu_State.chosen = &mtable_State.missions[0];
    ProfileMissionStats s;
    ASSERT_TRUE(program_GatherMissionStats(&s));
    EXPECT_EQ(0, s.networked);
    EXPECT_EQ(1, s.missionFinished);
    EXPECT_EQ(1, s.campaign);
    EXPECT_EQ(2, s.mission);
    EXPECT_EQ(1, s.endGame[ENDGAME_WINNER]);
    EXPECT_EQ(95, s.endGame[ENDGAME_SECONDS]);
    EXPECT_EQ(2, s.endGame[ENDGAME_GAME_TYPE]);
    // Word n lands at index 16 + n, so word 1 (101) is at 17.
    for (int32_t n = 1; n <= kServerStatsWords; ++n) EXPECT_EQ(100 + n, s.endGame[16 + n]) << n;
    // Script points (50) stand at index 7. From index 8 come pairs of hits and points: 4 and 40, 1
    // and 15, 2 and 20 for the player's enemies, then civilians, friends and objectives, then the
    // AI's pairs in a similar order. The zeros among the AI's pairs are enemy kinds it has no
    // separate count for.
    const std::vector<int32_t> record = {1,  2, 3,  12, 95, 1, 1, 50, 4, 40, 1,   15, 2,  20, 1,  -10, 1,
                                         -5, 3, 30, 6,  60, 0, 0, 0,  0, 2,  -20, 1,  -7, 1,  -9, 0};
    EXPECT_EQ(record, std::vector<int32_t>(s.spRecord, s.spRecord + kMissionRecordWords));

    // Not finished: the figures say so and the pilot gets nothing.
    missionclock_State.gameover = 0;
    // Single play still returns figures before the end, with winner and result at 0. A networked
    // game in the same state returns false, as checked below.
    ASSERT_TRUE(program_GatherMissionStats(&s));
    EXPECT_EQ(0, s.missionFinished);
    EXPECT_EQ(0, s.endGame[ENDGAME_WINNER]);
    EXPECT_EQ(0, s.spRecord[TALLY_REC_RESULT]);

    // A networked game that has not ended gives nothing to add.
    server_SetNetworked(1);
    EXPECT_FALSE(program_GatherMissionStats(&s));
}

TEST(MissionStatsClient, ANetworkedClientTakesItsCountersFromTheServersMessages) {
    netmode_Reset();
    server_SetNetworked(1);
    mission_SetGameType(1);  // a team game
    ProfileMissionStats s;
    EXPECT_FALSE(program_GatherMissionStats(&s));  // the game has not ended

    // The client has no tally of the host's to read, so winner, scores and team come from this
    // table and the counters from the text state's stats.
    GameOverTable over{};
    over.winner = 2;
    over.blueScore = 7;
    over.redScore = 9;
    over.playerCount = 1;
    over.players[0].team = 2;
    // The state keeps a pointer to this local, so it must be cleared before the test returns, or
    // it would dangle.
    clientgo_State.table = &over;
    clitext_Reset();
    clitext_State.hasStats = 1;
    for (int32_t i = 0; i < 15; ++i) clitext_State.stats.values[i] = 1000 + i;
    ASSERT_TRUE(program_GatherMissionStats(&s));
    EXPECT_EQ(1, s.networked);
    EXPECT_EQ(2, s.endGame[ENDGAME_WINNER]);
    EXPECT_EQ(2, s.endGame[ENDGAME_TEAM]);  // the player's row, the message naming no team
    EXPECT_EQ(9, s.endGame[ENDGAME_RED_SCORE]);
    // The message carries experience and item points, then counters 1 to 15.
    EXPECT_EQ(1000, s.endGame[16 + 27]);
    EXPECT_EQ(1001, s.endGame[16 + 28]);
    EXPECT_EQ(1002, s.endGame[16 + 1]);
    EXPECT_EQ(1004, s.endGame[16 + 3]);  // enemy kills
    // The step from message to counter is not constant: value 4 goes to counter 3, yet value 14
    // goes to counter 15. A plain shifted copy would put it at 13.
    EXPECT_EQ(1014, s.endGame[16 + 15]);
    EXPECT_EQ(0, s.endGame[16 + 16]);
    PilotRecord p{};
    ASSERT_EQ(1, profile_AddMissionStatsTo(&p, s));
    // Counter 3 is element 2 of the totals, which count from 0. Being networked, the game feeds
    // the multiplayer totals, and it is won because the player's team 2 is the winner.
    EXPECT_EQ(1004, p.mpTotals[2]);
    EXPECT_EQ(1, p.mpWon);

    // The table is reached through the pointer, so the next gathering sees this change without
    // setting it again.
    over.winner = 77;  // no team: none won
    ASSERT_TRUE(program_GatherMissionStats(&s));
    EXPECT_EQ(0, s.endGame[ENDGAME_WINNER]);

    clientgo_State.table = nullptr;
    clitext_Reset();
    netmode_Reset();
    mission_SetGameType(2);
}

TEST_F(MissionStatsEnd, TheMissionEndAddsThemToThePilotsFile) {
    testutil::ScratchDir dir;
    program_InstallMissionHooks();
    mission_State.hooks.missionStatsToProfile();
    // Reading the file back checks what was written to disk, not what the pilot in memory happens
    // to hold.
    ASSERT_TRUE(profile_ReadFrom("kqvplr.sav"));
    const PilotRecord& p = profile_State.pilots[0];
    const PilotMission& m = p.missions[0];
    EXPECT_EQ(1, m.campaign);
    EXPECT_EQ(2, m.mission);
    EXPECT_EQ(1, m.attempts);
    EXPECT_EQ(0, m.failed);
    // The sum is 173. The AI's -9 for an objective is in the record but is left out of the score.
    EXPECT_EQ(50 + 40 + 15 + 20 - 10 - 5 + 30 + 60 - 20 - 7, m.bestScore);
    EXPECT_EQ(2, m.b21);      // objectives met
    // The player's 3 alone; the AI's one objective hit is not added, unlike its hits on enemies,
    // civilians and friends.
    EXPECT_EQ(3, m.b20);      // objective persons hit
    EXPECT_EQ(4 + 6, m.c8);   // enemies of kind 0, the AI's with them
    EXPECT_EQ(1, m.c10);      // kind 1
    EXPECT_EQ(2, m.c12);      // other kinds
    EXPECT_EQ(1 + 2, m.c24);  // civilians
    EXPECT_EQ(1 + 1, m.c22);  // friends
    EXPECT_EQ(12, m.c14);
    EXPECT_EQ(95, m.c16);
    EXPECT_EQ(1, m.c18);
    // Campaigns count from 1 in the record and from 0 in this array, so campaign 1 is element 0.
    EXPECT_EQ(2, p.highestMission[0]);
    EXPECT_EQ(1, p.spWon);
    EXPECT_EQ(100 + 3, p.spTotals[2]);    // enemy kills
    EXPECT_EQ(100 + 11, p.spTotals[10]);  // shots fired
    EXPECT_EQ(0, p.mpTotals[2]);

    // A mission left before its end changes nothing.
    missionclock_State.gameover = 0;
    // The earlier file has to go first: if it stayed, the read below would succeed and prove
    // nothing about the second call.
    std::remove("kqvplr.sav");
    mission_State.hooks.missionStatsToProfile();
    EXPECT_FALSE(profile_ReadFrom("kqvplr.sav"));
    // Nor does a finished one when no pilot was read (a tool that plays without the front end).
    missionclock_State.gameover = 1;
    profile_Reset();
    mission_State.hooks.missionStatsToProfile();
    EXPECT_FALSE(profile_ReadFrom("kqvplr.sav"));
}

TEST_F(MissionStatsEnd, ABadOrShortRecordIsRefused) {
    // The fill pattern shows whether a refused call touched the buffer: after one word too few and
    // after a null pointer, the first word must still be 0x5a5a5a5a.
    int32_t words[kTallyRecordWords];
    std::memset(words, 0x5a, sizeof words);
    EXPECT_EQ(0, server_TallyRecord(words, kTallyRecordWords - 1, 1, 10));
    EXPECT_EQ(0, server_TallyRecord(nullptr, kTallyRecordWords, 1, 10));
    EXPECT_EQ(0x5a5a5a5a, words[0]);
    EXPECT_EQ(1, server_TallyRecord(words, kTallyRecordWords, 1, 10));

    ProfileMissionStats good;
    ASSERT_TRUE(program_GatherMissionStats(&good));
    const struct {
        int32_t word, value;
    } bad[] = {{ENDGAME_WINNER, 5},
               {ENDGAME_WINNER, -1},
               {ENDGAME_TEAM, 9},
               {kEndGameStatsWord + 2, -1},
               {kEndGameWords - 1, INT32_MIN}};
    for (const auto& b : bad) {
        // Each case spoils one word of a fresh copy of an accepted record, so the refusal can be
        // put down to that word.
        ProfileMissionStats s = good;
        s.endGame[b.word] = b.value;
        PilotRecord p{};
        EXPECT_EQ(0, profile_AddMissionStatsTo(&p, s)) << b.word << " " << b.value;
        // A refusal must leave the pilot wholly unchanged, so the record has to be checked before
        // anything is added to it.
        EXPECT_EQ(0, p.missions[0].attempts + p.spWon + p.spTotals[2]) << b.word;
    }
    // Huge counters stop at the largest int rather than wrapping.
    PilotRecord p{};
    p.spTotals[2] = INT32_MAX - 1;
    ProfileMissionStats huge = good;
    huge.endGame[kEndGameStatsWord + 2] = INT32_MAX;
    // Index 7 holds the script points. The other points add a net 123, which takes the score past
    // the largest int.
    huge.spRecord[7] = INT32_MAX;
    ASSERT_EQ(1, profile_AddMissionStatsTo(&p, huge));
    EXPECT_EQ(INT32_MAX, p.spTotals[2]);
    EXPECT_EQ(INT32_MAX, p.missions[0].bestScore);
}

// The mission's hooks the program installs: start-up refuses to go on while one holds its default.
TEST(MissionHooksInstalled, AnEntryLeftAtItsDefaultIsNamed) {
    const MissionHooks kept = mission_State.hooks;
    mission_State.hooks = mission_DefaultHooks();
    // With every hook at its default, one name is returned, this one; once all are filled the
    // answer is null.
    EXPECT_STREQ("clientStartDelay", mission_UnfilledHook());
    program_InstallMissionHooks();
    EXPECT_EQ(nullptr, mission_UnfilledHook());
    // Each case undoes one hook, by its default or by a null pointer, and both must count as
    // unfilled. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*leave)(MissionHooks& h, const MissionHooks& d);
    } cases[] = {
        {"overlayEnd", [](MissionHooks& h, const MissionHooks& d) { h.overlayEnd = d.overlayEnd; }},
        {"resetServerPlayers",
         [](MissionHooks& h, const MissionHooks& d) { h.resetServerPlayers = d.resetServerPlayers; }},
        {"tallyStats", [](MissionHooks& h, const MissionHooks&) { h.tallyStats = nullptr; }},
        {"missionFile", [](MissionHooks& h, const MissionHooks&) { h.missionFile = nullptr; }},
    };
    for (const Case& c : cases) {
        const MissionHooks installed = mission_State.hooks;
        c.leave(mission_State.hooks, mission_DefaultHooks());
        EXPECT_STREQ(c.name, mission_UnfilledHook());
        // Without this the gap of one case would remain in the next, and the name returned could
        // be that of the earlier hook.
        mission_State.hooks = installed;
    }
    mission_State.hooks = kept;
}

}  // namespace
