// Scoring rules, statistics events, the game information record and "score.ini".
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "client/hud_client.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "score_ini_writer.h"
#include "scratch.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_handlers.h"

namespace {

// Pins the exact results of the scoring code: counting events into a player's numbered words, the
// default rule table of each game type, points for a kill or objective, the packed game
// information record and the text form in score.ini. Tests of the rules work on a table built
// fresh for each test, and the event tests add two parties and four team records on top. The
// score.ini tests instead go through score_LoadTable and the shared table behind score_Table,
// which has to be reset after each one. Counters are compared word by word with everything unnamed
// expected to be zero, so a stray count fails as surely as a missing one.
struct ScoreTableFixture : ::testing::Test {
    ScoreRule table[kScoreRuleCount];
    void SetUp() override { score_BuildTable(table); }
};

using StatsWords = std::vector<std::pair<int32_t, int32_t>>;  // {word, value}

// Builds the wanted record from zeros plus the listed pairs, then compares words 1 to kStatsWords,
// so an empty list means the record was not touched at all. Word numbers start at 1, not 0.
void expectWords(const PlayerStats& s, const StatsWords& nonZero) {
    PlayerStats want{};
    for (auto [w, v] : nonZero) want.word(w) = v;
    for (int32_t w = 1; w <= kStatsWords; ++w) EXPECT_EQ(s.word(w), want.word(w)) << "word " << w;
}

TEST(StatsTest, CountEventTable) {
    struct Case {
        int32_t event, value, result;
        StatsWords words;
    };
    // Whenever an event changes a word, word 38 becomes 1 as well. Event 5 both counts and adds:
    // value 5 gives word 5 one more and word 7 five more. Events 25 and 26 add the value itself,
    // so a value of 0, or -3 on a total already at zero, succeeds yet leaves even word 38 alone.
    // Events -1, 0, 15 and 28 are refused with -1 and change nothing.
    const Case cases[] = {
        {1, 0, 0, {{1, 1}, {38, 1}}},
        {4, 0, 0, {{4, 1}, {38, 1}}},
        {5, 5, 0, {{5, 1}, {7, 5}, {38, 1}}},
        {6, 0, 0, {{8, 1}, {38, 1}}},
        {13, 0, 0, {{15, 1}, {38, 1}}},
        {14, 0, 0, {{16, 1}, {38, 1}}},
        {15, 0, -1, {}},
        {16, 0, 0, {{18, 1}, {38, 1}}},
        {24, 0, 0, {{26, 1}, {38, 1}}},
        {25, 0, 0, {}},
        {25, -4, 0, {{27, -4}, {38, 1}}},
        {26, -3, 0, {}},
        {26, 7, 0, {{28, 7}, {38, 1}}},
        {27, 0, 0, {{29, 1}, {38, 1}}},
        {0, 1, -1, {}},
        {28, 1, -1, {}},
        {-1, 1, -1, {}},
    };
    for (const Case& c : cases) {
        PlayerStats s{};
        EXPECT_EQ(stats_CountEvent(&s, c.event, c.value), c.result) << "event " << c.event;
        expectWords(s, c.words);
    }
}

// 5 - 9 would be -4 but the total stops at 0; since it moved from 5 to 0 the mark is set. A
// further -1 leaves 0 at 0, so the mark stays clear. The test zeroes the mark by hand before each
// step, otherwise the earlier event's mark would hide the result.
TEST(StatsTest, ItemPointsNeverBelowZeroAndMarkOnlyOnChange) {
    PlayerStats s{};
    stats_CountEvent(&s, 26, 5);
    s.word(STATS_CHANGED) = 0;
    stats_CountEvent(&s, 26, -9);
    EXPECT_EQ(s.word(STATS_ITEM_POINTS), 0);
    EXPECT_EQ(s.word(STATS_CHANGED), 1);
    s.word(STATS_CHANGED) = 0;
    stats_CountEvent(&s, 26, -1);
    EXPECT_EQ(s.word(STATS_CHANGED), 0);
    EXPECT_EQ(stats_Clear(&s), 0);
    expectWords(s, {});
}

// A lookup that fails gives -1, which must stay distinct from 0, the valid id of "none". The
// mixed-case name is found although names are stored in capitals, so the search ignores case. The
// table carries an extra end row with id -1 after its last field, and code that walks it can stop
// there.
TEST(StatsTest, FieldNames) {
    EXPECT_EQ(stats_FieldByName("none"), 0);
    EXPECT_EQ(stats_FieldByName("NumVudavoEnemyKills"), 30);
    EXPECT_EQ(stats_FieldByName("bogus"), -1);
    EXPECT_EQ(stats_FieldTable()[kStatsFieldCount].id, -1);
    EXPECT_STREQ(stats_FieldName(21), "NUMSHOTSPERKILL");
    EXPECT_EQ(stats_FieldName(31), nullptr);
}

TEST_F(ScoreTableFixture, DefaultTables) {
    // {type, index, value}
    const int32_t cases[][3] = {
        {0, SCORE_ENEMYKILL, 5},
        {3, SCORE_ENEMYKILL, 0},
        {7, SCORE_CAPTUREDFLAG, 40},
        {8, SCORE_SAVEDFLAG, 0},
        {7, SCORE_SAVEDFLAG, 20},
        {5, SCORE_DESTROYEDTARGET, 50},
        {0, SCORE_FRATRICIDE, 0},
        {4, SCORE_FRATRICIDE, 0},
        {1, SCORE_FRATRICIDE, -20},
        {4, SCORE_INTHEZONEBONUS, 3},
        {2, SCORE_REVIVE, 0},
        {1, SCORE_MEDICSAVE, 10},
        {8, SCORE_FLAGCARRIERKILLBONUS, 15},
        {8, SCORE_MEINZONEKILLBONUS, 10},
        {6, SCORE_THEMINMYZONEKILLBONUS, 10},
        {2, SCORE_DIED, -2},
        {6, SCORE_ZONEQUANTUM, 5},
        {0, SCORE_VUDAVODISTANCEMAX, 900},
        {8, SCORE_VUDAVOENEMYKILLBONUS, 5},
        {0, SCORE_PSPTAKEOVER, 0},
        {2, SCORE_PSPTAKEOVER, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(table[c[0]].points[c[1]], c[2]) << c[0] << "/" << c[1];
    // Column counts by game type, 0 to 8. They are the defaults that a score.ini block replaces
    // only when it has FIELD lines of its own.
    const int32_t counts[kScoreRuleCount] = {8, 13, 4, 16, 11, 15, 15, 16, 17};
    for (int32_t t = 0; t < kScoreRuleCount; ++t) {
        EXPECT_EQ(table[t].columnCount, counts[t]) << t;
        EXPECT_STREQ(table[t].name, score_TypeName(t));
    }
    // AD differs from SD only by where NUMTHEMINMYZONEKILLS stands.
    EXPECT_EQ(table[6].columns[4].field, 23);
    EXPECT_EQ(table[5].columns[5].field, 23);
    EXPECT_EQ(table[8].columns[3].field, 29);
    // A column can be in the table yet hidden, and columnCount includes it: type 0 has eight
    // columns, of which index 3 has shown 0 and index 7, the last, has shown 1.
    EXPECT_EQ(table[0].columns[3].shown, 0);
    EXPECT_EQ(table[0].columns[7].field, 21);
    EXPECT_EQ(table[0].columns[7].shown, 1);
}

// The bonus grows with distance between two limits and is flat outside them: 100 and below give 0,
// 101 gives 1, 500 gives 11, and from 900 on it stays at 20.
TEST_F(ScoreTableFixture, VudavoBonus) {
    const int32_t cases[][2] = {{500, 11}, {100, 0}, {50, 0}, {900, 20}, {5000, 20}, {101, 1}};
    for (const auto& c : cases) EXPECT_EQ(score_VudavoBonus(&table[1], c[0]), c[1]) << c[0];
    // With both pairs of limits reversed the answers must be the same, so the function has to
    // order each pair itself. The swap stays within this test because SetUp rebuilds the table.
    std::swap(table[1].points[SCORE_VUDAVOBONUSMIN], table[1].points[SCORE_VUDAVOBONUSMAX]);
    std::swap(table[1].points[SCORE_VUDAVODISTANCEMIN], table[1].points[SCORE_VUDAVODISTANCEMAX]);
    for (const auto& c : cases) EXPECT_EQ(score_VudavoBonus(&table[1], c[0]), c[1]) << "swapped " << c[0];
}

PlayerStats g_scoreTeams[4];
// Stands in for the lookup that score_EventParties calls to reach a side's team record. It is
// given only a side number, so the records are global and the fixture's SetUp zeroes them. A side
// outside 0 to 3 has no team and yields null.
PlayerStats* scoreTestTeam(int32_t side) { return side >= 0 && side < 4 ? &g_scoreTeams[side] : nullptr; }

struct ScoreEventFixture : ScoreTableFixture {
    PlayerStats pa{}, pb{};
    ScoreParty a{}, b{};
    // Hides the base SetUp, so it has to call it; without that the rule table would hold no rules.
    void SetUp() override {
        ScoreTableFixture::SetUp();
        std::memset(g_scoreTeams, 0, sizeof g_scoreTeams);
    }
    // Resets both parties but not the counters pa and pb they point to, so a test that fires
    // several events must clear pa itself. Types 0 and 4 get no team record even though the sides
    // are still filled in.
    void parties(int32_t type, int32_t sideA, int32_t sideB) {
        const bool ffa = type == 0 || type == 4;
        a = {};
        b = {};
        a.player = &pa;
        b.player = &pb;
        a.side = sideA;
        b.side = sideB;
        a.team = ffa ? nullptr : scoreTestTeam(sideA);
        b.team = ffa ? nullptr : scoreTestTeam(sideB);
    }
    // Party a is the one that acts and is credited, b the other one, for instance the victim. The
    // rule row and the type number are passed separately and have to agree.
    int32_t fire(int32_t type, int32_t event, int32_t* bonus = nullptr) {
        return score_EventParties(&table[type], type, &a, event, &b, scoreTestTeam, bonus);
    }
};

TEST_F(ScoreEventFixture, FreeForAllKillTouchesNoTeam) {
    for (int32_t type : {0, 4}) {
        // Both parties are on side 1 on purpose. In types 0 and 4 that is still an enemy kill,
        // while the same pairing in type 1 counts as fratricide.
        parties(type, 1, 1);
        ASSERT_EQ(fire(type, SCORE_EV_KILL), 0);
        EXPECT_EQ(pa.word(STATS_ENEMY_KILLS), 1) << type;
        for (const PlayerStats& t : g_scoreTeams) expectWords(t, {});
        pa = {};
    }
}

TEST_F(ScoreEventFixture, KillOrderAndBonuses) {
    parties(3, 1, 2);
    b.flags = 0x10000000u | 0x8000u | 0x10000u;
    b.carriesFlag = 1;
    b.charClass = 7;
    // Bit 0 stands for the hill and bit n for side n's zone. The victim is on side 2, so both
    // parties hold 1 + 4 = 5.
    b.zoneBits = 1 | (1 << 2);  // in the hill and in its own side's zone
    a.zoneBits = 1 | (1 << 2);  // in the hill and in the victim's side's zone
    ASSERT_EQ(fire(3, SCORE_EV_KILL), 0);
    // The terms add up to 35. The plain kill is worth 0 in type 3, so the whole amount comes from
    // the bonuses.
    const int32_t xp = 0 + 0 + 10 + 5 + 5 + 5 + 5 + 5 + 0 + 0;
    expectWords(pa,
                {{3, 1}, {16, 1}, {18, 1}, {19, 1}, {29, 1}, {21, 1}, {22, 1}, {25, 1}, {26, 1}, {27, xp}, {38, 1}});
    // The killer's team gets the same counts and the same 35 points as the killer. The victim's
    // record stays empty, because a death is scored by its own event, SCORE_EV_DIED.
    expectWords(g_scoreTeams[1],
                {{3, 1}, {16, 1}, {18, 1}, {19, 1}, {29, 1}, {21, 1}, {22, 1}, {25, 1}, {26, 1}, {27, xp}, {38, 1}});
    expectWords(pb, {});
}

TEST_F(ScoreEventFixture, SuicideFratricideAndAiKills) {
    parties(1, 1, 1);
    // Passing the same party as killer and victim is what makes it a suicide: word 1 and -2
    // points. Two different parties on one side give word 2 and -20 instead.
    ASSERT_EQ(score_EventParties(&table[1], 1, &a, SCORE_EV_KILL, &a, scoreTestTeam, nullptr), 0);
    expectWords(pa, {{1, 1}, {27, -2}, {38, 1}});
    pa = {};
    ASSERT_EQ(fire(1, SCORE_EV_KILL), 0);
    expectWords(pa, {{2, 1}, {27, -20}, {38, 1}});
    pa = {};
    // A party without a player record is accepted and the call still returns 0, but neither side
    // of the kill is counted, whichever of the two is the AI.
    b.player = nullptr;  // an AI victim
    ASSERT_EQ(fire(1, SCORE_EV_KILL), 0);
    a.player = nullptr;  // an AI killer
    b.player = &pb;
    ASSERT_EQ(fire(1, SCORE_EV_KILL), 0);
    expectWords(pa, {});
    expectWords(pb, {});
}

TEST_F(ScoreEventFixture, VudavoKillBonusAt500) {
    parties(1, 1, 2);
    b.flags = 0x100;
    // Positions are 16.16 fixed point, so this puts the victim 500 units from the killer at the
    // origin. That distance earns 11, which comes back through the bonus pointer and is added to
    // the 5 points for the kill, 16 in all.
    b.pos[0] = 500 << 16;
    int32_t bonus = -1;
    ASSERT_EQ(fire(1, SCORE_EV_KILL, &bonus), 0);
    EXPECT_EQ(bonus, 11);
    EXPECT_EQ(pa.word(20), 1);
    EXPECT_EQ(pa.word(STATS_EXPERIENCE), 5 + 11);
}

TEST_F(ScoreEventFixture, EventsTable) {
    struct Case {
        int32_t type, event, result;
        StatsWords player;
    };
    // The zone tick adds one to word 5, the zone quantum of 5 to word 7 and 3 points to word 27.
    // Events 0 and 14 lie outside the valid range and are refused like the unused one, with no
    // word changed.
    const Case cases[] = {
        {7, SCORE_EV_FLAG_SAVED, 0, {{9, 1}, {27, 20}, {38, 1}}},
        {5, SCORE_EV_TARGET_DESTROYED, 0, {{10, 1}, {27, 50}, {38, 1}}},
        {1, SCORE_EV_SHOT_FIRED, 0, {{11, 1}, {38, 1}}},
        {1, SCORE_EV_MEDIC_SAVE, 0, {{12, 1}, {27, 10}, {38, 1}}},
        {1, SCORE_EV_PSP_TAKEOVER, 0, {{15, 1}, {27, 15}, {38, 1}}},
        {1, SCORE_EV_DIED, 0, {{4, 1}, {27, -2}, {38, 1}}},
        {3, SCORE_EV_ZONE_TICK, 0, {{5, 1}, {7, 5}, {27, 3}, {38, 1}}},
        {1, SCORE_EV_UNUSED, -1, {}},
        {1, 0, -1, {}},
        {1, 14, -1, {}},
    };
    for (const Case& c : cases) {
        parties(c.type, 1, 2);
        pa = {};
        EXPECT_EQ(fire(c.type, c.event), c.result) << c.event;
        expectWords(pa, c.player);
    }
    parties(1, 1, 2);
    // The type number is checked by itself: 9 is refused although the rule row passed with it is a
    // valid one.
    EXPECT_EQ(score_EventParties(&table[1], 9, &a, 1, &b, scoreTestTeam, nullptr), -1);
}

TEST_F(ScoreEventFixture, FlagCaptureCreditsTheFlagsOpponent) {
    // Pairs of flag item and the side that earns the 40 points. The flag decides this, not the
    // capturer's side: the player is on side 3, yet item 4091 pays side 2. Item 17 belongs to no
    // side, and -1 matches none in the loop below, so all four teams must stay at 0 while the
    // player still gets the capture.
    const int32_t cases[][2] = {{4091, 2}, {4093, 1}, {4095, 3}, {17, -1}};
    for (const auto& c : cases) {
        std::memset(g_scoreTeams, 0, sizeof g_scoreTeams);
        parties(7, 3, 1);
        pa = {};
        b.flagItemId = c[0];
        ASSERT_EQ(fire(7, SCORE_EV_FLAG_CAPTURED), 0);
        EXPECT_EQ(pa.word(STATS_FLAGS_CAPTURED), 1);
        for (int32_t side = 0; side < 4; ++side)
            EXPECT_EQ(g_scoreTeams[side].word(STATS_EXPERIENCE), side == c[1] ? 40 : 0) << c[0] << " side " << side;
    }
}

// Each word holds a different number, so the answer shows which one a type ranks by. Types 3 and 4
// return the caller's third argument, here 99. Type 9 still ranks by captured flags, and type 10
// gives 0.
TEST(ScoreRankTest, RankValues) {
    PlayerStats s{};
    s.word(STATS_ENEMY_KILLS) = 3;
    s.word(STATS_EXPERIENCE) = 4;
    s.word(STATS_TARGETS_DESTROYED) = 5;
    s.word(STATS_FLAGS_CAPTURED) = 6;
    const int32_t want[] = {3, 3, 4, 99, 99, 5, 5, 6, 6, 6, 0};
    for (int32_t t = 0; t <= 10; ++t) EXPECT_EQ(score_RankValue(&s, t, 99), want[t]) << t;
}

TEST(GameInfoTest, PackUnpackWithEightLimits) {
    GameInfo in{};
    in.valid = 1;
    std::strcpy(in.gameName, "Ridge Game");
    std::strcpy(in.mission, "Dusk Over Tarn");
    in.gameType = 7;
    in.maxPlayers = 32;
    in.elapsed = 123456;
    // Points run from -20 to 64 and the limits start at -7, so a sign lost in packing would show.
    for (int32_t i = 0; i < kScorePointCount; ++i) in.points[i] = i * 3 - 20;
    in.limitCount = 8;
    for (int32_t i = 0; i < 8; ++i) in.limits[i] = {i + 1, 1000 * i - 7};
    uint8_t buf[512];
    int32_t len = 0;
    ASSERT_EQ(score_PackGameInfo(&in, buf, sizeof buf, &len), 0);
    // Two names with their end zeros (11 and 15), one byte each for type and player count, four
    // for the elapsed time, 29 points of four bytes, a limit count, and eight limits of one kind
    // byte and a four-byte value: 189 bytes.
    EXPECT_EQ(len, 11 + 15 + 1 + 1 + 4 + 29 * 4 + 1 + 8 * 5);
    GameInfo out{};
    ASSERT_EQ(score_UnpackGameInfo(&out, buf, len), 0);
    EXPECT_EQ(out.valid, 1);
    EXPECT_STREQ(out.gameName, "Ridge Game");
    EXPECT_STREQ(out.mission, "Dusk Over Tarn");
    EXPECT_EQ(out.gameType, 7);
    EXPECT_EQ(out.maxPlayers, 32);
    EXPECT_EQ(out.elapsed, 123456);
    EXPECT_EQ(std::memcmp(out.points, in.points, sizeof in.points), 0);
    ASSERT_EQ(out.limitCount, 8);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(out.limits[i].value, in.limits[i].value);
    EXPECT_EQ(score_GameInfoValue(&out, 28), in.points[28]);
    EXPECT_EQ(score_GameInfoValue(&out, 29), 0);
    ASSERT_NE(score_GameInfoLimit(&out, 7), nullptr);
    EXPECT_EQ(score_GameInfoLimit(&out, 8), nullptr);
    // Every cut-short length is refused and leaves the record cleared.
    for (int32_t n = 0; n < len; ++n) {
        GameInfo cut{};
        EXPECT_EQ(score_UnpackGameInfo(&cut, buf, n), -1) << n;
        EXPECT_EQ(cut.valid, 0);
    }
    // A small buffer: nothing written past it, the length still counts everything.
    uint8_t small[20];
    // Only 16 of the 20 bytes are offered, so byte 16 is a guard. Packing still returns 0 and
    // reports 189, so a caller has to compare the length with its buffer to notice that the record
    // did not fit.
    std::memset(small, 0xee, sizeof small);
    ASSERT_EQ(score_PackGameInfo(&in, small, 16, &len), 0);
    EXPECT_EQ(len, 11 + 15 + 1 + 1 + 4 + 29 * 4 + 1 + 8 * 5);
    EXPECT_EQ(small[16], 0xee);
    score_ClearGameInfo(&in);
    EXPECT_EQ(score_PackGameInfo(&in, buf, sizeof buf, &len), -1);
    EXPECT_EQ(score_GameInfoElapsed(&in), 0);
}

// The game clock the HUD shows counts up from the game's start: the host notes the start, the
// game's name and the mission's title when the mission first fills the record, and the clock adds
// the time since the record was filled; a client that unpacks the host's record goes on from the
// host's elapsed time.
TEST(GameInfoTest, TheGameClockCountsUpFromTheGamesStartOnTheHostAndAClient) {
    // Host and network mode are shared by the whole process, so they are noted here and put back
    // at the end for the tests that follow.
    const int32_t keptHost = netmode_State.host, keptNet = netmode_State.networked;
    server_SetHost(1);
    server_SetNetworked(1);
    str_Copy(srvmsg_State.gameName, sizeof srvmsg_State.gameName, "Dusk Patrol");
    str_Copy(srvmsg_State.missionTitle, sizeof srvmsg_State.missionTitle, "Village");
    server_BeginGameInfo();
    EXPECT_STREQ("Dusk Patrol", server_GameInfo.gameName);
    EXPECT_STREQ("Village", server_GameInfo.mission);
    const int32_t start = client_GetGameClock();
    EXPECT_GE(start, 0);
    // The clock counts 62 ticks a second, so 31 is half a second. Later, 400 ms must give at least
    // 400 * 62 / 1000 = 24 ticks; the upper bound of three seconds leaves room for a slow machine.
    EXPECT_LT(start, 31) << "half a second at most after the start";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int32_t later = client_GetGameClock();
    EXPECT_GE(later - start, 400 * 62 / 1000) << "0.4 s of ticks passed";
    EXPECT_LT(later - start, 62 * 3);
    // Built again (as a client's request does), the host's record keeps the game's start.
    server_BuildGameInfo();
    EXPECT_GE(client_GetGameClock(), later);
    // A client unpacks the host's record and counts on from it.
    uint8_t b[512];
    int32_t n = 0;
    ASSERT_EQ(0, score_PackGameInfo(&server_GameInfo, b, sizeof b, &n));
    // From here the process acts as a client, and its clock runs from gameinfo_State, the record
    // filled by the unpacking below.
    server_SetHost(0);
    ASSERT_EQ(0, score_UnpackGameInfo(&gameinfo_State, b, n));
    const int32_t joined = client_GetGameClock();
    EXPECT_GE(joined, later);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(client_GetGameClock() - joined, 200 * 62 / 1000);
    score_ClearGameInfo(&gameinfo_State);
    srvmsg_Reset();
    server_SetHost(keptHost);
    server_SetNetworked(keptNet);
}

TEST(GameInfoTest, UnpackKeepsEightKnownKinds) {
    // A record built by hand: names "a" and "m", type 3, 9 players and an elapsed time of 0,
    // followed by 29 zero points and a count of 11 limits.
    std::vector<uint8_t> b = {'a', 0, 'm', 0, 3, 9, 0, 0, 0, 0};
    b.resize(b.size() + 29 * 4, 0);
    b.push_back(11);
    for (int i = 0; i < 11; ++i) {
        // The kinds come out as 9, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3. Kind 9 is unknown and is skipped,
        // which leaves ten; the record has room for eight, so the last two are dropped without
        // refusing the whole record.
        b.push_back(static_cast<uint8_t>(i == 0 ? 9 : i % 8 + 1));
        for (int k = 0; k < 4; ++k) b.push_back(0);
    }
    GameInfo out{};
    ASSERT_EQ(score_UnpackGameInfo(&out, b.data(), static_cast<int32_t>(b.size())), 0);
    EXPECT_EQ(out.limitCount, 8);
    for (int32_t i = 0; i < 8; ++i) EXPECT_LE(out.limits[i].kind, 8);
}

// ---- score.ini -------------------------------------------------------------------------------

TEST(ScoreIniTest, ReadLineEnds) {
    // CR LF, a lone CR and a lone LF each end one line, and two LFs in a row give an empty line.
    // The buffer holds three characters and the end zero, so "ghijkl" comes back in two pieces.
    const char* text = "ab\r\ncd\ref\n\nghijkl";
    const char* next = text;
    char line[4];
    std::vector<std::string> got;
    // The test has to be >= 0, since an empty line is a valid result and must not end the loop.
    // The end of the text is -2, bad arguments are -1.
    while (score_ReadLine(text, &next, line, sizeof line) >= 0) {
        got.emplace_back(line);
        text = next;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd", "ef", "", "ghi", "jkl"}));
    EXPECT_EQ(score_ReadLine(nullptr, &next, line, 4), -1);
    EXPECT_EQ(score_ReadLine("x", &next, line, 0), -1);
    EXPECT_EQ(score_ReadLine("", &next, line, 4), -2);
}

TEST(ScoreIniTest, WrittenFormStartsAsTheFormSays) {
    const std::string t = scoreini_Defaults();
    const std::string head =
        "//---------------------------------------------------\r\n"
        "// Quorvex Score INI file\r\n"
        "//---------------------------------------------------\r\n"
        "\r\nVERSION 20\r\nVERSION2 1\r\n\r\n// FIELD \"NUMSUICIDES\"\r\n";
    EXPECT_EQ(t.compare(0, head.size(), head), 0);
    EXPECT_NE(t.find("// FIELD \"NUMVUDAVOENEMYKILLS\"\r\n\r\n\r\n\r\nGAMETYPE \"DM\"\r\n\r\n"
                     "FIELD \"EXPERIENCEPOINTS\" 1\r\n"),
              std::string::npos);
    EXPECT_NE(t.find("FIELD \"NUMSHOTSPERKILL\" 1\r\n\r\nVAR \"CAPTUREDFLAG\" 0\r\n"), std::string::npos);
    EXPECT_NE(t.find("VAR \"FRATRICIDE\" -20\r\n"), std::string::npos);
    const std::string tail = "VAR \"VUDAVOENEMYKILLBONUS\" 5\r\n";
    EXPECT_EQ(t.compare(t.size() - tail.size(), tail.size(), tail), 0);
    EXPECT_EQ(t.find("// FIELD \"NONE\""), std::string::npos);
}

// score_LoadTable fills a table shared by the whole process, so TearDown resets it; rules read
// from one test's file would otherwise reach the next test.
struct ScoreIniFixture : ::testing::Test {
    testutil::ScratchDir dir;
    void TearDown() override { score_Reset(); }
};

TEST_F(ScoreIniFixture, MissingFileIsWrittenAndReadsBackUnchanged) {
    // With no file present the first load writes the defaults. The second reads them back and must
    // give the same table byte for byte, without rewriting the file or leaving a backup.
    ASSERT_EQ(score_LoadTable(), 0);
    EXPECT_EQ(testutil::readText("score.ini"), scoreini_Defaults());
    ScoreRule before[kScoreRuleCount];
    std::memcpy(before, score_Table(), sizeof before);
    ASSERT_EQ(score_LoadTable(), 0);
    EXPECT_EQ(std::memcmp(before, score_Table(), sizeof before), 0);
    EXPECT_EQ(testutil::readText("score.ini"), scoreini_Defaults());
    EXPECT_FALSE(testutil::fileExists("score.ini.bak"));
}

TEST_F(ScoreIniFixture, EditedFileTakesEffect) {
    ASSERT_TRUE(scoreini_WriteFile("score.ini", scoreini_Edited()));
    ASSERT_EQ(score_LoadTable(), 0);
    const ScoreRule& ctf = score_Table()[7];
    // FIELD lines replace a type's columns instead of adding to them: type 7 has 16 by default and
    // keeps just the two in the file.
    ASSERT_EQ(ctf.columnCount, 2);
    EXPECT_EQ(ctf.columns[0].field, 19);
    EXPECT_EQ(ctf.columns[0].shown, 1);  // 257 keeps its low 8 bits
    EXPECT_EQ(ctf.columns[1].field, 3);
    EXPECT_EQ(ctf.points[SCORE_ENEMYKILL], 9);
    EXPECT_EQ(ctf.points[SCORE_VUDAVOBONUSMAX], 30);
    EXPECT_EQ(score_Table()[0].points[SCORE_SUICIDE], -7);          // after a lone CR
    EXPECT_EQ(score_Table()[0].columnCount, 8);                     // a block without FIELD lines keeps its columns
    EXPECT_EQ(testutil::readText("score.ini"), scoreini_Edited());  // not rewritten
}

TEST_F(ScoreIniFixture, OldVersion2ValueKeepsDefaultAndRewrites) {
    ASSERT_TRUE(scoreini_WriteFile("score.ini", scoreini_OldVersion2()));
    ASSERT_EQ(score_LoadTable(), 0);
    // The file's own value of 7 is kept, while the largest bonus stays at the default 20. The old
    // text goes to score.ini.bak before the file is written anew.
    EXPECT_EQ(score_Table()[1].points[SCORE_ENEMYKILL], 7);
    EXPECT_EQ(score_Table()[1].points[SCORE_VUDAVOBONUSMAX], 20);
    EXPECT_EQ(testutil::readText("score.ini.bak"), scoreini_OldVersion2());
    const std::string rewritten = testutil::readText("score.ini");
    EXPECT_NE(rewritten.find("VERSION2 1\r\n"), std::string::npos);
    EXPECT_NE(rewritten.find("GAMETYPE \"TDM\"\r\n"), std::string::npos);
    ScoreRule again[kScoreRuleCount];
    // The table is filled with defaults first because reading the file only overlays what it
    // names. The 7 found afterwards proves that the rewrite carried the edited value over.
    score_BuildTable(again);
    score_ReadIni(again, "score.ini");
    EXPECT_EQ(again[1].points[SCORE_ENEMYKILL], 7);
}

TEST_F(ScoreIniFixture, OtherVersionOrEmptyIsReplacedAndKept) {
    // Nothing is taken from such a file: DIED stays at -2 despite the 9 in the text. The second
    // pass finds the first one's backup in place, so this also checks that an existing backup is
    // replaced.
    for (const std::string& text : {std::string(""), std::string("VERSION 19\r\nGAMETYPE DM\r\nVAR DIED 9\r\n")}) {
        ASSERT_TRUE(scoreini_WriteFile("score.ini", text));
        ASSERT_EQ(score_LoadTable(), 0);
        EXPECT_EQ(score_Table()[0].points[SCORE_DIED], -2);
        EXPECT_EQ(testutil::readText("score.ini"), scoreini_Defaults());
        EXPECT_EQ(testutil::readText("score.ini.bak"), text);
    }
}

TEST_F(ScoreIniFixture, HostileFileIsBounded) {
    ASSERT_TRUE(scoreini_WriteFile("score.ini", scoreini_Hostile()));
    ASSERT_EQ(score_LoadTable(), 0);
    EXPECT_EQ(score_Table()[0].points[SCORE_DIED], -2);  // lines before a known GAMETYPE are ignored
    // Surplus FIELD lines stop at the column limit, and a number too large for 32 bits becomes
    // INT32_MAX instead of wrapping round.
    EXPECT_EQ(score_Table()[8].columnCount, kScoreMaxColumns);
    EXPECT_EQ(score_Table()[8].points[SCORE_DIED], INT32_MAX);
    EXPECT_EQ(score_WriteIni(score_Table(), nullptr), -1);
    EXPECT_EQ(score_WriteIni(score_Table(), "no/such/folder/score.ini"), -1);
}

}  // namespace
