// Mission events: the block read from the file, the evaluation cycle and its timers, how conditions
// combine, the recorders, and the conditions and actions the sample missions rely on.
#include "bms_writer.h"
#include "character/player.h"
#include "character/player_signals.h"
#include "mission/hitnotes.h"
#include "mission/kill.h"
#include "mission/notes.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/event_notes.h"
#include "world/organic_event.h"
#include "world_fixture.h"

using namespace worldtest;
using fixtures::BmsAction;
using fixtures::BmsArea;
using fixtures::BmsCondition;
using fixtures::BmsEvent;
using fixtures::BmsMission;
using fixtures::BmsObject;

namespace {

// One whole unit in 16.16 fixed point. Areas are written in it, while soldier() takes whole units:
// an area from 0 to 20 * U holds a soldier at 5 but not one at 50.
constexpr int32_t U = 0x10000;

// The tests describe a mission in memory, load() turns it into file bytes and runs the real
// loader, and event_Evaluate then works on the global event_State. That state and the player's
// signals outlive a test, so both are reset before and after.
struct EventTest : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        event_Reset();
        player_SetSignals(0);
        server_SetHost(1);
    }
    void TearDown() override {
        event_Reset();
        player_SetSignals(0);
        WorldTest::TearDown();
    }
    int load(const BmsMission& m) {
        const std::vector<uint8_t> bytes = fixtures::bmsFile(m);
        const int ok = world_LoadMissionImage(bytes.data(), bytes.size());
        // The group counts come from the people just loaded, so they are made only after a load
        // that succeeded.
        if (ok) world_InitGroupCounts();
        return ok;
    }
    // One event of the given conditions and actions appended to the mission.
    static void addEvent(BmsMission& m, BmsEvent e, const std::vector<BmsCondition>& conditions,
                         const std::vector<BmsAction>& actions) {
        // Both indices must be taken before the inserts below: the size of a table before
        // appending is the index of the event's first record. After an event with two conditions
        // the next one starts at 2.
        e.firstCondition = uint32_t(m.conditionRecords.size());
        e.firstAction = uint32_t(m.actionRecords.size());
        e.conditions = int8_t(conditions.size());
        e.actions = int8_t(actions.size());
        m.conditionRecords.insert(m.conditionRecords.end(), conditions.begin(), conditions.end());
        m.actionRecords.insert(m.actionRecords.end(), actions.begin(), actions.end());
        m.eventRecords.push_back(e);
    }
    static BmsObject soldier(int32_t id, int8_t group, uint8_t side, int32_t x, int32_t y) {
        BmsObject o = fixtures::bmsObjectAt(10, id, x, y, 0);
        o.group = group;
        o.side = side;
        return o;
    }
    // Holds while variable v is at least n. Many tests use it as a switch: the variable is set
    // after the load, so the test decides when the event may fire.
    static BmsCondition varAtLeast(int32_t v, int32_t n) { return {0, 4, 5, v, n, 0}; }
    static BmsAction setVar(int32_t v, int32_t n) { return {5, 1, v, n}; }
    // Runs `frames` server frames of evaluation: one evaluation every 16th.
    static void serverFrames(int32_t frames) {
        // Counting from 1 gives evaluations at frames 16, 32, 48 and 64, so 64 frames are four
        // evaluations, one visit to each event. Calls with multiples of 64 can follow one another
        // without losing a frame.
        for (int32_t f = 1; f <= frames; ++f)
            if (f % 16 == 0) event_Evaluate();
    }
};

TEST_F(EventTest, RecordsAreReadFieldByFieldAndBound) {
    BmsMission m;
    BmsEvent e;
    e.flags = EVENT_REPEAT;
    e.rearmTime = 300;
    e.delay = -2;
    e.fired = 1;
    // The values differ from field to field, so two fields read in the wrong order would show.
    addEvent(m, e, {{COND_OR_NEXT | COND_NEGATE, 4, 3, 7, -9, 31}}, {{14, 0, 5, 6, 7, 8, 9}});
    ASSERT_EQ(1, load(m));
    ASSERT_EQ(1, event_Count());
    const MissionEvent& r = event_State.events[0];
    EXPECT_EQ(EVENT_REPEAT, r.flags);
    EXPECT_EQ(300, r.rearmTime);
    EXPECT_EQ(-2, r.delay);
    EXPECT_EQ(1, r.fired);
    EXPECT_EQ(1, r.conditionCount);
    // The event holds a pointer into the shared table; as the first event it points at the first
    // record.
    ASSERT_EQ(&event_State.conditions[0], r.conditions);
    EXPECT_EQ(uint32_t(COND_OR_NEXT | COND_NEGATE), r.conditions->flags);
    EXPECT_EQ(-9, r.conditions->object);
    EXPECT_EQ(31, r.conditions->waypoint);
    ASSERT_EQ(&event_State.actions[0], r.actions);
    EXPECT_EQ(9, r.actions->fourth);
    // The parity flips with each load: it is 1 after a reset, so the first load makes it 0 and the
    // second 1.
    EXPECT_EQ(0, event_State.loadParity);
    ASSERT_EQ(1, load(m));
    EXPECT_EQ(1, event_State.loadParity);
}

// A clear keeps the load parity, the mission variables, the call record and the hooks, and empties
// the tables and every bit set and waypoint table; a reset drops everything.
TEST_F(EventTest, AClearKeepsTheVariablesAndEmptiesTheRest) {
    BmsMission m;
    addEvent(m, {}, {varAtLeast(1, 0)}, {setVar(1, 5)});
    ASSERT_EQ(1, load(m));
    const int32_t parity = event_State.loadParity;
    event_State.missionVars[7] = 42;
    event_State.calls.messages = 3;
    // A null hook tells the two calls apart: a clear leaves it null, a reset puts a working hook
    // back.
    event_State.hooks.hasVehicleBlock = nullptr;
    event_State.winBits = 6;
    // 63 is the last group and 127 the last id, so a clear that stopped short of the end of these
    // tables would fail.
    event_State.groupWaypoints[63][127] = 9;
    event_State.ssnHitSsn[127][1] = 1;
    event_State.squadOrdersLocked = 1;
    event_State.firedCount = 4;
    event_Clear();
    EXPECT_EQ(parity, event_State.loadParity);
    EXPECT_EQ(42, event_State.missionVars[7]);
    EXPECT_EQ(3, event_State.calls.messages);
    EXPECT_EQ(nullptr, event_State.hooks.hasVehicleBlock);
    EXPECT_EQ(0, event_Count());
    EXPECT_TRUE(event_State.conditions.empty() && event_State.actions.empty());
    EXPECT_EQ(0u, event_State.winBits);
    EXPECT_EQ(0u, event_State.groupWaypoints[63][127]);
    EXPECT_EQ(0u, event_State.ssnHitSsn[127][1]);
    EXPECT_EQ(0, event_State.squadOrdersLocked);
    EXPECT_EQ(0, event_State.firedCount);
    ASSERT_EQ(1, load(m));  // the tables fill again
    // One event, not two: the load fills emptied tables and does not append to old ones.
    EXPECT_EQ(1, event_Count());
    EXPECT_EQ(1u, event_State.actions.size());
    event_Reset();
    EXPECT_EQ(1, event_State.loadParity);
    EXPECT_EQ(0, event_State.missionVars[7]);
    EXPECT_EQ(0, event_State.calls.messages);
    EXPECT_NE(nullptr, event_State.hooks.hasVehicleBlock);
}

// Resetting what a clear keeps, after the clear, leaves the state a reset leaves: the same digest,
// call record and hooks.
TEST_F(EventTest, AClearAndResettingWhatItKeepsAreAReset) {
    BmsMission m;
    addEvent(m, {}, {varAtLeast(1, 0)}, {setVar(1, 5)});
    // Loads, evaluates and then changes state of both sorts, what a clear keeps and what it
    // empties, so that neither call alone could restore it.
    const auto dirty = [&] {
        ASSERT_EQ(1, load(m));
        event_Evaluate();
        event_State.missionVars[9] = 8;
        event_State.calls.messages = 2;
        event_State.hooks.hasVehicleBlock = nullptr;
        event_State.groupWaypoints[1][2] = 4;
    };
    dirty();
    event_Reset();
    const uint32_t reset = event_Digest(0);
    // Runs the two calls in both orders. They must end in the same state, so neither may rely on
    // the other having run or undo its work.
    for (const bool clearFirst : {true, false}) {
        dirty();
        // Guards the test itself: if the digest did not notice the changes, its equality below
        // would prove nothing.
        ASSERT_NE(reset, event_Digest(0));
        if (clearFirst) event_Clear();
        event_ResetCarried();
        if (!clearFirst) event_Clear();
        EXPECT_EQ(reset, event_Digest(0)) << clearFirst;
        EXPECT_EQ(0, event_State.calls.messages) << clearFirst;
        EXPECT_NE(nullptr, event_State.hooks.hasVehicleBlock) << clearFirst;
        EXPECT_EQ(0, event_Count()) << clearFirst;
    }
}

TEST_F(EventTest, CountsPastTheFileFailTheLoadAndRangesOutsideTheTablesNeverFire) {
    BmsMission m;
    addEvent(m, {}, {}, {setVar(1, 5)});
    // The header now claims 1000 conditions while the mission holds none, so the load must fail
    // and leave no events behind.
    m.conditionCountOverride = 1000;
    EXPECT_EQ(0, load(m));
    EXPECT_EQ(0, event_Count());

    BmsMission bad;
    BmsEvent e;
    e.firstAction = 1;  // one action from index 1 of a table of one
    // The records are filled in directly because addEvent would work out matching ranges.
    bad.eventRecords = {e};
    bad.eventRecords[0].actions = 1;
    bad.actionRecords = {setVar(1, 5)};
    BmsEvent negative;
    negative.conditions = -1;
    bad.eventRecords.push_back(negative);
    // Unlike a count past the end of the file, a bad range inside an event does not fail the load.
    // The event stays unbound instead, and evaluation passes over it.
    ASSERT_EQ(1, load(bad));
    // Eight evaluations are two full rounds, so both events have had their turn twice.
    for (int i = 0; i < 8; ++i) event_Evaluate();
    EXPECT_EQ(0, event_GetVar(1));
    EXPECT_EQ(0, event_State.firedCount);
    EXPECT_EQ(0, event_State.events[0].bound);
    EXPECT_EQ(0, event_State.events[1].bound);
}

TEST_F(EventTest, SliceVisitsEachEventOnceInFourEvaluations) {
    BmsMission m;
    addEvent(m, {}, {}, {{5, 4, 1}});  // V1 + 1, a repeating event would count its visits
    m.eventRecords[0].flags = EVENT_REPEAT;
    ASSERT_EQ(1, load(m));
    // E = 1: slice 2; visited in phase 0 only.
    for (int i = 0; i < 8; ++i) event_Evaluate();
    // Without conditions the event passes at each visit, and 8 evaluations at one visit in 4 make
    // 2.
    EXPECT_EQ(2, event_GetVar(1));
}

TEST_F(EventTest, DelayRunsOutAtTheSecondVisitAfterTheConditionsHeld) {
    BmsMission m;
    BmsEvent e;
    // Visits are 64 frames apart. One visit after the start 64 of the 100 frames have gone and 36
    // remain; at the next, 128 have gone and the event fires.
    e.delay = 100;
    addEvent(m, e, {varAtLeast(0, 1)}, {setVar(2, 7)});
    ASSERT_EQ(1, load(m));
    event_SetVar(0, 1);
    serverFrames(64);    // first visit: the conditions hold, the delay starts
    // Conditions are not tested again once the delay has started, so V0 can fall back to 0.
    event_SetVar(0, 0);  // the delay runs on although they stop holding
    serverFrames(64);
    EXPECT_EQ(0, event_GetVar(2));
    serverFrames(64);  // 128 frames after the conditions held
    EXPECT_EQ(7, event_GetVar(2));
    EXPECT_EQ(1, event_HasFired(0));
}

TEST_F(EventTest, RepeatRearmsAndPlainEventsFireOnce) {
    BmsMission m;
    BmsEvent repeat;
    repeat.flags = EVENT_REPEAT;
    addEvent(m, repeat, {varAtLeast(0, 1)}, {{5, 4, 1}});
    BmsEvent rearm;
    rearm.flags = EVENT_REPEAT;
    // Two visits' worth of waiting: after firing at visit 1 the event sits out visits 2 and 3.
    rearm.rearmTime = 128;
    addEvent(m, rearm, {varAtLeast(0, 1)}, {{5, 4, 2}});
    addEvent(m, {}, {varAtLeast(0, 1)}, {{5, 4, 3}});
    ASSERT_EQ(1, load(m));
    event_SetVar(0, 1);
    // Four rounds of 64 frames give each of the three events four visits.
    serverFrames(64 * 4);
    EXPECT_EQ(4, event_GetVar(1));  // every visit
    EXPECT_EQ(2, event_GetVar(2));  // visits 1 and 4 (re-armed after 128 frames, counted in 64s)
    EXPECT_EQ(1, event_GetVar(3));
}

TEST_F(EventTest, MajorityOfGroupDeathsPassesAtSeventyTwoPerCent) {
    // Four of five groups dead is 80 per cent and passes the 72 per cent mark; three of five is 60
    // per cent and does not.
    for (int dead : {4, 3}) {
        BmsMission m;
        m.headerBytes = {{251, 1}};
        std::vector<BmsCondition> conditions;
        for (int g = 1; g <= 5; ++g) {
            m.people.push_back(soldier(g, int8_t(g), 2, g * 10, 0));
            conditions.push_back({0, 1, 4, g, 0, 0});  // group g dead
        }
        conditions.push_back(varAtLeast(0, 1));
        addEvent(m, {}, conditions, {setVar(9, 1)});
        ASSERT_EQ(1, load(m));
        // Gives the soldiers hit points, so that the destroyed flag alone separates the dead from
        // the living.
        for (int g = 1; g <= 5; ++g) dcb_Arrays.people[g - 1].hit_points = 10;
        for (int g = 1; g <= dead; ++g) dcb_Arrays.people[g - 1].flags |= DCB_DESTROYED;
        // The counts from load() were made before the flags were set, so they have to be made
        // again for the deaths to show.
        world_CountGroupMembers();
        // The variable's condition is met in both runs, so the result turns on the deaths alone.
        event_SetVar(0, 1);
        event_SetVar(9, 0);
        event_Evaluate();
        EXPECT_EQ(dead == 4 ? 1 : 0, event_GetVar(9)) << dead << " of 5 dead";
    }
}

TEST_F(EventTest, ConditionsCombineLeftToRightWithNegation) {
    struct Case {
        // A joining flag sits on the earlier condition and says how it combines with the next one,
        // so OR and XOR are in f0. Negation turns its own condition around before the join: with
        // both variables at 1, the last case is 1 XOR NOT 1, that is 1 XOR 0, which holds.
        uint32_t f0, f1;
        int32_t v0, v1;
        int expected;
    } cases[] = {
        {0, 0, 1, 0, 0},                        // AND
        {COND_OR_NEXT, 0, 1, 0, 1},             // OR
        {COND_XOR_NEXT, 0, 1, 1, 0},            // XOR
        {COND_NEGATE, 0, 0, 1, 1},              // NOT a AND b
        {COND_XOR_NEXT, COND_NEGATE, 1, 1, 1},  // a XOR NOT b
    };
    for (const Case& c : cases) {
        BmsMission m;
        addEvent(m, {}, {{c.f0, 4, 1, 0, 1, 0}, {c.f1, 4, 1, 1, 1, 0}}, {setVar(9, 1)});
        ASSERT_EQ(1, load(m));
        event_SetVar(0, c.v0);
        event_SetVar(1, c.v1);
        // V9 could still hold the answer of the case before, as the fixture resets between tests
        // and not between cases.
        event_SetVar(9, 0);
        event_Evaluate();
        EXPECT_EQ(c.expected, event_GetVar(9)) << c.f0 << " " << c.f1 << " " << c.v0 << c.v1;
    }
}

TEST_F(EventTest, ConsumedSignalLeavesOnlyWhenItsEventFires) {
    BmsMission m;
    // The signal condition comes first and holds at once. It must therefore not take the signal
    // when tested, since the second condition can still fail the event.
    addEvent(m, {}, {{0, 7, 19, 0, 0, 0}, varAtLeast(0, 1)}, {setVar(9, 1)});
    ASSERT_EQ(1, load(m));
    player_SetSignals(0x4000000 | 0x400);
    event_Evaluate();  // V0 is 0: fails, the signal stays
    EXPECT_EQ(0x4000000u | 0x400u, player_GetSignals());
    event_SetVar(0, 1);
    // A full round of four evaluations, so the event is visited once whatever the phase.
    for (int i = 0; i < 4; ++i) event_Evaluate();
    EXPECT_EQ(1, event_GetVar(9));
    // The firing takes 0x4000000 and leaves the unrelated bit 0x400.
    EXPECT_EQ(0x400u, player_GetSignals());
}

TEST_F(EventTest, FiringCompletesBoundWaypointsWithTheirChainAndStepsPastThem) {
    BmsMission m;
    addEvent(m, {}, {varAtLeast(5, 1)}, {});              // event 0 never fires
    addEvent(m, {}, {varAtLeast(0, 1)}, {setVar(9, 1)});  // event 1
    ASSERT_EQ(1, load(m));
    DCB* wp = dcb_Arrays.markers;
    player_State.local.markerCount = 4;
    // Slot 0 of the list holds the current waypoint, so entry i is stored at i + 1.
    for (int32_t i = 0; i < 4; ++i) player_State.local.markers[i + 1] = &wp[i];
    player_State.local.markers[0] = &wp[0];
    // Entry 0 is bound to an event that does not fire, so the chain to entry 1 is its one way to
    // be completed.
    player_NavBind(0, 0, 1);  // completes together with entry 1
    player_NavBind(1, 1, 0);
    player_NavBind(2, 1, 0);  // bound too, but not chained to entry 3
    player_NavBind(3, 0, 0);
    event_SetVar(0, 1);
    for (int i = 0; i < 4; ++i) event_Evaluate();
    ASSERT_EQ(1, event_GetVar(9));
    // Event 1 completes entries 1 and 2, and the chain brings entry 0 along. Entry 3 waits for
    // event 0, and entry 2 is not chained to it.
    const int32_t done[4] = {1, 1, 1, 0};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(done[i], player_NavDone(i)) << i;
    EXPECT_EQ(3, player_NavCurrent());  // stepped past the three done entries
    EXPECT_EQ(&wp[3], player_State.local.markers[0]);
    // The marker list points into the world's marker pool, and this fixture's own teardown resets
    // just the signals.
    player_Reset();
}

TEST_F(EventTest, AreasResolveAtLoadAndMissingOrFlatAreasDisable) {
    BmsMission m;
    // The second area runs from 5 * U to 5 * U in its first direction, so it has no width and
    // counts as flat.
    m.areas = {{40, -10 * U, 10 * U, -10 * U, 10 * U, 0, 0, 0}, {41, 5 * U, 5 * U, 0, 9 * U, 0, 0, 0}};
    m.people = {soldier(3, 2, 2, 0, 0)};
    addEvent(m, {}, {{0, 1, 10, 2, 40, 0}}, {});
    addEvent(m, {}, {{0, 1, 10, 2, 41, 0}}, {});
    addEvent(m, {}, {{0, 2, 10, 3, 99, 0}}, {});
    addEvent(m, {}, {}, {{12, 1, 40, 5}, {13, 1, 41, 5}});
    ASSERT_EQ(1, load(m));
    // The load replaces the area's number in the file by its index in the area table.
    EXPECT_EQ(0, event_State.conditions[0].object);  // the index of area 40
    EXPECT_EQ(1, event_TestCondition(&event_State.conditions[0]));
    // A condition whose area cannot be used gets kind 0, while the load itself still succeeds.
    EXPECT_EQ(0u, event_State.conditions[1].kind);  // flat
    EXPECT_EQ(0u, event_State.conditions[2].kind);  // missing
    // An action takes the area's bounds into its own fields in place of the number 40.
    EXPECT_EQ(-10 * U, event_State.actions[0].target);
    EXPECT_EQ(10 * U, event_State.actions[0].second);
    EXPECT_EQ(0u, event_State.actions[1].kind);
}

TEST_F(EventTest, AreaOrderMovesOnlyTeamTwoPeopleInside) {
    BmsMission m;
    m.areas = {{7, 0, 20 * U, 0, 20 * U, 0, 0, 0}};
    // One soldier for each reason: the first has the right side and place, the second the wrong
    // side, and the third stands at 50, outside the 20-unit area.
    m.people = {soldier(1, 1, 2, 5, 5), soldier(2, 1, 1, 5, 5), soldier(3, 1, 2, 50, 5)};
    addEvent(m, {}, {}, {{12, 1, 7, 44}});
    ASSERT_EQ(1, load(m));
    event_Evaluate();
    ASSERT_NE(nullptr, dcb_Arrays.people[0].person_ext);
    EXPECT_EQ(44, dcb_Arrays.people[0].person_ext->order_arg);
    EXPECT_EQ(0, dcb_Arrays.people[1].person_ext->order_arg);
    EXPECT_EQ(0, dcb_Arrays.people[2].person_ext->order_arg);
}

// The world's facts (world/event_notes.h) reach every table of their kind through the recorder
// the program installs, and go nowhere without one.
TEST_F(EventTest, TheWorldsFactsReachEveryTableOfTheirKindThroughTheInstalledRecorder) {
    ASSERT_EQ(1, note_HasRecorder());
    // One fact names the doer's group and id, then the other's. It lands in four tables: group to
    // group, id to group, group to id and id to id.
    note_Between(NOTE_SAW, 2, 9, 5, 77);
    note_Between(NOTE_TARGETED, 4, 11, 6, 70);
    note_Between(NOTE_HIT, 1, 12, 3, 99);
    note_AtWaypoint(8, 13, 6, 31);
    const struct {
        int32_t kind, a, b;
    } notes[] = {{NOTE_GROUP_SAW_GROUP, 2, 5},     {NOTE_SSN_SAW_GROUP, 9, 5},        {NOTE_GROUP_SAW_SSN, 2, 77},
                 {NOTE_SSN_SAW_SSN, 9, 77},        {NOTE_GROUP_TARGETED_GROUP, 4, 6}, {NOTE_SSN_TARGETED_GROUP, 11, 6},
                 {NOTE_GROUP_TARGETED_SSN, 4, 70}, {NOTE_SSN_TARGETED_SSN, 11, 70}};
    for (const auto& n : notes) {
        EXPECT_EQ(1, event_HasNote(n.kind, n.a, n.b)) << n.kind;
        EXPECT_EQ(0, event_HasNote(n.kind, n.b, n.a)) << n.kind;  // the doer is the first
    }
    EXPECT_EQ(1, event_GroupHitGroup(1, 3));
    EXPECT_EQ(1, event_IdHitId(12, 99));
    EXPECT_EQ(0, event_IdHitId(99, 12));
    // Waypoint n is bit n of a 32-bit word, so waypoint 31 gives 0x80000000.
    EXPECT_EQ(0x80000000u, event_GroupWaypointBits(8, 6));
    EXPECT_EQ(0x80000000u, event_SsnWaypointBits(13, 6));

    // Clears the facts noted above, so that anything found below could only come from the notes
    // made without a recorder.
    event_Reset();
    note_SetRecorder(nullptr);
    EXPECT_EQ(0, note_HasRecorder());
    note_Between(NOTE_SAW, 2, 9, 5, 77);
    note_AtWaypoint(8, 13, 6, 31);
    // The recorder is shared by the whole program, so it goes back in for the tests that follow.
    note_SetRecorder(event_RecordNote);
    EXPECT_EQ(0, event_HasNote(NOTE_GROUP_SAW_GROUP, 2, 5));
    EXPECT_EQ(0u, event_GroupWaypointBits(8, 6));
}

TEST_F(EventTest, RecordersIgnoreArgumentsOutsideTheirTables) {
    event_NoteGroupAtWaypoint(3, 5, 31);
    // 31 is the last bit of the word. 32 is one past it, and shifting a 32-bit value by 32 is
    // undefined in C++.
    event_NoteGroupAtWaypoint(3, 5, 32);
    event_NoteSsnAtWaypoint(127, 127, 0);
    event_NoteSsnAtWaypoint(128, 1, 0);
    event_NoteGroupHitGroup(63, 64);
    event_NoteSsnHitSsn(127, 128);
    event_NoteSsnHitSsn(127, 100);
    event_NoteGroupSawSsn(-1, 3);
    EXPECT_EQ(0x80000000u, event_GroupWaypointBits(3, 5));
    EXPECT_EQ(1u, event_SsnWaypointBits(127, 127));
    // Looks at a neighbour that a wrapped or clamped index might have hit; the checks of group 0
    // below do the same.
    EXPECT_EQ(0u, event_SsnWaypointBits(1, 1));
    EXPECT_EQ(0, event_GroupHitGroup(63, 0));
    EXPECT_EQ(1, event_IdHitId(127, 100));
    EXPECT_EQ(0, event_HasNote(NOTE_GROUP_SAW_SSN, 0, 3));
    EventCondition waypoint{0, 2, 7, 127, 127, 0, {}};
    EXPECT_EQ(1, event_TestCondition(&waypoint));
    // Waypoint 0 is set for this id. Processors that take the shift count modulo 32 would read 32
    // as 0 and answer true, so the range has to be checked first.
    waypoint.waypoint = 32;
    EXPECT_EQ(0, event_TestCondition(&waypoint));
}

TEST_F(EventTest, VariablesEventsAndCharactersOutsideTheirTablesAreFalse) {
    // The first two name variables on either side of the table, the next an event where none is
    // loaded, then group 64 and id 128, each one past its last entry.
    EventCondition cases[] = {{0, 4, 1, 256, 0, 0, {}}, {0, 4, 1, -1, 0, 0, {}},   {0, 3, 0, 5, 0, 0, {}},
                              {0, 1, 5, 64, 0, 0, {}},  {0, 2, 13, 128, 0, 0, {}}, {0, 9, 1, 0, 0, 0, {}}};
    for (EventCondition& c : cases) EXPECT_EQ(0, event_TestCondition(&c)) << c.kind << "/" << c.subKind;
    EventAction setFar{0, 5, 1, 300, 4, 0, 0, 0};
    event_DoAction(&setFar);  // nothing
    EventAction indicator{0, 38, 0, 4, 1, 0, 0, 0};
    event_DoAction(&indicator);
    for (int32_t v : event_State.calls.indicators) EXPECT_EQ(0, v);
}

TEST_F(EventTest, WinScoresOnceLoseShowsEachTimeDirectiveZeroClearsSilently) {
    BmsMission m;
    m.headerBytes = {{555 + 2, 3}, {187 + 2, 4}, {262, 0x2}};
    ASSERT_EQ(1, load(m));
    // Win condition 2 is bit 2 of winBits, 0x4. The second run finds the bit set, so points and
    // messages are counted once.
    EventAction win{0, 14, 0, 2, 0, 0, 0, 0};
    event_DoAction(&win);
    event_DoAction(&win);
    EXPECT_EQ(0x4u, event_State.winBits);
    EXPECT_EQ(300, event_State.calls.scriptPoints);
    EXPECT_EQ(1, event_State.calls.messages);
    EXPECT_EQ(1, event_State.calls.endMessages);  // bit 1 of byte 262 for condition 2
    EventAction lose{0, 15, 0, 1, 0, 0, 0, 0};
    event_DoAction(&lose);
    event_DoAction(&lose);
    // One message from the win and one from each of the two losses.
    EXPECT_EQ(3, event_State.calls.messages);
    EXPECT_EQ(2, event_State.calls.endReasons);
    // 32 is one past the bits of the word, so the action must leave winBits as it was.
    EventAction outside{0, 14, 0, 32, 0, 0, 0, 0};
    event_DoAction(&outside);
    EXPECT_EQ(0x4u, event_State.winBits);
    EventAction show{0, 35, 0, 3, 1, 0, 0, 0}, hide{0, 35, 0, 3, 0, 0, 0, 0};
    event_DoAction(&show);
    EXPECT_EQ(0x8u, event_State.winDirectiveBits);
    // Taken after the show action, so the comparison below covers the hide action alone.
    const int32_t messages = event_State.calls.messages;
    event_DoAction(&hide);
    EXPECT_EQ(0u, event_State.winDirectiveBits);
    EXPECT_EQ(messages, event_State.calls.messages);
}

TEST_F(EventTest, OrderValuesConvertAsStored) {
    BmsMission m;
    m.people = {soldier(5, 1, 2, 0, 0)};
    ASSERT_EQ(1, load(m));
    DCB* p = &dcb_Arrays.people[0];
    PersonExt* x = p->person_ext;
    ASSERT_NE(nullptr, x);
    event_ApplyOrder(p, 7, 90, 0, 0);
    event_ApplyOrder(p, 9, 50, 0, 0);
    event_ApplyOrder(p, 10, 2, 0, 0);
    event_ApplyOrder(p, 13, 90, 0, 0);
    event_ApplyOrder(p, 8, 130, 0, 0);
    event_ApplyOrder(p, 21, 1, 0, 0);
    event_ApplyOrder(p, 2, 1, 0, 0);
    // The same 90 degrees are stored in two scales: 90 * 65536 / 360 is 16384 in heading, and 90 *
    // 256 / 360 is 64 in arc. The 50 per cent in ratio is half of 0x10000.
    EXPECT_EQ(16384, x->heading);
    EXPECT_EQ(32768, x->ratio);
    EXPECT_EQ(124, x->hold_time);
    EXPECT_EQ(64, x->arc);
    // The order value of 130 is out of the usual range and ends at 0, not below it.
    EXPECT_EQ(0, x->reluctance);
    EXPECT_EQ(0x10002u, x->flags & 0x30002u);
    // 36 km/h is 10 metres a second, and 10 * 65536 is 655360. A value too large for the result
    // ends at INT32_MAX and does not wrap.
    EXPECT_EQ(655360, event_SpeedFromKmh(36));
    EXPECT_EQ(INT32_MAX, event_SpeedFromKmh(INT32_MAX));
    EventAction speed{0, 11, 0, 1, 36, 0, 0, 0};
    event_DoAction(&speed);
    EXPECT_EQ(655360, world_State.groups[1].missionWords[0]);
}

TEST_F(EventTest, KilledAndRemovedCharactersCountAsDead) {
    BmsMission m;
    m.people = {soldier(5, 1, 2, 0, 0), soldier(6, 1, 2, 3, 0)};
    ASSERT_EQ(1, load(m));
    EventCondition dead5{0, 2, 4, 5, 0, 0, {}}, dead6{0, 2, 4, 6, 0, 0, {}};
    // Shows first that a living character does not count as dead.
    EXPECT_EQ(0, event_TestCondition(&dead5));
    EventAction kill{0, 20, 0, 5, 0, 0, 0, 0}, remove{0, 22, 0, 6, 0, 0, 0, 0};
    event_DoAction(&kill);
    EXPECT_EQ(0, dcb_Arrays.people[0].hit_points);
    event_DoAction(&remove);
    EXPECT_EQ(1, event_State.calls.removed);
    // The removed character counts as dead although no kill action ran on it.
    EXPECT_EQ(1, event_TestCondition(&dead6));
}

// A group killed by the mission: the hit record still names the last round fired, which is no
// part of this kill, so nobody loses a limb to it; and a body copy the kill made would keep the
// group, yet the action visits only the members it found.
TEST_F(EventTest, GroupKillIgnoresTheLastRoundAndVisitsOnlyTheMembersItFound) {
    BmsMission m;
    m.people = {soldier(5, 3, 2, 0, 0), soldier(6, 3, 2, 3, 0)};
    ASSERT_EQ(1, load(m));
    ASSERT_EQ(2, dcb_Arrays.peopleCount);
    static Round s_evLastRound{};
    HitRecord* hit = round_GetHitInfo();
    ASSERT_NE(nullptr, hit);
    // The hit record is global, so the test works on it and puts this copy back at the end.
    const HitRecord saved = *hit;
    hit->round = &s_evLastRound;
    hit->part = 3;
    // Installs the real character handler, the code that could take a limb if it went by the stale
    // round and part.
    for (int32_t i = 0; i < 2; ++i) dcb_Arrays.people[i].event = class_organic_event;
    EventAction killGroup{0, 2, 0, 3, 0, 0, 0, 0};
    event_DoAction(&killGroup);
    EXPECT_EQ(2, dcb_Arrays.peopleCount) << "no severed body from a round that did not hit";
    EXPECT_EQ(0, dcb_Arrays.people[0].hit_points);
    EXPECT_EQ(0, dcb_Arrays.people[1].hit_points);
    // Members that copy themselves when killed: each original is copied once.
    ASSERT_EQ(1, load(m));
    for (int32_t i = 0; i < 2; ++i)
        dcb_Arrays.people[i].event = [](DCB* o, int32_t, int32_t) -> int32_t { return dcb_CopyToPool(o) ? 1 : 0; };
    event_DoAction(&killGroup);
    // Two originals and one copy of each. A copy keeps its group and handler, so if the action
    // visited the copies too, they would copy themselves and the count would pass 4.
    EXPECT_EQ(4, dcb_Arrays.peopleCount);
    *hit = saved;
}

}  // namespace
