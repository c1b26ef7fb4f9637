// Doors, shooting targets and elevators: the door state table with its sounds and reports, the
// element steps, the target's hit rule, the open test and the elevator's ride.
#include <cmath>

#include "units.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "world/door.h"
#include "world/element.h"
#include "world/objpart.h"
#include "world/world_state.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// One entry of the log that the tests compare as a whole. The three stubs below append to it in
// call order, so comparing two vectors checks kind, pointer, value and order together. For 'h' and
// 'c' the pointer is the object and the value a door number; for 's' they are the sound set and
// the height it plays at.
struct Call {
    char kind;  // 'h' host send, 'c' client report, 's' sound
    const void* what;
    int32_t value;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

void hostSend(DCB* o, int32_t door) { g_calls.push_back({'h', o, door}); }
void clientReport(DCB* o, int32_t door) { g_calls.push_back({'c', o, door}); }
int playSound(SndTrigSet* set, const int32_t* pos, const DCB*) {
    g_calls.push_back({'s', set, pos[2]});
    return 1;
}

// These buffers stand only for two distinct, non-null, aligned addresses. The log compares the
// pointers and the stub never reads through them, so nothing here builds a real sound set.
alignas(8) uint8_t g_openSound[8], g_closeSound[8];
SndTrigSet* const kOpen = reinterpret_cast<SndTrigSet*>(g_openSound);
SndTrigSet* const kClose = reinterpret_cast<SndTrigSet*>(g_closeSound);

struct DoorTest : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        // From here a door change shows up as log entries: a send on the host, a report on a
        // client, and the sound.
        door_State.outputs = {hostSend, clientReport, playSound};
        g_calls.clear();
        // The host role is the default for these tests; those that need a client switch it off
        // themselves.
        server_SetHost(1);
        ItemDef* hut = itemdef_Get(kHut);
        hut->soundSets[0] = kOpen;
        hut->soundSets[1] = kClose;
    }
    // The hit part lives in a global record that the target test writes, so it is set back here
    // along with the doors.
    void TearDown() override {
        door_Reset();
        round_GetHitInfo()->part = 0;
        WorldTest::TearDown();
    }
    // A building with the hut's two doors in element slots 4 and 5.
    DCB* building() {
        DCB* b = &dcb_Arrays.decorations[0];
        *b = DCB{};
        b->def_index = kHut;
        b->def = itemdef_Get(kHut);
        // This height is the value that the sound entries carry: 3 * U for a sound played at the
        // building.
        b->pos[2] = 3 * U;
        // A first slot other than 0 shows that the code goes through the slot word; a lookup from
        // slot 0 would miss these doors.
        b->class_state.words[kDoorSlotWord] = 4;
        dcb_Arrays.decorationCount = 1;
        for (int i = 0; i < 2; ++i)
            world_State.animElements[4 + i] = AnimElement{0, 0, b->def->kind.doors.openRate, 90, b, i + 1};
        // The count is the highest slot in use plus one, not the number of doors: slots 4 and 5
        // give 6.
        world_State.animElementCount = 6;
        return b;
    }
};

// Crosses the four states with events 6, 7 and 8. Event 7 leads to opening and 8 to closing, even
// when the door is moving the other way. Event 6 flips a door at rest and leaves a moving one
// alone.
TEST_F(DoorTest, EventsChangeTheDoorStateByTheTable) {
    const struct {
        int32_t state, event, next;
        // Null exactly in the rows where the state stays the same, because a sound marks a change.
        SndTrigSet* sound;
    } cases[] = {
        {DOOR_CLOSED, 6, DOOR_OPENING, kOpen},    {DOOR_CLOSED, 7, DOOR_OPENING, kOpen},
        {DOOR_CLOSED, 8, DOOR_CLOSED, nullptr},   {DOOR_OPENING, 6, DOOR_OPENING, nullptr},
        {DOOR_OPENING, 7, DOOR_OPENING, nullptr}, {DOOR_OPENING, 8, DOOR_CLOSING, kClose},
        {DOOR_OPEN, 6, DOOR_CLOSING, kClose},     {DOOR_OPEN, 7, DOOR_OPEN, nullptr},
        {DOOR_OPEN, 8, DOOR_CLOSING, kClose},     {DOOR_CLOSING, 6, DOOR_CLOSING, nullptr},
        {DOOR_CLOSING, 7, DOOR_OPENING, kOpen},   {DOOR_CLOSING, 8, DOOR_CLOSING, nullptr},
    };
    for (const auto& c : cases) {
        DCB* b = building();
        b->class_state.words[kDoorMaskWord] = 0x2;  // a toggle means the second door only
        world_State.animElements[4].state = world_State.animElements[5].state = c.state;
        g_calls.clear();
        class_door_event(b, c.event, 0);
        // The mask counts for event 6 alone: door 1 is outside 0x2 and keeps its state. Events 7
        // and 8 move both doors whatever the mask holds.
        const int32_t first = c.event == 6 ? c.state : c.next;
        EXPECT_EQ(first, world_State.animElements[4].state) << c.state << " " << c.event;
        EXPECT_EQ(c.next, world_State.animElements[5].state) << c.state << " " << c.event;
        std::vector<Call> expected;
        const int32_t from = c.event == 6 ? 2 : 1;
        for (int32_t door = from; door <= 2; ++door) {
            // The host sends for an addressed door even when its state stays. A closed door given
            // event 8 logs sends for doors 1 and 2 and no sound; given event 7 it logs send 1,
            // sound, send 2, sound.
            expected.push_back({'h', b, door});
            if (c.sound) expected.push_back({'s', c.sound, 3 * U});
        }
        EXPECT_EQ(expected, g_calls) << c.state << " " << c.event;
        EXPECT_EQ(kDoorDecideSteps, b->class_state.decide_steps);
    }
}

TEST_F(DoorTest, ClientsReportTheirDoorsAndOtherEventsOnlyReschedule) {
    DCB* b = building();
    server_SetNetworked(1);
    // Networked but not host makes this a client, so the changes arrive as 'c' entries instead of
    // 'h'.
    server_SetHost(0);
    class_door_event(b, OBJ_EVENT_OPEN, 0);
    const std::vector<Call> expected = {{'c', b, 1}, {'s', kOpen, 3 * U}, {'c', b, 2}, {'s', kOpen, 3 * U}};
    EXPECT_EQ(expected, g_calls);
    g_calls.clear();
    // Steps door 1 alone. A full swing is 0x10000, so sixteen steps are enough at a rate of 0x1000
    // or more.
    for (int32_t i = 0; i < 16; ++i) world_StepAnimElement(&world_State.animElements[4]);
    EXPECT_EQ(DOOR_OPEN, world_State.animElements[4].state);
    EXPECT_TRUE(g_calls.empty());  // a client's step ends silently

    // The open event has already set this field, so it is zeroed to prove that the hit event
    // writes it again.
    b->class_state.decide_steps = 0;
    class_door_event(b, OBJ_EVENT_HIT, 0);
    EXPECT_EQ(kDoorDecideSteps, b->class_state.decide_steps);
    EXPECT_TRUE(g_calls.empty());
    // The door count belongs to the shared definition. The elements still exist and door 1 still
    // stands open, yet with a count of zero the close event must leave them alone.
    itemdef_Get(kHut)->kind.doors.numDoors = 0;
    class_door_event(b, OBJ_EVENT_CLOSE, 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(DOOR_OPEN, world_State.animElements[4].state);
}

TEST_F(DoorTest, ARateReachesOpenAfterItsStepsWithOneReport) {
    // The rates cover an even division (0x1000, 16 steps), two with a remainder (1000 takes 66
    // steps, 3 takes 21846), exactly one step, and a rate three times the full swing.
    for (int32_t rate : {0x1000, 1000, 3, 0x10000, 0x30000}) {
        DCB* b = building();
        AnimElement& e = world_State.animElements[4];
        e.rate = rate;
        e.state = DOOR_OPENING;
        g_calls.clear();
        // Rounds up, since a last partial step still has to be taken: 65536 / 1000 is 65.5, so 66.
        // The sum is made in 64 bits.
        const int32_t steps = static_cast<int32_t>((0x10000 + int64_t(rate) - 1) / rate);
        // Stops one step short, where the door must still be opening and nothing reported. For the
        // rates that need one step the loop does not run.
        for (int32_t i = 1; i < steps; ++i) world_StepAnimElement(&e);
        EXPECT_EQ(DOOR_OPENING, e.state) << rate;
        EXPECT_TRUE(g_calls.empty());
        world_StepAnimElement(&e);
        EXPECT_EQ(DOOR_OPEN, e.state) << rate;
        // The end position is clamped: 66 steps of 1000 would give 66000, which is 464 too far.
        EXPECT_EQ(0x10000, e.position);
        EXPECT_EQ((std::vector<Call>{{'h', b, 1}}), g_calls);
        world_StepAnimElement(&e);  // open stays open
        EXPECT_EQ(1u, g_calls.size());
        e.state = DOOR_CLOSING;
        // Closing from the clamped position takes the same number of steps and adds one more
        // report, hence two entries in all.
        for (int32_t i = 0; i < steps; ++i) world_StepAnimElement(&e);
        EXPECT_EQ(DOOR_CLOSED, e.state) << rate;
        EXPECT_EQ(0, e.position);
        EXPECT_EQ(2u, g_calls.size());
    }
}

// The hit part n picks the door that must be closed, while mask bit n - firstDoor picks the one
// that swings, and bit 0 is door 1. With firstDoor 1 both are the same door. With firstDoor 0,
// part 1 checks door 1 and swings door 2.
TEST_F(DoorTest, TargetHitChecksDoorNButSwingsDoorNMinusFirstDoor) {
    const struct {
        uint8_t first;
        int32_t kind, state1, state2;
        int32_t expect1, expect2;
    } cases[] = {
        {0, 1, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_OPENING},  // door 1 checked, bit 1 swung
        {0, 1, DOOR_OPEN, DOOR_CLOSED, DOOR_OPEN, DOOR_CLOSED},       // door 1 not closed: ignored
        {0, 2, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED},   // bit 2: no such door
        {1, 2, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_OPENING},
        {1, 1, DOOR_CLOSED, DOOR_OPEN, DOOR_OPENING, DOOR_OPEN},
        {0, 0, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED},
        {0, 31, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED},
        {0, 3, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED, DOOR_CLOSED},  // beyond the doors
    };
    for (const auto& c : cases) {
        itemdef_Get(kHut)->kind.doors.firstDoor = c.first;
        DCB* b = building();
        world_State.animElements[4].state = c.state1;
        world_State.animElements[5].state = c.state2;
        // The part reaches the target through the global hit record; the event's own argument
        // stays 0.
        round_GetHitInfo()->part = c.kind;
        class_target_event(b, OBJ_EVENT_HIT, 0);
        EXPECT_EQ(c.expect1, world_State.animElements[4].state) << int(c.first) << " " << c.kind;
        EXPECT_EQ(c.expect2, world_State.animElements[5].state) << int(c.first) << " " << c.kind;
        // Holds for the ignored hits too: the event reschedules the object whether or not a door
        // moves.
        EXPECT_EQ(kDoorDecideSteps, b->class_state.decide_steps);
    }
    DCB* b = building();
    // The record still holds part 3 and firstDoor is still 0, a pair that moved nothing as a hit.
    // The open event does not depend on them.
    class_target_event(b, OBJ_EVENT_OPEN, 0);  // a target answers the door events too
    EXPECT_EQ(DOOR_OPENING, world_State.animElements[5].state);
}

TEST_F(DoorTest, OnlyAFullyOpenFirstDoorCountsAsOpen) {
    DCB* b = building();
    const struct {
        int32_t first, second;
        bool open;
    } cases[] = {{DOOR_OPEN, DOOR_CLOSED, true},
                 {DOOR_OPENING, DOOR_OPEN, false},
                 {DOOR_CLOSING, DOOR_OPEN, false},
                 {DOOR_CLOSED, DOOR_OPEN, false}};
    // Only the states are set, with no matching positions, so the answer has to come from the
    // state of the first door.
    for (const auto& c : cases) {
        world_State.animElements[4].state = c.first;
        world_State.animElements[5].state = c.second;
        EXPECT_EQ(c.open, class_IsDoorOpen(b));
    }
    // Without doors an element left in the open state must not count.
    itemdef_Get(kHut)->kind.doors.numDoors = 0;
    world_State.animElements[4].state = DOOR_OPEN;
    EXPECT_FALSE(class_IsDoorOpen(b));
    EXPECT_FALSE(class_IsDoorOpen(nullptr));
}

TEST_F(DoorTest, ElevatorRisesWhileRiddenStopsAtEightAndSinksWhenLeft) {
    DCB* lift = &dcb_Arrays.items[0];
    *lift = DCB{};
    lift->def_index = kHut;
    lift->def = itemdef_Get(kHut);
    lift->pos[2] = 5 * U;
    lift->orders = lift->goal_id = LIFT_STOPPED;
    DCB rider{};
    // The ride needs the link in both directions: the lift names its rider and the rider names the
    // lift.
    lift->parent = &rider;
    rider.parent = lift;
    int32_t steps = 0;
    // The lift starts out stopped, so without the steps == 0 part the loop would end before the
    // first step.
    while (lift->orders != LIFT_STOPPED || steps == 0) {
        class_ele0_think(lift);
        // Bounds the loop, so a lift that does not stop fails the test instead of hanging it.
        ASSERT_LT(++steps, 1000);
    }
    // The heading field holds the height risen above the start: 5 * U plus 8 * U gives the 13 * U
    // below.
    EXPECT_EQ(8 * U, lift->heading);
    EXPECT_EQ(13 * U, lift->pos[2]);
    // The sound is logged at 13 * U, so it was played when the lift had reached the top.
    EXPECT_EQ((std::vector<Call>{{'s', kOpen, 13 * U}}), g_calls);
    for (int i = 0; i < 100; ++i) class_ele0_think(lift);
    EXPECT_EQ(13 * U, lift->pos[2]);
    EXPECT_EQ(1u, g_calls.size());

    // Breaking the rider's half of the link is enough to leave; the lift still points at the
    // rider.
    rider.parent = nullptr;
    for (int i = 0; i < 600; ++i) class_ele0_think(lift);
    EXPECT_EQ(5 * U, lift->pos[2]);
    EXPECT_EQ(0, lift->heading);
    EXPECT_EQ(LIFT_STOPPED, lift->orders);
    // The way down adds a single sound, even though the steps go on after the lift has landed.
    EXPECT_EQ(2u, g_calls.size());

    server_SetHost(1);
    class_ele0_event(lift, 0, 0);
    EXPECT_EQ(kLiftDecideHost, lift->class_state.decide_steps);
    server_SetHost(0);
    class_ele0_event(lift, 0, 0);
    EXPECT_EQ(kLiftDecideClient, lift->class_state.decide_steps);
}

// The parts that clients change through the server are the object's doors: the states of its own
// elements, with the door shut or fully open when set closed or open.
TEST_F(DoorTest, ObjectPartsAreTheDoorElements) {
    DCB* b = building();
    ASSERT_EQ(2, objpart_Count(b));
    struct Case {
        int32_t part, state, stored, position;
    };
    const Case cases[] = {{1, 1, 1, 0}, {1, 2, 2, 0x10000}, {2, 3, 3, 0}, {1, 0, 0, 0},
                          {1, 4, 0, 0}, {1, -1, 0, 0},      {3, 1, 0, 0}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        // Names the case in a failure message: part 2 with state 3 reads 23, part 1 with state -1
        // reads 9.
        SCOPED_TRACE(c.part * 10 + c.state);
        // The cases run in order on one building. Part 1 is put fully open before state 0, so that
        // case shows the position going back from 0x10000 to 0.
        objpart_SetState(b, c.part, c.state);
        EXPECT_EQ(c.stored, objpart_GetState(b, c.part));
        if (c.part >= 1 && c.part <= 2) {
            // Parts count from 1 and door 1 sits in slot 4, hence 3 + part.
            EXPECT_EQ(c.position, world_State.animElements[3 + c.part].position);
        }
    }
    objpart_SetState(b, 2, 2);
    objpart_ClearAll();
    EXPECT_EQ(0, objpart_GetState(b, 2));
    EXPECT_EQ(0, world_State.animElements[5].position);
    // A first slot that holds another object's element, or lies past the table, gives no parts.
    b->class_state.words[kDoorSlotWord] = 5;
    // Slot 5 holds this object's door 2 where door 1 is expected, and slot 6 holds neither door.
    // The object then has no parts at all, not one.
    EXPECT_EQ(0, objpart_Count(b));
    b->class_state.words[kDoorSlotWord] = kAnimElementSlots - 1;
    // Door 1 would still fit in the last slot, but door 2 would lie one past the table.
    EXPECT_EQ(0, objpart_Count(b));
    objpart_SetState(b, 1, 1);
    EXPECT_EQ(0, objpart_Count(nullptr));
    // An object without a definition has no doors to count.
    DCB crate{};
    EXPECT_EQ(0, objpart_Count(&crate));
}

// Mission load gives each door of a door-carrying building a closed element of its own.
TEST_F(DoorTest, AttachedDoorsGetTheirOwnClosedElements) {
    // Starts the handing out of slots again at 0, which the slot word is checked against below.
    itemdef_ResetElementSlots();
    DCB* b = &dcb_Arrays.decorations[1];
    *b = DCB{};
    b->def_index = kHut;
    b->def = itemdef_Get(kHut);
    ASSERT_EQ(b->def->kind.doors.numDoors, objpart_AttachDoors(b, b->def));
    ASSERT_EQ(2, objpart_Count(b));
    EXPECT_EQ(0, b->class_state.words[kDoorSlotWord]);
    EXPECT_EQ(b, world_State.animElements[1].object);
    EXPECT_EQ(2, world_State.animElements[1].door);
    EXPECT_EQ(0, objpart_AttachDoors(b, itemdef_Get(kBarrel)));  // no door attribute
}

TEST_F(DoorTest, PutElementsCountTheirSlotsAndSlotsOutsideTheTableAreIgnored) {
    DCB* b = building();  // slots 4 and 5 in use
    const AnimElement moving{1, 0x4000, 0x800, 90, b, 3};
    struct Case {
        int32_t slot;
        // The count grows to slot + 1 and does not shrink: slot 9 makes it 10, slot 2 leaves it at
        // 10, and the two slots outside the table change nothing.
        int32_t count;  // the in-use count afterwards
    } cases[] = {{9, 10}, {2, 10}, {-1, 10}, {kAnimElementSlots, 10}, {kAnimElementSlots - 1, kAnimElementSlots}};
    for (const Case& c : cases) {
        world_PutAnimElement(c.slot, moving);
        EXPECT_EQ(c.count, world_State.animElementCount) << c.slot;
        // Called for the outside slots as well, before the loop skips them, because the setter has
        // to ignore them too.
        world_SetAnimElementState(c.slot, 2, 0x10000);
        if (c.slot < 0 || c.slot >= kAnimElementSlots) continue;
        EXPECT_EQ(b, world_State.animElements[c.slot].object) << c.slot;
        EXPECT_EQ(0x800, world_State.animElements[c.slot].rate) << c.slot;
        // State and position come from the setter and replace those of the element put there;
        // object and rate are still the ones that were put.
        EXPECT_EQ(2, world_State.animElements[c.slot].state) << c.slot;
        EXPECT_EQ(0x10000, world_State.animElements[c.slot].position) << c.slot;
    }
    EXPECT_EQ(0, world_State.animElements[4].state) << "the others stay as they were";
}

}  // namespace
