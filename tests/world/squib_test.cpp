// Scripted gunfire: the burst set-up, shots per elapsed interval with the remainder carried, the
// single shot when the target is near, the missing ammunition, and the chain of two squibs.
#include "world/squib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mission/kill.h"
#include "terrain/env.h"
#include "units.h"
#include "weapons/ammodef.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/itemdef.h"
#include "world/tick.h"
#include "world/world_state.h"
#include "world_fixture.h"

namespace {

// Follows a scripted burst from its marker to its last shot. Event 4 on a squib marker looks up
// the target whose mission_id equals the marker's goal_id and puts a firing copy into the items
// array, with a SquibState that holds the shots left, the interval and the last tick.
// class_squib_think on that copy fires for the ticks passed since then, and a finished burst sets
// off a target that is itself a squib. No world step runs here, so the tests move
// world_State.tickCount or lastTick themselves.
struct SquibTest : worldtest::WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        ammodef_FreeAll();
        // Room for exactly the two definitions made next; the squib finds its ammunition by the
        // second one's name.
        ammodef_AllocTable(2);
        ammodef_NewDef("base");
        ammodef_NewDef("AMMO_SQUIB");
        env_State.waterHeight = -1000 * U;
        // Sound and effects are replaced by small functions, so a shot needs neither. The effect
        // spawner returns null, as if nothing could be started.
        debris_State.outputs.playSet = [](SndTrigSet*, const int32_t*, const DCB*) { return 1; };
        debris_State.outputs.spawn = [](const EffectSpawn*, const SegmentQuery*) -> ParticleSystem* { return nullptr; };
        ItemDef* squib = itemdef_Get(worldtest::kMarker);
        std::snprintf(squib->ammo[1], sizeof squib->ammo[1], "%s", "AMMO_SQUIB");
        squib->kind.squib = {2, 4 * U, 0};
        // A start well above zero leaves room to set lastTick a few ticks back without going
        // negative.
        world_State.tickCount = 100;
    }
    void TearDown() override {
        ammodef_FreeAll();
        debris_Reset();
        env_State.waterHeight = 0;
        WorldTest::TearDown();
    }
    // Does not wipe the slot, so a test that reuses one clears the world first. Position is given
    // in whole units along x.
    DCB* marker(int32_t slot, int32_t def, int32_t id, int32_t goal, int32_t x) {
        DCB* m = &dcb_Arrays.markers[slot];
        m->def_index = def;
        m->def = itemdef_Get(def);
        m->mission_id = id;
        m->goal_id = goal;
        m->pos[0] = x * U;
        m->event = class_squib_event;
        if (dcb_Arrays.markerCount <= slot) dcb_Arrays.markerCount = slot + 1;
        // The ids are written straight into the slot, so the object code has to be told before a
        // lookup by mission_id can be relied on.
        dcb_ObjectsChanged();
        return m;
    }
    // The firing copies in the items array.
    std::vector<DCB*> copies() {
        std::vector<DCB*> out;
        // A copy shares the definition of its marker; a set death_tick is what picks it out here.
        for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i)
            if (dcb_Arrays.items[i].def_index && dcb_Arrays.items[i].death_tick) out.push_back(&dcb_Arrays.items[i]);
        return out;
    }
};

TEST_F(SquibTest, ShotsPerBurstByDistance) {
    struct Case {
        int32_t spacing;
        int32_t distance;
        int32_t shots;
    } cases[] = {{4 * U, 10, 2}, {4 * U, 3, 1}, {0, 10, 1}, {-U, 10, 1}, {U, 10, 10}};
    // The shots are the distance divided by the spacing, rounded down but at least one: 10 / 4
    // gives 2, and 3 / 4 gives 1. A spacing of zero or less also gives one shot and must not be
    // used as a divisor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Without this the copy of the previous case would still be in the items array and two
        // would be found.
        world_ClearAll();
        itemdef_Get(worldtest::kMarker)->kind.squib.distance = c.spacing;
        DCB* s = marker(0, worldtest::kMarker, 10, 11, 0);
        marker(1, worldtest::kWaypoint, 11, 0, c.distance);
        class_squib_event(s, 4, 0);
        const std::vector<DCB*> made = copies();
        ASSERT_EQ(1u, made.size());
        EXPECT_EQ(c.shots, squib_GetState(made[0]).shotsLeft);
        // The marker has done its work and its next decision is put far into the future.
        EXPECT_EQ(0x7FFFFFF, s->class_state.decide_steps);
    }
}

TEST_F(SquibTest, WithoutImpactAmmunitionNothingFires) {
    itemdef_Get(worldtest::kMarker)->ammo[1][0] = 0;
    DCB* s = marker(0, worldtest::kMarker, 10, 11, 0);
    marker(1, worldtest::kWaypoint, 11, 0, 10);
    class_squib_event(s, 4, 0);
    EXPECT_TRUE(copies().empty());
    DCB* lone = marker(2, worldtest::kMarker, 12, 99, 0);  // a target nobody has
    class_squib_event(lone, 4, 0);
    EXPECT_TRUE(copies().empty());
}

TEST_F(SquibTest, ElapsedTicksFireWholeIntervalsAndCarryTheRest) {
    struct Case {
        int32_t interval, elapsed, shots, carried;
    } cases[] = {{2, 5, 2, 1}, {2, 1, 0, 1}, {0, 3, 3, 0}, {5, 5, 1, 0}};
    // With interval 2 and 5 ticks passed, two shots go off and one tick is carried, so lastTick
    // becomes 99 at tick 100. An interval of 0 fires once a tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval * 100 + c.elapsed);
        DCB* copy = &dcb_Arrays.items[0];
        *copy = DCB{};
        copy->def_index = worldtest::kMarker;
        copy->def = itemdef_Get(worldtest::kMarker);
        copy->death_tick = 1;
        SquibState st{};
        st.interval = c.interval;
        // More shots than any case fires, so the burst does not end and the copy can still be read
        // afterwards.
        st.shotsLeft = 10;
        st.lastTick = world_State.tickCount - c.elapsed;
        // One unit along x for each shot, which makes the origin a second count of the shots
        // fired.
        st.step[0] = U;
        squib_SetState(copy, st);
        class_squib_think(copy);
        const SquibState after = squib_GetState(copy);
        EXPECT_EQ(10 - c.shots, after.shotsLeft);
        EXPECT_EQ(world_State.tickCount - c.carried, after.lastTick);
        EXPECT_EQ(c.shots * U, after.origin[0]);
    }
}

TEST_F(SquibTest, AChainFiresInOrder) {
    DCB* first = marker(0, worldtest::kMarker, 10, 11, 0);
    marker(1, worldtest::kMarker, 11, 12, 10);   // the second squib is the first one's target
    marker(2, worldtest::kWaypoint, 12, 0, 13);  // a plain marker ends the chain
    (void)first;
    mission_KillBySerial(10);
    std::vector<int32_t> firing;  // mission id of the squib whose copy fires, step by step
    for (int step = 0; step < 40; ++step) {
        // Time has to move by hand; with no ticks elapsed the copies would not fire.
        ++world_State.tickCount;
        // copies() returns a separate list, so a copy that ends or starts during this loop does
        // not disturb it. A new one is met on the next step.
        for (DCB* c : copies()) {
            if (firing.empty() || firing.back() != c->mission_id) firing.push_back(c->mission_id);
            class_squib_think(c);
        }
    }
    EXPECT_EQ((std::vector<int32_t>{10, 11}), firing);
    EXPECT_TRUE(copies().empty());
    EXPECT_NE(0, dcb_Arrays.markers[0].def_index);  // the squibs themselves stay
}

}  // namespace
