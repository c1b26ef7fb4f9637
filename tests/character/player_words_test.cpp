// The character answers other subsystems read: animation triggers, the hand weapon, the script's
// person words, the charge of a held grenade, the route target and the navigation waypoint list.
#include <gtest/gtest.h>

#include "character/cmdact.h"
#include "character/combat.h"
#include "character/handweapon.h"
#include "character/local_player.h"
#include "character/person_words.h"
#include "character/player.h"
#include "character/player_charge.h"
#include "character/player_route.h"
#include "character/player_signals.h"
#include "mission/mission.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/world_state.h"

namespace {

class PlayerWordsTest : public ::testing::Test {
protected:
    ItemDef def{};
    DCB* me = nullptr;
    DCB* mate = nullptr;
    DCB* foe = nullptr;

    void SetUp() override {
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        player_Reset();
        cmdact_Reset();
        me = person(0, 1);
        mate = person(1, 1);
        foe = person(2, 2);
        localperson_State.object = me;
    }
    void TearDown() override {
        player_Reset();
        cmdact_Reset();
        dcb_FreeArrays();
    }
    DCB* person(int32_t slot, int32_t side) {
        DCB* p = &dcb_Arrays.people[slot];
        p->def = &def;
        p->def_index = 1;
        p->side = static_cast<uint8_t>(side);
        return p;
    }
};

TEST_F(PlayerWordsTest, AnimationTriggersAreThePoseCountdowns) {
    struct Case {
        int32_t which, value, shot, dip, readBack;
    };
    const Case cases[] = {
        {0, 40, 40, 0, 40},                                   // a shot: the firing pose
        {1, 8, 0, 8, 8},                                      // a second-style shot: the arm dips
        {kAnimTriggerReload, kReloadAnimTrigger, 0, 80, 80},  // a reload dips it longer
        {2, 999, 0, 255, 255},                                // a byte: held at its top
        {2, -5, 0, 0, 0},
        {3, 40, 0, 0, 0},  // no such trigger: nothing moves
        {-1, 40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        me->shot_steps = me->dip_steps = 0;
        player_SetAnimTrigger(me, c.which, c.value);
        EXPECT_EQ(c.shot, me->shot_steps) << c.which << " " << c.value;
        EXPECT_EQ(c.dip, me->dip_steps) << c.which << " " << c.value;
        EXPECT_EQ(c.readBack, player_GetAnimTrigger(me, c.which)) << c.which;
    }
    // Something that is not in the people array has no triggers.
    DCB item{};
    player_SetAnimTrigger(&item, 0, 40);
    EXPECT_EQ(0, item.shot_steps);
    EXPECT_EQ(0, player_GetAnimTrigger(&item, 0));
    player_SetAnimTrigger(nullptr, 0, 40);
    EXPECT_EQ(0, player_GetAnimTrigger(nullptr, 0));
}

TEST_F(PlayerWordsTest, ScriptReadsModeByteFiringWordAndLocation) {
    mate->action_state = 0x1234;
    mate->shot_steps = 17;
    EXPECT_EQ(0x34, person_ModeByte(mate));
    EXPECT_EQ(17, person_FiringWord(mate));
    mate->action_state = -1;  // the byte, never a sign
    EXPECT_EQ(0xFF, person_ModeByte(mate));
    EXPECT_EQ(0, person_ModeByte(nullptr));
    EXPECT_EQ(0, person_FiringWord(nullptr));
    player_SetAnimTrigger(mate, 0, 40);  // a shot makes it a firing person
    EXPECT_EQ(40, person_FiringWord(mate));
    mate->shot_steps = 0;  // the pose is over: not firing, unless the AI's fired flag is up
    EXPECT_EQ(0, person_FiringWord(mate));
    mate->flags |= PERSON_FIRED;
    EXPECT_EQ(1, person_FiringWord(mate));
}

TEST_F(PlayerWordsTest, OtherPeopleShowTheirWeaponUnlessDeadOrRiding) {
    WeaponDef rifle{};
    InventorySlot slot{};
    slot.def = &rifle;
    mate->inventory = &slot;
    EXPECT_TRUE(player_ShowsHandWeapon(mate));
    mate->riding = foe;  // hands on the seat
    EXPECT_FALSE(player_ShowsHandWeapon(mate));
    mate->riding = nullptr;
    mate->flags |= DCB_DESTROYED;
    EXPECT_FALSE(player_ShowsHandWeapon(mate));
    EXPECT_FALSE(player_ShowsHandWeapon(nullptr));
    // The local player shows it only with a first-person model of a weapon in hand.
    me->inventory = &slot;
    EXPECT_FALSE(player_ShowsHandWeapon(me));
}

TEST_F(PlayerWordsTest, ChargeStartsWithTheHeldThrowOnTheWorldsClock) {
    EXPECT_EQ(0, player_ChargeStartTick());
    missionclock_State.tick = 500;
    world_State.tickCount = 9000;
    cmdact_State.throwStart = 470;  // held for 30 frames
    EXPECT_EQ(8970, player_ChargeStartTick());
    world_State.tickCount = 30;  // a start that falls on tick 0 still reads as charging
    EXPECT_EQ(1, player_ChargeStartTick());
    cmdact_State.throwStart = 0;
    EXPECT_EQ(0, player_ChargeStartTick());
    missionclock_State.tick = 0;
    world_State.tickCount = 0;
}

TEST_F(PlayerWordsTest, RouteTargetRefusesPeopleOfAnotherSide) {
    int32_t count = -1;
    EXPECT_EQ(nullptr, player_RouteEntries(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, player_SetRouteTarget(foe));
    EXPECT_EQ(nullptr, player_State.local.markers[0]);
    EXPECT_EQ(0, player_SetRouteTarget(nullptr));
    EXPECT_EQ(1, player_SetRouteTarget(mate));
    EXPECT_EQ(mate, player_State.local.markers[0]);
    // Objects that are not people are taken whatever their side.
    DCB* crate = &dcb_Arrays.items[0];
    crate->side = 2;
    EXPECT_EQ(1, player_SetRouteTarget(crate));
    DCB* const* entries = player_RouteEntries(&count);
    ASSERT_NE(nullptr, entries);
    EXPECT_EQ(1, count);
    EXPECT_EQ(crate, entries[0]);
}

TEST_F(PlayerWordsTest, NavigationListBindsCompletesAndWraps) {
    DCB* wp = dcb_Arrays.markers;
    player_State.local.markerCount = 3;
    for (int32_t i = 0; i < 3; ++i) player_State.local.markers[i + 1] = &wp[i];
    EXPECT_EQ(3, player_NavCount());
    player_NavBind(0, 7, 1);
    player_NavBind(1, 0x10009, 0);  // 16 bits
    EXPECT_EQ(7, player_NavBoundEvent(0));
    EXPECT_EQ(1, player_NavChained(0));
    EXPECT_EQ(9, player_NavBoundEvent(1));
    player_NavSetDone(1);
    EXPECT_EQ(1, player_NavDone(1));
    EXPECT_EQ(0, player_NavDone(0));
    // Outside the list: reads 0, writes nothing.
    for (int32_t i : {-1, 3, kPlayerMarkerEntries}) {
        player_NavBind(i, 5, 1);
        player_NavSetDone(i);
        EXPECT_EQ(0, player_NavBoundEvent(i));
        EXPECT_EQ(0, player_NavChained(i));
        EXPECT_EQ(0, player_NavDone(i));
    }
    // No current marker: the first step makes entry 0 current; steps wrap both ways.
    EXPECT_EQ(0, player_NavCurrent());
    player_NavNext();
    EXPECT_EQ(&wp[0], player_State.local.markers[0]);
    player_NavNext();
    player_NavNext();
    EXPECT_EQ(2, player_NavCurrent());
    player_NavNext();
    EXPECT_EQ(0, player_NavCurrent());
    player_NextWaypoint(-1);
    EXPECT_EQ(2, player_NavCurrent());
    // Binding again clears the done flag; the signal word is the player's.
    player_NavBind(1, 9, 0);
    EXPECT_EQ(0, player_NavDone(1));
    player_SetSignals(0x4000400);
    EXPECT_EQ(0x4000400u, player_GetSignals());
    player_Reset();
    EXPECT_EQ(0u, player_GetSignals());
    EXPECT_EQ(0, player_NavCount());
}

}  // namespace
