// Team tasks: the choice between following and a room attack, the room offer of the player's team,
// both room attacks through their states, and the saved team-task records.
#include <strings.h>

#include "ai/teamtask.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "nav_fixture.h"
#include "world/local_person.h"

namespace navtest {
namespace {

// Nodes of the room fixture: 0 outside (group 4), 1 the entrance (group 4, into room 5), 2-4
// clearing positions in room 5, 5 a grenade target, 6 and 7 markers, 8 a plain node in room 5.
enum : uint16_t { kTtOutside, kTtEntrance, kTtClearA, kTtClearB, kTtClearC, kTtGrenade, kTtMark1, kTtMark2, kTtInside };

// Rooms are small hand-made graphs, and the tests step the tasks themselves. Call room() before
// standOn() or pos(), which read nodes from the graph, and create people before team(), whose
// first brain leads. Time passes when a test adds to world_State.stepCount.
struct TeamTaskTest : NavFixture {
    void SetUp() override {
        NavFixture::SetUp();
        ai_ResetTeams();
        aiteamtask_Reset();
        localperson_State.object = nullptr;
        world_State.stepCount = 1000;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        NavFixture::TearDown();
    }
    // entered is nonzero only for the entrance, which belongs to one group but leads into another.
    // Height stays 0 and the radius is 8 throughout.
    static NavNode at(int32_t x, int32_t y, uint8_t type, uint8_t group, uint8_t entered = 0) {
        NavNode n{};
        n.x = x, n.y = y, n.type = type, n.group = group, n.roomEntered = entered, n.radius = 8;
        return n;
    }
    // The room 5 behind an entrance at x = 2; its clearing positions at x = 6, 7 and 10.
    void room(uint32_t flags, int32_t clearing = 3) {
        // The order must follow the kTt constants, because the tests name nodes by their index
        // here.
        std::vector<NavNode> n = {
            at(0, 0, 0, 4),      at(2 * U, 0, NAVTYPE_ENTRANCE, 4, 5), at(6 * U, U, 6, 5),     at(7 * U, -U, 6, 5),
            at(10 * U, 0, 6, 5), at(8 * U, 0, NAVTYPE_GRENADE, 5),     at(6 * U, 3 * U, 9, 5), at(6 * U, -3 * U, 9, 5),
            at(4 * U, 0, 0, 5)};
        // Turns surplus clearing nodes into plain ones: with clearing = 1 only kTtClearA keeps its
        // type, and with 3 the loop does nothing.
        for (int32_t i = clearing; i < 3; ++i) n[size_t(kTtClearA + i)].type = 0;
        ainav_SetGraph(n.data(), int32_t(n.size()), nullptr, 0);
        ainav_GetRoom(5)->flags = flags;
    }
    AIBrain* ai(int32_t slot, int32_t x = 0, int32_t y = 0) {
        DCB* p = person(slot, x, y);
        p->person_ext->order_value1 = ORDER_BRAIN;
        return p->person_ext->brain;
    }
    AIBrain* localPlayer(int32_t slot) {
        AIBrain* b = ai(slot);
        b->person->flags |= 1;
        localperson_State.object = b->person;
        return b;
    }
    // The nodes are set along with the position because the room choice compares the group of the
    // previous node with that of the current one. The default of -1 means no previous node.
    static void standOn(AIBrain* b, uint16_t node, int16_t prev = -1) {
        const NavNode* n = ainav_GetNode(node);
        b->person->pos[0] = n->x, b->person->pos[1] = n->y, b->person->pos[2] = n->z;
        b->person->person_ext->prev_node = prev;
        b->person->person_ext->cur_node = static_cast<int16_t>(node);
    }
    // The team of the brains, in this order (the first leads).
    static AITeam* team(std::initializer_list<AIBrain*> brains) {
        AITeam* t = ai_GetTeam(1);
        for (AIBrain* b : brains) t->AddMember(b);
        return t;
    }
    static int32_t radios(int32_t event) {
        int32_t n = 0;
        // The call ring holds 256 entries while callCount may go past that, so the scan stops
        // there. Kind 3 picks out the radio calls.
        for (int32_t i = 0; i < std::min(aiteam_State.callCount, 256); ++i)
            n += aiteam_State.calls[i].kind == 3 && aiteam_State.calls[i].event == event;
        return n;
    }
    static const char* taskName(const AIBrain* b) { return b->task ? b->task->GetName() : ""; }
    static void pos(uint16_t node, int32_t out[3]) {
        const NavNode* n = ainav_GetNode(node);
        out[0] = n->x, out[1] = n->y, out[2] = n->z;
    }
};

// An attack needs a leader who has just come from a node of another group into a group marked
// NAVROOM_ROOM. The first row meets every condition and the other three break one each.
TEST_F(TeamTaskTest, TheChoiceFollowsUntilTheLeaderStepsIntoARoom) {
    struct Case {
        uint32_t flags;
        int16_t prev;
        const char* expected;
    } cases[] = {
        {NAVROOM_ROOM, kTtOutside, "_AITeamTaskAttackRoom"},         // from group 4 into room 5
        {NAVROOM_OFFERABLE, kTtOutside, "_AITeamTaskFollowLeader"},  // group 5 is not a room
        {NAVROOM_ROOM, kTtClearA, "_AITeamTaskFollowLeader"},        // already inside
        {NAVROOM_ROOM, -1, "_AITeamTaskFollowLeader"},               // no previous node
    };
    for (const Case& c : cases) {
        ai_ResetTeams();
        room(c.flags);
        AIBrain* lead = ai(0);
        AITeam* t = team({lead, ai(1)});
        standOn(lead, kTtInside, c.prev);
        // The team is already following when the choice is made, so the first row also shows an
        // attack, scoring 1.0, replacing a follow task, scoring 0.2.
        t->task = new _AITeamTaskFollowLeader(t);
        t->task = ai_ChooseTeamTask(t);
        ASSERT_NE(nullptr, t->task);
        EXPECT_STREQ(c.expected, t->task->GetName()) << c.flags << " " << c.prev;
        EXPECT_FLOAT_EQ(strcmp(c.expected, "_AITeamTaskAttackRoom") == 0 ? 1.0f : 0.2f, t->task->Score());
    }
    ai_ResetTeams();
    AITeam* t = team({ai(0)});
    EXPECT_FLOAT_EQ(1.0f, ai_ScoreRoomAttack(t, 1));
    t->task = ai_ChooseTeamTask(t);  // no task and no room: follow the leader
    EXPECT_STREQ("_AITeamTaskFollowLeader", t->task->GetName());
}

TEST_F(TeamTaskTest, FollowingMembersTrailTheLeaderAndTheOneAhead) {
    AIBrain* lead = localPlayer(0);
    AIBrain* m1 = ai(1, 2 * U, 0);
    AIBrain* m2 = ai(2, 12 * U, 0);
    // m2 joins ahead of m1 although he is 12 units from the leader and m1 only 2, so the update
    // has to reorder them.
    AITeam* t = team({lead, m2, m1});
    // Update must replace the -1 with formation 1.
    t->formation = -1;
    t->Update();
    ASSERT_STREQ("_AITeamTaskFollowLeader", t->task->GetName());
    EXPECT_EQ(1, t->formation);
    EXPECT_EQ(m1, t->members[1]);  // ordered by distance from the leader
    auto* f1 = static_cast<_AITaskFollow*>(m1->task);
    auto* f2 = static_cast<_AITaskFollow*>(m2->task);
    ASSERT_STREQ("_AITaskFollow", taskName(m1));
    ASSERT_STREQ("_AITaskFollow", taskName(m2));
    EXPECT_EQ(lead->person, f1->leader);
    // Nobody but the leader is ahead of m1, so he has no second person to trail; m2 has m1.
    EXPECT_EQ(nullptr, f1->second);
    EXPECT_EQ(m1->person, f2->second);  // nearest of those ahead of it
    EXPECT_EQ(0x34000, f2->spacing);
    ai_SetTeamSpacing(5);  // the running task and every follower take the new distance
    // f1 and f2 are read again after this update, so the running follow tasks must be changed in
    // place and not rebuilt.
    t->Update();
    EXPECT_EQ(0x64000, static_cast<_AITeamTaskFollowLeader*>(t->task)->spacing);
    EXPECT_EQ(0x64000, f1->spacing);
    EXPECT_EQ(0x64000, f2->spacing);
}

TEST_F(TeamTaskTest, TheRoomOfferIsRadioedOnceAndEndsWhenTheRoomIsCleared) {
    room(NAVROOM_ROOM | NAVROOM_OFFERABLE);
    AIBrain* lead = localPlayer(0);
    AITeam* t = team({lead, ai(1)});
    // The entrance is in group 4 but leads into room 5, so the leader is offered the room before
    // he enters it.
    standOn(lead, kTtEntrance, kTtOutside);
    t->Update();
    // The offer still stands on this second update. NAVROOM_OFFER_RADIOED on the room is what
    // keeps the call from being repeated.
    t->Update();
    EXPECT_EQ(1, radios(22));
    EXPECT_EQ(1, ai_IsRoomAvailable());
    EXPECT_EQ(5, aiteam_State.roomOffer);
    EXPECT_TRUE(ainav_GetRoom(5)->flags & NAVROOM_OFFER_RADIOED);

    // The hook takes the place of real drawing and checks each marker it is handed.
    aiteamtask_State.drawMarker = [](DCB* marker) { EXPECT_EQ(kAiRoomMarkerItem, marker->def->id); };
    soldier->id = kAiRoomMarkerItem;  // any definition with the marker's id
    ai_DrawRoomMarkers();
    // One for each of the two marker nodes, kTtMark1 and kTtMark2.
    EXPECT_EQ(2, aiteamtask_State.markersDrawn);

    ainav_GetRoom(5)->flags |= NAVROOM_CLEARED;
    t->Update();
    EXPECT_EQ(0, ai_IsRoomAvailable());
    EXPECT_EQ(1, radios(22));
    // markersDrawn counts one drawing pass, not a running total, so without an offer it falls from
    // 2 to 0.
    ai_DrawRoomMarkers();
    EXPECT_EQ(0, aiteamtask_State.markersDrawn);
}

// State 3 is the clearing, 5 the hold and 6 the end. Update returns 0 while the attack runs, 1
// once it has ended, and 2 when the leader leaves before the hold.
TEST_F(TeamTaskTest, RoomAttackTakesTheClearingNodesAndTheLastMemberGuards) {
    room(NAVROOM_ROOM);
    AIBrain* m[4] = {ai(0), ai(1), ai(2), ai(3)};
    AITeam* t = team({m[0], m[1], m[2], m[3]});
    standOn(m[0], kTtInside, kTtEntrance);
    t->task = ai_ChooseTeamTask(t);
    auto* a = dynamic_cast<_AITeamTaskAttackRoom*>(t->task);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(5, a->c.room);
    EXPECT_EQ(0, a->Update());
    EXPECT_EQ(3, a->c.state);
    EXPECT_EQ(0, a->Update());  // the two nearest the entrance are handed out
    ASSERT_EQ(1, a->c.assigned);
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(a->c.target[j] == kTtClearA || a->c.target[j] == kTtClearB) << j;
        // Four members share two nodes in turn, and the remainder makes member 3 compare with
        // member 0.
        EXPECT_NE(a->c.target[j], a->c.target[(j + 1) % 4]) << "neighbours split between the two";
        EXPECT_STREQ("_AITaskGoTo", taskName(m[j]));
        EXPECT_TRUE(m[j]->person->flags & AITASK_PRESSING);
    }
    // Targets change as members move on, while first keeps the node each was given at the start.
    // The guard goes back to that one, so it is noted here before anyone moves.
    const uint16_t firstOfFourth = a->c.first[3];
    // Everyone arrives: the first to reach a node takes the free third, the others have none left.
    for (int32_t round = 0; round < 4 && a->c.state != 5; ++round) {
        for (int32_t j = 0; j < 4; ++j) {
            int32_t p[3];
            pos(a->c.target[j], p);
            std::memcpy(m[j]->person->pos, p, sizeof p);
        }
        EXPECT_EQ(0, a->Update());
    }
    ASSERT_EQ(5, a->c.state);
    // Bit 3 of done belongs to member 3, the last one.
    EXPECT_TRUE(a->c.done & 8u);
    ASSERT_STREQ("_AITaskGuard", taskName(m[3]));
    int32_t guardAt[3];
    pos(firstOfFourth, guardAt);
    EXPECT_EQ(0, std::memcmp(guardAt, static_cast<_AITaskGuard*>(m[3]->task)->pos, sizeof guardAt));
    EXPECT_FALSE(m[3]->person->flags & AITASK_PRESSING);

    // The hold: an enemy in sight keeps it, then 465 quiet frames end the attack.
    world_State.stepCount += kAiRoomHoldFrames;
    // The full hold time has already passed, so only this target can be what keeps the attack in
    // state 5.
    m[2]->person->person_ext->target = m[0]->person;
    EXPECT_EQ(0, a->Update());
    EXPECT_EQ(5, a->c.state);
    m[2]->person->person_ext->target = nullptr;
    world_State.stepCount += kAiRoomHoldFrames;
    // This update only moves from 5 to 6 and still returns 0; the next one reports the end.
    EXPECT_EQ(0, a->Update());
    EXPECT_EQ(6, a->c.state);
    EXPECT_EQ(1, a->Update());

    // A leader who walks out ends an attack: 2 before the hold, 1 after it.
    _AITeamTaskAttackRoom early(t);
    // The attack takes its room from where the leader stands when it is built, so he may only be
    // moved outside after that.
    standOn(m[0], kTtOutside);
    EXPECT_EQ(2, early.Update());
    early.c.state = 5;
    EXPECT_EQ(1, early.Update());
}

TEST_F(TeamTaskTest, TenMembersClearARoomAndTheRestFollowTheLeader) {
    room(NAVROOM_ROOM);
    AITeam* t = ai_GetTeam(1);
    std::vector<AIBrain*> m;
    for (int32_t i = 0; i < 12; ++i) t->AddMember(m.emplace_back(ai(i)));
    standOn(m[0], kTtInside, kTtEntrance);
    _AITeamTaskAttackRoom a(t);
    // The first update prepares the attack and the second hands out the tasks. Places 0 to 9 get
    // clearing nodes; 10 and 11 follow the leader himself.
    EXPECT_EQ(0, a.Update());
    EXPECT_EQ(0, a.Update());
    for (int32_t j = 0; j < 10; ++j) EXPECT_STREQ("_AITaskGoTo", taskName(m[size_t(j)])) << j;
    for (int32_t j : {10, 11}) {
        ASSERT_STREQ("_AITaskFollow", taskName(m[size_t(j)])) << j;
        EXPECT_EQ(m[0]->person, static_cast<_AITaskFollow*>(m[size_t(j)]->task)->leader);
    }
}

// Members are split between two clearing nodes. With only one, the first update goes straight to
// state 6 and returns 1, without handing out tasks.
TEST_F(TeamTaskTest, ARoomWithOneClearingNodeEndsTheAttackAtOnce) {
    room(NAVROOM_ROOM, 1);
    AIBrain* lead = ai(0);
    AITeam* t = team({lead, ai(1)});
    standOn(lead, kTtInside, kTtEntrance);
    _AITeamTaskAttackRoom a(t);
    EXPECT_EQ(1, a.Update());
    EXPECT_EQ(6, a.c.state);
}

// The order needs a standing offer, so the team is updated before it is given. State 2 covers the
// throw and the wait after it, with the member at place 1 as grenadier; state 3 is the clearing.
TEST_F(TeamTaskTest, OrderedAttackThrowsAFlashbangHoldsThenClears) {
    room(NAVROOM_ROOM | NAVROOM_OFFERABLE);
    AIBrain* lead = localPlayer(0);
    AIBrain* m[3] = {ai(1), ai(2), ai(3)};
    AITeam* t = team({lead, m[0], m[1], m[2]});
    standOn(lead, kTtEntrance, kTtOutside);
    // Guard and hold fire are set first so that the order can be seen to undo both.
    ai_SetTeamGuard(1);
    ai_SetTeamFireAtWill(0);
    t->Update();
    ASSERT_EQ(1, ai_IsRoomAvailable());
    ai_TeamAttackRoom();
    auto* a = dynamic_cast<_AITeamTaskAutoAttackRoom*>(t->task);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, ai_IsRoomAvailable());
    // The room is marked when the attack is ordered, not when it succeeds, and that also ends the
    // offer.
    EXPECT_TRUE(ainav_GetRoom(5)->flags & NAVROOM_CLEARED);
    EXPECT_EQ(1, radios(23));
    EXPECT_EQ(2, a->c.state);
    EXPECT_EQ(0, t->guard);
    EXPECT_EQ(1, t->fireAtWill);
    AIBrain* g = t->members[1];
    ASSERT_STREQ("_AITaskThrowGrenade", taskName(g));
    EXPECT_EQ(1, static_cast<_AITaskThrowGrenade*>(g->task)->pointCount);
    EXPECT_EQ(0, static_cast<_AITaskThrowGrenade*>(g->task)->kind);
    EXPECT_TRUE(g->person->person_ext->flags & 1);  // the grenadier holds fire while throwing
    EXPECT_TRUE(g->person->flags & AITASK_ALERT);
    EXPECT_STREQ("_AITaskFollow", taskName(t->members[2]));
    EXPECT_EQ(g->person, static_cast<_AITaskFollow*>(t->members[2]->task)->leader);

    EXPECT_EQ(0, a->Update());  // still throwing
    g->DropTask();              // the throw is done
    // The attack finds the grenadier without a task, takes the throw as finished, puts him on
    // guard and radios event 24.
    EXPECT_EQ(0, a->Update());
    EXPECT_STREQ("_AITaskGuard", taskName(g));
    EXPECT_EQ(1, radios(24));
    world_State.stepCount += kAiRoomGrenadeHoldFrames;
    // Once the wait is over the grenadier loses his guard task and his hold-fire bit. The clearing
    // nodes are handed out one update later, together with event 25.
    EXPECT_EQ(0, a->Update());
    EXPECT_EQ(3, a->c.state);
    EXPECT_EQ(nullptr, g->task);
    EXPECT_FALSE(g->person->person_ext->flags & 1);
    EXPECT_TRUE(g->person->flags & AITASK_PRESSING);
    EXPECT_EQ(0, a->Update());
    EXPECT_EQ(1, radios(25));
    // No side test: odd places take the nearest to the entrance, even places the second.
    EXPECT_EQ(kTtClearA, a->c.target[1]);
    EXPECT_EQ(kTtClearB, a->c.target[2]);
    EXPECT_EQ(kTtClearA, a->c.target[3]);
    EXPECT_EQ(kTtClearB, a->c.target[0]);

    // Once ordered, the room is never offered or ordered again.
    t->ReleaseTasks();
    // The leader still stands on the entrance, so only the cleared mark on the room keeps a new
    // offer away.
    t->Update();
    EXPECT_EQ(0, ai_IsRoomAvailable());
    ai_TeamAttackRoom();
    EXPECT_STRNE("_AITeamTaskAutoAttackRoom", t->task ? t->task->GetName() : "");
}

// A team of one has nobody at place 1 to throw. The order ends within the call and leaves no task,
// yet the room stays marked as cleared. NAVROOM_OFFERABLE alone is enough for the order to reach
// the room.
TEST_F(TeamTaskTest, AnOrderedAttackWithoutAGrenadierEndsAtOnce) {
    room(NAVROOM_OFFERABLE);
    AIBrain* lead = localPlayer(0);
    AITeam* t = team({lead});
    standOn(lead, kTtEntrance, kTtOutside);
    t->Update();
    ai_TeamAttackRoom();
    EXPECT_EQ(nullptr, t->task);
    EXPECT_TRUE(ainav_GetRoom(5)->flags & NAVROOM_CLEARED);
    EXPECT_EQ(0, ai_IsRoomAvailable());
}

// The first byte of a record is the type: 1 follow, 2 room attack, 3 ordered attack. Other values
// create no task. The offsets are checked one by one because saved games depend on them.
TEST_F(TeamTaskTest, RecordsKeepTheirOffsetsAndUnknownTypesGiveNone) {
    room(NAVROOM_ROOM);
    AIBrain* lead = ai(0);
    AIBrain* g = ai(1);
    AITeam* t = team({lead, g});
    standOn(lead, kTtInside, kTtEntrance);

    uint8_t r[kAiTeamTaskRecord] = {};
    for (uint8_t type : {0, 4, 255}) {
        r[0] = type;
        EXPECT_EQ(nullptr, ai_CreateTeamTask(r, t)) << int(type);
    }
    _AITeamTaskFollowLeader f(t);
    f.formation = 3, f.spacing = 0x64000;
    std::memset(r, 0, sizeof r);
    f.Save(r);
    EXPECT_EQ(1, r[0]);
    EXPECT_EQ(3, get_i32le(r + 4));
    EXPECT_EQ(0x64000, get_i32le(r + 8));

    _AITeamTaskAttackRoom a(t);
    // Distinct values in chosen array entries pin down the layout. Ten 2-byte targets start at 8,
    // so target[9] is at 8 + 18 = 26 and first starts at 28. Start, delay and hold are ten 4-byte
    // words each from 76, 116 and 156, which puts hold[9] at 192.
    a.c.target[9] = 7, a.c.first[0] = 3, a.c.state = 5, a.c.done = 0x205, a.c.start[1] = 11, a.c.delay[2] = 12,
    a.c.hold[9] = 13;
    // Cleared because the whole record is compared below with one saved into a zeroed buffer, so
    // bytes that Save leaves alone must match too.
    std::memset(r, 0, sizeof r);
    a.Save(r);
    EXPECT_EQ(2, r[0]);
    EXPECT_EQ(kTtInside, get_u16le(r + 4));
    EXPECT_EQ(5, r[6]);
    EXPECT_EQ(7, get_u16le(r + 26));
    EXPECT_EQ(3, get_u16le(r + 28));
    EXPECT_EQ(5, get_i32le(r + 68));
    EXPECT_EQ(0x205u, get_u32le(r + 72));
    EXPECT_EQ(11u, get_u32le(r + 80));
    EXPECT_EQ(12u, get_u32le(r + 124));
    EXPECT_EQ(13u, get_u32le(r + 192));
    // The caller owns the created task. Saving it again and comparing whole records covers fields
    // that have no offset check above.
    std::unique_ptr<_AITeamTask> back(ai_CreateTeamTask(r, t));
    uint8_t again[kAiTeamTaskRecord] = {};
    back->Save(again);
    EXPECT_EQ(0, std::memcmp(r, again, sizeof r));

    _AITeamTaskAutoAttackRoom o(t);
    o.grenadier = g->person;
    o.grenadierPos[2] = 9;
    o.c.state = 2, o.c.done = 1, o.c.hold[0] = 77;
    std::memset(r, 0, sizeof r);
    o.Save(r);
    EXPECT_EQ(3, r[0]);
    // The grenadier is saved by mission id and looked up again on loading, since a pointer would
    // mean nothing in a saved game.
    EXPECT_EQ(g->person->mission_id, get_i32le(r + 8));
    EXPECT_EQ(9, get_i32le(r + 20));
    // The part shared with the plain attack lies 16 bytes further on in this record: state moves
    // from 68 to 84, done from 72 to 88 and hold from 156 to 172.
    EXPECT_EQ(2, get_i32le(r + 84));
    EXPECT_EQ(1u, get_u32le(r + 88));
    EXPECT_EQ(77u, get_u32le(r + 172));
    std::unique_ptr<_AITeamTask> loaded(ai_CreateTeamTask(r, t));
    EXPECT_EQ(g->person, static_cast<_AITeamTaskAutoAttackRoom*>(loaded.get())->grenadier);
    EXPECT_EQ(2, static_cast<_AITeamTaskAutoAttackRoom*>(loaded.get())->c.state);

    put_i32le(r + 8, 4242);  // a grenadier no longer in the world: the order starts again
    std::unique_ptr<_AITeamTask> lost(ai_CreateTeamTask(r, t));
    // The saved state was 2; without its grenadier the attack cannot resume the throw, so it falls
    // back to 0.
    EXPECT_EQ(0, static_cast<_AITeamTaskAutoAttackRoom*>(lost.get())->c.state);
}

}  // namespace
}  // namespace navtest
