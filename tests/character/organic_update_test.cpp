// The AI update frame: spawn pre-roll and cadence, dying, the corpse countdown with its effect,
// respawns out of the player's sight, the tuned think, the character tick and people without a
// person extension.
#include "character/organic_update.h"
#include "ai_fixture.h"
#include "mission/mission.h"
#include "ridge_terrain.h"
#include "world/classes.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace aitest {
namespace {

// Checks how a person lives, dies and comes back by stepping the think by hand. The tests place
// people, put the step number into the world state and call the think directly or through a run
// over a range of steps, then compare the person's fields with the sounds, hits, effects and
// events recorded on the way. A zero def_index is read as a freed slot, so a removal is timed by
// the step in which it turns zero. World state, local player, pause mark and extension pool are
// globals, which is why several tests put them back at their end.
struct UpdateTest : AiTest {
    void SetUp() override {
        AiTest::SetUp();
        writeMap({"anim_idle", "anim_idle_2", "anim_walk_forward"});
    }
    // Steps the person until its slot is freed; the number of steps taken, or -1.
    static int32_t stepsUntilRemoved(DCB* p, int32_t from, int32_t limit) {
        for (int32_t s = from; s < from + limit; ++s) {
            world_State.stepCount = s;
            organic_Think(p);
            // The step just taken counts too: a slot freed in the very first step gives 1, not 0.
            if (!p->def_index) return s - from + 1;
        }
        return -1;
    }
    static int32_t count(int32_t kind) {
        int32_t n = 0;
        for (int32_t i = 0; i < events_Count(); ++i) n += events_At(i)->kind == kind;
        return n;
    }
};

TEST(UpdateCadence, PrerollAndDecisionSteps) {
    // Past the common 10, the expected extras are 0, 256, 128, 32 and 480, all multiples of 32, so
    // the extra passes make up whole 16-step decision cycles.
    const struct { int32_t id, updates; } prerolls[] = {{0, 10}, {1, 266}, {2, 138}, {4, 42}, {15, 490}};
    for (const auto& c : prerolls) EXPECT_EQ(c.updates, organic_PrerollUpdates(c.id)) << c.id;
    // Decision passes (phase & 15 == 0): ids 4 apart share their steps, 1 to 3 apart never do;
    // the path step (phase & 3 == 2) falls on the same steps for everybody.
    auto decides = [](int32_t id, int32_t step) { return (organic_Phase(step, id) & 15) == 0; };
    for (int32_t other : {1, 2, 3, 4, 8}) {
        int32_t shared = 0;
        for (int32_t step = 0; step < 256; ++step) {
            shared += decides(5, step) && decides(5 + other, step);
            EXPECT_EQ((organic_Phase(step, 5) & 3) == 2, (organic_Phase(step, 5 + other) & 3) == 2);
        }
        // 256 steps hold 16 decision steps for one person. Ids 9 and 13 share all 16 with id 5,
        // while ids 6, 7 and 8 share none.
        EXPECT_EQ(other % 4 == 0 ? 16 : 0, shared) << other;
    }
}

TEST_F(UpdateTest, DyingOnceWithSoundNoticeAndDeathMessage) {
    const struct {
        bool night, water, chosen, networked;
    } cases[] = {{false, false, false, true},
                 {true, false, false, true},
                 {false, true, true, true},
                 {false, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.night << c.water << c.chosen << c.networked);
        // The fixture is set up once per test, not per case, so people, events and recordings are
        // emptied here; otherwise the counts below would add up over the cases.
        world_ClearAll();
        dcb_Arrays.peopleCount = 0;
        events_Clear();
        sounds.clear();
        hits.clear();
        server_SetNetworked(c.networked);
        server_SetHost(1);
        world_State.missionHeader.flags = c.night ? 0x100000u : 0u;
        DCB* p = addPerson(1, 0, 0);
        if (c.water) p->flags |= PERSON_IN_WATER;
        p->goal_ref = c.chosen ? 190 : 0;
        p->hit_points = 0;
        // Running past the step of the death is deliberate: a death handled again in a later step
        // would show up as a second sound, hit or event.
        run(p, 1, 5);
        EXPECT_TRUE(p->flags & PERSON_DEAD);
        ASSERT_GE(sounds.size(), 1u);
        EXPECT_EQ(fakeSet(c.night ? SND_NIGHT_DEAD : SND_DEATH), sounds[0].set);
        int32_t deathSounds = 0;
        for (const Played& s : sounds) deathSounds += s.set == fakeSet(SND_DEATH) || s.set == fakeSet(SND_NIGHT_DEAD);
        EXPECT_EQ(1, deathSounds);
        // A death action chosen beforehand through goal_ref goes without the hit notice; the
        // reference is used up by the death and reads 0 afterwards.
        EXPECT_EQ(c.chosen ? 0u : 1u, hits.size());
        EXPECT_EQ(c.networked ? 1 : 0, count(WEV_DEATH));
        if (c.water) {
            EXPECT_EQ(ACT_DEATH_DROWN, p->goal_id);
        }
        EXPECT_EQ(0, p->goal_ref);
        EXPECT_EQ(mission_tick, p->death_tick);
        // The dying step already counts down, from 300 to 299, and the four steps after it leave
        // 295.
        EXPECT_EQ(299 - 4, p->timer);
    }
    world_State.missionHeader.flags = 0;
}

TEST_F(UpdateTest, BrokenBodyIsSilentKeepsNoRespawnAndGoesEarlier) {
    // The intact body is timed first, so the broken one is measured against a real run and not
    // only against a constant.
    const int32_t intact = [&] {
        DCB* p = addPerson(1, 0, 0);
        p->hit_points = 0;
        return stepsUntilRemoved(p, 1, 1000);
    }();
    EXPECT_EQ(300, intact);  // the countdown starts in the step of the death
    sounds.clear();
    DCB* p = addPerson(2, 0, 0);
    p->respawns_left = 2;
    p->broken_parts = 1;
    p->hit_points = 0;
    // 300 - 61 = 239 steps. The slot is freed although two respawns were left, so a broken body
    // does not use them.
    EXPECT_EQ(intact - 61, stepsUntilRemoved(p, 1, 1000));
    for (const Played& s : sounds) EXPECT_NE(fakeSet(SND_DEATH), s.set);
    EXPECT_TRUE(effects.empty());
}

TEST_F(UpdateTest, DeathEffectStartsThreeSecondsBeforeRemovalEvenInView) {
    std::strcpy(soldier->particledeath, "Effect_Corpse");
    DCB* viewer = addPerson(9, 5 * U, 0, 2 * U);
    localperson_State.object = viewer;
    DCB* p = addPerson(1, 0, 0, 2 * U);
    p->hit_points = 0;
    int32_t effectStep = -1, removedStep = -1;
    // The limit ends the loop if the body is never removed; removedStep then stays -1 and the
    // difference checked below cannot be 186.
    for (int32_t s = 1; s < 1000 && removedStep < 0; ++s) {
        world_State.stepCount = s;
        organic_Think(p);
        if (effectStep < 0 && !effects.empty()) effectStep = s;
        if (!p->def_index) removedStep = s;
    }
    ASSERT_EQ(1u, effects.size());
    EXPECT_EQ("Effect_Corpse", effects[0]);
    // Three seconds at 62 steps each make 186.
    EXPECT_EQ(186, removedStep - effectStep);
}

TEST_F(UpdateTest, CorpseInViewWaitsAndRespawnsOnlyOutOfSight) {
    DCB* viewer = addPerson(9, 5 * U, 0, 10 * U);
    viewer->think = nullptr;
    localperson_State.object = viewer;
    DCB* p = addPerson(1, 0, 0, 2 * U);
    // The spawn point is kept at x = 0 while each death happens at x = 3 units, so a position of 0
    // afterwards can only come from the respawn.
    std::memcpy(p->spawn_pos, p->pos, sizeof p->spawn_pos);
    p->respawns_left = 2;
    server_SetHost(1);
    for (int32_t life = 0; life < 2; ++life) {
        SCOPED_TRACE(life);
        p->hit_points = 0;
        p->pos[0] = 3 * U;  // died away from its spawn point
        localperson_State.object = viewer;
        run(p, 1, 400);
        ASSERT_TRUE(p->def_index);
        EXPECT_TRUE(p->flags & PERSON_DEAD);  // the player sees the spawn point: held
        // 400 steps are well past the 300 after which an unseen body goes, so a timer still above
        // zero shows that the countdown is being held.
        EXPECT_GT(p->timer, 0);
        localperson_State.object = nullptr;
        run(p, 401, 470);
        EXPECT_FALSE(p->flags & PERSON_DEAD);
        EXPECT_EQ(100, p->hit_points);
        EXPECT_EQ(0, p->pos[0]);
        // Two respawns go down to 1 after the first life and 0 after the second. Events are not
        // cleared between lives, so their count grows by one each time.
        EXPECT_EQ(1 - life, p->respawns_left);
        EXPECT_EQ(life + 1, count(WEV_RESPAWN));
    }
    // The third death is the last.
    p->hit_points = 0;
    // The local player is still null from the loop, so nobody's view holds the corpse and it goes
    // after the plain 300 steps.
    EXPECT_EQ(300, stepsUntilRemoved(p, 500, 400));
    EXPECT_EQ(2, count(WEV_RESPAWN));
}

TEST_F(UpdateTest, CorpseOnTheGroundHeldWhileThePlayerSeesIt) {
    testutil::RidgeTerrain ridge;
    DCB* viewer = addPerson(9, 12 * U, -10 * U);
    viewer->think = nullptr;
    viewer->body_box[2] = 7 * U / 4;  // the eye 1.75 above the ground
    localperson_State.object = viewer;
    const struct {
        const char* what;
        int32_t x;
        bool held;
    } cases[] = {{"in plain view", 10 * U, true}, {"behind the ridge", 2 * U, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DCB* p = addPerson(1, c.x, -10 * U);
        p->hit_points = 0;
        // The limit of 700 is more than twice the normal 300 steps, so -1 means held and not
        // merely late.
        const int32_t removed = stepsUntilRemoved(p, 1, 700);
        if (c.held) {
            EXPECT_EQ(-1, removed);
            EXPECT_TRUE(p->flags & PERSON_DEAD);
            EXPECT_EQ(0, p->pos[2]);  // it lies on the ground
        } else {
            EXPECT_EQ(300, removed);
        }
    }
}

TEST_F(UpdateTest, TunedThinkResetsRangesAndOrderEveryStep) {
    DCB* p = addPerson(1, 0, 0);
    p->think = organic_ThinkTuned;
    for (int32_t s = 1; s <= 3; ++s) {
        // The values are spoiled before every step; a reset made only in the first step would fail
        // in the second.
        p->person_ext->distances[0] = p->person_ext->distances[1] = p->person_ext->distances[2] = 7;
        p->person_ext->order_value1 = 5;
        world_State.stepCount = s;
        organic_ThinkTuned(p);
        for (int32_t d : p->person_ext->distances) EXPECT_EQ(300 * U, d);
        EXPECT_EQ(ORDER_BRAIN, p->person_ext->order_value1);
    }
}

// The hook is a plain function pointer that gets only the person, so the count has to live outside
// the test.
int32_t g_secondThinks = 0;
void countThink2(DCB*) { ++g_secondThinks; }

TEST_F(UpdateTest, CharacterTickRunsOnlySecondThinks) {
    DCB* a = addPerson(1, 0, 0);
    DCB* b = addPerson(2, U, 0);
    a->think2 = countThink2;
    b->think2 = nullptr;
    g_secondThinks = 0;
    organic_CharacterTick();  // no local player: nothing
    EXPECT_EQ(0, g_secondThinks);
    // The local player has no second think itself, so the single call counted next is that of the
    // other person, and the null hook is passed over.
    localperson_State.object = b;
    organic_CharacterTick();
    EXPECT_EQ(1, g_secondThinks);
    missionclock_State.paused = 1;
    organic_CharacterTick();
    EXPECT_EQ(1, g_secondThinks);
    missionclock_State.paused = 0;  // other suites' command processing skips paused frames
}

TEST_F(UpdateTest, PersonWithoutExtensionMovesButDecidesNothing) {
    DCB* p = addPerson(1, 0, 0, 3 * U);
    p->person_ext->owner = nullptr;
    p->person_ext = nullptr;
    // Every extension taken: the spawn cannot attach one.
    for (PersonExt& x : dcb_State.personExts)
        if (!x.owner) x.owner = p;
    organic_Spawn(p);
    EXPECT_EQ(nullptr, p->person_ext);
    server_SetHost(1);
    // 64 steps span four 16-step decision cycles, so an untouched last_move means that no decision
    // was made, not that none was due yet.
    run(p, 1, 64);
    EXPECT_LT(p->pos[2], 3 * U);  // falls
    EXPECT_EQ(0, p->last_move);
    // The pool is global and outlives the test; entries left owned would leave later spawns
    // without an extension.
    for (PersonExt& x : dcb_State.personExts)
        if (x.owner == p) x.owner = nullptr;
}

TEST_F(UpdateTest, SpawnFacesSetsAmmoAndStartingAction) {
    const struct {
        int32_t order, orderSwitch;
        uint32_t extFlags;
        int32_t action;
    } cases[] = {{0, 0, 0, ACT_IDLE},
                 {3, 1, 0, ACT_WALK},
                 {ORDER_BRAIN, 1, 0, ACT_IDLE_2},
                 {ORDER_FOLLOW_PLAYER, 1, 0, ACT_IDLE}};
    for (const auto& c : cases) {
        DCB* p = addPerson(0, 0, 0, 0, 0x10000000);
        p->person_ext->order_value1 = c.order;
        p->person_ext->order_switch = c.orderSwitch;
        // The respawn count sits above the low six bits of the first delay: 3 << 6 = 192, which
        // the spawn turns back into 3. Order and delay must be filled in before the spawn reads
        // them.
        p->person_ext->delays[0] = 3 << 6;
        organic_Spawn(p);
        EXPECT_EQ(c.action, p->goal_id) << c.order;
        EXPECT_EQ(3, p->respawns_left);
        EXPECT_EQ(10, p->clip_rounds);
        EXPECT_EQ(0x10000000, p->heading);
        EXPECT_EQ(0x10000000, p->spawn_yaw);
        // 0x10000000 is a sixteenth of a turn, 22.5 degrees, so 3.0 ahead is about 2.77 along x
        // and 1.15 along y.
        EXPECT_GT(p->last_seen[0], 2 * U);  // 3.0 ahead along the yaw
        EXPECT_GT(p->last_seen[1], U);
    }
}

// A dead body follows the hand of the person dragging it, and stops once that slot holds someone
// who drags nothing (a new person in a reused slot).
TEST_F(UpdateTest, ABodyFollowsOnlyADraggerThatStillDrags) {
    DCB* carrier = addPerson(1, 40 * U, 0);
    DCB* body = addPerson(2, 0, 0);
    body->hit_points = 0;
    world_State.stepCount = 1;
    organic_Think(body);
    ASSERT_TRUE(body->flags & PERSON_DEAD);
    body->dragger = carrier;
    // A dragger pointing to itself marks the person who does the dragging; the body's own link is
    // followed only while that mark stands.
    carrier->dragger = carrier;
    body->goal_id = ACT_DRAGGEE;
    world_State.stepCount = 2;
    organic_Think(body);
    EXPECT_GT(body->pos[0], 30 * U);  // at the carrier's hand
    const int32_t ledTo = body->pos[0];
    carrier->dragger = nullptr;
    // The carrier is moved another 40 units away, so a body that still followed the stale link
    // would visibly jump instead of keeping its exact place.
    carrier->pos[0] = 80 * U;
    world_State.stepCount = 3;
    organic_Think(body);
    EXPECT_EQ(ledTo, body->pos[0]);
}

}  // namespace
}  // namespace aitest
