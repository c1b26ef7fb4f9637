// Transport runs: at most eight, a foot run from start to the removal of its three people, the
// removal that moves later runs down in the same update, the save chunk's layout, and the restore's
// refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/trun.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

// Steps transport runs by hand in a world with one subject, mission id 77, and nine numbered
// markers. A foot run finds its subject by mission id and its marker by run number, creates two
// crew people and keeps handles to all three in the shared helievac_State. Each update moves a run
// through its states until 9, and the update after that removes it. Item definitions must exist
// before people and markers, which look theirs up by id, and both must exist before a run starts.
constexpr int32_t U = 0x10000;

struct HeliRuns : ::testing::Test {
    DCB* subject = nullptr;
    void SetUp() override {
        math_InitSinTable();
        itemdef_FreeAll();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        world_State.tickCount = 0;
        itemdef_Grow();  // index 0 stays unused: item indexes start at 1
        for (int32_t id : {kHeliCrewItem1, kHeliCrewItem2, kHeliMarkerItem, 900}) {
            ItemDef* d = itemdef_Grow();
            d->id = id;
            d->category = id == kHeliMarkerItem ? 5 : 1;
            d->hp = 100;
        }
        helievac_Reset();
        subject = person(900, 77, 10 * U);
        // One marker more than the eight runs allowed, so the ninth start fails on the limit and
        // not on a missing marker.
        for (int32_t run = 1; run <= 9; ++run) marker(run);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: runs hold handles to people, and people point to item
        // definitions.
        helievac_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
    }
    DCB* person(int32_t id, int32_t missionId, int32_t x) {
        DCB made{};
        made.def_index = itemdef_FindById(id);
        made.def = itemdef_Get(made.def_index);
        made.mission_id = missionId;
        made.pos[0] = x;
        made.side = 1;
        // The local record is only a template; the pointer returned is to the copy in the people
        // block, or null if none was made.
        DCB* o = dcb_CopyToPeople(&made);
        if (o) o->hit_points = 100;
        return o;
    }
    void marker(int32_t run) {
        DCB* m = &dcb_Arrays.markers[dcb_Arrays.markerCount++];
        *m = DCB{};
        m->def_index = itemdef_FindById(kHeliMarkerItem);
        m->def = itemdef_Get(m->def_index);
        // A run finds its marker by this number. The y position is the same number in units, so
        // each landing point can be told apart.
        m->orders = run;
        m->pos[1] = run * U;
    }
    void update(int32_t ticks = 1) {
        for (int32_t i = 0; i < ticks; ++i) {
            helievac_UpdateAll();
            // Advanced after the update, so the first update of a test sees tick 0.
            ++world_State.tickCount;
        }
    }
};

TEST_F(HeliRuns, TheNinthStartIsIgnoredAndMissingObjectsStartNothing) {
    helievac_StartFootRun(77, 42);  // no such marker
    helievac_StartFootRun(78, 1);   // no such subject
    EXPECT_FALSE(helievac_IsActive());
    for (int32_t run = 1; run <= 9; ++run) helievac_Start(1, 77, run);
    EXPECT_EQ(8, helievac_State.count);
    EXPECT_TRUE(helievac_IsActive());
}

TEST_F(HeliRuns, AFootRunRemovesItsThreePeopleAfterThePause) {
    helievac_StartFootRun(77, 1);
    ASSERT_EQ(1, helievac_State.count);
    HeliRun& r = helievac_State.runs[0];
    DCB* crew1 = dcb_FromHandle(r.crew1);
    DCB* crew2 = dcb_FromHandle(r.crew2);
    ASSERT_TRUE(crew1 && crew2);
    EXPECT_EQ(kHeliCrewId1, crew1->mission_id);
    EXPECT_EQ(kHeliCrewId2, crew2->mission_id);
    EXPECT_EQ(10000, subject->timer);
    update(5);
    EXPECT_EQ(0, r.state);  // still walking
    std::memcpy(crew1->pos, subject->pos, sizeof crew1->pos);
    crew1->pos[0] += U;  // within 1.125
    update();
    EXPECT_EQ(1, r.state);
    // Crew member 1 was the one placed beside the subject, so he becomes the carrier.
    EXPECT_EQ(1, r.carrier);
    // If the first of these updates runs at tick T, the wait ends at T + 310. The 310 updates
    // reach only T + 309, so the state changes in the one after them.
    update(kHeliRunPause);  // the first paused update starts the 310 ticks
    EXPECT_EQ(1, r.state);
    update();
    EXPECT_EQ(2, r.state);
    update(4);  // 2 -> 3 -> 7 -> 8 -> 9 without a helicopter
    EXPECT_EQ(9, r.state);
    // The people are gone once state 9 is reached, but the run keeps its slot until the next
    // update.
    EXPECT_EQ(nullptr, dcb_FromHandle(helievac_State.runs[0].subject));
    EXPECT_FALSE(subject->def_index && subject->mission_id == 77);
    update();
    EXPECT_EQ(0, helievac_State.count);
}

TEST_F(HeliRuns, AFinishedRunIsRemovedAndLaterRunsShiftInTheSameUpdate) {
    for (int32_t run = 1; run <= 3; ++run) helievac_StartFootRun(77, run);
    const int32_t second = helievac_State.runs[1].crew1, third = helievac_State.runs[2].crew1;
    helievac_State.runs[0].state = 9;
    update();
    ASSERT_EQ(2, helievac_State.count);
    EXPECT_EQ(second, helievac_State.runs[0].crew1);
    EXPECT_EQ(third, helievac_State.runs[1].crew1);
    // Both started flags show that no run was skipped when the array closed up during the loop.
    EXPECT_EQ(1, helievac_State.runs[0].started);  // both advanced in that update
    EXPECT_EQ(1, helievac_State.runs[1].started);
}

TEST_F(HeliRuns, SaveChunkLayoutAndRestore) {
    helievac_StartFootRun(77, 2);
    HeliRun& r = helievac_State.runs[0];
    r.state = 6;
    r.heading = 0x42000000;
    r.waitUntil = 1234;
    uint8_t chunk[kHeliRunChunk];
    helievac_Save(chunk);
    // People are saved as indexes into the people block; Restore turns them back into the same
    // handles.
    EXPECT_EQ(static_cast<uint32_t>(dcb_PersonIndex(subject)), get_u32le(chunk));
    EXPECT_EQ(static_cast<uint32_t>(2 * U), get_u32le(chunk + 20));  // landing y
    EXPECT_EQ(0x42000000u, get_u32le(chunk + 28));
    EXPECT_EQ(6u, get_u32le(chunk + 32));
    EXPECT_EQ(1234u, get_u32le(chunk + 44));
    EXPECT_EQ(1u, get_u32le(chunk + 48));  // the count in the first record's last word
    // Unused records are saved as finished runs, with state 9.
    EXPECT_EQ(9u, get_u32le(chunk + kHeliRunBytes + 32));
    // Copied by value, because r refers to a slot that the reset clears.
    const HeliRun saved = r;
    helievac_Reset();
    ASSERT_EQ(1, helievac_Restore(chunk));
    EXPECT_EQ(1, helievac_State.count);
    EXPECT_EQ(saved.subject, helievac_State.runs[0].subject);
    EXPECT_EQ(saved.crew2, helievac_State.runs[0].crew2);
    EXPECT_EQ(6, helievac_State.runs[0].state);
    // Refusals: a count over 8, a state over 9, an index outside the block; nothing changes.
    const struct {
        int32_t offset;
        uint32_t value;
    } bad[] = {{48, 9}, {48, 0xFFFFFFFF}, {32, 10}, {kHeliRunBytes + 32, 0x80000000}, {4, 0x7FFFFFFF}, {40, 3}};
    // Each row spoils one word of a good chunk. The second record is refused for its state
    // although the count is 1, so unused records are checked as well. The run already loaded must
    // survive every refusal.
    for (const auto& b : bad) {
        uint8_t copy[kHeliRunChunk];
        std::memcpy(copy, chunk, sizeof copy);
        put_u32le(copy + b.offset, b.value);
        EXPECT_EQ(0, helievac_Restore(copy)) << b.offset;
        EXPECT_EQ(1, helievac_State.count);
    }
    EXPECT_EQ(0, helievac_Restore(nullptr));
}

}  // namespace
