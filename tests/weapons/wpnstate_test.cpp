// The weapon state machine: transitions only when a step is done, same-frame main steps, bursts,
// held automatic fire, reloads, weapon changes, clipless weapons, heat and the fire checks.
#include "weapons/wpnstate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "character/combat.h"
#include "character/player.h"
#include "engine/mathf.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "ptl_writer.h"
#include "round_fixture.h"
#include "scratch.h"
#include "weapons/profile_settings.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "world/action.h"
#include "world/local_person.h"

namespace {

using namespace roundtest;

int g_queued = 0;
bool g_held = false;
void countQueue(int32_t command, int32_t, int32_t) {
    if (command == kFireCommand) ++g_queued;
}
bool held() { return g_held; }

struct MachineTest : RoundTest {
    DCB* owner = nullptr;
    WeaponDef def{};
    WeaponDef other{};
    ActionDef actions[kWeaponStates]{};
    ActionDef otherActions[kWeaponStates]{};
    // Slots of the local block, where reloads find them (category 0 rank 0, category 2 rank 0).
    InventorySlot& slot = wpn_State.localBlock.slots[0];
    InventorySlot& otherSlot = wpn_State.localBlock.slots[50];
    void SetUp() override {
        RoundTest::SetUp();
        owner = person(0, 0, 0, 50);
        wpn_Reset();
        wpn_State.localPools.pools[6] = 90;
        wpnslots_Clear(&wpn_State.localBlock, nullptr);
        weaponprofile_Reset();  // auto reload on
        g_queued = 0;
        g_held = false;
        wpn_State.commandHooks = {countQueue, held};
        for (WeaponDef* d : {&def, &other}) {
            *d = WeaponDef{};
            d->clipSize = 30;
            d->roundsPerShot = 1;
            d->ammoClass = 6;
            d->roundType = kAmmoRifle;
        }
        other.category = 2;
        for (int i = 0; i < kWeaponStates; ++i) {
            actions[i] = ActionDef{};
            otherActions[i] = ActionDef{};
            def.actions[i] = &actions[i];
            other.actions[i] = &otherActions[i];
        }
        wpn_InitSlot(&slot, &def, owner);
        wpn_InitSlot(&otherSlot, &other, owner);
        slot.clip = 30;
        owner->inventory = &slot;
    }
    void TearDown() override {
        wpnslots_Clear(&wpn_State.localBlock, nullptr);
        wpn_State.commandHooks = WpnCommandHooks{};
        player_Reset();
        RoundTest::TearDown();
    }
    // Ticks until the slot is back in idle with nothing requested (at most `limit` ticks).
    int runToIdle(InventorySlot* s, int limit = 200) {
        int n = 0;
        do {
            wpn_Tick(s);
            ++n;
        } while (n < limit && !(s->state == kStateIdle && s->requestedState == kStateIdle && s->countdown == 0));
        return n;
    }
};

TEST_F(MachineTest, StartDelayZeroFiresInTheFrameOfTheTransition) {
    def.attackAnim = 1;
    EXPECT_EQ(1, wpn_RequestFire(&slot));
    wpn_Tick(&slot);
    EXPECT_EQ(kStateFire, slot.state);
    EXPECT_EQ(1, mp_FireCalls.fired);
    EXPECT_EQ(40, player_GetAnimTrigger(owner, 0));
    EXPECT_EQ(29, slot.clip);
    EXPECT_EQ(kStateRecoil, slot.requestedState);
    // With a start delay the shot waits for the countdown.
    runToIdle(&slot);
    actions[kStateFire].startDelay = 3;
    wpn_RequestFire(&slot);
    for (int i = 0; i < 3; ++i) wpn_Tick(&slot);
    EXPECT_EQ(1, mp_FireCalls.fired);
    wpn_Tick(&slot);
    EXPECT_EQ(2, mp_FireCalls.fired);
}

TEST_F(MachineTest, FireRequestedDuringAReloadWaitsForItsEndDelay) {
    actions[kStateReload].startDelay = 2;
    actions[kStateReload].endDelay = 3;
    localperson_State.object = owner;
    slot.clip = 0;
    // The trigger on an empty clip: fire refuses and asks for recoil, whose step asks for the reload.
    wpn_RequestFire(&slot);
    for (int i = 0; i < 3 && slot.state != kStateReload; ++i) wpn_Tick(&slot);
    ASSERT_EQ(kStateReload, slot.state);
    EXPECT_EQ(0, mp_FireCalls.fired);
    EXPECT_EQ(30, slot.clip);  // the host reloads at once
    EXPECT_EQ(1, mp_FireCalls.reloads);
    EXPECT_EQ(kReloadAnimTrigger, player_GetAnimTrigger(owner, kAnimTriggerReload));
    for (int i = 0; i < 2; ++i) wpn_Tick(&slot);  // start delay, then the main step
    EXPECT_EQ(3, slot.countdown);
    slot.requestedState = kStateFire;
    for (int i = 0; i < 3; ++i) {
        wpn_Tick(&slot);
        EXPECT_EQ(kStateReload, slot.state) << i;
    }
    wpn_Tick(&slot);
    EXPECT_EQ(kStateFire, slot.state);
    EXPECT_EQ(1, mp_FireCalls.fired);
    EXPECT_EQ(1, mp_FireCalls.reloads);
}

TEST_F(MachineTest, BurstFiresThreeShotsPerTrigger) {
    def.flags = kWpnBurst;
    actions[kStateRecoil].endDelay = 2;
    wpn_RequestFire(&slot);
    runToIdle(&slot);
    EXPECT_EQ(3, mp_FireCalls.fired);
    EXPECT_EQ(27, slot.clip);
    EXPECT_EQ(0, slot.burstCount);
}

TEST_F(MachineTest, HeldAutomaticFireRequeuesInFireAndAtTheEndOfRecoil) {
    def.flags = kWpnAuto;
    actions[kStateRecoil].endDelay = 4;
    localperson_State.object = owner;
    g_held = true;
    wpn_RequestFire(&slot);
    wpn_Tick(&slot);
    EXPECT_EQ(kStateFire, slot.state);
    EXPECT_EQ(1, wpn_Trigger(&slot, kFireCommand, 0));  // in fire: queued for the next frame
    EXPECT_EQ(1, g_queued);
    g_queued = 0;
    runToIdle(&slot);
    EXPECT_EQ(2, g_queued);  // recoil countdown 1 and 0
    // Not held, or not the local player: nothing queued.
    g_queued = 0;
    g_held = false;
    wpn_RequestFire(&slot);
    runToIdle(&slot);
    EXPECT_EQ(0, g_queued);
}

TEST_F(MachineTest, TriggerByWeaponKindAndState) {
    const struct {
        uint32_t flags;
        int32_t state, result, requested;
    } cases[] = {
        {0, kStateIdle, 1, kStateFire},
        {0, kStateEmptyIdle, 1, kStateEmpty},
        {0, kStateRecoil, 0, kStateIdle},
        {0, kStateReload, 0, kStateIdle},
        {kWpnAuto, kStateIdle, 1, kStateFire},
        {kWpnAuto, kStateRecoil, 1, kStateFire},
        {kWpnAuto, kStateEmptyIdle, 0, kStateEmpty},
        {kWpnAuto, kStateReload, 0, kStateIdle},
    };
    for (const auto& c : cases) {
        def.flags = c.flags;
        slot.state = c.state;
        slot.requestedState = kStateIdle;
        EXPECT_EQ(c.result, wpn_Trigger(&slot, kFireCommand, 7)) << c.flags << " " << c.state;
        EXPECT_EQ(c.requested, slot.requestedState) << c.flags << " " << c.state;
        EXPECT_EQ(7, slot.speedScale);
        EXPECT_EQ(c.state == kStateIdle || ((c.flags & kWpnAuto) && c.state == kStateRecoil),
                  wpn_CanTrigger(&slot) != 0);
    }
    InventorySlot empty{};
    EXPECT_EQ(0, wpn_Trigger(&empty, kFireCommand, 0));
    EXPECT_EQ(0, wpn_Trigger(nullptr, kFireCommand, 0));
}

TEST_F(MachineTest, FireChecksAirWaterClipAndPool) {
    const struct {
        int32_t clipSize, clip, pool;
        uint32_t ownerFlags, weaponFlags;
        int32_t ok, requested;
    } cases[] = {
        {30, 5, 0, 0, 0, 1, kStateIdle},
        {30, 0, 10, 0, 0, 0, kStateRecoil},  // recoil's step then asks for the reload
        {30, 0, 0, 0, 0, 0, kStateEmptyIdle},
        {30, 5, 0, 0x2000, 0, 0, kStateIdle},  // in the air and rising
        {30, 5, 0, 0x2000, kWpnOkWhileJumping, 1, kStateIdle},
        {30, 5, 0, 0x20000, 0, 0, kStateEmpty},  // swimming under water
        {30, 5, 0, 0x20000, kWpnUnderwater, 1, kStateIdle},
        {-1, 0, 3, 0, 0, 1, kStateIdle},  // clipless: a pool of one shot fires
        {-1, 0, 2, 0, 0, 0, kStateEmptyIdle},
        {-1, 0, -1, 0, 0, 1, kStateIdle},  // a pool below 0 never runs out
    };
    env_State.waterHeight = 60 * U;
    owner->vel[2] = 1;
    for (const auto& c : cases) {
        def.clipSize = c.clipSize;
        def.roundsPerShot = 3;
        def.flags = c.weaponFlags;
        slot.clip = c.clip;
        wpn_State.localPools.pools[6] = c.pool;
        owner->flags = c.ownerFlags;
        slot.requestedState = kStateIdle;
        EXPECT_EQ(c.ok, wpn_CheckFire(&slot, owner))
            << c.clipSize << " " << c.clip << " " << c.pool << " " << c.ownerFlags;
        EXPECT_EQ(c.requested, slot.requestedState) << c.clipSize << " " << c.clip << " " << c.pool;
    }
    EXPECT_EQ(0, wpn_CheckFire(nullptr, owner));
}

TEST_F(MachineTest, WeaponChangeLowersAndRaisesOver31RunsEachAndEmplacedAtOnce) {
    localperson_State.object = owner;
    for (WeaponDef* d : {&def, &other})
        for (int s : {kStateSwitchFrom, kStateSwitchTo}) d->actions[s]->endDelay = 1;
    other.currentViewPos[0] = 4, other.currentViewPos[1] = -6, other.currentViewPos[2] = 12;  // the hip point
    for (bool emplaced : {false, true}) {
        player_State.local.raiseMover = ViewMover{};
        def.flags = emplaced ? kWpnEmplaced : 0u;
        wpn_InitSlot(&slot, &def, owner);
        wpn_InitSlot(&otherSlot, &other, owner);
        owner->inventory = &slot;
        wpn_ChangeWeapon(&otherSlot);
        EXPECT_EQ(&otherSlot, wpnplayer_State.pendingSlot);
        int lowering = 0, raising = 0, ticks = 0;
        int32_t last = 0;
        while (owner->inventory == &slot && ticks < 100) {
            wpn_TickAll();
            ++ticks;
            if (slot.switchProgress == last - kSwitchStep) ++lowering;
            last = slot.switchProgress;
        }
        EXPECT_EQ(emplaced ? 0 : 31, lowering);
        ASSERT_EQ(&otherSlot, owner->inventory);
        EXPECT_EQ(nullptr, wpnplayer_State.pendingSlot);
        EXPECT_EQ(1, player_State.combatRecord.weaponChanges - (emplaced ? 1 : 0));
        // The player code raises the new weapon from below the view toward its hip point.
        EXPECT_EQ(&otherSlot, player_State.local.raiseMover.owner);
        EXPECT_TRUE(player_State.local.raiseMover.active);
        EXPECT_EQ(other.currentViewPos[2], player_State.local.raiseMover.target[2]);
        last = kSwitchLowered;
        for (ticks = 0; ticks < 100 && !(otherSlot.state == kStateIdle && otherSlot.countdown == 0 && ticks > 2);
             ++ticks) {
            wpn_TickAll();
            if (otherSlot.state == kStateSwitchTo && otherSlot.switchProgress > last) ++raising;
            last = otherSlot.switchProgress;
        }
        EXPECT_EQ(31, raising);
        EXPECT_EQ(0, wpnplayer_State.viewWeaponOffset);
    }
}

TEST_F(MachineTest, SameCategoryChangesRankAtOnce) {
    localperson_State.object = owner;
    other.category = def.category;
    other.rank = 3;
    wpnplayer_State.scopeState = 1;
    wpn_ChangeWeapon(&otherSlot);
    EXPECT_EQ(kStateSwitchRank, slot.requestedState);
    wpn_Tick(&slot);
    EXPECT_EQ(&otherSlot, owner->inventory);
    EXPECT_EQ(0, wpnplayer_State.scopeState);  // the new weapon has no scope
    EXPECT_EQ(kStateIdle, slot.requestedState);
}

TEST_F(MachineTest, HeatIsSummedWideAndCappedAtTwenty) {
    actions[kStateRecoil].startDelay = 200;
    actions[kStateRecoil].endDelay = 100;  // a byte sum would wrap to 52
    wpn_RequestFire(&slot);
    wpn_Tick(&slot);
    EXPECT_EQ(kHeatMax, slot.heat);
}

TEST_F(MachineTest, EmptyClipWithoutAutomaticReloadGoesToEmptyIdleWhichStillReloads) {
    const struct {
        int32_t pool, autoReload, state, requested;
    } cases[] = {
        {90, 1, kStateReload, kStateIdle},
        {90, 0, kStateEmptyIdle, kStateReload},  // empty idle asks for the reload all the same
        {0, 1, kStateEmptyIdle, kStateEmptyIdle},
    };
    localperson_State.object = owner;
    for (const auto& c : cases) {
        wpn_InitSlot(&slot, &def, owner);
        slot.clip = 0;
        wpn_State.localPools.pools[6] = c.pool;
        weaponprofile_State.settings.autoReload = c.autoReload;
        wpn_RequestFire(&slot);
        for (int i = 0; i < 10 && slot.state != c.state; ++i) wpn_Tick(&slot);
        EXPECT_EQ(c.state, slot.state) << c.pool << " " << c.autoReload;
        EXPECT_EQ(c.requested, slot.requestedState) << c.pool << " " << c.autoReload;
    }
    EXPECT_EQ(0, mp_FireCalls.fired);
}

// A shot leaves from the eye, the body box above the feet with the body's lean, along the sights:
// level sights on a man of the same height ten metres off put the round through his head.
TEST_F(MachineTest, AShotLeavesFromTheEyeAlongTheSights) {
    DCB* target = tallPerson(1, 10, 0, 50);
    WeaponDef* rifle = wpn_GetRecord(7);  // the shot names its weapon by its place in the table
    ASSERT_NE(nullptr, rifle);
    const WeaponDef kept = *rifle;
    *rifle = def;
    std::strcpy(rifle->name, "rifle");
    wpn_InitSlot(&slot, rifle, owner);
    slot.clip = 30;
    owner->body_box[0] = U / 8;
    owner->body_box[1] = -U / 16;
    owner->body_box[2] = 16 * U / 10;
    ASSERT_EQ(1, wpn_RequestFire(&slot));
    wpn_Tick(&slot);
    ASSERT_EQ(1, liveRounds());
    const Round* r = nullptr;
    for (int32_t i = 0; i < kRoundSlots && !r; ++i)
        if (round_InUse()[i]) r = &round_GetRounds()[i];
    for (int a = 0; a < 3; ++a) EXPECT_EQ(owner->pos[a] + owner->body_box[a], r->obj.prev_pos[a]) << a;
    for (int i = 0; i < 4 && target->hit_points == 100; ++i) round_TickAll();
    EXPECT_LT(target->hit_points, 100);
    EXPECT_NE(0u, target->flags & 0x8000u);  // a head shot
    *rifle = kept;
}

TEST_F(MachineTest, LaunchAmmoFiresOnAHostAndAClientAlsoSendsIt) {
    const struct {
        int32_t networked, host, ammo, rounds;
    } cases[] = {
        {0, 1, kAmmoRifle, 1}, {1, 1, kAmmoRifle, 1}, {1, 0, kAmmoRifle, 1}, {0, 1, 999, 0}, {0, 1, -5, 0},
    };
    for (const auto& c : cases) {
        round_ClearAll();
        mp_FireCalls = FireCalls{};
        server_SetNetworked(c.networked);
        server_SetHost(c.host);
        const PosRecord muzzle{0, 0, 50 * U, 0, 0, 0};
        wpn_LaunchAmmo(&muzzle, owner, c.ammo);
        EXPECT_EQ(1, mp_FireCalls.fired);
        EXPECT_EQ(c.rounds, liveRounds()) << c.networked << " " << c.host << " " << c.ammo;
        EXPECT_EQ(c.host ? 0 : 1, mp_FireCalls.recorded);
    }
    wpn_LaunchAmmo(nullptr, owner, kAmmoRifle);  // no muzzle: nothing
}

}  // namespace

namespace {

// A muzzle-flash effect that never ends by itself, loaded into the particle layer.
struct FlashEffect {
    FlashEffect() {
        pfx_Shutdown();
        ::mkdir(dir.file("ptl").c_str(), 0755);
        ::mkdir(dir.file("tga").c_str(), 0755);
        const std::string text = fixtures::makePtl({fixtures::ptlParticle("p", {{"flags", {"EMITVECTOR NEVERAGE"}, {}},
                                                                                {"emit_burst", {"1"}, {}},
                                                                                {"speed", {"0"}, {}},
                                                                                {"gravity", {"0"}, {}}}),
                                                    fixtures::ptlEffect("flash", {"p"})});
        EXPECT_TRUE(testutil::writeFile(dir.file("ptl/a.ptl"), text));
        pfx_SetProgramFolder(dir.path().c_str());
        pfx_LoadDefinitions(0);
        pfx_ResolveStockEffects();
        handle = static_cast<int16_t>(pfx_FindEffect("flash"));
    }
    ~FlashEffect() { pfx_Shutdown(); }
    static const float* emitterAt(ParticleSystem* s) {
        auto* e = static_cast<ParticleEmitter*>(s->emitters.First()->data);
        return e->pos;
    }
    testutil::ScratchDir dir;
    int16_t handle = 0;
};

}  // namespace

// Seen from outside, the fire action's effect starts once, follows the weapon and is forgotten when
// it ends; the local player's first-person weapon starts none (it draws its own).
TEST_F(MachineTest, FireEffectFollowsTheWeaponInTheWorldPresentationOnly) {
    FlashEffect fx;
    ASSERT_GT(fx.handle, 0);
    actions[kStateFire].particle = fx.handle;
    const auto shoot = [&] {
        wpn_RequestFire(&slot);
        runToIdle(&slot);
    };
    shoot();
    ParticleSystem* live = slot.liveEffect;
    ASSERT_NE(nullptr, live);
    EXPECT_EQ(fx.handle, slot.effect);
    EXPECT_EQ(1, pfx_Manager()->GetSystemCount());
    shoot();  // the live effect is kept, no second one
    EXPECT_EQ(live, slot.liveEffect);
    EXPECT_EQ(1, pfx_Manager()->GetSystemCount());

    owner->pos[0] += 5 << 16;  // the effect moves with its shooter on the next tick
    wpn_Tick(&slot);
    const FixVec at{owner->pos[0], owner->pos[1], owner->pos[2]};
    Vec3F want{};
    math_FixToD3DVector(&want, &at);
    const float* got = FlashEffect::emitterAt(live);
    EXPECT_NEAR(want.x, got[0], 1e-3);
    EXPECT_NEAR(want.y, got[1], 1e-3);
    EXPECT_NEAR(want.z, got[2], 1e-3);

    pfx_Shutdown();  // the effect ends: the slot forgets it
    EXPECT_EQ(nullptr, slot.liveEffect);
    EXPECT_EQ(0, slot.effect);

    FlashEffect again;
    actions[kStateFire].particle = again.handle;
    localperson_State.object = owner;
    struct Case {
        int32_t viewMode;
        int32_t scope;
        bool spawns;
    } const cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        player_State.viewMode = c.viewMode;
        wpnplayer_State.scopeState = c.scope;
        shoot();
        EXPECT_EQ(c.spawns, slot.liveEffect != nullptr) << c.viewMode << " " << c.scope;
        pfx_Manager()->KillAllSystems();
    }
    player_State.viewMode = 0;
    localperson_State.object = nullptr;
}
