// Brains and person tasks: thresholds and radio calls, the guard's watch point, the guard of a
// fallen teammate's spot, go-to, follow, a grenade order too close to need a throw, the saved
// records and their reload.
#include "character/person_state.h"
#include "nav_fixture.h"
#include "world/query.h"

namespace navtest {
namespace {

using fixtures::AinFile;

struct BrainTest : NavFixture {
    void SetUp() override {
        NavFixture::SetUp();
        ai_ResetTeams();
    }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> b(static_cast<size_t>(ai_SaveBrains(nullptr)));
        EXPECT_EQ(int32_t(b.size()), ai_SaveBrains(b.data()));
        return b;
    }
};

TEST_F(BrainTest, BrainsComeWithThePersonAndItsThresholds) {
    DCB* p = person(0, 0, 0);
    AIBrain* b = p->person_ext->brain;
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, ai_GetBrain(p));
    EXPECT_EQ(75, b->threeQuarter);
    EXPECT_EQ(50, b->half);
    EXPECT_EQ(100, b->lastHealth);
    DCB* bare = &dcb_Arrays.people[1];
    bare->def = nullptr;
    dcb_AttachPersonExt(bare);
    EXPECT_EQ(0x7FFFFFFF, bare->person_ext->brain->half);
    EXPECT_EQ(nullptr, ai_GetBrain(&dcb_Arrays.people[2]));  // no PersonExt
    EXPECT_EQ(1, ai_FreeBrain(p));
    EXPECT_EQ(nullptr, p->person_ext->brain);
}

TEST_F(BrainTest, HealthRadioCallsOnlyWhereAPlayerLeads) {
    const struct {
        std::vector<int16_t> health;
        bool player;
        std::vector<int32_t> events;
    } cases[] = {
        {{60, 40}, true, {4, 27}}, {{40}, true, {27}}, {{60, 55}, true, {4}}, {{60, 40}, false, {}}, {{0}, true, {}},
    };
    for (const auto& c : cases) {
        world_ClearAll();
        ai_ResetTeams();
        aiteam_Reset();
        DCB* leader = person(0, 0, 0);
        DCB* p = person(1, 0, 0);
        if (c.player) leader->flags |= 1;
        ai_AddToTeam(3, leader->person_ext->brain);
        ai_AddToTeam(3, p->person_ext->brain);
        std::vector<int32_t> events;
        for (int16_t h : c.health) {
            p->hit_points = h;
            const int32_t before = aiteam_State.radioCount;
            int32_t move = 36;
            p->person_ext->brain->Update(&move);  // (the team hands it a follow task)
            if (aiteam_State.radioCount != before) {
                events.push_back(aiteam_State.lastRadioEvent);
                EXPECT_EQ(5, aiteam_State.calls[(aiteam_State.callCount - 1) % 256].delay);
            }
        }
        EXPECT_EQ(c.events, events) << c.health.size() << " " << c.player;
    }
}

TEST_F(BrainTest, GuardFacesTheNearestWatchPoint) {
    AinFile f;
    f.nodes = {node(0, 0), node(0, 10 * U), node(-3 * U, 0)};
    f.nodes[1].type = NAVTYPE_WATCH;
    f.nodes[2].type = NAVTYPE_WATCH;
    ASSERT_EQ(1, load(f));
    DCB* p = person(0, 0, 0);
    AIBrain* b = p->person_ext->brain;
    b->SetTask(new _AITaskGuard(b, nullptr));
    int32_t move = 36;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_EQ(1, move);
    EXPECT_EQ(0, p->flags & AITASK_ALERT);  // on no node yet
    p->person_ext->cur_node = 0;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_EQ(int32_t(0x80000000), p->heading);  // towards node 2, to the west
    EXPECT_NE(0u, p->flags & AITASK_ALERT);
    EXPECT_EQ(0, b->lastStatus);
}

TEST_F(BrainTest, GuardOfAFallenTeammatesSpotWaits930Frames) {
    DCB* a = person(0, 0, 0);
    DCB* b = person(1, 0, 0);
    DCB* c = person(2, 5 * U, 0);
    c->flags |= 1;  // a player person gets no order
    for (DCB* p : {a, b, c}) ai_AddToTeam(2, p->person_ext->brain);
    const int32_t spot[3] = {0, 0, 0};
    world_State.stepCount = 1000;
    ai_FreeBrain(a);
    AIBrain* heir = b->person_ext->brain;
    ASSERT_EQ(AITASK_GUARD_TEAMMATE, ai_TaskType(heir->task));
    EXPECT_EQ(0, ai_TaskType(c->person_ext->brain->task));
    EXPECT_EQ(0x18000, static_cast<_AITaskGuardTeammate*>(heir->task)->arrivalRadius);  // no node near
    EXPECT_EQ(0, std::memcmp(spot, static_cast<_AITaskGuardTeammate*>(heir->task)->pos, sizeof spot));
    int32_t move = 36;
    EXPECT_EQ(1, heir->Update(&move));  // at the spot at once
    EXPECT_EQ(1, move);
    world_State.stepCount = 1929;
    EXPECT_EQ(1, heir->Update(&move));
    world_State.stepCount = 1930;
    EXPECT_EQ(0, heir->Update(&move));
    EXPECT_EQ(nullptr, heir->task);
}

TEST_F(BrainTest, GoToRunsHoldsAndArrives) {
    ASSERT_EQ(1, load(chain(4)));
    DCB* p = person(0, 0, 0);
    AIBrain* b = p->person_ext->brain;
    ai_AddToTeam(4, b);
    auto* t = new _AITaskGoTo(b, b->team);
    const int32_t target[3] = {6 * U, 0, 0};
    t->SetTarget(target);
    b->SetTask(t);
    int32_t move = 36;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_EQ(AITASK_RUNNING, b->lastStatus);
    EXPECT_EQ(0, std::memcmp(target, ainav_GetPath(p)->goal, sizeof target));  // the move is planned
    b->team->guard = 1;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_EQ(AITASK_HELD, b->lastStatus);
    EXPECT_EQ(1, move);
    b->team->guard = 0;
    std::memcpy(p->pos, target, sizeof target);
    EXPECT_EQ(0, b->Update(&move));
    EXPECT_EQ(nullptr, b->task);
}

TEST_F(BrainTest, FollowWalksUpToTheLeaderAndForgetsIt) {
    DCB* leader = person(0, 0, 0);
    DCB* p = person(1, 10 * U, 0);
    AIBrain* b = p->person_ext->brain;
    ai_AddToTeam(5, leader->person_ext->brain);
    ai_AddToTeam(5, b);
    ai_FindTeam(5)->spacing = 2 * U;  // the team's follow-leader task hands its spacing on
    auto* t = new _AITaskFollow(b, b->team);
    t->leader = leader;
    t->spacing = 2 * U;
    b->SetTask(t);
    int32_t move = 36;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_NE(0u, p->flags & AITASK_PRESSING);   // beyond twice the spacing
    EXPECT_EQ(int32_t(0x80000000), p->heading);  // the leader has no node: faced
    p->pos[0] = 0x28000;                         // within spacing + 1.0: walk (the body already faces the leader)
    person_BodyYaw(p) = int32_t(0x80000000);
    move = 36;  // as the person update passes every step
    b->Update(&move);
    EXPECT_EQ(44, move);
    EXPECT_EQ(0u, p->flags & AITASK_PRESSING);
    p->pos[0] = U;  // within the spacing: idle, both targets reached
    move = 36;
    b->Update(&move);
    EXPECT_EQ(1, move);
    EXPECT_EQ(0u, p->flags & AITASK_ALERT);
    delete leader->person_ext->brain;  // the leader leaves the team and the world
    ai_ForgetObject(leader);
    EXPECT_EQ(0, b->Update(&move));  // the leader is gone: the follow ends
    EXPECT_EQ(nullptr, b->task);
}

TEST_F(BrainTest, CloseGrenadeOrderEndsWithoutAThrow) {
    DCB* p = person(0, 0, 0);
    AIBrain* b = p->person_ext->brain;
    const int32_t points[1][3] = {{4 * U, 0, 0}};
    b->ThrowGrenade(points, 1, 1, 1);
    int32_t move = 36;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_EQ(1, move);
    EXPECT_EQ(0, static_cast<_AITaskThrowGrenade*>(b->task)->active);
    EXPECT_EQ(0, b->Update(&move));
    EXPECT_EQ(nullptr, b->task);
    // Further away and in the open: the person throws from where it stands, left or right by the
    // angle to the order position.
    const int32_t far[1][3] = {{10 * U, U, U}};
    p->pos[2] = U;
    b->ThrowGrenade(far, 1, 0, 1);
    static_cast<_AITaskThrowGrenade*>(b->task)->orderPos[1] = -5 * U;
    EXPECT_EQ(1, b->Update(&move));
    EXPECT_TRUE(move == 104 || move == 105) << move;
}

TEST_F(BrainTest, RecordsSaveAndRestoreTheTask) {
    ASSERT_EQ(1, load(chain(4)));
    DCB* p = person(0, 0, 0);
    person(1, 0, 0);
    DCB* guard = person(2, 0, 0);
    dcb_AttachPersonExt(&dcb_Arrays.people[3]);  // an ext on an empty slot
    dcb_Arrays.peopleCount = 5;                  // slot 4 has no person
    AIBrain* b = p->person_ext->brain;
    ai_AddToTeam(6, b);
    b->distanceKey = 77;
    auto* t = new _AITaskGoTo(b, b->team);
    const int32_t target[3] = {6 * U, 0, 0};
    t->SetTarget(target);
    b->SetTask(t);
    guard->person_ext->brain->SetTask(new _AITaskGuard(guard->person_ext->brain, nullptr));
    const std::vector<uint8_t> saved = save();
    ASSERT_EQ(5u * 304, saved.size());
    EXPECT_EQ(100, get_i32le(saved.data()));
    EXPECT_EQ(6, get_i32le(saved.data() + 4));
    EXPECT_EQ(77, get_i32le(saved.data() + 20));
    EXPECT_EQ(AITASK_GOTO, saved[48]);
    EXPECT_EQ(6 * U, get_i32le(saved.data() + 60));
    EXPECT_EQ(AITASK_GUARD, saved[2 * 304 + 48]);
    EXPECT_TRUE(std::all_of(saved.begin() + 4 * 304, saved.end(), [](uint8_t v) { return v == 0xFF; }));
    EXPECT_TRUE(std::all_of(saved.begin() + 228, saved.begin() + 304, [](uint8_t v) { return v == 0; }));

    b->SetTask(nullptr);
    ai_LoadBrains(saved.data(), int32_t(saved.size()) - 1);  // too small: nothing
    EXPECT_EQ(nullptr, b->task);
    ai_LoadBrains(saved.data(), int32_t(saved.size()));
    ASSERT_EQ(AITASK_GOTO, ai_TaskType(b->task));
    EXPECT_EQ(6 * U, static_cast<_AITaskGoTo*>(b->task)->pos[0]);
    EXPECT_EQ(ai_TeamFromId(6), b->team);
    // Slot 1 was saved without a team: no team 0 exists, so it stays teamless.
    EXPECT_EQ(nullptr, dcb_Arrays.people[1].person_ext->brain->team);
    // Slot 3's person is not found by its id: its brain goes.
    EXPECT_EQ(nullptr, dcb_Arrays.people[3].person_ext->brain);
    ai_GetTeam(0);
    ai_LoadBrains(saved.data(), int32_t(saved.size()));
    EXPECT_EQ(ai_TeamFromId(0), dcb_Arrays.people[1].person_ext->brain->team);
}

TEST_F(BrainTest, TaskRecordsByType) {
    DCB* p = person(0, 0, 0);
    AIBrain* b = p->person_ext->brain;
    uint8_t r[180] = {};
    r[0] = 0x86;
    EXPECT_EQ(nullptr, ai_CreateTask(r, b, nullptr));
    r[0] = AITASK_THROW_GRENADE;
    put_i32le(r + 160, 50);  // more points than the record holds
    put_i32le(r + 176, 40);
    _AITask* t = ai_CreateTask(r, b, nullptr);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(10, static_cast<_AITaskThrowGrenade*>(t)->pointCount);
    EXPECT_EQ(9, static_cast<_AITaskThrowGrenade*>(t)->chosen);
    EXPECT_EQ(0, strcasecmp("_aitaskthrowgrenade", t->GetName()));
    delete t;
    for (uint8_t type = AITASK_GUARD; type <= AITASK_THROW_GRENADE; ++type) {
        std::memset(r, 0, sizeof r);
        r[0] = type;
        put_i32le(r + 12, 0x1234);
        _AITask* task = ai_CreateTask(r, b, nullptr);
        ASSERT_NE(nullptr, task);
        uint8_t again[180] = {};
        task->Save(again);
        EXPECT_EQ(type, again[0]);
        EXPECT_EQ(type == AITASK_OVERWATCH || type == AITASK_FOLLOW ? 0 : 0x1234, get_i32le(again + 12)) << int(type);
        task->DebugDraw();
        delete task;
    }
    EXPECT_GT(aitask_State.recordedCount, 0);
}

}  // namespace
}  // namespace navtest
