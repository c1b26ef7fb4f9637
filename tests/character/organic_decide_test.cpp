// The decision pass and the action choice: waypoint paths and waits, the search ranges, the
// attack choice, reloads, gaits and whether an action starts now or is queued.
#include "ai/person.h"
#include "ai_fixture.h"
#include "character/organic_update.h"
#include "model_seed.h"
#include "world/world_state.h"

namespace aitest {
namespace {

// Runs the decision pass alone: a test sets up a person and the world by hand, calls `pass` at a
// chosen step count and reads which action, move or order came out. Between passes nothing moves
// the person, so a test that needs it somewhere else writes `pos` itself.
struct DecideTest : AiTest {
    void SetUp() override {
        AiTest::SetUp();
        server_SetHost(1);
    }
    // A marker path (number 1) of markers at these x positions (y 0, z 0), each with reach
    // `radius` and a wait of `wait` steps at the marker of index `waitAt`.
    void markerPath(const std::vector<int32_t>& xs, int32_t radius, int32_t waitAt = -1, int32_t wait = 0) {
        // The whole path is reset before it is filled, because a test may call this again with
        // fewer markers and entries of the longer path would stay behind.
        world_State.markerPaths[1] = MarkerPath{};
        world_State.markerPaths[1].count = int32_t(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            DCB* m = &dcb_Arrays.markers[i];
            m->def_index = 1;
            m->pos[0] = xs[i];
            m->radius = radius;
            // Written for markers without a wait as well, since the marker slots are reused from 0
            // and would keep the wait of an earlier call.
            m->timer = int32_t(i) == waitAt ? wait : 0;
            world_State.markerPaths[1].markers[i] = int32_t(i);
        }
        dcb_Arrays.markerCount = int32_t(xs.size());
    }
    static void orderPath(DCB* p, int32_t index = 0) {
        // `order_value1` is the number of the marker path and `order_value2` the index of the
        // marker to head for. The pass itself moves that index on, so tests read it back to see
        // the progress.
        p->person_ext->order_switch = 1;
        p->person_ext->order_value1 = 1;
        p->person_ext->order_value2 = index;
    }
    // One decision pass (step 16: no target search) of a person with mission id 0.
    static void pass(DCB* p, int32_t step = 16) {
        world_State.stepCount = step;
        organic_Think(p);
    }
};

// The person is put on the marker it is ordered to, and one pass must then move the index on.
// Three markers visited four times give 0, 1, 2, 0, which leaves index 1 as the next goal.
TEST_F(DecideTest, WaypointPathLoopsAndWaits) {
    writeMap({"anim_idle", "anim_walk_forward"});
    markerPath({0, 10 * U, 20 * U}, U);
    DCB* p = addPerson(0, 0, 0);
    orderPath(p);
    std::vector<int32_t> reached;
    for (int32_t visit = 0; visit < 4; ++visit) {
        const DCB* m = &dcb_Arrays.markers[p->person_ext->order_value2];
        reached.push_back(p->person_ext->order_value2);
        p->pos[0] = m->pos[0];
        pass(p, 16 * (visit + 1));
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0}), reached);
    EXPECT_EQ(1, p->person_ext->order_value2);
    EXPECT_EQ(MOVE_WAYPOINT, p->last_move);

    // A wait of 62 steps at marker 0: four passes.
    markerPath({0, 10 * U}, U, 0, 62);
    // The index moves on at the moment of arrival and the wait is held apart in `wait_passes`. At
    // 16 steps a pass, 62 steps are 3.875 passes, which count as 4.
    p->person_ext->order_value2 = 0;
    p->pos[0] = 0;
    pass(p, 16 * 10);
    EXPECT_EQ(4, p->wait_passes);
    EXPECT_EQ(1, p->person_ext->order_value2);
    p->pos[0] = 10 * U;  // already on the next marker, but waiting
    // Standing on marker 1 would move the index on at once if no wait were running, so the passes
    // spent at index 1 measure the wait. The limit of 10 ends the loop should the index stay put.
    int32_t passes = 0;
    while (p->person_ext->order_value2 == 1 && passes < 10) pass(p, 16 * (11 + passes++));
    EXPECT_EQ(4, passes);
}

// A path with a count of 0 has no marker to head for. The pass clears the order switch, so later
// passes do not take up the order again.
TEST_F(DecideTest, EmptyPathSwitchesTheOrderOff) {
    writeMap({"anim_idle"});
    world_State.markerPaths[1] = MarkerPath{};
    DCB* p = addPerson(0, 0, 0);
    orderPath(p);
    pass(p);
    EXPECT_EQ(0, p->person_ext->order_switch);
}

TEST_F(DecideTest, SearchRangesCycle) {
    writeMap({"anim_idle"});
    // Range 30.0 searched as 30.0, 6.0, 15.0, 6.0 on successive searches.
    const struct {
        int32_t distance;
        bool found[4];
    } cases[] = {
        {5 * U, {true, true, true, true}}, {10 * U, {true, false, true, false}}, {20 * U, {true, false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        dcb_Arrays.peopleCount = 0;
        // Both hover at 2.0 (sight at ground level is cut by the terrain).
        DCB* p = addPerson(0, 0, 0, 2 * U);
        DCB* enemy = addPerson(1, c.distance, 0, 2 * U);
        enemy->side = 2;
        enemy->think = nullptr;
        enemy->radar_sig = 100;  // seen up to 100 units
        p->person_ext->flags |= EXT_FREE_VERTICAL;
        p->hold_point[2] = 2 * U;
        p->person_ext->distances[1] = p->person_ext->distances[2] = 30 * U;
        for (int32_t k = 0; k < 4; ++k) {
            // Steps 0, 32, 64 and 96 are search steps, unlike the default step 16, so `k` is also
            // the place in the cycle of ranges.
            pass(p, 32 * k);
            EXPECT_EQ(c.found[k], p->person_ext->target == enemy) << k;
        }
    }
}

// The move made before the attack decides whether `ACT_PRE_ATTACK` comes first. After a chase or a
// walk to the last seen place the person attacks at once, and cover picks the cover variant.
// Coming from no move, a waypoint or an order goal it goes through the pre-attack, in cover or
// not.
TEST_F(DecideTest, AttackChoiceAtCloseRange) {
    writeMap({"anim_idle", "anim_attack", "anim_attack_2", "anim_attack_3", "anim_cover_attack", "anim_cover_attack_2",
              "anim_pre_attack"});
    const struct {
        bool cover;
        uint8_t lastMove;
        int32_t action;
    } cases[] = {{false, MOVE_CHASE, ACT_ATTACK_2},      {true, MOVE_CHASE, ACT_COVER_ATTACK_2},
                 {false, MOVE_NONE, ACT_PRE_ATTACK},     {true, MOVE_ORDER_GOAL, ACT_PRE_ATTACK},
                 {false, MOVE_WAYPOINT, ACT_PRE_ATTACK}, {false, MOVE_LAST_SEEN, ACT_ATTACK_2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cover << " " << int(c.lastMove));
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPerson(0, 0, 0);
        DCB* enemy = addPerson(1, 2 * U, 0);
        enemy->side = 2;
        // Set by hand because the pass at step 16 does no target search. The enemy at 2.0 is well
        // within the 10.0 of `distances[0]`.
        p->person_ext->target = enemy;
        p->person_ext->distances[0] = 10 * U;
        p->person_ext->delays[4] = 64;
        ai_InCover(p) = c.cover;
        p->last_move = c.lastMove;
        pass(p);
        EXPECT_EQ(c.action, p->goal_id);
        EXPECT_EQ(MOVE_ATTACK, p->last_move);
        EXPECT_EQ(1, p->timer);  // fire delay 64 >> 4, counted down once and faster within 3.0 and 10.0
    }
}

// An empty weapon starts `ACT_RELOAD` in the first pass, and the rounds are back after the second,
// filled to the definition's clip size. With a clip size of 0 there is nothing to fill, so the
// reload must not start.
TEST_F(DecideTest, ReloadOnlyWithAClip) {
    writeMap({"anim_idle", "anim_reload"});
    for (int32_t clip : {0, 10}) {
        dcb_Arrays.peopleCount = 0;
        soldier->kind.person.clipSize = clip;
        DCB* p = addPerson(0, 0, 0);
        p->clip_rounds = 0;
        pass(p);
        EXPECT_EQ(clip != 0, p->goal_id == ACT_RELOAD) << clip;
        // Step 48 is the next pass that, like step 16, is no multiple of 32.
        pass(p, 32 + 16);
        if (clip) {
            EXPECT_EQ(10, p->clip_rounds);
        }
    }
}

// An alert person takes the fastest gait its action map offers: run, then jog, then walk. Without
// alert it walks, except toward the last marker, where it jogs if the map has a jog.
TEST_F(DecideTest, GaitTowardAGoal) {
    const struct {
        std::vector<std::string> actions;
        bool alert, last;  // last: the goal is the path's last node
        int32_t action;
    } cases[] = {
        {{"anim_idle", "anim_walk_forward", "anim_run_forward", "anim_jog_forward"}, false, true, ACT_JOG},
        {{"anim_idle", "anim_walk_forward", "anim_run_forward", "anim_jog_forward"}, false, false, ACT_WALK},
        {{"anim_idle", "anim_walk_forward", "anim_run_forward", "anim_jog_forward"}, true, false, ACT_RUN},
        {{"anim_idle", "anim_walk_forward", "anim_jog_forward"}, true, false, ACT_JOG},
        {{"anim_idle", "anim_walk_forward"}, true, false, ACT_WALK},
        {{"anim_idle", "anim_walk_forward"}, false, true, ACT_WALK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.actions.size() << c.alert << c.last);
        // The cases differ in which actions exist, so the map of the case before is shut down
        // before the next one is written.
        animmap_Shutdown();
        writeMap(c.actions);
        dcb_Arrays.peopleCount = 0;
        markerPath({10 * U, 13 * U}, 2 * U);
        const int32_t target = c.last ? 13 * U : 10 * U;
        // Starting 3.0 short of a marker whose reach is 2.0 keeps the goal from counting as
        // reached in this pass, which would switch to another marker.
        DCB* p = addPerson(0, target - 3 * U, 0);
        orderPath(p, c.last ? 1 : 0);
        ai_AlertPasses(p) = c.alert ? 5 : 0;
        pass(p);
        EXPECT_EQ(c.action, p->goal_id);
    }
}

// A result of 1 starts the wanted action now and 0 queues it. Speeding up from walk to jog or run
// is queued, while slowing down or stopping takes effect at once. Leaving idle for a walk is
// immediate, but a change to another idle waits. The jump loop cuts in and is cut off without
// waiting, and with no current action (0) there is nothing to wait for.
TEST_F(DecideTest, StartNowOrQueue) {
    const struct {
        int32_t current, wanted, now;
    } cases[] = {
        {ACT_WALK, ACT_RUN, 0},       {ACT_WALK, ACT_JOG, 0},        {ACT_JOG, ACT_RUN, 0},
        {ACT_RUN, ACT_IDLE, 1},       {ACT_RUN, ACT_JOG, 1},         {ACT_JOG, ACT_WALK, 1},
        {ACT_WALK, ACT_IDLE, 1},      {ACT_IDLE, ACT_WALK, 1},       {ACT_IDLE, ACT_IDLE_3, 0},
        {ACT_WALK, ACT_WALK_BACK, 0}, {ACT_RUN, ACT_WOUNDED_RUN, 0}, {ACT_GUARD, ACT_GUARD, 1},
        {ACT_JUMP_LOOP, ACT_WALK, 1}, {ACT_WALK, ACT_JUMP_LOOP, 1},  {ACT_ATTACK, 178, 1},
        {ACT_ATTACK, 177, 0},         {ACT_ATTACK, ACT_ATTACK_2, 0}, {0, ACT_ATTACK, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.now, organic_StartsNow(c.current, c.wanted)) << c.current << " -> " << c.wanted;
}

// The queue rule seen through a whole pass: the current action stays in `goal_id` and the wanted
// one is left in `orders`. Alert and a run in the map make the run the wanted gait.
TEST_F(DecideTest, WalkingPersonQueuesTheRun) {
    writeMap({"anim_idle", "anim_walk_forward", "anim_run_forward"});
    markerPath({10 * U, 20 * U}, U);
    DCB* p = addPerson(0, 0, 0);
    orderPath(p);
    p->goal_id = ACT_WALK;
    ai_AlertPasses(p) = 5;
    pass(p);
    EXPECT_EQ(ACT_WALK, p->goal_id);
    EXPECT_EQ(ACT_RUN, p->orders);
}

// The waypoint order would normally give a walk. The forced number replaces it, and `last_move`
// shows that no movement was chosen either.
TEST_F(DecideTest, ForcedActionWinsForEveryone) {
    writeMap({"anim_idle", "anim_walk_forward"});
    wac_ForceAnim = 13;
    markerPath({10 * U, 20 * U}, U);
    DCB* p = addPerson(0, 0, 0);
    orderPath(p);
    pass(p);
    EXPECT_EQ(13, p->goal_id);
    EXPECT_EQ(MOVE_NONE, p->last_move);
}

// Slots are numbered from 1 and handed out as people ask, not by id or array place. The passes run
// for persons 2, 0 and 1, so these get slots 1, 2 and 3.
TEST_F(DecideTest, StationSlotsGoInTheOrderOfFirstPasses) {
    writeMap({"anim_idle", "anim_walk_forward"});
    model_SeedClear();
    ModelSeed seed{};
    std::strcpy(seed.name, "POST");
    seed.pointCount = 3;
    seed.points[0] = {{2 * U, 0, 0}, {U, 0, 0}, 0, 0, "E1"};
    seed.points[1] = {{0, 2 * U, 0}, {U, 0, 0}, 0, 0, "E2"};
    seed.points[2] = {{-2 * U, 0, 0}, {U, 0, 0}, 0, 0, "E3"};
    model_SeedAdd(seed);
    int32_t loaded = 0;
    ItemDef* postDef = itemdef_Grow();
    postDef->category = 6;
    DCB* post = &dcb_Arrays.items[0];
    // The definition just added is the last one, so its index is the count less one. This holds as
    // long as no other definition is added in between.
    post->def_index = itemdef_Count() - 1;
    post->def = postDef;
    post->mission_id = 40;
    post->radius = U;
    post->pos[0] = 20 * U;
    post->model = model_Load("POST", &loaded);
    ASSERT_NE(nullptr, post->model);
    model_SetMatricesFn(post->model, matricesAtObject);
    dcb_Arrays.itemCount = 1;
    DCB* people[3];
    for (int32_t i = 0; i < 3; ++i) {
        people[i] = addPerson(4 * i, 0, 8 * U * (i + 1));  // ids 4 apart: passes on the same steps
        people[i]->person_ext->order_value1 = ORDER_STATION;
        // Matches the `mission_id` of the post above, which is how the order names its station.
        people[i]->person_ext->order_value2 = 40;
    }
    for (int32_t i : {2, 0, 1}) pass(people[i]);
    EXPECT_EQ(2, people[0]->station_slot);
    EXPECT_EQ(3, people[1]->station_slot);
    EXPECT_EQ(1, people[2]->station_slot);
    EXPECT_EQ(post, people[0]->person_ext->station_object);
    EXPECT_EQ(1, people[0]->station_stage);  // heading for its E point
    model_SeedClear();
}

// The corner person is 19.0 away on each axis, inside a box of 20.0 but about 32.9 off in a
// straight line, while the near one is 5.0 away. The corner person is added first, so taking the
// first match in the box would fail here.
TEST_F(DecideTest, LookAroundPrefersNearPeopleOverBoxCorners) {
    writeMap({"anim_idle"});
    DCB* p = addPerson(0, 0, 0, 2 * U);
    p->person_ext->distances[2] = 20 * U;
    DCB* corner = addPerson(1, 19 * U, 19 * U, 21 * U);  // inside the box, 1.5 r away
    DCB* near = addPerson(2, 5 * U, 0, 2 * U);
    corner->think = near->think = nullptr;
    pass(p, 0);
    EXPECT_EQ(near, p->look_at);
}

}  // namespace
}  // namespace aitest
