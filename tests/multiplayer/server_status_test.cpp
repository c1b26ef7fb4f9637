// The dedicated server's status display: its slot columns, the line forms, the redraw pace and the
// clock.
#include "server_fixture.h"

#include "client/mp_controls.h"
#include "mission/mission.h"
#include "net/net.h"
#include "program/loop.h"
#include "program/status_hooks.h"
#include "server/server_status.h"
#include "server/server_win.h"
#include "server/stats.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test puts the server, its players or the mission state into a known condition and then
// compares what the status display would draw with fixed text and positions. Most of them go
// through lines(), which takes the whole page as a list; the slot lines come first in slot order,
// so slot n is entry n - 1. The status and win states are globals shared by all the tests, so they
// are reset before and after each one. Overlays and bar figures arrive through hooks, which a test
// installs first and clears at its end.
class StatusTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        srvstat_Reset();
        srvwin_Reset();
    }
    void TearDown() override {
        srvstat_Reset();
        srvwin_Reset();
        MpServer::TearDown();
    }
    // The buffer starts at the full limit and shrinks to the count the call returns, so size() is
    // the number of lines really produced.
    std::vector<StatusLine> lines() {
        std::vector<StatusLine> out(kStatusMaxLines);
        out.resize(size_t(server_StatusLines(out.data(), kStatusMaxLines)));
        return out;
    }
};

// A limit of 17 players gives 18 records. A column holds 17 rows, 28 apart: row 17 sits at 48 + 28
// * 16 = 496, and slot 18 starts again at the top, at x 250.
TEST_F(StatusTest, EighteenRecordsMakeTwoColumns) {
    server_Stop();
    server_Reset();
    // The limit is set between the reset and the start, because the table is counted only after
    // the start.
    server_State.settings.maxPlayers = 17;
    server_Start();
    ASSERT_EQ(18, server_Table()->count);
    const auto all = lines();
    ASSERT_GE(all.size(), 18u);
    EXPECT_EQ(10, all[0].x);
    EXPECT_EQ(48, all[0].y);
    EXPECT_EQ(10, all[16].x);
    EXPECT_EQ(48 + 28 * 16, all[16].y);
    EXPECT_EQ(250, all[17].x);  // slot 18: the empty line of the second column
    EXPECT_EQ(48, all[17].y);
    EXPECT_STREQ("", all[17].text);
    EXPECT_EQ(0, std::strncmp(all[0].text, "#01 ", 4));
}

// Five seconds of silence are shown, one is not, and a ping of 0 adds no bracket.
TEST_F(StatusTest, PlayerLinesShowSilenceAndPing) {
    struct Case {
        int32_t silent;
        uint32_t ping;
        const char* tail;
    } cases[] = {{5, 0, ":bob (5)"}, {1, 0, ":bob"}, {0, 120, ":bob [120!ms]"}};
    ServerPlayer* p = add(5, "bob");
    server_SetPlayerState(p, SPS_IN_GAME);
    for (const Case& c : cases) {
        p->secondsSinceLastPacket = c.silent;
        p->lastPing = c.ping;
        // The 5 given to add is the player's id, so the entry is found through p->slot. The text
        // is copied because the list is gone after this statement.
        const std::string text = lines()[size_t(p->slot) - 1].text;
        // The tail must end the line: with ":bob" expected, an appended " (1)" would fail.
        EXPECT_EQ(text.size() - std::strlen(c.tail), text.rfind(c.tail)) << text;
    }
}

TEST_F(StatusTest, TrafficModeShowsTheLastSecondsBytes) {
    struct Case {
        int32_t silent;
        const char* text;
    } cases[] = {{4, "  1500  72 (4)"}, {1, "  1500  72"}};
    ServerPlayer* p = add(5, "bob");
    server_SetPlayerState(p, SPS_IN_GAME);
    // Sent and received get different values, so swapped columns would show.
    p->connection.counters.lastSentBytes = 1500;
    p->connection.counters.lastReceivedBytes = 72;
    // The operator's console word switches the lines over, and back.
    EXPECT_EQ(1, server_ConsoleCommand("traffic"));
    for (const Case& c : cases) {
        p->secondsSinceLastPacket = c.silent;
        char want[64];
        std::snprintf(want, sizeof want, "#%02d%s", p->slot, c.text);
        EXPECT_STREQ(want, lines()[size_t(p->slot) - 1].text);
    }
    EXPECT_EQ(1, server_ConsoleCommand("TRAFFIC"));
    EXPECT_EQ(0, srvstat_State.trafficMode);
}

// The rows build on each other, since every accepted word flips a state that the next row
// inherits. Case and surrounding blanks don't matter, but extra text such as "now" or a trailing X
// makes the line refused, leaving both views as they were.
TEST_F(StatusTest, ConsoleWordsSwitchTheViews) {
    const struct {
        const char* line;
        int32_t taken, traffic, teamStats;
    } cases[] = {{"TEAMSTATS", 1, 0, 1}, {"teamstats now", 0, 0, 1}, {"TRAFFICX", 0, 0, 1}, {"  Traffic  ", 1, 1, 1},
                 {"", 0, 1, 1},          {"TEAMSTATS", 1, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.taken, server_StatusCommand(c.line)) << c.line;
        EXPECT_EQ(c.traffic, srvstat_State.trafficMode) << c.line;
        EXPECT_EQ(c.teamStats, srvstat_State.teamStatsOn) << c.line;
    }
    EXPECT_EQ(0, server_StatusCommand(nullptr));
}

// King of the hill: the team-statistics page shows each player's seconds in the zone, the team
// panel of team king of the hill the seconds each team held its zone.
TEST_F(StatusTest, HillGamesShowZoneSeconds) {
    ServerPlayer* p = add(5, "bob");
    server_SetPlayerState(p, SPS_IN_GAME);
    // 125 seconds read as 2:05; below, 61 read as 1:01 and 9 as 0:09.
    p->stats.word(STATS_ZONE_SECONDS) = 125;
    srvwin_State.holdSeconds[1] = 61;
    srvwin_State.holdSeconds[2] = 9;
    const struct {
        int32_t type;
        const char* want;
    } cases[] = {{4, "  2:05 bob"}, {3, "  2:05 bob"}};
    for (const auto& c : cases) {
        server_State.settings.gameType = c.type;
        std::vector<StatusLine> page(kStatusMaxLines);
        page.resize(size_t(server_TeamStatsLines(page.data(), kStatusMaxLines)));
        char want[64];
        std::snprintf(want, sizeof want, "%2d%s", p->slot, c.want);
        bool found = false;
        for (const StatusLine& l : page) found |= std::strcmp(l.text, want) == 0;
        EXPECT_TRUE(found) << want;
    }
    // The game type is still 3 from the last row above, and the team panel checked here depends on
    // it, so that row has to stay last.
    bool team1 = false, team2 = false;
    for (const StatusLine& l : lines()) {
        team1 |= l.y == 290 && std::strncmp(l.text, "   1:01 ", 8) == 0;
        team2 |= l.y == 260 && std::strncmp(l.text, "   0:09 ", 8) == 0;
    }
    EXPECT_TRUE(team1);
    EXPECT_TRUE(team2);
}

// The overlays the program installs are drawn in their order, each only while it is asked for.
struct StatusOverlayLog {
    // The hook lambdas capture nothing, so they reach the log and the switch through these
    // function statics. Both outlive a test and must be set anew for each case.
    static std::string& log() {
        static std::string text;
        return text;
    }
    static int32_t& on() {
        static int32_t flag = 0;
        return flag;
    }
};

TEST_F(StatusTest, OverlaysDrawInOrderWhileAsked) {
    SrvstatHooks& h = srvstat_State.hooks;
    h.drawMessageList = [](int32_t x, int32_t y, int32_t w) {
        StatusOverlayLog::log() += "list" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + " ";
    };
    h.drawEndGame = [] { StatusOverlayLog::log() += "end "; };
    h.overlayPageOn = [] { return StatusOverlayLog::on(); };
    h.drawOverlayPage = [] { StatusOverlayLog::log() += "page "; };
    h.inputActive = [] { return StatusOverlayLog::on(); };
    h.drawInputLine = [](int32_t x, int32_t y) {
        StatusOverlayLog::log() += "input" + std::to_string(x) + "," + std::to_string(y) + " ";
    };
    h.quitAsked = [] { return StatusOverlayLog::on(); };
    h.drawQuitPrompt = [] { StatusOverlayLog::log() += "quit "; };
    h.drawBox = [](int32_t, int32_t, int32_t, int32_t, const char*, int32_t) { StatusOverlayLog::log() += "box "; };
    // The second row turns everything on and so fixes the drawing order; the first shows that the
    // message list alone needs no switch.
    struct Case {
        int32_t on, teamStats, gameOver, gameType;
        const char* log;
    } cases[] = {
        {0, 0, 0, 1, "list10,512,600 "},
        {1, 1, 1, 1, "list10,512,600 box end page input50,480 quit "},
        {0, 0, 1, 2, "list10,512,600 "},  // no end-game page in a co-operative game
    };
    for (const Case& c : cases) {
        StatusOverlayLog::log().clear();
        StatusOverlayLog::on() = c.on;
        srvstat_State.teamStatsOn = c.teamStats;
        srvwin_State.gameOver = c.gameOver;
        server_State.settings.gameType = c.gameType;
        const int32_t bits = server_DrawStatusOverlays();
        EXPECT_EQ(c.log, StatusOverlayLog::log()) << c.on;
        // The returned bits must also be stored in the state.
        EXPECT_EQ(bits, srvstat_State.overlaysDrawn);
    }
    // Default hooks go back in, so later drawing can't write to this log.
    srvstat_State.hooks = SrvstatHooks{};
}

TEST_F(StatusTest, RedrawPaceAndClock) {
    // The first call is due at once; 100 later is too soon, 250 later is due again.
    EXPECT_TRUE(server_StatusDue(5000));
    EXPECT_FALSE(server_StatusDue(5100));
    EXPECT_TRUE(server_StatusDue(5250));
    char clock[32];
    // The clock counts 62 ticks a second: 223200 / 62 = 3600 seconds, one hour.
    server_StatusClock(clock, sizeof clock, 223200);
    EXPECT_STREQ("1:00:00", clock);
    srvwin_State.limits.timeLimited = 1;
    // One hour, one minute (3720 ticks) and one second (62) must give 1:01:01.
    srvwin_State.limits.timeRemaining = 223200 + 3720 + 62;
    bool shown = false;
    for (const StatusLine& l : lines()) shown = shown || (std::string(l.text) == "1:01:01" && l.x == 1000);
    EXPECT_TRUE(shown);
    server_State.settings.connectionType = 1;
    server_State.gameClosed = 1;
    // The header is the first entry after the slot lines, hence the table's count as index. The
    // suffix is 10 characters long and must end the text.
    const std::string header = lines()[size_t(server_Table()->count)].text;
    EXPECT_EQ(header.size() - 10, header.rfind(" (LOCKED!)"));
}

// The server start tells the network driver whether the game is hosted on the online service,
// which then answers status probes keyed by the session number; a game hosted otherwise answers none.
TEST_F(StatusTest, OnlyAGameHostedOnlineAnswersStatusProbes) {
    // The online game comes first, so the second pass also proves that a later start clears the
    // answering flag and key left by the first.
    for (const int32_t type : {1, 0}) {
        server_Stop();
        server_Reset();
        server_State.settings.connectionType = type;
        server_Start();
        EXPECT_EQ(type == 1 ? 1 : 0, net_State.probeAnswering) << type;
        EXPECT_EQ(type == 1 ? static_cast<uint32_t>(server_State.gameServerBaffleKey) : 0u, net_State.probeKey);
    }
}

// The status bar's frame count and load come from the mission's once-a-second figure (the mission
// frame hands it on) and the main loop's busy time, through the hooks the program installs.
TEST_F(StatusTest, TheBarShowsTheFramesOfTheLastSecondAndTheLoopsLoad) {
    program_InstallStatusHooks();
    struct Case {
        int32_t drawn, busyMs;
        const char* frames;
        const char* load;
    } cases[] = {{57, 420, " 57", " 42%"}, {70, 2500, " 63+", " 100%"}};
    // 420 ms busy in a second is 42%, while 2500 ms stops at 100%. Likewise 57 frames show as they
    // are, and 70 show as 63+.
    for (const Case& c : cases) {
        server_StatusNoteFrames(c.drawn);
        loop_TakeTotalTime();
        loop_Timing.totalTime = c.busyMs;  // the loop's passes add their time here
        // This takes the loop's total and sets it to zero, so it has to run after the total is set
        // and before the lines are built.
        server_StatusTakeBusy();
        EXPECT_EQ(0, loop_Timing.totalTime) << "taken";
        // The bar's pieces are joined with a closing mark, so a match must reach the end of its
        // piece: " 57" can't pass for " 57+".
        std::string bar;
        for (const StatusLine& l : lines())
            if (l.y == 704) bar += std::string(l.text) + "|";
        EXPECT_NE(std::string::npos, bar.find(std::string(c.frames) + "|")) << bar;
        EXPECT_NE(std::string::npos, bar.find(std::string(c.load) + "|")) << bar;
    }
    srvstat_State.hooks = SrvstatHooks{};
}

}  // namespace
