// A sortie flown from a recording of pilot commands on the gunship fixture: the engine starts, the
// gunship lifts off its pad, noses toward an enemy, fires the cannon, rockets, missiles, the
// artillery call and a flare (one round a pull), settles back on its pad (one quick service), stops
// the engine there (the FARP menu opens), takes preset B, leaves the menu and lifts off again. The
// recording goes through its file bytes and the game's command decoder; the commands, the gunship
// and its stations print, and one recording gives one digest.
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ai/farp.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "ai/pilot.h"
#include "ammodef_writer.h"
#include "character/cmd.h"
#include "character/rec.h"
#include "engine/startup.h"
#include "gunship_fixture.h"
#include "rec_writer.h"
#include "scratch.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/classes.h"
#include "write_bytes.h"

namespace {

using gunshiptest::GunshipTest;
using gunshiptest::U;

// The pilot's recording: the tick of each command and its arguments.
fixtures::Recording sortieRecording() {
    fixtures::Recording r;
    r.missionFile = "sortie.bms";
    auto at = [&](int32_t tick, uint32_t command, int32_t a1 = 0, int32_t a2 = 0) {
        r.commands.push_back({command, tick, a1, a2, 0});
    };
    at(1, 254);                                               // hold low: the engine starts
    for (int32_t t = 10; t < 700; t += 60) at(t, 256);        // hold high: lift off and climb
    for (int32_t t = 700; t < 730; ++t) at(t, 260, 0, 3000);  // nose down toward the enemy
    for (int32_t t = 760; t < 790; ++t) at(t, 259, 0, 3000);  // and back to a hover
    at(800, 124);                                             // eight fire missions
    const int32_t weapons[] = {201, 202, 203, 204, 205};
    for (int32_t k = 0; k < 5; ++k) {
        at(810 + 40 * k, static_cast<uint32_t>(weapons[k]));
        at(811 + 40 * k, 149);
    }
    at(1020, 273);                                         // a flare
    for (int32_t t = 1040; t < 1900; ++t) at(t, 257);      // collective down: settle on the pad
    at(1950, 252);                                         // engine off on the ground: the FARP menu
    at(1960, 343);                                         // select preset B
    at(1961, 343);                                         // and take it
    at(1962, 330);                                         // leave the menu: the engine starts
    for (int32_t t = 2000; t < 2600; t += 60) at(t, 256);  // and lift off again
    return r;
}

struct GunshipSortie : GunshipTest {
    testutil::ScratchDir dir;
    DCB* pad = nullptr;
    DCB* enemy = nullptr;
    std::string out;
    std::vector<GameCommand> requeued;
    struct Snapshot {
        int32_t z = 0, x = 0, rounds = 0, menu = 0, opens = 0, services = 0, cannon = 0, flares = 0, missions = 0;
        uint32_t flags = 0;
        std::vector<int32_t> stations;
    } inFlight, fired, onPad;

    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
        gunshippilot_Reset();
        farp_Reset();
        gunship_State.log = [](const char*) { return 0; };
        main_State.debugFlags |= kDebugInfiniteAmmo;
        ammodef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        wpn_InitTable();
        fixtures::writeBytes("ammo.def", fixtures::ammoDefFile({{"base", {{"velocity", "620"}}, {}}}, false));
        ammodef_LoadAll("ammo.def");
        std::vector<fixtures::WeaponDefBlock> weapons;
        for (const char* name : {"WPN_20MM", "WPN_HYDRA70", "WPN_Stinger", "WPN_Hellfire", "WPN_ARTY"})
            weapons.push_back({name, {{"clipsize", "-1"}}, {{"fire", {"function tvrk_fire"}}}});
        weapons.push_back({"WPN_FLARE", {{"clipsize", "-1"}}, {{"fire", {"function tvrk_fireflare"}}}});
        fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, weapons, false));
        wpn_LoadDefs("weapon.def");
        ItemDef* padDef = itemdef_Grow();
        padDef->id = kFarpPadItem;
        padDef->category = 6;
        pad = &dcb_Arrays.decorations[0];
        *pad = DCB{};
        pad->def_index = 2;
        pad->def = padDef;
        pad->bounds_radius = 8 * U;
        dcb_Arrays.decorationCount = 1;
        farp_EnableTypes();
        enemy = &dcb_Arrays.items[1];
        *enemy = DCB{};
        enemy->pos[0] = 300 * U;
        enemy->pos[2] = 20 * U;
        dcb_Arrays.itemCount = 2;
        gunship_InitWeapons(g);
        gunship_DefaultLoadout(g, 0);
        st()->flags &= ~GS_ENGINE;
        st()->rotorSpeed = 0;
        static GunshipSortie* s_self;
        s_self = this;
        gunshipwpn_State.queueNext = [](int32_t command) {
            s_self->requeued.push_back({static_cast<uint32_t>(command), 0, 0, 0, 0});
        };
    }
    void TearDown() override {
        main_State.debugFlags &= ~kDebugInfiniteAmmo;
        farp_Reset();
        gunshippilot_Reset();
        gunshipwpn_Reset();
        ammodef_FreeAll();
        GunshipTest::TearDown();
    }

    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...) {
        char line[256];
        va_list values;
        va_start(values, format);
        std::vsnprintf(line, sizeof line, format, values);
        va_end(values);
        out += line;
    }
    void command(int32_t tick, const GameCommand& c) {
        const int32_t number = static_cast<int32_t>(c.command & ~kCmdAlternate);
        const int32_t r = farp_State.menuOpen ? farp_MenuInput(number, c.param1, c.param2, c.param3, 0)
                                              : gunship_PilotCommandDir(number, c.param1, c.param2,
                                                                        (c.command & kCmdAlternate) ? 1 : 0);
        print("tick %d command %d %d %d -> %d\n", tick, number, c.param1, c.param2, r);
    }
    void report(int32_t tick) {
        print(
            "tick %d at %d %d %d flags 0x%X rotor 0x%X hp %d rounds %d cannon %d flares %d missions %d menu %d "
            "services %d stations",
            tick, g->pos[0], g->pos[1], g->pos[2], st()->flags, st()->rotorSpeed, g->hit_points,
            gunshipwpn_State.rounds, st()->cannonRounds, st()->flares, gunshipwpn_State.fireMissions,
            farp_State.menuOpen, farp_State.services);
        for (uint8_t b : st()->stations) print(" %02X", b);
        print("\n");
    }
    void snapshot(Snapshot& n) {
        n = {g->pos[2],           g->pos[0],        gunshipwpn_State.rounds,
             farp_State.menuOpen, farp_State.opens, farp_State.services,
             st()->cannonRounds,  st()->flares,     gunshipwpn_State.fireMissions,
             st()->flags,         stations()};
    }
    std::vector<int32_t> stations() { return {std::begin(st()->stations), std::end(st()->stations)}; }
    // Plays the recording's bytes: each command at its tick, then the tick's four world steps.
    void play(const std::vector<uint8_t>& bytes, int32_t ticks) {
        size_t next = kRecHeaderSize;
        for (int32_t t = 1; t <= ticks; ++t) {
            const std::vector<GameCommand> again = std::move(requeued);
            requeued.clear();
            for (const GameCommand& c : again) command(t, c);
            while (next + kRecCommandSize <= bytes.size()) {
                const GameCommand c = rec_DecodeCommand(bytes.data() + next);
                if (c.tick > t) break;
                command(t, c);
                next += kRecCommandSize;
            }
            for (int step = 0; step < 4; ++step) {
                gunship_Move(g);
                ++world_State.stepCount;
            }
            ++world_State.tickCount;
            if ((t & 1) == 0) gunship_Event(g, OBJ_EVENT_DECIDE, 0);
            gunship_State.pilot.controlBits = 0;
            gunship_State.pilot.toggleBits = 0;
            gunship_State.pilot.pitchInput = gunship_State.pilot.rollInput = gunship_State.pilot.pedalInput = 0;
            gunshippilot_State.actionBits = 0;
            if (t % 62 == 0) report(t);
            if (t == 1000 || t == 1030 || t == 1955) snapshot(t == 1000 ? inFlight : t == 1030 ? fired : onPad);
        }
        report(ticks);
    }
};

uint64_t sortieDigest(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST_F(GunshipSortie, TheRecordedSortieFliesFightsLandsAndLeaves) {
    ASSERT_TRUE(fixtures::writeRecording("sortie.rcf", sortieRecording()));
    const std::vector<uint8_t> bytes = testutil::readFile("sortie.rcf");
    ASSERT_GT(bytes.size(), size_t(kRecHeaderSize));
    const uint8_t opening[14] = {0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x15, 0x15, 0x21, 0x21, 0x15, 0x15, 0x21, 0x21};
    for (int32_t i = 0; i < 14; ++i) ASSERT_EQ(opening[i], st()->stations[i]) << i;

    play(bytes, 2600);
    EXPECT_GT(inFlight.z, 15 * U) << out;
    EXPECT_GT(inFlight.x, 2 * U) << out;  // nosed toward the enemy
    // Each pull fires one round: cannon, rockets, missiles, artillery, then the flare.
    EXPECT_EQ(5, inFlight.rounds) << out;
    EXPECT_EQ(6, fired.rounds) << out;
    EXPECT_EQ(499, fired.cannon);
    EXPECT_EQ(199, fired.flares);
    EXPECT_EQ(7, fired.missions);
    const std::vector<int32_t> afterFire = {0x43, 0x43, 0x43, 0x43, 0x43, 0x33, 0x15,
                                            0x05, 0x11, 0x21, 0x15, 0x15, 0x21, 0x21};
    EXPECT_EQ(afterFire, fired.stations) << out;
    // Landed on the pad with the gear down: one quick service refilled everything; the engine off
    // opened the menu.
    EXPECT_TRUE(onPad.flags & GS_LANDED) << out;
    EXPECT_TRUE(onPad.flags & GS_GEAR_DOWN) << out;
    EXPECT_FALSE(onPad.flags & GS_ENGINE) << out;
    EXPECT_EQ(1, onPad.services) << out;
    EXPECT_EQ(1, onPad.menu) << out;
    EXPECT_EQ(500, onPad.cannon);
    EXPECT_EQ(200, onPad.flares);
    EXPECT_EQ(std::vector<int32_t>(std::begin(opening), std::end(opening)), onPad.stations) << out;
    // Preset B taken, the menu left (the engine starts) and off again.
    const std::vector<int32_t> presetB = {0x43, 0x43, 0x21, 0x21, 0x15, 0x15, 0x43,
                                          0x43, 0x21, 0x21, 0x43, 0x43, 0x15, 0x15};
    EXPECT_EQ(presetB, stations()) << out;
    EXPECT_EQ(0, farp_State.menuOpen);
    EXPECT_EQ(1, farp_State.opens);
    EXPECT_EQ(1, farp_State.services);
    EXPECT_TRUE(st()->flags & GS_ENGINE);
    EXPECT_GT(g->pos[2], onPad.z + 10 * U) << out;  // off again
    // The same recording flown again prints the same lines.
    const uint64_t digest = sortieDigest(out);
    TearDown();
    SetUp();
    out.clear();
    play(bytes, 2600);
    EXPECT_EQ(digest, sortieDigest(out));
    std::printf("sortie digest %016llx\n", static_cast<unsigned long long>(digest));
}

}  // namespace
