// The gunship's stations: built-in and file loadouts, the server's rules, the station choice that
// alternates sides, firing through the action function (the bay doors first), the weapon ring and
// the unlimited-munitions cheat.
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/gunship_weapons.h"
#include "ai/wing.h"
#include "engine/startup.h"
#include "gunship_fixture.h"
#include "ldo_writer.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/action.h"

namespace {

using gunshiptest::GunshipTest;

struct GunshipWeapons : GunshipTest {
    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
        gunship_State.log = [](const char*) { return 0; };
    }
    void TearDown() override {
        gunshipwpn_Reset();
        GunshipTest::TearDown();
    }
    std::vector<int32_t> stations() {
        std::vector<int32_t> out;
        for (uint8_t b : st()->stations) out.push_back(b);
        return out;
    }
    // Fires the current weapon through the action function with a slot that always may fire.
    int32_t fire() {
        const int32_t before = gunshipwpn_State.rounds;
        gunship_FireFromStation(g, gunship_ChooseStation(g, st()->weaponType), nullptr);
        return gunshipwpn_State.rounds > before ? gunshipwpn_State.lastStation : -1;
    }
    // A weapon slot whose fire action is one of the gunship's, run by the weapon state machine.
    struct StationSlot {
        WeaponDef def{};
        ActionDef fire{};
        InventorySlot slot{};
        StationSlot(DCB* owner, ActionFn fn, uint32_t flags) {
            def.clipSize = -1;
            def.roundType = -1;
            def.flags = flags;
            fire.fn = fn;
            def.actions[kStateFire] = &fire;
            slot.def = &def;
            slot.owner = owner;
        }
        StationSlot(const StationSlot&) = delete;
        StationSlot& operator=(const StationSlot&) = delete;
    };
    std::string path = "/tmp/gunship_weapons_test_" + std::to_string(::getpid()) + ".ldo";
};

TEST_F(GunshipWeapons, BuiltInLoadouts) {
    const struct {
        int32_t variant;
        uint8_t first, last;
        int32_t munitions;
    } cases[] = {{2, 0x43, 0x43, 56}, {3, 0x15, 0x15, 14}, {4, 0x21, 0x21, 28}, {0, 0x43, 0x21, 6 * 4 + 4 * 1 + 4 * 2}};
    for (const auto& c : cases) {
        gunship_ClearStations(g);
        gunship_DefaultLoadout(g, c.variant);
        int32_t total = 0;
        for (uint8_t b : st()->stations) total += gunship_StationCount(b);
        EXPECT_EQ(c.first, st()->stations[0]) << c.variant;
        EXPECT_EQ(c.last, st()->stations[13]) << c.variant;
        EXPECT_TRUE(st()->flags & GS_STORES);
        EXPECT_EQ(200, st()->flares);
        EXPECT_EQ(c.munitions, total) << c.variant;
    }
    gunship_DefaultLoadout(g, 0);
    EXPECT_EQ(
        (std::vector<int32_t>{0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x15, 0x15, 0x21, 0x21, 0x15, 0x15, 0x21, 0x21}),
        stations());
}

TEST_F(GunshipWeapons, LoadoutFileAndTheRules) {
    // An external station without P4 loads, then the rules empty it again.
    ASSERT_TRUE(fixtures::writeLdo(path, {{"wpn_20mm", "10"}, {"efam_l1", "wpn_stinger"}, {"BAY_R2", "Wpn_Hellfire"}}));
    gunship_ClearStations(g);
    st()->flags &= ~GS_STORES;
    EXPECT_EQ(0, gunship_ReadLoadoutFile(g, path.c_str()));
    EXPECT_EQ(0x21, st()->stations[10]);
    EXPECT_EQ(0x15, st()->stations[3]);
    gunshipwpn_State.rules[GSW_P_STORES] = 0;
    gunship_ClearHardpoints(g);
    EXPECT_EQ(0, st()->stations[10]);
    EXPECT_EQ(0x15, st()->stations[3]);
    EXPECT_FALSE(st()->flags & GS_STORES);
    // P0 off: no cannon; P3 off: the Hellfire goes.
    gunshipwpn_State.rules[GSW_P_CANNON] = 0;
    gunshipwpn_State.rules[GSW_P_HELLFIRE] = 0;
    gunship_ClearHardpoints(g);
    EXPECT_EQ(0, st()->cannonRounds);
    EXPECT_EQ(0, st()->stations[3]);
    // Unknown station, unknown weapon, a lone word, a missing file: the default loadout.
    const std::vector<std::vector<fixtures::LdoLine>> bad = {
        {{"BAY_L1", "WPN_HYDRA70"}, {"BAY_X9", "WPN_HYDRA70"}}, {{"BAY_L1", "WPN_LASER"}}, {{"BAY_L1", ""}}};
    for (const auto& lines : bad) {
        ASSERT_TRUE(fixtures::writeLdo(path, lines));
        gunship_ClearStations(g);
        EXPECT_NE(0, gunship_ReadLoadoutFile(g, path.c_str()));
        EXPECT_EQ(0x43, st()->stations[0]);
        EXPECT_EQ(0x21, st()->stations[13]);
    }
    std::remove(path.c_str());
    gunship_ClearStations(g);
    EXPECT_NE(0, gunship_ReadLoadoutFile(g, path.c_str()));
    EXPECT_EQ(0x15, st()->stations[6]);
}

TEST_F(GunshipWeapons, HydrasOnTheTwoBayRacksAlternateSides) {
    gunship_ClearStations(g);
    st()->stations[0] = st()->stations[1] = 0x43;
    st()->weaponType = GSW_HYDRA;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 9; ++i) order.push_back(fire());
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0, -1}), order);
    // Type 4 matches Hydra stations, type 2 Stinger stations.
    st()->stations[7] = 0x43;
    st()->stations[8] = 0x21;
    EXPECT_EQ(7, gunship_ChooseStation(g, 4));
    EXPECT_EQ(8, gunship_ChooseStation(g, 2));
    EXPECT_EQ(-1, gunship_ChooseStation(g, GSW_HELLFIRE));
}

TEST_F(GunshipWeapons, PseudoStationsAndTheUnlimitedCheat) {
    gunship_DefaultLoadout(g, 2);
    gunshipwpn_State.fireMissions = 1;
    gunshipwpn_State.cheats = GSW_CHEAT_UNLIMITED;
    st()->weaponType = GSW_HYDRA;
    for (int32_t i = 0; i < 20; ++i) fire();
    for (uint8_t b : st()->stations) EXPECT_EQ(0x43, b);
    st()->weaponType = GSW_CANNON;
    EXPECT_EQ(GSW_STATION_CANNON, fire());
    EXPECT_EQ(499, st()->cannonRounds);
    st()->weaponType = GSW_ARTILLERY;
    EXPECT_EQ(GSW_STATION_ARTILLERY, fire());
    EXPECT_EQ(-1, fire());  // no fire missions left
    st()->flares = 0;
    EXPECT_EQ(-1, gunship_ChooseStation(g, GSW_FLARES));
}

TEST_F(GunshipWeapons, WeaponRing) {
    st()->weaponType = GSW_CANNON;
    const int32_t forward[] = {GSW_HYDRA, GSW_STINGER, GSW_HELLFIRE, GSW_ARTILLERY, GSW_CANNON};
    for (int32_t want : forward) {
        gunship_CycleWeapon(g, 1);
        EXPECT_EQ(want, st()->weaponType);
    }
    // Backwards from the designator: the artillery.
    st()->weaponType = GSW_DESIGNATOR;
    gunship_CycleWeapon(g, -1);
    EXPECT_EQ(GSW_ARTILLERY, st()->weaponType);
    gunship_SelectWeapon(g, 4);
    EXPECT_EQ(GSW_HELLFIRE, st()->weaponType);
}

TEST_F(GunshipWeapons, HellfireWithTheBayClosedFiresOnceTheDoorsAreOpen) {
    gunship_ClearStations(g);
    st()->stations[0] = 0x15;
    st()->weaponType = GSW_HELLFIRE;
    main_State.debugFlags |= kDebugInfiniteAmmo;
    StationSlot slot(g, tvrk_fire, 0);
    static int32_t s_queued;
    s_queued = 0;
    gunshipwpn_State.queueNext = [](int32_t command) { s_queued += command == 149; };
    // One pull; the fire state stays open and the fire command is re-queued each frame until the
    // round leaves.
    ASSERT_EQ(1, wpn_RequestFire(&slot.slot));
    int32_t frames = 0;
    for (; gunshipwpn_State.rounds == 0 && frames < 100; ++frames) {
        wpn_Tick(&slot.slot);
        frame();
    }
    main_State.debugFlags &= ~kDebugInfiniteAmmo;
    // The doors travel 0xFFFF at 2114 a frame: the round leaves on the first frame they stand open.
    EXPECT_EQ(kGunshipHellfireBayFrames + 1, frames);
    EXPECT_EQ(kGunshipHellfireBayFrames, s_queued);
    EXPECT_EQ(0, st()->bay);
    EXPECT_EQ(0x05, st()->stations[0]);
    EXPECT_EQ(1, gunship_State.feedback.launchLeft);
    EXPECT_EQ(309, st()->launchCountdown);  // 310 at the launch, one frame counted since
    // Nothing to fire: the next pull ends its fire state at once and the slot waits 5 ticks.
    for (int32_t t = 0; t < 4; ++t) wpn_Tick(&slot.slot);
    ASSERT_EQ(kStateIdle, slot.slot.state);
    ASSERT_EQ(1, wpn_RequestFire(&slot.slot));
    wpn_Tick(&slot.slot);
    EXPECT_EQ(1, gunshipwpn_State.rounds);
    EXPECT_EQ(5, slot.slot.countdown);
    for (int32_t t = 0; t < 7; ++t) wpn_Tick(&slot.slot);
    EXPECT_EQ(kStateIdle, slot.slot.state);
}

// One pull of the trigger fires one round from the chosen station, or one burst of three when the
// definition says "Burst"; the slot then goes back to idle and the next pull fires again.
TEST_F(GunshipWeapons, OnePullFiresOneRoundOrOneBurst) {
    struct Case {
        const char* what;
        int16_t weapon;
        uint32_t defFlags;
        bool flare;
        int32_t rounds;
    };
    const Case cases[] = {
        {"cannon", GSW_CANNON, 0, false, 1},
        {"automatic cannon, trigger released", GSW_CANNON, kWpnAuto, false, 1},
        {"rockets from a stub-wing station", GSW_HYDRA, 0, false, 1},
        {"rockets in bursts", GSW_HYDRA, kWpnBurst, false, 3},
        {"a flare", GSW_CANNON, 0, true, 1},
    };
    main_State.debugFlags |= kDebugInfiniteAmmo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gunshipwpn_Reset();
        gunship_DefaultLoadout(g, 2);  // Hydras everywhere, the stores fitted
        st()->bay = 0xFFFF;            // doors shut: the stub wings fire first without them
        st()->weaponType = c.weapon;
        StationSlot slot(g, c.flare ? tvrk_fireflare : tvrk_fire, c.defFlags);
        for (int32_t pull = 1; pull <= 2; ++pull) {
            ASSERT_EQ(1, wpn_RequestFire(&slot.slot));
            for (int32_t t = 0; t < 40; ++t) wpn_Tick(&slot.slot);
            EXPECT_EQ(c.rounds * pull, gunshipwpn_State.rounds);
            EXPECT_EQ(kStateIdle, slot.slot.state);
        }
        const int32_t shots = 2 * c.rounds;
        EXPECT_EQ(c.flare ? 200 - shots : 200, st()->flares);
        EXPECT_EQ(!c.flare && c.weapon == GSW_CANNON ? 500 - shots : 500, st()->cannonRounds);
        int32_t hydras = 0;
        for (uint8_t b : st()->stations) hydras += gunship_StationCount(b);
        EXPECT_EQ(c.weapon == GSW_HYDRA ? 56 - shots : 56, hydras);
    }
    main_State.debugFlags &= ~kDebugInfiniteAmmo;
}

}  // namespace
