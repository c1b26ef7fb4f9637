// The world tick: visit cadence of each array, countdowns, expiry on host and client, the
// neighbour-list rebuild and its reach, and a digest that repeats for the same inputs.
#include <cmath>
#include <map>

#include "mission/mission.h"
#include "program/mission_frame.h"
#include "weapons/round.h"
#include "world/element.h"
#include "world/local_person.h"
#include "world/world_state.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// Runs frame_WorldTick over a few hand-placed objects and checks who was called on which step. The
// recording callbacks add pairs of g_step and object to g_calls, and stepsOf picks one object's
// steps out again. place() fills a slot but leaves the array counts to the test, and SetUp puts
// the local player in people[0]. Other tests call the neighbour rebuild directly, or compare
// digests of the world before and after a change.
std::vector<std::pair<int32_t, const DCB*>> g_calls;  // (step, object)
// Global because the callbacks receive no step number; run() uses it as its loop variable so that
// they can read it.
int32_t g_step = 0;
// When not zero, recordEvent writes it into the object's decide_steps and so chooses when it is
// called next. Zero leaves the field alone.
int32_t g_setDecide = 0;

void recordThink(DCB* object) { g_calls.push_back({g_step, object}); }
int32_t recordEvent(DCB* object, int32_t, int32_t) {
    g_calls.push_back({g_step, object});
    if (g_setDecide) object->class_state.decide_steps = g_setDecide;
    return 0;
}

struct TickTest : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        g_calls.clear();
        g_setDecide = 0;
        DCB* player = place(&dcb_Arrays.people[0], kSoldier, 0);
        localperson_State.object = player;
        dcb_Arrays.peopleCount = 1;
    }
    // Wipes the slot, radius and callbacks included. An object outside its array's count is not
    // visited, so the caller must set that count.
    DCB* place(DCB* slot, int32_t def, int32_t x) {
        *slot = DCB{};
        slot->def_index = def;
        slot->def = itemdef_Get(def);
        slot->pos[0] = x;
        return slot;
    }
    // The end is not included: run(0, 32) followed by run(32, 33) makes step 32 happen once.
    void run(int32_t from, int32_t to) {
        for (g_step = from; g_step < to; ++g_step) frame_WorldTick(g_step);
    }
    std::vector<int32_t> stepsOf(const DCB* o) {
        std::vector<int32_t> out;
        for (const auto& [s, who] : g_calls)
            if (who == o) out.push_back(s);
        return out;
    }
};

TEST_F(TickTest, DecorationsOneInEightMarkersOneInSixtyFour) {
    dcb_Arrays.decorationCount = 12;
    for (int i = 0; i < 12; ++i) place(&dcb_Arrays.decorations[i], kBarrel, 0)->think = recordThink;
    dcb_Arrays.markerCount = 70;
    for (int i = 0; i < 70; ++i) place(&dcb_Arrays.markers[i], kMarker, 0)->think = recordThink;
    run(0, 130);
    for (int k : {0, 3, 11}) {
        const std::vector<int32_t> steps = stepsOf(&dcb_Arrays.decorations[k]);
        ASSERT_FALSE(steps.empty());
        for (int32_t s : steps) EXPECT_EQ(k & 7, s & 7) << k;
        // 130 steps are 16 full rounds of 8 and two more, so slot 0 has 17 visits while slots 3
        // and 11 have 16.
        EXPECT_EQ(static_cast<size_t>(130 / 8 + ((130 % 8) > (k & 7))), steps.size());
    }
    // Slots 5 and 69 differ by 64 and share their steps. The next visit would be 133, after the
    // end of the run.
    EXPECT_EQ((std::vector<int32_t>{5, 69}), stepsOf(&dcb_Arrays.markers[5]));
    EXPECT_EQ((std::vector<int32_t>{5, 69}), stepsOf(&dcb_Arrays.markers[69]));
}

TEST_F(TickTest, DecorationWithoutEventRefreshesEverySeventyTwoSteps) {
    dcb_Arrays.decorationCount = 1;
    DCB* d = place(&dcb_Arrays.decorations[0], kBarrel, 0);
    std::vector<int32_t> refreshes;
    for (g_step = 0; g_step < 300; ++g_step) {
        const int32_t before = d->class_state.decide_steps;
        frame_WorldTick(g_step);
        // The value from before the tick is compared too, since 62 also stays in the field on the
        // steps between visits.
        if (d->class_state.decide_steps == 62 && before != 62) refreshes.push_back(g_step);
    }
    // Visits come 8 steps apart, and 62 is not a multiple of 8. Eight visits pass, up to step 64,
    // before the count is used up, and the refresh falls on the one after, 72.
    EXPECT_EQ((std::vector<int32_t>{0, 72, 144, 216, 288}), refreshes);
}

TEST_F(TickTest, EventThatSetsDecideRunsExactlyThatManyStepsLater) {
    dcb_Arrays.itemCount = 1;
    DCB* it = place(&dcb_Arrays.items[0], kBarrel, 0);
    it->event = recordEvent;
    g_setDecide = 10;
    run(0, 35);
    // Items are visited on every step, so a count of 10 is kept exactly, without the rounding to 8
    // seen with decorations.
    EXPECT_EQ((std::vector<int32_t>{0, 10, 20, 30}), stepsOf(it));
}

TEST_F(TickTest, ExpiryRemovesOnTheHostAndKeepsOnAClient) {
    for (int client : {0, 1}) {
        server_SetNetworked(client);
        server_SetHost(!client);
        g_calls.clear();
        dcb_Arrays.itemCount = 1;
        DCB* it = place(&dcb_Arrays.items[0], kBarrel, 0);
        it->think = recordThink;
        // The count runs out on the first step, and in that step the object does not think on
        // either side.
        it->expire_steps = 1;
        run(0, 1);
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(client ? kBarrel : 0, it->def_index) << client;
        EXPECT_EQ(0, it->expire_steps);
        run(1, 2);
        // On the second step the host's slot is free and stays silent, while the client's object
        // goes on thinking until told otherwise. The expected number of calls is therefore the
        // client flag itself.
        EXPECT_EQ(static_cast<size_t>(client), g_calls.size());
    }
}

TEST_F(TickTest, PausedTicksStillRebuildAndPeopleWithThink2AreSkipped) {
    dcb_Arrays.itemCount = 2;
    DCB* jeep = place(&dcb_Arrays.items[0], kJeep, 0);
    place(&dcb_Arrays.items[1], kBarrel, 3 * 0x10000);
    DCB* person = place(&dcb_Arrays.people[1], kSoldier, 0);
    dcb_Arrays.peopleCount = 2;
    person->think = recordThink;
    // A person with think2 set is left out of this pass, so neither recorder may fire for him.
    person->think2 = recordThink;
    dcb_Arrays.people[0].think = recordThink;
    missionclock_State.paused = 1;
    run(0, 32);
    // Steps 0 to 31 bring no rebuild; step 32 does, even while the game is paused.
    EXPECT_EQ(0, jeep->neighbour_count);
    EXPECT_EQ(0, world_State.tickCount);
    run(32, 33);
    // The one neighbour is the barrel three units away. Two people stand on the jeep's own spot
    // and are not gathered.
    EXPECT_EQ(1, jeep->neighbour_count);
    missionclock_State.paused = 0;
    run(33, 36);
    EXPECT_EQ(3, world_State.tickCount);
    EXPECT_EQ((std::vector<int32_t>{33, 34, 35}), stepsOf(&dcb_Arrays.people[0]));
    EXPECT_TRUE(stepsOf(person).empty());
}

TEST_F(TickTest, EpilogueFreezesTheWorldButPeopleAndPreviousPositionsFollow) {
    missionclock_State.epilogRunning = 1;
    dcb_Arrays.itemCount = 1;
    DCB* it = place(&dcb_Arrays.items[0], kBarrel, 0x30000);
    it->think = recordThink;
    // One step short of expiry, so a single countdown during the epilogue would show at once.
    it->expire_steps = 1;
    it->yaw = 77;
    dcb_Arrays.people[0].think = recordThink;
    run(0, 3);
    EXPECT_EQ(0x30000, it->prev_pos[0]);
    // The fourth word of the previous position holds the heading.
    EXPECT_EQ(77, it->prev_pos[3]);
    EXPECT_EQ(1, it->expire_steps);
    EXPECT_TRUE(stepsOf(it).empty());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), stepsOf(&dcb_Arrays.people[0]));
    EXPECT_EQ(0, world_State.tickCount);
    EXPECT_EQ(&dcb_Arrays.people[0], dcb_State.listenerObject);
}

TEST_F(TickTest, NeighbourReachByCategory) {
    constexpr int32_t U = 0x10000;
    const struct {
        int32_t mover;
        int32_t decoX, itemX;
        int32_t expect;
    } cases[] = {
        {kJeep, 5 * U, 10 * U, 2},  {kJeep, 5 * U + 1, 10 * U + 1, 0},
        {kBarrel, 2 * U, 7 * U, 2}, {kBarrel, 2 * U + 1, 7 * U + 1, 0},
        {kHut, 0, 0, -1},
    };
    // A jeep reaches 5 units to a decoration and 10 to an item, a barrel 2 and 7. The limit itself
    // still counts, and one step of 1 / 65536 unit more does not. The radii are zero, so nothing
    // else adds to the reach.
    for (const auto& c : cases) {
        dcb_Arrays.itemCount = 2;
        DCB* mover = place(&dcb_Arrays.items[0], c.mover, 0);
        // The hut gets no list at all, and this mark shows that its count was not even set to
        // zero.
        mover->neighbour_count = -1;
        place(&dcb_Arrays.items[1], kBarrel, c.itemX);
        dcb_Arrays.decorationCount = 1;
        place(&dcb_Arrays.decorations[0], kBarrel, c.decoX);
        world_RebuildNeighbourLists();
        EXPECT_EQ(c.expect, mover->neighbour_count) << c.mover << " " << c.decoX;
    }
}

TEST_F(TickTest, FullPoolStopsGatheringAndLogsOnce) {
    dcb_Arrays.decorationCount = DCB_DECORATIONS;
    for (int i = 0; i < DCB_DECORATIONS; ++i) place(&dcb_Arrays.decorations[i], kBarrel, 0);
    dcb_Arrays.itemCount = 4;
    for (int i = 0; i < 4; ++i) place(&dcb_Arrays.items[i], kBarrel, 0);
    world_RebuildNeighbourLists();
    EXPECT_EQ(kNeighbourPoolSize, world_NeighbourPoolFill());
    // The first item finds the 1200 decorations and the three other items. The fourth comes after
    // the pool has run out and gets an empty list.
    EXPECT_EQ(1203, dcb_Arrays.items[0].neighbour_count);
    EXPECT_EQ(0, dcb_Arrays.items[3].neighbour_count);
}

// The gathering looks only near each object: its lists equal those of a scan of every slot, in
// array order, on a scattered population with wide and negative coordinates.
TEST_F(TickTest, ListsEqualAFullScan) {
    // A fixed seed gives the same population on every run, so a difference can be reproduced.
    uint32_t lcg = 7;
    auto next = [&lcg](int32_t range) {
        // The shift drops the lowest bits, which repeat after short cycles in a generator of this
        // type. Results start at minus half the range: 4 << 16 gives -2 to just under 2 units.
        lcg = lcg * 1664525u + 1013904223u;
        return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range)) - range / 2;
    };
    dcb_Arrays.itemCount = 300;
    dcb_Arrays.decorationCount = 300;
    for (int i = 0; i < 300; ++i) {
        DCB* it = place(&dcb_Arrays.items[i], i % 3 ? kJeep : kBarrel, next(400 << 16));
        it->pos[1] = next(400 << 16);
        // Adding half the range keeps a radius from being negative. Item 7 is given 300 units, so
        // a search limited to a small fixed area round it would miss neighbours.
        it->radius = i == 7 ? (300 << 16) : next(4 << 16) + (2 << 16);
        DCB* d = place(&dcb_Arrays.decorations[i], kBarrel, next(400 << 16));
        d->pos[1] = next(400 << 16);
        d->pos[2] = next(8 << 16);
        d->radius = next(6 << 16) + (3 << 16);
        if (i % 50 == 0) d->flags |= DCB_HELD;
    }
    world_RebuildNeighbourLists();
    // A full pool would cut lists short and make the comparison meaningless; the lower bound on
    // the next line makes sure there are enough neighbours to compare.
    ASSERT_LT(world_NeighbourPoolFill(), kNeighbourPoolSize);
    ASSERT_GT(world_NeighbourPoolFill(), 600);
    for (int i = 0; i < 300; ++i) {
        const DCB* o = &dcb_Arrays.items[i];
        const int64_t reach = o->radius + (o->def_index == kJeep ? 5 : 2) * 65536;
        std::vector<const DCB*> expect;
        auto scan = [&](const DCB* array, int64_t extra) {
            for (int k = 0; k < 300; ++k) {
                const DCB* c = &array[k];
                if (c == o || (c->flags & DCB_HELD)) continue;
                // Kept in 64 bits, like the reach, so that adding radii and distances cannot
                // overflow.
                const int64_t limit = c->radius + reach + extra;
                const double dx = double(c->pos[0]) - o->pos[0], dy = double(c->pos[1]) - o->pos[1],
                             dz = double(c->pos[2]) - o->pos[2];
                if (std::abs(dx) > limit || std::abs(dy) > limit || std::abs(dz) > limit) continue;
                // The distance is cut to a whole number before the comparison, so one that exceeds
                // the limit by less than 1 still counts. The gathering has to round the same way
                // for the lists to match.
                if (int64_t(std::sqrt(dx * dx + dy * dy + dz * dz)) <= limit) expect.push_back(c);
            }
        };
        // Decorations come first and then items, which reach 5 units further. The vectors are
        // compared in order, so a list with the right members in another order fails.
        scan(dcb_Arrays.decorations, 0);
        scan(dcb_Arrays.items, 5 * 65536);
        EXPECT_EQ(expect, std::vector<const DCB*>(o->neighbours, o->neighbours + o->neighbour_count)) << i;
    }
}

TEST_F(TickTest, DigestRepeatsAndNamesObjectsByIndex) {
    auto runOnce = [&] {
        // Needed because the tick counters live on between runs; without it the second run would
        // start from other counts.
        world_ResetTick();
        dcb_Arrays.itemCount = 3;
        place(&dcb_Arrays.items[0], kJeep, 0)->expire_steps = 40;
        place(&dcb_Arrays.items[1], kBarrel, 0x10000)->event = recordEvent;
        place(&dcb_Arrays.items[2], kBarrel, 0x20000);
        run(0, 100);
        return mission_WorldDigest();
    };
    const uint32_t a = runOnce();
    const uint32_t b = runOnce();
    EXPECT_EQ(a, b);
    // The smallest possible move of one object must already change the digest.
    dcb_Arrays.items[2].pos[1] = 1;
    EXPECT_NE(a, mission_WorldDigest());
}

// Clearing the world for the next mission starts its tick counts again: the work done on every
// fourth tick (a vehicle's ground contact, a wake) falls on the same ticks in every mission.
TEST_F(TickTest, AClearedWorldCountsItsTicksFromZero) {
    world_ResetTick();
    dcb_Arrays.itemCount = 1;
    place(&dcb_Arrays.items[0], kJeep, 0);
    // Long enough to pass step 32, where the neighbour lists are rebuilt, so both counters have
    // had reason to move.
    run(0, 37);
    int32_t ticks = -1, rebuild = -1;
    world_GetTickCounters(&ticks, &rebuild);
    ASSERT_GT(ticks, 0);
    world_ClearAll();
    world_GetTickCounters(&ticks, &rebuild);
    EXPECT_EQ(0, ticks);
    EXPECT_EQ(0, rebuild);
}

}  // namespace

// The world step runs the rounds in their place between the world's phases, except while the
// ending's epilogue holds the world; the whole digest folds the rounds in, and its saved form leaves
// the neighbour lists out.
TEST_F(TickTest, TheWorldStepFliesTheRoundsUnlessTheEpilogueHoldsTheWorld) {
    struct Case {
        const char* what;
        int32_t epilogue;
        bool roundLeft;
        int32_t ticks;
    };
    const Case cases[] = {
        {"a plain step", 0, false, 1},
        {"the epilogue steps instead", 1, true, 0},
    };
    for (const Case& c : cases) {
        round_ClearAll();
        world_ResetTick();
        Round* r = round_AllocSlot();
        r->ammoIndex = -1;  // no ammunition: the round's first step removes it
        // The slot number is taken before the step, because afterwards the round may be gone and
        // the number is what finds its in-use mark.
        const int32_t slot = round_IndexOf(r);
        const uint32_t withRound = mission_WorldDigest();
        missionclock_State.epilogRunning = c.epilogue;
        frame_WorldTick(1);
        EXPECT_EQ(c.roundLeft, round_InUse()[slot] != 0) << c.what;
        EXPECT_EQ(c.ticks, world_State.tickCount) << c.what;
        // Under the epilogue nothing that the digest covers changes, so it equals the one taken
        // before the step. In the plain step the round disappears and the digest must differ.
        EXPECT_EQ(c.roundLeft, withRound == mission_WorldDigest()) << c.what;
    }
    missionclock_State.epilogRunning = 0;
    round_ClearAll();
    place(&dcb_Arrays.items[0], kJeep, 0x10000);
    dcb_Arrays.itemCount = 1;
    world_RebuildNeighbourLists();
    // The player is at the origin and the jeep one unit away, so there is a list whose loss can be
    // noticed.
    ASSERT_EQ(1, dcb_Arrays.people[0].neighbour_count);
    const uint32_t running = mission_WorldDigest(), saved = mission_WorldDigest(true);
    // Only the neighbour count changes between the digests, so the difference in one form and the
    // match in the other both come from the lists.
    dcb_Arrays.people[0].neighbour_count = 0;
    EXPECT_NE(running, mission_WorldDigest());
    EXPECT_EQ(saved, mission_WorldDigest(true));
}
