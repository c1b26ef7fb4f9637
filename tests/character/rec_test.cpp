// Recordings: the free file name, the header and records as written, what is left out, playback
// at the recorded ticks past the queue, and the files that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "character/rec.h"
#include "engine/sys.h"
#include "frontend/controls.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "net/netmode.h"
#include "rec_writer.h"
#include "scratch.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// One call of the item's command handler; the defaulted equality lets a whole list of them be
// compared in one EXPECT_EQ, order included.
struct Ran {
    int32_t command, tick, p1, alternate;
    bool operator==(const Ran&) const = default;
};
// Kept outside the fixture because the handler is a plain function with no test object to write
// to; SetUp empties it.
std::vector<Ran> g_runs;

// Stands in as the item's input handler. The alternate flag is asked for separately because it
// does not arrive in the command number: 211 | 0x80000000 is noted as command 211, alternate 1.
int32_t recordCommand(DCB*, int32_t command, int32_t p1, int32_t, int32_t) {
    g_runs.push_back({command, mission_tick, p1, cmd_CurrentAlternate()});
    return 1;
}

class Recordings : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    ItemDef def{};
    DCB me{};
    const FeSession session = fe_Session;  // a playback replaces the session: put it back after
    void SetUp() override {
        cmd_LoadDefaultTable();
        cmd_ArrangeTable();
        cmdact_Reset();
        server_SetNetworked(0);
        missionclock_State.tick = 0;
        missionclock_State.exitCode = 0;
        missionclock_State.paused = missionclock_State.gameover = 0;  // whatever an earlier test left
        def.inputCommand = recordCommand;
        me.def = &def;
        me.def_index = 1;
        localperson_State.object = &me;
        fe_Session = FeSession{"Tester", 3, 1, "sample", 7, 1};
        // The queue outlives a test, so a command left waiting would otherwise run in the next
        // one.
        cmd_FlushInput();
        g_runs.clear();
    }
    void TearDown() override {
        // Both stops come before the restores below: ending a playback sets the exit code to 2,
        // which would otherwise leak into later tests.
        rec_StopRecording();
        rec_StopPlayback();
        // The object is a member of this fixture and dies with it.
        localperson_State.object = nullptr;
        missionclock_State.exitCode = 0;
        fe_Session = session;
        cmd_FlushInput();
    }
    // Runs both end ticks. The loop counts with the mission clock itself, so the handler sees the
    // tick being processed, and the clock is left at to + 1.
    void Frames(int32_t from, int32_t to) {
        for (missionclock_State.tick = from; missionclock_State.tick <= to; ++missionclock_State.tick)
            cmd_ProcessFrame(missionclock_State.tick);
    }
};

TEST_F(Recordings, WritesTheNextFreeFileWithHeaderAndQueuedCommands) {
    ASSERT_TRUE(testutil::writeFile("kqvrc000.rcf", std::string("x")));
    ASSERT_TRUE(testutil::writeFile("kqvrc001.rcf", std::string("x")));
    ASSERT_TRUE(rec_OpenNext());
    EXPECT_STREQ("kqvrc002.rcf", rec_RecordingName());
    missionclock_State.tick = 40;
    cmd_Queue(401, 0, 5, 6, 7);                   // tick 0: recorded as now
    cmd_Queue(1, 0, 0, 0, 0);                     // the console prompt: never recorded
    cmd_Queue(127, 0, 0, 0, 0);                   // nor this one
    cmd_Queue(211 | kCmdAlternate, 44, 0, 0, 0);  // the alternate bit is kept
    cmd_QueueNext(149, 0, 0, 0, 0);               // moved next frame: not recorded
    cmd_ProcessFrame(40);
    rec_StopRecording();

    fixtures::Recording expected;
    expected.playerName = "Tester";
    expected.face = 3;
    expected.faceKind = 1;
    expected.missionFile = "sample";
    expected.progress = 7;
    expected.gpsIcons = 1;
    // The second command keeps its own tick, 44, although only frame 40 was processed: it is
    // recorded without having come due.
    expected.commands = {{401, 40, 5, 6, 7}, {211 | 0x80000000u, 44}};
    // Comparing whole files also proves the absences: a record for command 1, 127 or 149 would
    // make the bytes differ.
    EXPECT_EQ(fixtures::makeRecording(expected), testutil::readFile("kqvrc002.rcf"));
}

TEST_F(Recordings, PlaybackRunsCommandsAtTheirTicksPastAFullQueue) {
    fixtures::Recording r;
    r.missionFile = "sample";
    r.playerName = "Replayer";
    // The first parameter is tick + 1, which ties each run to its record (tick 10 gives 11). The
    // repeated 10 checks that identical records both run.
    for (int32_t tick : {0, 10, 10}) r.commands.push_back({401, tick, tick + 1});
    r.commands.push_back({211 | 0x80000000u, 10});
    r.commands.push_back({768, 11});         // past the table: nothing
    r.commands.push_back({0x7FFFFFFF, 11});  // nothing either
    r.commands.push_back({402, 12});
    r.shortLast = 7;  // a short last record ends it
    ASSERT_TRUE(fixtures::writeRecording("play.rcf", r));
    ASSERT_EQ(1, rec_StartPlayback("play.rcf"));
    EXPECT_STREQ("Replayer", fe_Session.playerName);
    EXPECT_STREQ("sample", fe_Session.missionFile);
    EXPECT_EQ(1, rec_State.playing);
    Frames(0, 0);
    // Due at tick 1000, these stay queued through tick 20, so the records at 10 and 12 have to run
    // with no free slot.
    for (int32_t i = 0; i < kCmdQueueSize; ++i) cmd_Queue(403, 1000, 0, 0, 0);  // full and waiting
    Frames(1, 20);
    const std::vector<Ran> expected = {
        {401, 0, 1, 0}, {401, 10, 11, 0}, {401, 10, 11, 0}, {211, 10, 0, 1}, {402, 12, 0, 0}};
    EXPECT_EQ(expected, g_runs);
    EXPECT_EQ(0, rec_State.playing);  // the player has control again
    rec_StopPlayback();
    EXPECT_EQ(2, missionclock_State.exitCode);  // closing a playback ends the mission
}

TEST_F(Recordings, RefusedFilesPlayNothing) {
    fixtures::Recording headerOnly;
    headerOnly.missionFile = "sample";
    ASSERT_TRUE(fixtures::writeRecording("empty.rcf", headerOnly));
    // A header without records is accepted, but playback is over within the frames below.
    ASSERT_EQ(1, rec_StartPlayback("empty.rcf"));
    Frames(0, 3);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(0, rec_State.playing);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Its command is due at tick 0, so a refused file that played anyway would show up in g_runs.
    fixtures::Recording withCommand;
    withCommand.commands = {{401, 0}};
    std::vector<Case> cases;
    // Each name holds a path separator or a drive colon; a plain name such as "sample" is
    // accepted.
    for (const char* name : {"..\\secret", "C:sample", "maps/sample", "a\\b"}) {
        fixtures::Recording bad = withCommand;
        bad.missionFile = name;
        cases.push_back({name, fixtures::makeRecording(bad)});
    }
    auto shortHeader = fixtures::makeRecording(withCommand);
    // Sixty bytes still include the whole mission field, bytes 24 to 59, yet the file is refused.
    shortHeader.resize(60);
    cases.push_back({"short header", shortHeader});
    cases.push_back({"nothing", {}});
    for (const Case& c : cases) {
        ASSERT_TRUE(testutil::writeFile("bad.rcf", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(0, rec_StartPlayback("bad.rcf")) << c.what;
        EXPECT_EQ(0, rec_State.playing) << c.what;
    }
    EXPECT_EQ(0, rec_StartPlayback("missing.rcf"));
    Frames(0, 2);
    EXPECT_TRUE(g_runs.empty());

    // Unterminated texts are read within their fields.
    auto full = fixtures::makeRecording(withCommand);
    // Filling all 16 bytes of the name and all 36 of the mission leaves no terminator, so 15 and
    // 35 characters are expected back: the last one gives way to the ending zero.
    for (int32_t i = 0; i < 16; ++i) full[i] = 'N';
    for (int32_t i = 24; i < 60; ++i) full[i] = 'm';
    ASSERT_TRUE(testutil::writeFile("long.rcf", full.data(), full.size()));
    ASSERT_EQ(1, rec_StartPlayback("long.rcf"));
    EXPECT_EQ(std::string(15, 'N'), fe_Session.playerName);
    EXPECT_EQ(std::string(35, 'm'), fe_Session.missionFile);
}

}  // namespace
