// Path following and the movement services of AI people: headings, the allowed speed, look-ahead
// along a path, jumps, blocked links, stations, planning and the target scan's notes.
#include "ai/person.h"
#include "ai_fixture.h"

namespace aitest {
namespace {

struct PathTest : AiTest {
    // Nodes on a line along +x, 2.0 apart, radius byte 8 (0.5), joined both ways by plain links.
    void lineGraph(int32_t count, std::vector<NavLink> extra = {}, std::vector<uint8_t> flags = {}) {
        std::vector<NavNode> nodes;
        std::vector<NavLink> links = extra;
        for (int32_t i = 0; i < count; ++i) {
            NavNode n{};
            n.x = i * 2 * U, n.z = 2 * U, n.radius = 8;
            n.flags = static_cast<uint8_t>(i < int32_t(flags.size()) ? flags[i] : 0);
            nodes.push_back(n);
            if (i > 0 && extra.empty()) {
                links.push_back({uint16_t(i - 1), uint16_t(i), 0});
                links.push_back({uint16_t(i), uint16_t(i - 1), 0});
            }
        }
        ainav_SetGraph(nodes.data(), count, links.data(), int32_t(links.size()));
    }
    // A person at node 0 of the line that plans a move to node `goal` and takes its first step.
    DCB* firstStepTo(int32_t goal, int32_t* action) {
        DCB* p = addPerson(0, 0, 0, 2 * U);
        const int32_t at[3] = {goal * 2 * U, 0, 2 * U};
        EXPECT_EQ(1, organic_SetMoveGoal(p, at, 0, goal));
        organic_FollowPath(p, action);
        return p;
    }
};

TEST_F(PathTest, HeadingToPoints) {
    DCB* p = addPerson(0, 0, 0);
    const struct {
        int32_t x, y;
        int32_t heading;
    } cases[] = {{1, 1, 0x20000000}, {1, 0, 0}, {0, 1, 0x40000000}, {0, -1, -0x40000000}, {-1, 0, INT32_MIN}};
    for (const auto& c : cases) {
        const int32_t at[3] = {c.x * U, c.y * U, 0};
        EXPECT_EQ(c.heading, organic_HeadingTo(p, at)) << c.x << "," << c.y;
        EXPECT_EQ(c.heading, p->heading);
    }
}

TEST_F(PathTest, SpeedWithoutPathEntryAhead) {
    DCB* p = addPerson(0, 0, 0);
    NavPath* r = ainav_GetPath(p);
    ASSERT_NE(nullptr, r);
    const struct {
        int32_t goalX, goalY, wanted, allowed;
        bool turning;
    } cases[] = {
        {0x16666, 0, 3, 1, false},  // 1.4 away: run slows to a walk
        {0x1999A, 0, 3, 3, false},  // 1.6 away: keeps running
        {0x16666, 0, 2, 1, false},     {0x16666, 0, 1, 1, false},
        {-2 * U, 0, 3, 0, true},        // behind: turn in place first
        {0, 2 * U, 3, 0, true},         // 90 degrees off
        {2 * U, 0x18000, 3, 3, false},  // about 37 degrees off: fine
    };
    for (const auto& c : cases) {
        r->goal[0] = c.goalX, r->goal[1] = c.goalY, r->goal[2] = 0;
        p->flags = 0;
        EXPECT_EQ(c.allowed, organic_PathSpeed(p, c.wanted)) << c.goalX << "," << c.goalY;
        EXPECT_EQ(c.turning, (p->flags & PERSON_TURNING) != 0);
    }
    p->flags = PERSON_DEAD;
    EXPECT_EQ(-1, organic_PathSpeed(p, 3));
}

TEST_F(PathTest, LookAheadSkipsNodesInViewUntilAPinnedOne) {
    for (bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        // Node 2 may not be skipped when pinned.
        lineGraph(5, {}, {0, 0, uint8_t(pinned ? 1 : 0), 0, 0});
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPerson(0, 0, 0, 2 * U);
        const int32_t goal[3] = {8 * U, 0, 2 * U};
        ASSERT_EQ(1, organic_SetMoveGoal(p, goal, 0, 4));
        NavPath* r = ainav_GetPath(p);
        ASSERT_EQ(4, r->count);                   // the start node is not stored
        EXPECT_EQ(3, p->person_ext->path_index);  // the start end
        EXPECT_EQ(4, r->entries[0]);
        int32_t action = ACT_RUN;
        organic_FollowPath(p, &action);
        // All in view within 10.0 along plain links: straight for the goal end; a pinned node
        // holds the look-ahead there.
        EXPECT_EQ(pinned ? 2 : 0, p->person_ext->path_index);
        EXPECT_EQ(0, p->heading);
        const int32_t steer[3] = {(pinned ? 4 : 8) * U, 0, 2 * U};  // that node's place
        EXPECT_EQ(0, std::memcmp(steer, p->person_ext->steer_point, sizeof steer));
        // Toward the goal end the run is allowed at once; toward a node ahead the person standing
        // still speeds up one class (and one more where the path bends away from its own node).
        EXPECT_EQ(pinned ? ACT_JOG : ACT_RUN, action);
    }
}

TEST_F(PathTest, JumpLinkTakesOffTowardTheLandingNode) {
    lineGraph(2, {{0, 1, 1}});
    int32_t action = ACT_WALK;
    DCB* p = firstStepTo(1, &action);
    PersonExt* x = p->person_ext;
    EXPECT_EQ(1, x->jump_state);
    EXPECT_EQ(0, x->jump_from);
    EXPECT_EQ(1, x->jump_to);
    organic_FollowPath(p, &action);  // at the take-off node and facing: ready to go
    EXPECT_EQ(2, x->jump_state);
    EXPECT_EQ(ACT_WALK, action);
    p->pos[0] = 0x6000;  // past two thirds of the take-off node's radius
    organic_FollowPath(p, &action);
    EXPECT_EQ(4, x->jump_state);
    EXPECT_EQ(ACT_JUMP_LOOP, action);
    EXPECT_TRUE(p->flags & PERSON_AIRBORNE);
    EXPECT_EQ(0x1E00, p->vel[2]);
    EXPECT_EQ(0x4000, p->vel[0]);
    EXPECT_EQ(0, p->vel[1]);
    // Landing away from the take-off node ends the jump.
    p->pos[0] = 2 * U;
    organic_FollowPath(p, &action);
    EXPECT_EQ(0, x->jump_state);
    EXPECT_EQ(kNavNone, x->jump_to);
}

TEST_F(PathTest, TakeOffOverTheLandingNodeCountsAsLanded) {
    lineGraph(2, {{0, 1, 1}});
    DCB* p = addPerson(0, 2 * U, 0, 2 * U);
    PersonExt* x = p->person_ext;
    x->jump_state = 3;
    x->jump_from = 0;
    x->jump_to = 1;
    int32_t action = ACT_WALK;
    organic_FollowPath(p, &action);
    EXPECT_EQ(0, x->jump_state);
    EXPECT_FALSE(p->flags & PERSON_AIRBORNE);
    EXPECT_EQ(0, p->vel[0]);
    EXPECT_EQ(ACT_WALK, action);
}

TEST_F(PathTest, BlockedPersonMakesItsLinkDearAndDropsThePath) {
    lineGraph(3);
    DCB* p = addPerson(0, 0, 0, 2 * U);
    const int32_t goal[3] = {4 * U, 0, 2 * U};
    ASSERT_EQ(1, organic_SetMoveGoal(p, goal, 0, 2));
    p->person_ext->path_index = 1;
    p->sidestep = 1;
    int32_t action = ACT_WALK;
    organic_FollowPath(p, &action);
    EXPECT_EQ(400 * U, ainav_GetLinkDanger(0, 1));
    EXPECT_EQ(0, ainav_GetLinkDanger(1, 2));
    EXPECT_EQ(0, p->sidestep);
    EXPECT_EQ(0, ainav_GetPath(p)->valid);
}

TEST_F(PathTest, PlanningWithoutAGraphSteersStraight) {
    DCB* p = addPerson(0, 0, 0);
    const int32_t goal[3] = {5 * U, 5 * U, 0};
    EXPECT_EQ(1, organic_SetMoveGoal(p, goal, 0, kNavNone));
    EXPECT_EQ(1, p->person_ext->direct);
    EXPECT_EQ(0, organic_SetMoveGoal(p, goal, 1, kNavNone));  // no node for a firing position
    int32_t action = ACT_RUN;
    p->person_ext->direct = 1;
    organic_FollowPath(p, &action);
    EXPECT_EQ(0x20000000, p->heading);
    EXPECT_EQ(0, std::memcmp(goal, p->person_ext->steer_point, sizeof goal));
    EXPECT_EQ(ACT_RUN, action);
    ainav_GetPath(p)->goal[0] = 0x8000;  // nearer than 1.0: stop
    ainav_GetPath(p)->goal[1] = 0;
    organic_FollowPath(p, &action);
    EXPECT_EQ(ACT_IDLE, action);
}

TEST_F(PathTest, ClearingTheNodeStateKeepsOnlyTheJumpNodesAndFiringNode) {
    lineGraph(3);
    int32_t action = ACT_WALK;
    DCB* p = firstStepTo(2, &action);
    PersonExt* x = p->person_ext;
    ASSERT_NE(0, x->steer_point[0]);
    x->cur_node = 1, x->prev_node = 0, x->link_flags = 8, x->direct = 1, x->jump_state = 5;
    x->jump_from = 1, x->jump_to = 2, x->firing_node = 2;
    p->flags |= PERSON_ON_LADDER;
    organic_ResetNavState(p);
    EXPECT_EQ(-1, x->cur_node);
    EXPECT_EQ(-1, x->prev_node);
    for (int32_t v : {x->link_flags, x->path_index, x->direct, x->jump_state, x->steer_point[0], x->steer_point[1],
                      x->steer_point[2]})
        EXPECT_EQ(0, v);
    EXPECT_EQ(1, x->jump_from);
    EXPECT_EQ(2, x->jump_to);
    EXPECT_EQ(2, x->firing_node);
    EXPECT_FALSE(p->flags & PERSON_ON_LADDER);
}

TEST_F(PathTest, StationRefusedNextToAnotherLivePerson) {
    DCB* p = addPerson(1, 0, 0);
    DCB* other = addPerson(2, 10 * U + 0x4000, 0x4000, 0);
    DCB* post = &dcb_Arrays.items[0];
    post->def_index = 1;
    post->pos[0] = 10 * U;
    dcb_Arrays.itemCount = 1;
    EXPECT_EQ(0, organic_TakeStation(p, post, 1));
    other->flags |= PERSON_DEAD;
    EXPECT_EQ(1, organic_TakeStation(p, post, 0x101));
    EXPECT_TRUE(p->person_ext->flags & EXT_GUARD);
    EXPECT_EQ(post, organic_GetStation(p));
    EXPECT_EQ(1, p->attach_point);
    EXPECT_EQ(0, organic_TakeStation(p, post, 1));  // already stationed
    EXPECT_EQ(0, organic_LeaveStation(p, other));
    EXPECT_EQ(1, organic_LeaveStation(p, post));
    EXPECT_FALSE(p->person_ext->flags & EXT_GUARD);
    EXPECT_EQ(nullptr, p->attach_to);
    other->person_ext = nullptr;
    EXPECT_EQ(0, organic_TakeStation(other, post, 1));
}

TEST_F(PathTest, ScanFindsAnEnemyAndNotesItOnTheHost) {
    DCB* p = addPerson(3, 0, 0, 2 * U);
    DCB* enemy = addPerson(7, 5 * U, 0, 2 * U);
    p->group = 2;
    enemy->group = 5;
    enemy->side = 2;
    for (int32_t host : {0, 1}) {
        server_SetHost(host);
        event_ClearNotes();
        EXPECT_EQ(enemy, organic_ScanForTarget(p, 30 * U));
        const int32_t pairs[NOTE_KINDS][2] = {{2, 5}, {3, 5}, {2, 7}, {3, 7}, {2, 5}, {3, 5}, {2, 7}, {3, 7}};
        for (int32_t k = 0; k < NOTE_KINDS; ++k) EXPECT_EQ(host, event_HasNote(k, pairs[k][0], pairs[k][1])) << k;
    }
    EXPECT_EQ(nullptr, organic_ScanForTarget(p, 4 * U));
    p->person_ext->flags |= EXT_PASSIVE;
    EXPECT_EQ(nullptr, organic_ScanForTarget(p, 30 * U));
}

}  // namespace
}  // namespace aitest
