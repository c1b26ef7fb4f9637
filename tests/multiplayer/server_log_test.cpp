// The server's traces and its online listing: status times and reports, the punt log and its
// history, the mission cycle, the listing record and its load figures.
#include "server_fixture.h"

#include "scratch.h"

#include "net/net_gameend.h"
#include "net/net_listing.h"
#include "net/netsvc.h"
#include "net/pcid.h"
#include "server/server_checks.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_punt.h"
#include "server/server_win.h"

#include <algorithm>

namespace {

// The log, listing, punt, win and network-service modules keep their state in globals, so a test
// would otherwise see what the one before it left. They are reset after the base class has set up
// the server, and in TearDown the log, the listing, the network service and the punt log switch
// are put back before the base class takes the server down.
class LogTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        srvlog_Reset();
        srvlist_Reset();
        srvpunt_Reset();
        srvwin_Reset();
        netsvc_Reset();
    }
    void TearDown() override {
        srvlog_Reset();
        srvlist_Reset();
        netsvc_Reset();
        server_PuntLogOn = 0;
        MpServer::TearDown();
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character after the last hit, so overlapping matches count too;
        // for the "\r\n" and whole-line patterns used here that makes no difference.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(LogTest, StatusTimesCountCyclesAndCompletes) {
    StatusTimes t{};
    const int kinds[] = {1, 2, 3, 3, 4, 1};
    uint32_t now = 1000;
    // The clock steps before each call, so the kinds are set at 2000, 3000 and so on up to 7000.
    // Kind 3 is set at 4000, set again at 5000 and left at 6000, which gives the 2000 of playing
    // time expected below.
    for (int k : kinds) t.SetKind(k, now += 1000);
    EXPECT_EQ(1u, t.cycles);
    EXPECT_EQ(1u, t.missionsCompleted);
    EXPECT_EQ(1000u, t.loading);
    EXPECT_EQ(2000u, t.playing);  // setting the same kind twice adds nothing
}

TEST_F(LogTest, PlayerReportKeepsItsLinesWhateverTheNameHolds) {
    server_State.settings.connectionType = 1;
    netsvc_State.results.monitorAddress = 0x0100007F;
    netsvc_State.results.monitorPort = 9;
    // The name holds a quote, a line break and the word that closes a block. Copied raw it would
    // end the block early, so the line count and the single ENDBLOCK line below show that it was
    // cleaned.
    ServerPlayer* p = add(5, "x\"\r\nENDBLOCK");
    str_Copy(p->joinCode, sizeof p->joinCode, "A\"B");
    char text[kReportSize];
    const int32_t n = server_FormatPlayerReport(p, text, sizeof text);
    ASSERT_GT(n, 0);
    const std::string report(text, size_t(n));
    EXPECT_EQ(0u, report.find("METPROTOCOL 1\r\nBLOCK \"PLAYER\"\r\n"));
    EXPECT_EQ(18, count(report, "\r\n"));
    EXPECT_EQ(1, count(report, "\r\nENDBLOCK\r\n"));
    EXPECT_NE(std::string::npos, report.find("\tGAMETYPE \"DM\"\r\n"));
    EXPECT_NE(std::string::npos, report.find("\tPCC \"A_B\"\r\n"));
    // Slot 0 is the host's own record, which gets no player report: the length is 0.
    EXPECT_EQ(0, server_FormatPlayerReport(server_GetPlayer(0), text, sizeof text));
    // The monitor gets it scrambled, and can read it back.
    server_BuildStatusReport(p);
    EXPECT_EQ(1, srvlog_State.reportsSent);
    EXPECT_EQ(report, std::string(srvlog_State.lastReport, size_t(srvlog_State.lastReportLength)));
    server_State.settings.connectionType = 2;
    EXPECT_EQ(0, server_FormatServerReport(text, sizeof text));
    const char* words[] = {"DM", "TDM", "COOP", "TKOTH", "KOTH", "SD", "AD", "CTF", "FB", "NA", "NA"};
    // Type 9 lies past the last named type, and the pass for 10 sends -1 instead, so both ends of
    // the range must fall back to "NA".
    for (int type = 0; type < 11; ++type) EXPECT_STREQ(words[type], server_ReportGameType(type == 10 ? -1 : type));
}

TEST_F(LogTest, PuntLinesAndThePuntLog) {
    testutil::ScratchDir dir;
    // The log has to be running before the player joins, or the ADD line counted below would not
    // be written.
    server_StartPuntLog();
    ServerPlayer* p = add(5, "Bo\"b\r\n");
    server_LogPunt(p, "FAST", "");
    server_PuntPlayer(p->slot, 19, 5, 6);
    server_PuntPlayer(p->slot, 7, 0, 0);
    server_PuntPlayer(p->slot, 10, 1, 2);
    server_PuntPlayer(0, 19, 0, 0);  // the host's own record
    const std::string log = testutil::readText("_PUNT.TXT");
    // The punts above add no line here. They go into the separate history that
    // server_FormatPuntLog turns into text.
    EXPECT_EQ(3, count(log, "\r\n"));  // START, ADD, FAST
    EXPECT_NE(std::string::npos, log.find(" : START : \r\n"));
    EXPECT_NE(std::string::npos, log.find(" : \"Bo_b__\" : FAST : \r\n"));
    std::string text;
    EXPECT_EQ(2, server_FormatPuntLog(&text));  // a punt for being dead too long is not kept
    EXPECT_NE(std::string::npos, text.find("Player Bo_b__(0.0.0.0) was punted from mission  for bad move XY on "));
    // These are the two check values given with code 10, first the player's and then the server's.
    EXPECT_NE(std::string::npos, text.find("Player CRC = 1, Server CRC = 2, Filename = Detail\n\n"));
    server_WritePuntLog();
    EXPECT_EQ(text, testutil::readText("punt.log"));
    // Code 10 is counted at index 1; the client-ready test in the pack tests finds code 9 at index
    // 0.
    EXPECT_EQ(1u, server_State.puntCounts[1]);
}

TEST_F(LogTest, MissionCycleWrapsAndCutsNames) {
    char name[32];
    int32_t value = 0;
    EXPECT_EQ(0, server_NextMission(name, &value));
    server_InitMissionCycle(3);
    server_AddMissionCycle("alpha", 1);
    server_AddMissionCycle(std::string(40, 'b').c_str(), 2);
    server_AddMissionCycle("gamma", 3);
    server_AddMissionCycle("delta", 4);  // full
    // The match ignores case. Gamma is the last of three entries, so the next mission wraps to
    // alpha; had delta been taken despite the full cycle, it would come next instead.
    server_SetCurrentMission("GAMMA");
    ASSERT_EQ(1, server_NextMission(name, &value));
    EXPECT_STREQ("alpha", name);
    ASSERT_EQ(1, server_NextMission(name, &value));
    // Forty letters are cut to 31, which with the terminator just fills the caller's 32 bytes.
    EXPECT_EQ(std::string(31, 'b'), name);
    server_SetCurrentMission("nowhere");
    EXPECT_EQ(-1, srvlog_State.cycleCurrent);
    server_InitMissionCycle(0);
    // A capacity of 0 is raised to 1.
    EXPECT_EQ(1, srvlog_State.cycleCapacity);
}

TEST_F(LogTest, ListingFieldsAndEscapes) {
    struct Case {
        const char* text;
        // Empty text becomes dashes so that the field still has a value. Characters that would
        // split a field or a query turn into plus signs, and quotes and line breaks into
        // underscores.
        const char* escaped;
    } cases[] = {{"", "---"}, {"a b?c@d=e", "a+b+c+d+e"}, {"q\"\r\n", "q___"}};
    char out[64];
    for (const Case& c : cases) {
        server_EscapeListingText(out, sizeof out, c.text);
        EXPECT_STREQ(c.escaped, out);
    }
    // The age is given in milliseconds: 93784 seconds are 1 day, 2 hours, 3 minutes and 4 seconds.
    server_ListingAge(out, sizeof out, ((1 * 24 + 2) * 3600 + 3 * 60 + 4) * 1000u);
    EXPECT_STREQ("1+02:03:04", out);
    server_State.settings.connectionType = 1;
    str_Copy(netsvc_State.results.label, sizeof netsvc_State.results.label, "LBL");
    netsvc_State.results.postAddress = 0x0100007F;
    netsvc_State.results.postPort = 9;
    srvwin_State.limits.timeLimited = 1;
    add(5, "Pat Q");
    struct Left {
        int32_t frames;
        const char* field;
    } lefts[] = {{3719, " TimeLeft = 0 "}, {3720, " TimeLeft = 1 "}};
    // The two frame counts sit on either side of a step: 3719 still rounds down to 0, and 3720 is
    // the first to give 1.
    for (const Left& l : lefts) {
        srvwin_State.limits.timeRemaining = l.frames;
        ASSERT_EQ(1, server_PostListing(0));
        const std::string rec = srvlist_State.lastRecord;
        EXPECT_NE(std::string::npos, rec.find(l.field)) << rec;
        EXPECT_EQ(0u, rec.find("LBL ServerName = --- GameType = DM "));
        EXPECT_NE(std::string::npos, rec.find(" Mod = + "));
        const std::string tail = " Version = --- p=Pat+Q";
        // The tail must start exactly its own length before the end, so nothing may follow the
        // player names.
        EXPECT_EQ(rec.size() - tail.size(), rec.rfind(tail));
    }
    server_State.gameClosed = 1;
    server_FormatListing(out, sizeof out, 0);
    EXPECT_EQ(std::string::npos, std::string(out).find("Locked"));  // whole fields only
    // A delete goes out as four datagrams where an update takes one; the hook check below sees the
    // same four in the counter.
    ASSERT_EQ(4, server_PostListing(1));
    EXPECT_STREQ("LBL Port = -1 DELETE", srvlist_State.lastRecord);
    // The game's end reaches the listing through the network layer's hook, only for a game the
    // driver was told is hosted on the online service.
    netlist_Reset();
    // With empty hooks there is nobody to tell, so marking the game as hosted is refused with -1
    // and its end has no effect.
    net_SetListingHooks(NetListingHooks{});
    EXPECT_EQ(-1, net_SetHostedListing(1, 123456));
    EXPECT_EQ(0, net_NoteGameEnded());
    server_InstallListingHook();
    EXPECT_EQ(0, net_SetHostedListing(0, 123456));
    const int32_t before = srvlist_State.datagramsSent;
    EXPECT_EQ(0, net_NoteGameEnded());
    EXPECT_EQ(before, srvlist_State.datagramsSent);
    EXPECT_EQ(0, net_SetHostedListing(1, 123456));
    EXPECT_EQ(1, net_NoteGameEnded());
    EXPECT_EQ(before + 4, srvlist_State.datagramsSent);
    netsvc_State.results.postPort = 0;  // no post address learnt: nothing goes out
    EXPECT_EQ(0, net_NoteGameEnded());
    // Only the end that was really posted is counted, not the ones that returned 0.
    EXPECT_EQ(1, netlist_State.endsNoted);
    netlist_Reset();
}

TEST_F(LogTest, LoadFiguresFromPingsAndDrawRate) {
    struct Case {
        uint32_t ping;
        // The latency figure tops out at 255: a ping of 1000 already reaches it and 5000 goes no
        // higher.
        int32_t latency;
    } cases[] = {{150, 1}, {600, 127}, {1000, 255}, {5000, 255}};
    for (const Case& c : cases) {
        srvlist_Reset();
        srvlist_State.settings.drawRate = 10;
        ServerPlayer* p = add(5, "p");
        server_SetPlayerState(p, SPS_IN_GAME);
        p->entryFrame = -2000;
        // The whole ring gets the same value, so the average is that ping whichever entries are
        // read.
        for (uint32_t& v : p->pingRing) v = c.ping;
        for (int i = 0; i < 5; ++i) server_NetLoadStats();
        int32_t loads[3];
        server_ListingLoads(loads);
        EXPECT_EQ(96, loads[0]) << c.ping;
        EXPECT_EQ(c.latency, loads[1]) << c.ping;
        EXPECT_EQ(1, loads[2]) << c.ping;
        server_ResetPings();
        EXPECT_EQ(0u, p->pingRing[9]);
        // The next pass adds a player under the same id, so this one has to go first.
        server_RemovePlayer(p);
    }
}

}  // namespace
