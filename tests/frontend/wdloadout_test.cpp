/*
 * Drives the loadout window's state and button handlers directly, with no window drawn. The
 * fixture loads a small weapon table from a written weapon.def and sets which weapons are
 * available. Each test then picks a character type and calls wd_BuildLists, which must come before
 * any choice because the chosen values are positions in those lists. wd_accept turns the choices
 * into a request in a networked game. In a local game it applies them to the local player and,
 * where the server has a record of that player, to the record as well.
 */
#include "frontend/wdloadout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/player.h"
#include "engine/sys.h"
#include "frontend/menu.h"
#include "net/netmode.h"
#include "scratch.h"
#include "server/server.h"
#include "server/server_handlers.h"
#include "server/server_player.h"
#include "weapondef_writer.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "write_bytes.h"

namespace {

// Makes one selectable weapon block. A count of 0 leaves its key out of the block altogether, so
// the loader sees no startrounds or loadout_subclasses there rather than a written zero.
fixtures::WeaponDefBlock wdWeapon(const std::string& name, const std::string& cls, std::vector<std::string> filters,
                                  int rounds = 0, int subclasses = 0) {
    fixtures::WeaponDefBlock b{name, {{"loadout_selectable", ""}, {"weapon_class", cls}}, {}};
    for (const std::string& f : filters) b.keys.push_back({"charfilter", f});
    if (rounds) b.keys.push_back({"startrounds", std::to_string(rounds)});
    if (subclasses) b.keys.push_back({"loadout_subclasses", std::to_string(subclasses)});
    return b;
}

// Splits a run of NUL-terminated names. The step is the name's length plus one: for "A", "BC" and
// an empty name the offsets are 0, 2 and 5, and the empty name at 5 ends the walk. That stop lets
// a caller pass the capacity of the buffer, as one test does with 600, instead of the length in
// use.
std::vector<std::string> wdNames(const char* list, int32_t length) {
    std::vector<std::string> out;
    for (int32_t at = 0; at < length && list[at]; at += int32_t(std::strlen(list + at)) + 1) out.push_back(list + at);
    return out;
}

struct WdLoadoutTest : ::testing::Test {
    testutil::ScratchDir dir;
    DCB person{};
    void SetUp() override {
        wd_Reset();
        netmode_Reset();
        wpn_ResetRun();
        wpn_InitTable();
        // The order of the blocks is the order the tests expect in the lists. RIFLE's single
        // subclass takes in the block right after it, so RIFLE_GL has to stay second. CS is there
        // as a fourth grenade, one more than the slots can hold.
        const std::vector<fixtures::WeaponDefBlock> blocks = {
            wdWeapon("RIFLE", "primary", {"cqb", "medic"}, 0, 1), wdWeapon("RIFLE_GL", "primary", {"cqb", "medic"}),
            wdWeapon("SMG", "primary", {"cqb", "medic"}),         wdWeapon("ARMORY_GUN", "primary", {"cqb"}),
            wdWeapon("PISTOL", "secondary", {"cqb", "medic"}),    wdWeapon("FRAG", "grenade", {"cqb", "medic"}, 2),
            wdWeapon("FLASH", "grenade", {"cqb", "medic"}, 3),    wdWeapon("SMOKE", "grenade", {"cqb", "medic"}, 1),
            wdWeapon("CS", "grenade", {"cqb", "medic"}, 1),
        };
        ASSERT_TRUE(fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({}, blocks, false)));
        wpn_LoadDefs("weapon.def");
        wpn_BindResources();  // names stand in for missing menu texts
        int32_t avail[60];
        for (int32_t& v : avail) v = 1;
        // The index comes from the loaded table, so this has to follow wpn_LoadDefs. The value 2
        // keeps the weapon out of the lists until the person carries the armory flag; 1 lists it
        // anywhere.
        avail[wpn_FindIndexByName("ARMORY_GUN")] = 2;
        server_SetWeaponAvailability(avail);
        localperson_State.object = &person;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it is cleared before the fixture goes
        // away.
        localperson_State.object = nullptr;
        server_SetWeaponAvailability(nullptr);
        wd_Reset();
        netmode_Reset();
    }
    // The lists hold weapon indices, which are turned into names here so that expectations don't
    // depend on where a weapon sits in the table.
    std::vector<std::string> listed(int32_t kind) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < wd_State.counts[kind]; ++i) out.push_back(wpn_GetDef(wd_State.lists[kind][i])->name);
        return out;
    }
};

TEST_F(WdLoadoutTest, ArmoryWeaponsOnlyInTheArmory) {
    wd_State.characterType = 5;
    wd_BuildLists();
    EXPECT_EQ((std::vector<std::string>{"RIFLE", "RIFLE_GL", "SMG"}), listed(WD_PRIMARY));
    EXPECT_EQ((std::vector<std::string>{"FRAG", "FLASH", "SMOKE"}), listed(WD_GRENADE));  // three slots at most
    // Setting the flag changes no list by itself; the armory gun shows up with the next
    // wd_BuildLists.
    person.flags |= 0x1000000;
    wd_BuildLists();
    EXPECT_EQ((std::vector<std::string>{"RIFLE", "RIFLE_GL", "SMG", "ARMORY_GUN"}), listed(WD_PRIMARY));
    // The armory flag is still set here, so what drops the gun is its lone "cqb" filter.
    wd_State.characterType = 6;  // medic: the armory gun is not its class
    wd_BuildLists();
    EXPECT_EQ((std::vector<std::string>{"RIFLE", "RIFLE_GL", "SMG"}), listed(WD_PRIMARY));
}

TEST_F(WdLoadoutTest, AcceptBuildsTheListAndTheRequest) {
    server_SetNetworked(1);
    wd_State.characterType = 6;
    wd_BuildLists();
    // FRAG's two start rounds are the ceiling for the first grenade slot.
    EXPECT_EQ(2, wd_State.grenadeMax[0]);
    // Primary stepped down from the first entry selects the last; the second grenade goes to 0.
    wd_State.chosen[WD_PRIMARY] = 0;
    // Each step stands for one button press: the integer picks the weapon kind or the grenade
    // slot, counted from 1, and the text in param1 is the signed change. Slot 4 lies past the
    // three slots, and its press must leave the counts alone.
    struct Step {
        int32_t (*fn)(void*, int32_t);
        int32_t integer;
        const char* param;
    } steps[] = {{wd_weapon_change, 1, "-1"},
                 {wd_weapon_change, 1, "-1"},
                 {wd_grenade, 2, "-9"},
                 {wd_grenade, 1, "5"},
                 {wd_grenade, 4, "-9"}};
    for (const Step& s : steps) {
        MenuButton b{};
        std::strcpy(b.param1, s.param);
        s.fn(&b, s.integer);
    }
    // Three primaries are listed, so two steps down from 0 go to 2 and then to 1.
    EXPECT_EQ(1, wd_State.chosen[WD_PRIMARY]);  // RIFLE_GL
    EXPECT_EQ(2, wd_State.grenadeCount[0]);     // clamped to the start rounds
    EXPECT_EQ(0, wd_State.grenadeCount[1]);
    EXPECT_STREQ("0", wd_State.grenadeCountText[1]);
    char list[600];
    const int32_t n = wd_BuildWeaponList(list, sizeof list);
    // FLASH has a count of 0 and drops out of the names. RIFLE_GL picked on its own does not bring
    // RIFLE along.
    EXPECT_EQ((std::vector<std::string>{"WPN_KNIFE", "WPN_MEDPACK", "RIFLE_GL", "PISTOL", "FRAG", "SMOKE"}),
              wdNames(list, n));
    wd_accept(nullptr, 2);
    // The request holds the character type, the primary and secondary, a zero byte, three grenade
    // indices and their three counts. FLASH keeps its index here although its count is 0, unlike
    // in the name list. Each index has to fit in one byte.
    const uint8_t expected[10] = {6,
                                  uint8_t(wpn_FindIndexByName("RIFLE_GL")),
                                  uint8_t(wpn_FindIndexByName("PISTOL")),
                                  0,
                                  uint8_t(wpn_FindIndexByName("FRAG")),
                                  uint8_t(wpn_FindIndexByName("FLASH")),
                                  uint8_t(wpn_FindIndexByName("SMOKE")),
                                  2,
                                  0,
                                  1};
    EXPECT_EQ(0, std::memcmp(expected, wd_State.request, 10));
    EXPECT_EQ(1, wd_State.requests);
    EXPECT_EQ(0, wd_State.open);
}

// Accepting the window empties the command queues and the keys (what was typed into the window
// is no command), and the person's own key bindings and held keys drive the soldier again.
TEST_F(WdLoadoutTest, TheAcceptLeavesThePersonsKeysAsHeBoundThem) {
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    const CommandDef& forward = cmd_State.table[CMD_MOVE_FORWARD];
    // Only the key is replaced; the row's own flags are passed back in.
    cmd_SetBinding(CMD_MOVE_FORWARD, {forward.flags, 'I', 0, 0, 0, 0, 0});
    cmd_MissionStart();
    // Something must be waiting in the queue, or finding it empty after the accept would prove
    // nothing.
    cmd_Queue(CMD_CROUCH, 0, 0, 0, 0);
    wd_State.characterType = 6;
    wd_BuildLists();
    wd_accept(nullptr, 2);
    int32_t count = 0;
    cmd_QueueEntries(&count);
    EXPECT_EQ(0, count) << "the queues are emptied";
    EXPECT_EQ('I', cmd_State.table[CMD_MOVE_FORWARD].key) << "the person's binding";
    input_OnKeyDown('I', 0);
    cmd_PollHeldKeys();
    // The poll has already queued the command, so releasing the keys here doesn't take it back,
    // and no held key is left for later tests.
    input_ClearKeyTable();
    const GameCommand* queued = cmd_QueueEntries(&count);
    ASSERT_EQ(1, count) << "the held key moves the soldier on";
    EXPECT_EQ(uint32_t(CMD_MOVE_FORWARD), queued[0].command);
    cmd_Reset();
}

TEST_F(WdLoadoutTest, AttachedWeaponsTravelWithTheChoiceInALocalGame) {
    wd_State.characterType = 5;
    wd_BuildLists();
    wd_State.chosen[WD_PRIMARY] = 0;  // RIFLE carries RIFLE_GL
    wd_accept(nullptr, 2);
    EXPECT_EQ(1, wd_State.localApplies);
    EXPECT_EQ(0, wd_State.recordApplies);  // no server record of the player: the list alone
    // Choosing RIFLE pulls in its subclass RIFLE_GL right behind it. This type gets no
    // WPN_MEDPACK, unlike type 6.
    EXPECT_EQ((std::vector<std::string>{"WPN_KNIFE", "RIFLE", "RIFLE_GL", "PISTOL", "FRAG", "FLASH", "SMOKE"}),
              wdNames(wd_State.weaponList, 600));
    // Entry 0 is the knife, so the primary stands at 1.
    EXPECT_STREQ("RIFLE", player_State.local.weaponList[1].name);
    // The character type cycles 5..8 and rebuilds the lists.
    for (int32_t expected : {6, 7, 8, 5}) EXPECT_EQ(expected, wd_charactertypechange(nullptr, 1));
}

TEST_F(WdLoadoutTest, ALocalAcceptRebuildsTheServersRecordOfThePlayer) {
    server_Reset();
    server_SetHost(1);
    server_Start();
    ServerPlayer* record = server_GetPlayer(0);
    ASSERT_NE(nullptr, record);
    record->person = &person;
    WeaponBlock* block = server_PlayerBlock(record);
    // The local player and the server's record share one block, so the slots rebuilt for the
    // record are the ones the local player uses.
    player_State.local.block = block;
    wd_State.characterType = 5;
    wd_BuildLists();
    wd_State.chosen[WD_PRIMARY] = 2;  // SMG
    wd_State.grenadeCount[1] = 0;     // FLASH left out
    wd_accept(nullptr, 2);
    EXPECT_EQ(1, wd_State.recordApplies);
    EXPECT_STREQ("SMG", record->weaponNames[1].name);
    const WeaponDef* smg = wpn_GetDef(wpn_FindIndexByName("SMG"));
    EXPECT_NE(nullptr, wpnslots_FindByDef(smg, block));
    EXPECT_EQ(nullptr, wpnslots_FindByDef(wpn_GetDef(wpn_FindIndexByName("FLASH")), block));
    EXPECT_EQ(nullptr, wpnslots_FindByDef(wpn_GetDef(wpn_FindIndexByName("RIFLE")), block));
    // The new primary also becomes the weapon in hand.
    EXPECT_EQ(wpnslots_IndexOf(smg), player_State.local.currentIndex);
    // The block came from the server's record, so the local player lets go of it before the server
    // is stopped and reset.
    player_State.local.block = nullptr;
    server_Stop();
    server_Reset();
}

}  // namespace
