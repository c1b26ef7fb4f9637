#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "character/cmdact.h"
#include "character/combat.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/person_state.h"
#include "character/player.h"
#include "client/client.h"
#include "client/mp_controls.h"
#include "client/playerlink.h"
#include "engine/bytes.h"
#include "engine/mathf.h"
#include "engine/mem.h"
#include "frontend/controls.h"
#include "hud/hud.h"
#include "mission/mission.h"
#include "mission/savegame.h"
#include "mission/session.h"
#include "server/game_info.h"
#include "server/server.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// A local player with a hand-filled local block: tests put weapon definitions into slots directly.
class LocalPlayerTest : public ::testing::Test {
protected:
    ItemDef personDef{};
    PersonExt ext{};
    DCB me{};
    WeaponDef rifle{}, pistol{}, grenade{}, scope{};

    void SetUp() override {
        player_Reset();
        wpnslots_Clear(&wpn_State.localBlock, nullptr);
        wpn_State.localPools = PoolSet{};
        cmdact_Reset();
        server_SetNetworked(0);
        server_SetHost(0);
        gameinfo_State = GameInfo{};
        client_ClearOutgoing();
        player_ClearMessages();
        me.def = &personDef;
        me.def_index = 1;
        me.person_ext = &ext;
        localperson_State.object = &me;
        player_State.local.block = &wpn_State.localBlock;
        weapon(rifle, 3, kWpnClassPrimary, 0);
        weapon(pistol, 2, kWpnClassSecondary, 0);
        weapon(grenade, 3, kWpnClassGrenade, 0);
        grenade.ammoClass = 7;
        weapon(scope, 4, kWpnClassPrimary, kPlayerWpnScoped);
        scope.maxMagnification = 8;
        scope.maxZeroStep = 4;
        scope.zeroStepLength = 100;
    }
    void TearDown() override { player_Reset(); }

    static void weapon(WeaponDef& w, int32_t category, int32_t cls, uint32_t flags) {
        w.category = category;
        w.weaponClass = cls;
        w.flags = flags;
        const int32_t hip[3] = {10, 20, 30}, eye[3] = {0, 5, 15};
        std::memcpy(w.currentViewPos, hip, sizeof hip);
        std::memcpy(w.viewPos, hip, sizeof hip);
        std::memcpy(w.targetViewPos, eye, sizeof eye);
    }
    // Puts a weapon into a slot of the block (its rank follows the slot).
    InventorySlot* put(int32_t index, WeaponDef& w) {
        w.rank = index % kRanksPerCategory;
        InventorySlot* s = &wpn_State.localBlock.slots[index];
        wpn_InitSlot(s, &w, &me);
        return s;
    }
    // The weapon state machine's part: the requested slot becomes current.
    void completeSwitch() {
        if (wpnplayer_State.pendingSlot) me.inventory = wpnplayer_State.pendingSlot;
        wpnplayer_State.pendingSlot = nullptr;
    }
    int32_t currentIndex() const {
        return me.inventory ? static_cast<int32_t>(me.inventory - wpn_State.localBlock.slots) : -1;
    }
};

TEST_F(LocalPlayerTest, WeaponKeyFallsBackAndStepsThroughTheGroup) {
    put(50, pistol);
    InventorySlot* first = put(77, rifle);
    WeaponDef second = rifle;
    put(80, second);
    me.inventory = &wpn_State.localBlock.slots[50];

    player_SelectGroup(75);  // key 3: slot 75 is empty
    EXPECT_EQ(first, wpnplayer_State.pendingSlot);
    EXPECT_EQ(77, player_State.local.currentIndex);
    completeSwitch();
    player_SelectGroup(75);  // again: the next usable slot of the group
    EXPECT_EQ(80, player_State.local.currentIndex);
    completeSwitch();
    player_SelectGroup(75);  // and round to the first
    EXPECT_EQ(77, player_State.local.currentIndex);
}

TEST_F(LocalPlayerTest, EmptyGrenadeIsSkippedEmptyPrimaryIsNot) {
    put(50, pistol);
    put(76, grenade);
    put(78, rifle);  // no rounds anywhere
    me.inventory = &wpn_State.localBlock.slots[50];
    player_SelectGroup(76);
    EXPECT_EQ(78, player_State.local.currentIndex);
    completeSwitch();
    wpn_State.localPools.pools[7] = 2;  // now the grenade has rounds
    player_SelectGroup(75);
    EXPECT_EQ(76, player_State.local.currentIndex);
}

TEST_F(LocalPlayerTest, KeyOfTheGroupBeingReloadedDoesNothingAndNothingUsableRefuses) {
    InventorySlot* r = put(75, rifle);
    WeaponDef other = rifle;
    put(77, other);
    me.inventory = r;
    r->state = kStateReload;
    player_SelectGroup(75);
    EXPECT_EQ(nullptr, wpnplayer_State.pendingSlot);
    EXPECT_TRUE(player_IsReloading());
    r->state = kStateIdle;
    player_SelectGroup(125);  // group 5 is empty: the refusal, nothing requested
    EXPECT_EQ(nullptr, wpnplayer_State.pendingSlot);
}

TEST_F(LocalPlayerTest, SelectSlotFallsBackToGroupThenBlock) {
    EXPECT_FALSE(player_SelectSlot(75));  // nothing anywhere
    EXPECT_EQ(nullptr, me.inventory);
    put(53, pistol);
    put(103, scope);
    struct Case {
        int32_t asked, got;
    };
    for (const Case c : {Case{103, 103}, Case{101, 103}, Case{75, 53}, Case{-1, 53}, Case{400, 53}}) {
        EXPECT_TRUE(player_SelectSlot(c.asked)) << c.asked;
        EXPECT_EQ(c.got, currentIndex()) << c.asked;
    }
}

TEST_F(LocalPlayerTest, CyclingWrapsAtTheBlockEnds) {
    WeaponDef last = rifle, firstW = pistol;
    last.category = 9;
    firstW.category = 0;
    put(249, last);
    put(0, firstW);
    me.inventory = &wpn_State.localBlock.slots[249];
    player_CycleSlot(5);  // only the sign counts
    EXPECT_EQ(0, player_State.local.currentIndex);
    completeSwitch();
    player_CycleSlot(-1);
    EXPECT_EQ(249, player_State.local.currentIndex);
    wpnplayer_State.pendingSlot = nullptr;
    player_CycleSlot(0);
    EXPECT_EQ(nullptr, wpnplayer_State.pendingSlot);
}

TEST_F(LocalPlayerTest, ZoomLevelStaysBetweenTwoAndTheMaximum) {
    InventorySlot* s = put(100, scope);
    me.inventory = s;
    struct Case {
        int32_t stored, shown;
    };
    for (const Case c : {Case{0, 8}, Case{1, 2}, Case{12, 8}, Case{4, 4}}) {
        s->magnification = c.stored;
        int32_t max = 0;
        EXPECT_EQ(c.shown, player_GetZoomLevel(&max)) << c.stored;
        EXPECT_EQ(8, max);
    }
    // A scoped weapon is brought to level 2 when it is chosen.
    put(50, pistol);
    me.inventory = &wpn_State.localBlock.slots[50];
    s->magnification = 1;
    player_ApplySlot(s);
    EXPECT_EQ(2, s->magnification);
}

TEST_F(LocalPlayerTest, SetUpFindsThePersonOrStopsTheStart) {
    ASSERT_EQ(1, dcb_AllocArrays());
    DCB* p = &dcb_Arrays.people[5];
    p->def = &personDef;
    p->def_index = 1;
    p->net_word = 7;
    client_State.ownSlot = 7;
    EXPECT_EQ(0, player_initPlayer());  // the person is not a player's
    EXPECT_EQ(nullptr, localperson_State.object);
    EXPECT_STREQ("player_initPlayer: no person carries the local player's id", player_Message(0));

    p->flags = DCB_PLAYER_SLOT | DCB_HELD;
    player_ClearMessages();
    fe_Session.face = 2;
    EXPECT_EQ(1, player_initPlayer());
    EXPECT_EQ(p, localperson_State.object);
    EXPECT_EQ(2, person_FaceNumber(p));  // the profile's face
    fe_Session.face = 0;
    EXPECT_EQ(0u, p->flags & DCB_HELD);
    EXPECT_EQ(0xB333, p->body_box[2]);
    EXPECT_EQ(&wpn_State.localBlock, player_State.local.block);
    EXPECT_STREQ("player_initPlayer: not using net weapon slots", player_Message(0));
    EXPECT_STREQ("player_initplayer: loading all weapons for dev", player_Message(1));
    EXPECT_EQ(65536, cmdact_State.radarScaleMap);
    dcb_FreeArrays();
    client_State.ownSlot = 0;
}

TEST_F(LocalPlayerTest, DropSendsTheItemOneUnitAheadUnlessTheWeaponStays) {
    InventorySlot* s = put(75, rifle);
    rifle.pickupItemId = 321;
    me.inventory = s;
    me.pos[0] = 0x10000;
    me.yaw = 0x40000000;  // facing +y
    EXPECT_TRUE(player_TryDropWeapon(&me));
    ASSERT_EQ(1, client_OutgoingCount);
    const ClientMessage& m = client_Outgoing[0];
    // Message 0x18: item id, weapon, six values, person, saved slot, token, x, y, z, heading, pitch,
    // placement flags, object value.
    EXPECT_EQ(0x18, m.type);
    ASSERT_EQ(47, m.size);
    EXPECT_EQ(321, get_i16le(m.data));
    EXPECT_NEAR(0x10000, get_i32le(m.data + 28), 2);
    EXPECT_NEAR(0x10000, get_i32le(m.data + 32), 2);
    EXPECT_EQ(0x40, m.data[40]);
    EXPECT_EQ(2, m.data[42]);
    rifle.flags |= kPlayerWpnNoDrop;
    EXPECT_FALSE(player_DropWeapon(&me));
    EXPECT_EQ(1, client_OutgoingCount);
}

TEST_F(LocalPlayerTest, HitsFlashRedAndShakeThenDecay) {
    const int32_t at[3] = {};
    const int32_t calls = hud_DamageIndicatorCalls;
    player_FlashDamage(nullptr, at);
    player_FlashDamage(nullptr, at);
    EXPECT_EQ(240, player_State.local.redFlash);
    EXPECT_EQ(20, player_State.local.shake);
    player_FlashDamage(nullptr, at);
    EXPECT_EQ(255, player_State.local.redFlash);
    EXPECT_EQ(calls + 3, hud_DamageIndicatorCalls);
    player_Frame();
    EXPECT_EQ(253, player_State.local.redFlash);
    EXPECT_EQ(28, player_State.local.shake);
    player_State.local.redFlash = 1;
    player_State.local.whiteFlash = 3;
    player_State.local.blueTint = 197;
    player_Frame();
    EXPECT_EQ(0, player_State.local.redFlash);
    EXPECT_EQ(0, player_State.local.whiteFlash);
    EXPECT_EQ(196, player_State.local.blueTint);
}

// The saved-game header's elapsed time follows the world's step count each frame of a running
// single-player mission, and stays once the mission has ended or in a networked game.
TEST_F(LocalPlayerTest, SavedGamesElapsedStepsFollowTheWorldInSinglePlayer) {
    const struct {
        int32_t networked, gameover, state;
        int32_t expected;
    } cases[] = {{0, 0, 0, 4321}, {1, 0, 0, 7}, {0, 1, 0, 7}, {0, 0, 8, 7}};
    for (const auto& c : cases) {
        save_SetElapsedSteps(7);
        world_State.stepCount = 4321;
        server_SetNetworked(c.networked);
        missionclock_State.gameover = c.gameover;
        missionclock_State.exitCode = c.state;
        save_FollowElapsedSteps();
        EXPECT_EQ(c.expected, save_ElapsedSteps()) << c.networked << c.gameover << c.state;
    }
    server_SetNetworked(missionclock_State.gameover = missionclock_State.exitCode = 0);
    world_State.stepCount = 0;
}

// The first-person weapon rolls with the person's pose roll and a quarter of its lean tilt; the
// person's own roll word does not turn it, and its kick raises the weapon twice.
TEST_F(LocalPlayerTest, ViewWeaponLeansWithThePersonsRollAndTilt) {
    me.inventory = put(75, rifle);
    me.yaw = 0x10000000;
    me.pitch = 0x02000000;
    person_KickPitch(&me) = 0x00100000;
    me.roll = 0x20000000;
    me.tilt_roll = 0x08000000;
    me.floor_word = -0x10000000;  // leaning left: a quarter of it rolls the weapon
    const MatrixF m = *player_ComputeViewWeaponMatrix();
    MatrixF expected;
    const PosRecord eye{0, 0, 0, 0x10000000, 0x02200000, 0x04000000};
    math_ObjectMatrixF(&expected, &eye);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(expected.m[r][c], m.m[r][c], 1e-5f) << r << c;
}

// A person's scale sizes the weapon's axes; a static matrix is taken as it stands, angles and
// scale aside.
TEST_F(LocalPlayerTest, ViewWeaponTakesThePersonsScaleOrStaticMatrix) {
    me.inventory = put(75, rifle);
    me.yaw = 0x10000000;
    const PosRecord eye{0, 0, 0, 0x10000000, 0, 0};
    MatrixF plain;
    math_ObjectMatrixF(&plain, &eye);
    personDef.scale = 0x20000;  // the definition's scale: twice the size
    MatrixF m = *player_ComputeViewWeaponMatrix();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(2.0f * plain.m[r][c], m.m[r][c], 1e-5f) << r << c;
    me.scale = 0x8000;  // the person's own scale wins
    m = *player_ComputeViewWeaponMatrix();
    EXPECT_NEAR(0.5f * plain.m[0][0], m.m[0][0], 1e-5f);

    me.flags |= DCB_STATIC_MATRIX;  // a quarter turn held in the matrix, whatever the yaw says
    me.matrix = FixMatrix{};
    me.matrix.m[0][1] = -(1 << 22), me.matrix.m[1][0] = 1 << 22, me.matrix.m[2][2] = 1 << 22;
    MatrixF held;
    math_FixToD3DMatrix(&held, &me.matrix);
    m = *player_ComputeViewWeaponMatrix();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(held.m[r][c], m.m[r][c], 1e-5f) << r << c;
    me.flags &= ~uint32_t{DCB_STATIC_MATRIX};
    me.scale = 0;
    personDef.scale = 0;
}

TEST_F(LocalPlayerTest, ScopeToggleIgnoredWhileTheMoverRuns) {
    me.inventory = put(100, scope);
    player_ToggleScope();
    EXPECT_TRUE(player_State.local.scopeMover.active);
    EXPECT_TRUE(player_State.local.scopingTarget);
    for (int32_t i = 0; i < 14; ++i) {
        player_Frame();
        player_ToggleScope();  // ignored: still moving
        EXPECT_TRUE(player_State.local.scopingTarget);
    }
    EXPECT_EQ(0, player_IsScopedIn());
    player_Frame();
    EXPECT_FALSE(player_State.local.scopeMover.active);
    EXPECT_EQ(1, player_IsScopedIn());
    EXPECT_EQ(0, player_IsSightedIn());
    // At the eye the published offset is the scope point less the hip point, x 256.
    EXPECT_EQ((0 - 10) * 256, player_State.local.moverOffset[0]);
    EXPECT_EQ((15 - 30) * 256, player_State.local.moverOffset[2]);
    player_ToggleScope();
    EXPECT_EQ(0, player_IsScopedIn());
}

// A sidearm comes up to the eye while its holder's shot mark is set and goes back to the hip once
// the mark is cleared (the server clears it every 744 frames); a rifle stays where it is.
TEST_F(LocalPlayerTest, ASidearmFollowsTheShotMarkUpAndBackDown) {
    constexpr uint32_t kShotMark = 0x8000000;
    player_ResetScopeMover();  // at the hip, as the player's set-up leaves the weapon
    me.inventory = put(50, pistol);
    me.flags |= kShotMark;
    for (int32_t i = 0; i < 16; ++i) player_Frame();  // the start and 15 steps to the scope point
    EXPECT_FALSE(player_State.local.atHip);
    EXPECT_FALSE(player_State.local.scopeMover.active);
    EXPECT_EQ((0 - 10) * 256, player_State.local.moverOffset[0]);
    EXPECT_EQ((15 - 30) * 256, player_State.local.moverOffset[2]);
    for (int32_t i = 0; i < 100; ++i) player_Frame();  // the mark still set: it stays up
    EXPECT_EQ((0 - 10) * 256, player_State.local.moverOffset[0]);
    me.flags &= ~kShotMark;
    for (int32_t i = 0; i < 16; ++i) player_Frame();
    EXPECT_TRUE(player_State.local.atHip);
    EXPECT_FALSE(player_State.local.scopeMover.active);
    EXPECT_EQ(0, player_State.local.moverOffset[0]);
    EXPECT_EQ(0, player_State.local.moverOffset[2]);
    // A rifle with the mark set does not move.
    me.inventory = put(25, rifle);
    me.flags |= kShotMark;
    player_Frame();
    EXPECT_TRUE(player_State.local.atHip);
    EXPECT_FALSE(player_State.local.scopeMover.active);
}

TEST_F(LocalPlayerTest, WaypointsReplaceTheirCopiesAndAFullArrayPlacesNothing) {
    ASSERT_EQ(1, dcb_AllocArrays());
    itemdef_FreeAll();
    itemdef_Grow();  // index 0 is never an object's
    itemdef_Grow()->id = 6089;
    server_SetNetworked(1);
    DCB* mate = &dcb_Arrays.people[3];
    str_Copy(mate->name, sizeof mate->name, "Bravo");
    console_ClearMessages();
    DCB* a = player_AddWaypoint(0x50000, 0x60000, "Hill", mate);
    ASSERT_NE(nullptr, a);
    DCB* b = player_AddWaypoint(0x50000, 0x60000, "HILL", mate);
    ASSERT_NE(nullptr, b);
    int32_t live = 0;
    for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) live += dcb_Arrays.waypoints[i].def_index != 0;
    EXPECT_EQ(1, live);
    EXPECT_STREQ("Waypoint \"HILL\" received from Bravo.", console_State.messages[MSG_CHAT_LINES][0].text);
    EXPECT_STREQ("Unknown", player_AddWaypoint(1, 2, "", &me)->name);
    for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) player_AddWaypoint(i + 10, 0, "w", &me);
    EXPECT_EQ(nullptr, player_AddWaypoint(99, 99, "late", &me));
    dcb_FreeArrays();
    itemdef_FreeAll();
}

}  // namespace

namespace {

TEST_F(LocalPlayerTest, ZeroStepsStopAtTheirLimits) {
    InventorySlot* s = put(100, scope);
    me.inventory = s;
    struct Case {
        int32_t networked;
        uint32_t options;
        int8_t from;
        int32_t step;
        int8_t to;
        bool changed;
    };
    const Case cases[] = {
        {0, 0, 4, 1, 4, false},                                  // at the maximum: nothing, no click
        {0, 0, 2, 1, 3, true},         {0, 0, 0, -1, -1, true},  // single player may go automatic
        {1, 0, 0, -1, 0, false},                                 // networked without automatic zero: 0 stays
        {1, 0x10000, 0, -1, -1, true},                           // unless the server allows it
        {0, 0, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        server_SetNetworked(c.networked);
        gameinfo_State.options = c.options;
        s->zeroStep = c.from;
        s->zeroAngle = 77;
        EXPECT_EQ(c.changed, player_StepZero(s, c.step)) << int(c.from) << " " << c.step;
        EXPECT_EQ(c.to, s->zeroStep);
        if (c.to < 0 && c.changed) {
            EXPECT_EQ(0, s->zeroAngle);
        }
    }
    scope.maxZeroStep = 0;
    EXPECT_FALSE(player_StepZero(s, 1));
}

TEST_F(LocalPlayerTest, KeptWeaponsAndCurrentSlotCarryOverToTheNextMission) {
    ASSERT_EQ(1, dcb_AllocArrays());
    DCB* p = &dcb_Arrays.people[0];
    p->def = &personDef;
    p->def_index = 1;
    p->flags = DCB_PLAYER_SLOT;
    p->person_ext = &ext;
    put(77, rifle);
    localperson_State.object = p;
    p->inventory = &wpn_State.localBlock.slots[77];
    player_SaveSlots();
    mission_Session.keepWeapons = 1;
    EXPECT_EQ(1, player_initPlayer());
    EXPECT_EQ(&rifle, wpn_State.localBlock.slots[77].def);
    EXPECT_EQ(&wpn_State.localBlock.slots[77], p->inventory);
    EXPECT_EQ(77, player_State.local.currentIndex);
    mission_Session.keepWeapons = 0;
    dcb_FreeArrays();
}

TEST_F(LocalPlayerTest, NightVisionStartsAsTheMissionHeaderSaysWhateverTheLastMissionLeft) {
    ASSERT_EQ(1, dcb_AllocArrays());
    DCB* p = &dcb_Arrays.people[0];
    p->def = &personDef;
    p->def_index = 1;
    p->flags = DCB_PLAYER_SLOT;
    p->person_ext = &ext;
    // Header flags: 0x100000 a night mission, 0x400000 night vision on at the start.
    const struct {
        uint32_t headerFlags;
        int32_t left;  // what the mission before left switched on
        int32_t expected;
    } cases[] = {{0x500000, 0, 1}, {0x500000, 1, 1}, {0, 1, 0}, {0, 2, 0}, {0x100000, 1, 0}, {0x400000, 0, 1}};
    for (const auto& c : cases) {
        world_State.missionHeader.flags = c.headerFlags;
        cmdact_State.nightVision = c.left;
        localperson_State.object = p;
        EXPECT_EQ(1, player_initPlayer());
        EXPECT_EQ(c.expected, cmdact_State.nightVision) << std::hex << c.headerFlags << " after " << c.left;
    }
    world_State.missionHeader.flags = 0;
    dcb_FreeArrays();
}

TEST_F(LocalPlayerTest, MarkerCyclingSkipsEntriesWithoutAnItem) {
    ItemDef markerDef{};
    DCB m[3]{};
    m[0].def = &markerDef;
    m[2].def = &markerDef;  // m[1] has no item
    player_State.local.markerCount = 3;
    for (int32_t i = 0; i < 3; ++i) player_State.local.markers[i + 1] = &m[i];
    player_Frame();  // no current marker: the first entry
    EXPECT_EQ(&m[0], player_State.local.markers[0]);
    player_CycleMarker(1);
    EXPECT_EQ(&m[2], player_State.local.markers[0]);
    player_CycleMarker(1);
    EXPECT_EQ(&m[0], player_State.local.markers[0]);
    player_CycleMarker(-1);
    EXPECT_EQ(&m[2], player_State.local.markers[0]);
    m[0].def = m[2].def = nullptr;  // nothing with an item: the list empties
    player_CycleMarker(1);
    EXPECT_EQ(0, player_State.local.markerCount);
}

}  // namespace

namespace {

TEST_F(LocalPlayerTest, OverlaysFollowDotSizeAndZeroWithoutDividingByNothing) {
    InventorySlot* s = put(100, scope);
    SightOverlay& o = scope.sights[0];
    o.values[0] = 100, o.values[1] = 200, o.values[2] = 180, o.values[3] = 280;
    scope.sightCount = 1;
    struct Case {
        int32_t scale, slide, dot, zeroStepLength;
        int8_t zero;
        int32_t range;  // the range finder's distance, whole units
        std::array<int32_t, 4> rect;
    };
    const Case cases[] = {
        {0, 0, 0, 100, 0, 0, {100, 200, 180, 280}},
        {1, 0, 0, 100, 0, 0, {120, 220, 160, 260}},     // dot size 0: half the size
        {1, 0, 2, 100, 0, 0, {100, 200, 180, 280}},     // dot size 2: all of it
        {0, 1, 0, 100, 3, 0, {100, 215, 180, 295}},     // zero 3 x step 5
        {0, 1, 0, 100, -1, 250, {100, 210, 180, 290}},  // automatic: 250 / 100 = 2 steps
        {0, 1, 0, 0, -1, 250, {100, 200, 180, 280}},    // no zero step: no shift
        {0, 1, 0, 0, 0, 0, {100, 200, 180, 280}},
        {0, 1, 0, 100, 9, 0, {100, 220, 180, 300}},  // limited to the maximum zero (4)
    };
    for (const Case& c : cases) {
        o.scale = c.scale;
        o.slide = c.slide;
        o.slideValue = 5;
        cmdact_State.dotSize = c.dot;
        scope.zeroStepLength = c.zeroStepLength;
        s->zeroStep = c.zero;
        player_State.local.rangeDistance = c.range * 65536;
        std::array<int32_t, 4> r{};
        player_OverlayRect(s, 0, r.data());
        EXPECT_EQ(c.rect, r) << c.scale << c.slide << c.dot << " zero " << int(c.zero) << " step " << c.zeroStepLength;
    }
}

}  // namespace
