// Teams: the registry and its compaction at save time, the leader rule on joining and leaving,
// the member ordering, the player's orders and their radio calls, the voices, and the saved
// team records.
#include "character/person_state.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "nav_fixture.h"
#include "world/local_person.h"

namespace navtest {
namespace {

// Drives the team registry through its global functions and the members through their brains, then
// reads the results back from the shared aiteam_State and from the saved bytes. SetUp runs the
// base fixture first, then empties the registry and clears the local person, since both are
// globals that outlive a test. People come from ai() or localPlayer() and are created before they
// join a team. Orders such as ai_SetTeamGuard take no team argument, so the tests that give them
// first make a local player and put him in a team.
struct TeamTest : NavFixture {
    void SetUp() override {
        NavFixture::SetUp();
        ai_ResetTeams();
        localperson_State.object = nullptr;
    }
    void TearDown() override {
        // Cleared before the base teardown runs, so the global pointer no longer names one of this
        // test's people while that happens.
        localperson_State.object = nullptr;
        NavFixture::TearDown();
    }
    // A soldier its brain drives.
    AIBrain* ai(int32_t slot, int32_t x = 0, int32_t y = 0) {
        DCB* p = person(slot, x, y);
        // ORDER_BRAIN makes the person count as brain-driven for the leader and task rules; tests
        // that need the opposite set order_value1 to 0 afterwards.
        p->person_ext->order_value1 = ORDER_BRAIN;
        return p->person_ext->brain;
    }
    AIBrain* localPlayer(int32_t slot) {
        AIBrain* b = ai(slot);
        // Two separate marks. Flag bit 0 alone is enough for OrderMembers to treat a member as the
        // player, while the local-person pointer is a global that SetUp and TearDown clear.
        b->person->flags |= 1;
        localperson_State.object = b->person;
        return b;
    }
    static std::vector<AIBrain*> order(const AITeam* t) { return t->members; }
    // The calls form a ring of 256 entries: counts 1 and 257 both read entry 0. Use it only after
    // a call has been recorded, because a count of 0 gives index -1.
    static const AiTeamCall& lastCall() { return aiteam_State.calls[(aiteam_State.callCount - 1) % 256]; }
    std::vector<uint8_t> save() {
        // The first call, with null, only asks for the size and the second fills the buffer. The
        // two must agree, or the second would write past the vector.
        std::vector<uint8_t> b(static_cast<size_t>(ai_SaveTeams(nullptr)));
        EXPECT_EQ(int32_t(b.size()), ai_SaveTeams(b.data()));
        return b;
    }
};

// Ids and slots are separate: ids 1, 3 and 5 take slots 0, 1 and 2, and index maps an id back to
// its slot. When the save drops team 3, team 5 moves from slot 2 to slot 1 and index[5] must
// follow, while the team pointers stay the same.
TEST_F(TeamTest, RegistrySlotsInCreationOrderAndCompactionKeepsIdLookups) {
    AITeam* t1 = ai_GetTeam(1);
    ASSERT_NE(nullptr, ai_GetTeam(3));
    // ai_TeamFromId and ai_GetTeam both create a missing team; ai_FindTeam only looks, as id 7
    // shows below.
    AITeam* t5 = ai_TeamFromId(5);
    EXPECT_EQ(3, aiteam_State.slotCount);
    EXPECT_EQ(t5, aiteam_State.slots[2]);
    EXPECT_EQ(t5, ai_GetTeam(5));  // found, not created again
    EXPECT_EQ(3, aiteam_State.slotCount);
    for (int32_t bad : {-1, 64, 1000}) EXPECT_EQ(nullptr, ai_GetTeam(bad)) << bad;
    EXPECT_EQ(nullptr, ai_FindTeam(7));
    EXPECT_EQ(0, ai_GetTeamSize(7));
    EXPECT_EQ(0x34000, t5->spacing);
    EXPECT_EQ(1, t5->fireAtWill);
    EXPECT_EQ(1, t5->fireAtWill2);

    t1->AddMember(ai(0));
    t5->AddMember(ai(1));
    t5->AddMember(ai(2));
    EXPECT_EQ(2, ai_GetTeamSize(5));
    t5->formation = 4;
    t5->guard = 1;
    t5->fireAtWill2 = 0;
    const std::vector<uint8_t> bytes = save();  // team 3 has no members: it goes
    // Two teams at 272 bytes each; a record for the empty team would make it 816.
    ASSERT_EQ(544u, bytes.size());
    EXPECT_EQ(2, aiteam_State.slotCount);
    EXPECT_EQ(t5, aiteam_State.slots[1]);
    EXPECT_EQ(t5, ai_FindTeam(5));
    EXPECT_EQ(t1, ai_FindTeam(1));
    EXPECT_EQ(nullptr, ai_FindTeam(3));
    EXPECT_EQ(1, aiteam_State.index[5]);
    EXPECT_EQ(-1, aiteam_State.index[3]);

    // The second record is team 5, now in slot 1. Its first four words are the id, the formation,
    // the spacing and the switch bits.
    const uint8_t* r = bytes.data() + 272;
    EXPECT_EQ(5, get_i32le(r));
    EXPECT_EQ(4, get_i32le(r + 4));
    EXPECT_EQ(0x34000, get_i32le(r + 8));
    EXPECT_EQ(1 | 4, get_i32le(r + 12));  // guard and fire at will
    EXPECT_TRUE(std::all_of(r + 16, r + 272, [](uint8_t v) { return v == 0; }));
    // Team 1 still has its defaults, so both fire switches are set, 4 + 8 = 12. Team 5 lost the 8
    // when fireAtWill2 was cleared.
    EXPECT_EQ(4 | 8, get_i32le(bytes.data() + 12));
}

TEST_F(TeamTest, LoadRestoresTheSwitchesAndRefusesBadRecords) {
    AITeam* t = ai_GetTeam(5);
    AIBrain* b = ai(0);
    t->AddMember(b);
    t->spacing = 0x64000;
    // Within each pair the two switches end up different (guard 0 and 1, fire 0 and 1), so a load
    // that swapped a pair would fail.
    t->guardFireteam2 = 1;
    t->fireAtWill = 0;
    std::vector<uint8_t> bytes = save();
    // The registry is emptied between save and load, so the team found below can only come from
    // the bytes.
    ai_FreeTeams();
    ai_ResetTeams();

    ai_LoadTeams(bytes.data(), int32_t(bytes.size()) - 1);  // not a whole number of records
    EXPECT_EQ(0, aiteam_State.slotCount);
    ai_LoadTeams(bytes.data(), int32_t(bytes.size()));
    AITeam* loaded = ai_FindTeam(5);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0x64000, loaded->spacing);
    EXPECT_EQ(std::make_tuple(0, 1, 0, 1),
              std::make_tuple(loaded->guard, loaded->guardFireteam2, loaded->fireAtWill, loaded->fireAtWill2));
    EXPECT_EQ(nullptr, loaded->task);

    // Ids outside the table are refused; at most 64 records are read.
    std::vector<uint8_t> many(size_t(70) * 272, 0);
    // Record 0 has the bad id 99 and must be skipped without ending the load, since 63 good
    // records follow it.
    for (int32_t i = 0; i < 70; ++i) put_i32le(&many[size_t(i) * 272], i == 0 ? 99 : i);
    ai_ResetTeams();
    ai_LoadTeams(many.data(), int32_t(many.size()));
    EXPECT_EQ(nullptr, ai_FindTeam(0));
    EXPECT_EQ(63, aiteam_State.slotCount);  // records 1-63; 64-69 are past the table
    // These teams have no members and are still there, so it is saving that drops empty teams, not
    // loading.
    EXPECT_NE(nullptr, ai_FindTeam(63));
}

// A newcomer normally goes to the back. A player goes to the front, and a person not driven by his
// brain goes there only while no player is in the team. memberPosition must match the place in the
// list after the others shift.
TEST_F(TeamTest, JoiningLeavingAndTheLeaderRule) {
    AITeam* t = ai_GetTeam(2);
    AIBrain* a = ai(0);
    AIBrain* b = ai(1);
    t->AddMember(a);
    t->AddMember(b);
    EXPECT_EQ((std::vector<AIBrain*>{a, b}), order(t));
    t->formation = 3;
    AIBrain* p = localPlayer(2);
    t->AddMember(p);  // a player leads
    EXPECT_EQ((std::vector<AIBrain*>{p, a, b}), order(t));
    EXPECT_EQ(std::make_tuple(0, 1, 2), std::make_tuple(p->memberPosition, a->memberPosition, b->memberPosition));
    // A member takes over the team's formation when he joins; it was set to 3 just before.
    EXPECT_EQ(3, p->formation);
    AIBrain* idle = ai(3);
    idle->person->person_ext->order_value1 = 0;  // not driven by its brain, but a player already leads
    t->AddMember(idle);
    EXPECT_EQ(idle, t->members.back());
    t->AddMember(idle);  // already a member: nothing
    EXPECT_EQ(4, t->MemberCount());
    EXPECT_EQ(2, ai_GetPlayerTeamId());
    EXPECT_EQ(4, ai_GetPlayerTeamSize());

    // Moving to another team leaves the old one.
    ai_ChangeTeam(a->person, 2, 4);
    EXPECT_EQ(ai_FindTeam(4), a->team);
    EXPECT_EQ((std::vector<AIBrain*>{p, b, idle}), order(t));
    // b was third behind p and a, so he moves up from place 2 to place 1.
    EXPECT_EQ(1, b->memberPosition);
    EXPECT_EQ(0, t->RemoveMember(a));

    // While a brain-driven member remains only the leaver's task goes; after that, every task.
    b->SetTask(new _AITaskOverwatch(b, t));
    p->SetTask(new _AITaskOverwatch(p, t));
    // b is brain-driven, so his task survives while p and then idle leave. When b leaves in turn,
    // idle alone remains and is not brain-driven, so his task is dropped too.
    EXPECT_EQ(1, t->RemoveMember(p));
    EXPECT_EQ(nullptr, p->task);
    EXPECT_NE(nullptr, b->task);
    EXPECT_EQ(1, t->RemoveMember(idle));
    EXPECT_NE(nullptr, b->task);
    // Set while idle is outside the team, so that b's leaving has a task to clear.
    idle->SetTask(new _AITaskOverwatch(idle, nullptr));
    t->AddMember(idle);
    EXPECT_EQ(idle, t->Leader());  // no player: a person its brain does not drive leads
    EXPECT_EQ(1, t->RemoveMember(b));
    EXPECT_EQ(nullptr, b->team);
    EXPECT_EQ(nullptr, idle->task);
}

// The argument is the member left out when ResetOrders looks for someone still driven by his
// brain. If it finds one, tasks stay; if not, they are dropped. Formation and both guard switches
// go to 0 either way.
TEST_F(TeamTest, ResetOrdersKeepsTheFireSwitches) {
    AITeam* t = ai_GetTeam(1);
    AIBrain* a = ai(0);
    AIBrain* b = ai(1);
    t->AddMember(a);
    t->AddMember(b);
    t->formation = t->guard = t->guardFireteam2 = 1;
    // New teams start with 1 here, so a reset that put back the default would show.
    t->fireAtWill = 0;
    a->SetTask(new _AITaskOverwatch(a, t));
    t->ResetOrders(b);  // a is still driven by its brain: tasks stay
    EXPECT_NE(nullptr, a->task);
    EXPECT_EQ(std::make_tuple(0, 0, 0, 0), std::make_tuple(t->formation, t->guard, t->guardFireteam2, t->fireAtWill));
    t->ResetOrders(a);
    t->ResetOrders(nullptr);
    EXPECT_NE(nullptr, a->task);
    b->person->person_ext->order_value1 = 0;
    // With a left out and b no longer brain-driven, nobody counts, so a's task goes although his
    // own brain still drives him.
    t->ResetOrders(a);
    EXPECT_EQ(nullptr, a->task);
}

// The order is not a strict sort by distance. In the last row slot 1, 2 units from the leader,
// stays ahead of slot 0 at no distance, while in the second row the member at 30 units does move
// behind those at 2 and 3.
TEST_F(TeamTest, OrderMembersPutsTheLeaderFirstThenTheNearest) {
    const struct {
        const char* what;
        int32_t xs[4];
        int32_t player;  // slot of the player, -1 none
        int32_t expected[4];
    } cases[] = {
        {"already ordered", {0, 2, 8, 14}, -1, {0, 1, 2, 3}},
        {"far member moves back", {0, 30, 2, 3}, -1, {0, 2, 3, 1}},
        {"player swaps to the front", {0, 2, 0, 4}, 2, {2, 1, 0, 3}},
    };
    for (const auto& c : cases) {
        world_ClearAll();
        ai_ResetTeams();
        AITeam* t = ai_GetTeam(1);
        AIBrain* bs[4];
        for (int32_t i = 0; i < 4; ++i) {
            bs[i] = ai(i, c.xs[i] * U, 0);
            t->AddMember(bs[i]);
        }
        // Set after joining, because AddMember would itself put a player first and leave nothing
        // to swap.
        if (c.player >= 0) bs[c.player]->person->flags |= 1;
        t->OrderMembers();
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bs[c.expected[i]], t->members[size_t(i)]) << c.what << " place " << i;
            EXPECT_EQ(i, t->members[size_t(i)]->memberPosition) << c.what;
        }
    }
}

TEST_F(TeamTest, SpacingOrdersAndTheirRadioCalls) {
    const struct {
        // The stored spacing is the metres plus 1.25 in 16.16 fixed point: 2 gives 3.25, or
        // 0x34000, and 7 gives 8.25, or 0x84000. Event 0 marks a distance that has no radio call.
        int32_t metres, spacing, event;
    } cases[] = {{2, 0x34000, 11}, {5, 0x64000, 12}, {10, 0xB4000, 13}, {7, 0x84000, 0}};
    AIBrain* p = localPlayer(0);
    ai_AddToTeam(1, p);
    ai_AddToTeam(1, ai(1));
    for (const auto& c : cases) {
        // Restarts the call counts for each row but keeps the teams, or the lookup of team 1 below
        // would give null.
        aiteam_Reset();
        ai_SetTeamSpacing(c.metres);
        EXPECT_EQ(c.spacing, ai_FindTeam(1)->spacing) << c.metres;
        EXPECT_EQ(c.event ? 1 : 0, aiteam_State.radioCount) << c.metres;
        if (c.event) {
            EXPECT_EQ(c.event, lastCall().event);
        }
    }
}

// The steps build on each other. A guard order for fireteam 2 changes no switch while the whole
// team guards, but its fire order works even while the team holds fire.
TEST_F(TeamTest, GuardAndFireOrders) {
    AIBrain* p = localPlayer(0);
    AIBrain* members[3] = {ai(1), ai(2), ai(3)};
    ai_AddToTeam(1, p);
    for (AIBrain* m : members) ai_AddToTeam(1, m);
    AITeam* t = ai_FindTeam(1);

    ai_SetTeamGuard(1);
    EXPECT_EQ(std::make_tuple(1, 1, 18), std::make_tuple(t->guard, t->guardFireteam2, lastCall().event));
    EXPECT_EQ(p->person->mission_id, lastCall().objectId);  // the player speaks
    ai_SetTeam2Guard(0);                                    // the team guard holds: only the call
    EXPECT_EQ(std::make_tuple(1, 21), std::make_tuple(t->guardFireteam2, lastCall().event));
    ai_SetTeamGuard(0);
    EXPECT_EQ(std::make_tuple(0, 0, 20), std::make_tuple(t->guard, t->guardFireteam2, lastCall().event));
    ai_SetTeam2Guard(1);
    EXPECT_EQ(std::make_tuple(0, 1, 19), std::make_tuple(t->guard, t->guardFireteam2, lastCall().event));
    EXPECT_EQ(1, ai_GetTeam2Guard());

    ai_SetTeamFireAtWill(0);  // hold fire: every member, the leader too
    EXPECT_EQ(15, lastCall().event);
    // Bit 0 in the extension's flags means hold fire, so it is the inverse of the fireAtWill
    // switches.
    for (const AIBrain* m : t->members) EXPECT_EQ(1u, m->person->person_ext->flags & 1) << m->memberPosition;
    EXPECT_EQ(std::make_tuple(0, 0), std::make_tuple(t->fireAtWill, t->fireAtWill2));
    ai_SetTeam2FireAtWill(1);  // fireteam 2 only: positions 2 and above
    EXPECT_EQ(16, lastCall().event);
    const uint32_t expected[4] = {1, 1, 0, 0};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(expected[i], t->members[size_t(i)]->person->person_ext->flags & 1) << i;
    EXPECT_EQ(std::make_tuple(0, 1), std::make_tuple(ai_GetTeamFireAtWill(), ai_GetTeam2FireAtWill()));
    ai_SetTeamFireAtWill(1);
    EXPECT_EQ(14, lastCall().event);
    for (const AIBrain* m : t->members) EXPECT_EQ(0u, m->person->person_ext->flags & 1);
    ai_SetTeam2FireAtWill(0);
    EXPECT_EQ(17, lastCall().event);
}

TEST_F(TeamTest, GrenadeOrdersNeedTwoMembers) {
    AIBrain* p = localPlayer(0);
    p->person->pos[2] = U;  // the eye above the flat floor, looking along +x
    ai_AddToTeam(1, p);
    ai_TeamThrowFlashbang();
    EXPECT_EQ(0, aiteam_State.radioCount);
    ai_AddToTeam(1, ai(1));
    ai_TeamThrowFlashbang();
    ai_TeamThrowFrag();
    EXPECT_EQ(2, aiteam_State.radioCount);
    EXPECT_EQ(10, lastCall().event);
    // Member 1 throws at the point 100.0 along the player's view, half a unit back towards him.
    const AIBrain* thrower = ai_FindTeam(1)->members[1];
    ASSERT_STREQ("_AITaskThrowGrenade", thrower->task ? thrower->task->GetName() : "");
    const auto* g = static_cast<const _AITaskThrowGrenade*>(thrower->task);
    // Member 1 ends up with the second order's task: kind 1 is the frag, and the flashbang has
    // kind 0.
    EXPECT_EQ(1, g->kind);
    ASSERT_EQ(1, g->pointCount);
    // The player stands at x = 0, so the point is 100 - 0.5 = 99.5. An unshifted 100 would miss
    // the tolerance of 0.125.
    EXPECT_NEAR(99.5 * U, g->points[0][0], U / 8);
    EXPECT_NEAR(U, g->points[0][2], U / 8);
    // The throw is the member's own task; the team itself has none.
    EXPECT_EQ(0, ai_IsTeamOnTask());
    ai_TeamAttackRoom();  // no room offered: nothing
    EXPECT_EQ(nullptr, ai_FindTeam(1)->task);
}

TEST_F(TeamTest, RadioSpeakerVoiceAndDelay) {
    const struct {
        // Unlisted items give voice 0. Item 5301 lies between 5300 and 5303, which share voice 1,
        // so the lookup goes by single ids and not by range.
        int32_t item, voice;
    } voices[] = {{5300, 1}, {5303, 1}, {1763, 2}, {1745, 3},  {1771, 4}, {1667, 5},
                  {1754, 6}, {4514, 8}, {1752, 9}, {1772, 10}, {1000, 0}, {5301, 0}};
    for (const auto& v : voices) EXPECT_EQ(v.voice, ai_RadioVoice(v.item)) << v.item;

    // The test's people use this definition, so its id decides their voice: 1754 gives 6.
    soldier->id = 1754;
    AITeam* t = ai_GetTeam(3);
    AIBrain* a = ai(0);
    t->AddMember(a);
    ai_TeamRadio(t, a, 22, 0);
    // The delay of 0 passed above is recorded as 30; the 7 passed in the next call is kept as
    // given.
    EXPECT_EQ(std::make_tuple(3, 22, 30, 100, 6), std::make_tuple(lastCall().team, lastCall().event, lastCall().delay,
                                                                  lastCall().objectId, lastCall().voice));
    ai_TeamRadio(t, nullptr, 2, 7);  // a random member: the only one
    EXPECT_EQ(std::make_tuple(7, 100), std::make_tuple(lastCall().delay, lastCall().objectId));
    const int32_t before = aiteam_State.radioCount;
    ai_TeamRadio(nullptr, nullptr, 2, 0);
    ai_TeamRadio(ai_GetTeam(9), nullptr, 2, 0);  // empty team, no speaker
    EXPECT_EQ(before, aiteam_State.radioCount);
}

}  // namespace
}  // namespace navtest
