// Ammunition pools and clips: reloads and their rounding, caps, infinite mode, armed objects'
// unlimited counts, clip loading with shared clip slots, start rounds by character type.
#include "weapons/ammopool.h"

#include <gtest/gtest.h>

#include "character/player.h"
#include "engine/startup.h"
#include "weapons/ord.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Drives the ammunition calls against global weapon state and one fixture person, who stands in as
// the local player. Rounds live in three places these tests keep apart: the pool of an ammunition
// class, the clip of an inventory slot, and a shared clip slot that several weapons may name. A
// reload first gives the clip back to the pool and then draws a fresh one, so the tests check both
// numbers together. Setup must reset the weapon state before the caps and the definition are
// filled in, because these globals outlive a single test.
struct AmmoPoolTest : ::testing::Test {
    DCB person{};
    ItemDef personDef{};
    WeaponDef def{};
    void SetUp() override {
        wpn_Reset();
        wpnslots_Clear(&wpn_State.localBlock, nullptr);
        person.def = &personDef;
        localperson_State.object = &person;
        main_State.debugFlags = 0;
        for (int32_t& m : wpn_State.maxCarry) m = 300;
        def = WeaponDef{};
        def.clipSize = 30;
        def.roundsPerShot = 1;
        def.ammoClass = 6;
        def.category = 1;
        def.rank = 2;
    }
    void TearDown() override {
        // The person is a member of the fixture and dies with it, so the global pointer must be
        // cleared or it would dangle into the next test.
        localperson_State.object = nullptr;
        main_State.debugFlags = 0;
        wpnslots_Clear(&wpn_State.localBlock, nullptr);
    }
    // Slot 27 is where the fixture's definition, category 1 and rank 2, ends up when
    // wpnslots_InitSlotFor chooses the place; the clip loading test relies on that match.
    InventorySlot& slot() { return wpn_State.localBlock.slots[27]; }
};

TEST_F(AmmoPoolTest, ReloadMovesWholeClipsFromThePool) {
    struct Case {
        int32_t clipSize, rps, clip, pool, poolAfter, clipAfter;
    };
    const Case cases[] = {
        {30, 1, 12, 20, 2, 30},    // 12 back (32), 30 out
        {30, 1, 0, 10, 0, 10},     // what there is
        {10, 3, 0, 20, 0, 6},      // 20 units give 6 rounds; 2 units are lost
        {30, 1, 10, 300, 280, 30}  // at a full pool the returned rounds are not capped away
    };
    for (const Case& c : cases) {
        def.clipSize = c.clipSize;
        def.roundsPerShot = c.rps;
        wpn_InitSlot(&slot(), &def, &person);
        slot().clip = c.clip;
        // A reload under way is set up by hand. Finishing it must clear only the sent bit, which
        // is why kPhaseDone alone is expected afterwards.
        slot().phase = kPhaseReloadSent | kPhaseDone;
        wpn_State.localPools.pools[6] = c.pool;
        EXPECT_EQ(1, wpn_ReloadClip(&person, 27));
        EXPECT_EQ(c.poolAfter, wpn_State.localPools.pools[6]) << c.clip << " " << c.pool;
        EXPECT_EQ(c.clipAfter, slot().clip) << c.clip << " " << c.pool;
        EXPECT_EQ(kPhaseDone, slot().phase);
    }
}

TEST_F(AmmoPoolTest, ReloadRefusesSlotIndexesFromOutsideTheBlock) {
    wpn_InitSlot(&slot(), &def, &person);
    wpn_State.localPools.pools[6] = 50;
    // 1 << 30 lies far outside the block, so the range has to be tested before the index is used
    // to reach a slot.
    for (int32_t index : {-1, 250, 1 << 30}) EXPECT_EQ(0, wpn_ReloadClip(&person, index));
    EXPECT_EQ(0, wpn_ReloadClip(&person, 0));  // an empty slot
    DCB stranger{};
    stranger.def = &personDef;
    EXPECT_EQ(0, wpn_ReloadClip(&stranger, 27));  // neither the local player nor a record
    EXPECT_EQ(50, wpn_State.localPools.pools[6]);
}

TEST_F(AmmoPoolTest, CapsInfiniteModeAndTheSecondMeter) {
    EXPECT_EQ(300, wpn_SetAmmo(500, 6, &person));
    EXPECT_EQ(300, wpn_State.localPools.pools[6]);
    // This class is kept in the person's meter2 and not in a pool, yet it obeys the same cap: 500
    // is cut to 300, and taking 1000 stops at 0.
    EXPECT_EQ(300, wpn_SetAmmo(500, kClassMana, &person));
    EXPECT_EQ(300, person.meter2);
    wpn_TakeAmmo(1000, kClassMana, &person);
    EXPECT_EQ(0, person.meter2);
    wpn_TakeAmmo(1000, 6, &person);
    EXPECT_EQ(0, wpn_GetAmmo(6, &person));
    EXPECT_EQ(300, wpn_AddAmmo(400, 6, &person));
    main_State.debugFlags = kDebugInfiniteAmmo;
    wpn_State.maxCarry[9] = 120;
    // Infinite mode answers with the carry cap of the class, here 120, while wpn_PeekAmmo still
    // shows the 0 really in the pool.
    EXPECT_EQ(120, wpn_GetAmmo(9, &person));
    EXPECT_EQ(0, wpn_PeekAmmo(9, &person));
    main_State.debugFlags = 0;
    EXPECT_EQ(0, wpn_GetAmmo(40, &person));
    EXPECT_EQ(0, wpn_GetClipSlotRounds(10, &person));
    // No expectation follows: the call only has to return without harm for this slot number.
    wpn_SetClipSlotRounds(12, &person, 5);
}

TEST_F(AmmoPoolTest, UnlimitedArmedObjectsStayUnlimited) {
    ItemDef gunDef{};
    gunDef.attributes = kItemArmedObject;
    DCB gun{};
    gun.def = &gunDef;
    *ord_GunRoundsField(&gun) = -1;
    // A count of -1 means unlimited, so taking, adding and even setting must leave it alone; plain
    // arithmetic would turn it into -6 or 4.
    wpn_TakeAmmo(5, 6, &gun);
    wpn_AddAmmo(5, 6, &gun);
    wpn_SetAmmo(5, 6, &gun);
    EXPECT_EQ(-1, wpn_GetAmmo(6, &gun));
    *ord_GunRoundsField(&gun) = 7;
    ord_TakeGunAmmo(10, &gun, 0);
    EXPECT_EQ(0, ord_GetGunAmmo(&gun, 0));
    DCB rider{};
    rider.def = &personDef;
    // Someone riding an armed object draws on that object's count, whatever class or clip slot is
    // asked for, so both reads give 4.
    rider.riding = &gun;
    *ord_GunRoundsField(&gun) = 4;
    EXPECT_EQ(4, wpn_GetAmmo(6, &rider));
    EXPECT_EQ(4, wpn_GetClipSlotRounds(3, &rider));
}

TEST_F(AmmoPoolTest, LoadClipsFillsSharedClipSlotsAndClipless) {
    WeaponDef other = def;
    other.rank = 3;
    def.clipSlot = 2;
    other.clipSlot = 2;
    WeaponDef knife{};
    // A clip size of -1 marks a weapon that has no clip and fires straight from its pool.
    knife.clipSize = -1;
    knife.roundsPerShot = 1;
    knife.ammoClass = 9;
    wpnslots_InitSlotFor(&wpn_State.localBlock, &def, &person);
    wpnslots_InitSlotFor(&wpn_State.localBlock, &other, &person);
    wpnslots_InitSlotFor(&wpn_State.localBlock, &knife, &person);
    wpn_State.localPools.pools[6] = 100;
    wpn_State.localPools.pools[9] = 4;
    wpnslots_LoadClips(nullptr, &wpn_State.localBlock, &person);
    EXPECT_EQ(30, wpn_State.localPools.clipSlots[2]);
    EXPECT_EQ(70, wpn_State.localPools.pools[6]);  // the second weapon returned and took the same clip
    EXPECT_EQ(-1, wpn_State.localBlock.slots[0].clip);
    EXPECT_EQ(5, wpn_State.localPools.pools[9]);  // the first load of a clipless weapon gains one shot
    // Loading again must not repeat the gain of one shot, so pool 9 stays at 5.
    wpnslots_LoadClips(nullptr, &wpn_State.localBlock, &person);
    EXPECT_EQ(5, wpn_State.localPools.pools[9]);
    int32_t pool = 0, clip = 0;
    // The total is the 70 rounds in the pool plus the 30 in the shared clip.
    EXPECT_EQ(100, wpn_GetRoundsTotal(&slot(), &person, &pool, &clip));
    EXPECT_EQ(30, clip);
    wpn_TakeClipRound(&slot(), &person);
    EXPECT_EQ(29, wpn_State.localPools.clipSlots[2]);
    // Emptying discards the 29 rounds left in the clip; they do not go back to the pool, which
    // stays at 70.
    wpnslots_EmptyClips(nullptr, &wpn_State.localBlock, &person);
    EXPECT_EQ(0, wpn_State.localPools.clipSlots[2]);
    EXPECT_EQ(70, wpn_State.localPools.pools[6]);
}

// The local player's current slot asks for a reload when its clip is short of full, the clip being
// the shared clip slot for a weapon that has one (its own clip field stays unused then).
TEST_F(AmmoPoolTest, LoadClipsAsksForAReloadOnlyWhenTheClipReadIsShort) {
    const struct {
        int32_t clipSlot, rounds, wanted;
    } cases[] = {{2, 30, kStateIdle}, {2, 10, kStateReload}, {0, 30, kStateIdle}, {0, 10, kStateReload}};
    for (const auto& c : cases) {
        def.clipSlot = c.clipSlot;
        wpn_InitSlot(&slot(), &def, &person);
        // Pointing the person's inventory at the slot makes it the current one, the slot this test
        // expects to be asked for a reload.
        person.inventory = &slot();
        if (c.clipSlot) wpn_State.localPools.clipSlots[c.clipSlot] = c.rounds;
        else slot().clip = c.rounds;
        wpn_State.localPools.pools[6] = 100;
        slot().phase = kPhaseReloadSent | kPhaseDone;
        wpnslots_LoadClips(nullptr, &wpn_State.localBlock, &person);
        EXPECT_EQ(c.wanted, slot().requestedState) << c.clipSlot << " " << c.rounds;
        person.inventory = nullptr;
        wpn_State.localPools.clipSlots[2] = 0;
    }
}

TEST_F(AmmoPoolTest, StartRoundsByCharacterType) {
    WeaponDef a = def, b = def, c = def;
    // Different ranks give the three definitions a slot each, so none replaces another in the
    // block.
    b.rank = 3;
    c.rank = 4;
    c.startRounds = 120;
    a.startRounds = b.startRounds = -1;
    c.classRounds[1] = 40;
    WeaponBlock block{};
    wpnslots_InitSlotFor(&block, &a, nullptr);
    wpnslots_InitSlotFor(&block, &b, nullptr);
    wpnslots_InitSlotFor(&block, &c, nullptr);
    int32_t out[kPoolCount];
    wpnslots_SumStartAmmo(&block, out, 0);
    // A start count of -1 is added as it stands: 120 - 1 - 1 = 118. Types 6 and 10 take 40 from
    // classRounds[1] in place of the 120, which gives 38.
    EXPECT_EQ(118, out[6]);
    for (int32_t type : {6, 10}) {
        wpnslots_SumStartAmmo(&block, out, type);
        EXPECT_EQ(38, out[6]) << type;
    }
    EXPECT_EQ(120, wpn_GetStartRounds(&c, 5));
    EXPECT_EQ(0, wpn_GetStartRounds(nullptr, 5));
}

}  // namespace
