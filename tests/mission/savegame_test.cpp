// Saved games: the slot names, the header and directory as the file holds them, the quick saves
// into the next slot until none is left, counting and deleting slots, a round trip of the event
// tables, the doors and an object, and hostile files that are refused whole with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/debris_move.h"
#include "anim_writer.h"
#include "character/console.h"
#include "character/person_state.h"
#include "character/player.h"
#include "character/player_signals.h"
#include "gfx/light.h"
#include "hud/hud_state.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/savegame.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "save_mutator.h"
#include "scratch.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

void saveTestOtherThink(DCB*) {}

class SavedGames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(1, dcb_AllocArrays());
        localperson_State.object = nullptr;
        mission_Reset();
        event_Reset();
        save_Reset();
        world_State.animElements[5] = {};
        server_SetNetworked(0);
        std::strcpy(mission_State.missionFile, "camp01.bms");
        mission_State.savesAllowed = mission_State.savesLeft = 3;
        console_ClearMessages();
        event_State.groupSawGroup[3] = 0x8000000000000001ull;
        event_State.ssnHitSsn[100][1] = 0x42;
        event_State.groupWaypoints[63][127] = 7;
        missionclock_State.tick = 1234;
        // An item of definition 9 at slot 1 of the items, and an opening door.
        item().def_index = 9;
        item().pos[0] = 0x50000;
        item().hit_points = 40;
        world_State.animElements[5].object = &item();
        world_State.animElements[5].state = 1;
        // A person with its extension aiming at the item.
        person().def_index = 1;
        dcb_State.personExts[0] = PersonExt{};
        ext().owner = &person();
        ext().target = &item();
        ext().prev_node = ext().cur_node = -1;
        ext().order_value2 = 6;
        std::strcpy(ext().ai_name, "Sniper");
        person().person_ext = &ext();
        person().focus = &item();
        person().station_stage = 3;
    }
    void TearDown() override {
        world_State.animElements[5] = {};
        item() = DCB{};
        person() = DCB{};
        dcb_State.personExts[0] = PersonExt{};
        dcb_FreeArrays();
        event_Reset();
        mission_Reset();
        save_Reset();
        console_ClearMessages();
    }
    static DCB& item() { return dcb_Arrays.items[1]; }
    static DCB& person() { return dcb_Arrays.people[0]; }
    static PersonExt& ext() { return dcb_State.personExts[0]; }
    std::vector<uint8_t> saved(const char* name = "t.bmx") {
        EXPECT_EQ(SAVE_OK, save_Write(name, "Bridge"));
        return testutil::readFile(dir.file(name));
    }
    testutil::ScratchDir dir;
};

TEST(SaveSlotNames, ProfileMissionStemAndSlot) {
    struct Case {
        int32_t number;
        const char* mission;
        int32_t slot;
        int32_t capacity;
        const char* expected;  // null: does not fit
    } cases[] = {
        {0, "camp01.bms", 3, 64, "0camp013.bmx"},
        {12, "a.b.c", 9, 64, "12a9.bmx"},
        {1, "", 0, 64, "10.bmx"},
        {1, "camp01.bms", 3, 12, nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        const bool made = save_MakeSlotName(c.number, c.mission, c.slot, out, c.capacity);
        EXPECT_EQ(c.expected != nullptr, made) << c.mission;
        if (c.expected) {
            EXPECT_STREQ(c.expected, out);
        }
    }
    char picture[64];
    ASSERT_TRUE(save_MakePictureName("0CAMP013.bmx", picture, sizeof picture));
    EXPECT_STREQ("0camp013.pcx", picture);
}

TEST_F(SavedGames, HeaderAndDirectoryAsTheFileHoldsThem) {
    const std::vector<uint8_t> f = saved();
    ASSERT_GE(f.size(), size_t(SAVE_HEADER_BYTES));
    EXPECT_EQ((std::vector<uint8_t>{0x28, 0x04, 0, 0, '7', '0', '1', 'B'}),
              std::vector<uint8_t>(f.begin(), f.begin() + 8));
    EXPECT_STREQ("camp01.bms", reinterpret_cast<const char*>(f.data() + 8));
    EXPECT_STREQ("Bridge", reinterpret_cast<const char*>(f.data() + 32));
    EXPECT_EQ(1234, get_i32le(f.data() + 80));
    for (int i = 88; i < 216; ++i) ASSERT_EQ(0xFF, f[size_t(i)]) << i;
    for (int i = 808; i < 1064; ++i) ASSERT_EQ(0xFF, f[size_t(i)]) << i;
    auto entry = [&](int e, int word) { return get_u32le(f.data() + 216 + 16 * e + 4 * word); };
    for (int w = 0; w < 4; ++w) EXPECT_EQ(0u, entry(25, w));
    EXPECT_EQ(1064u, entry(2, 0));
    EXPECT_EQ(1u, entry(27, 1));
    EXPECT_EQ(6300u, entry(27, 2));
    EXPECT_EQ(0u, entry(27, 3));
    EXPECT_EQ(38400u, entry(24, 1));
    EXPECT_EQ(1u, entry(24, 2));
    EXPECT_EQ(2, f[entry(24, 0) + 5]) << "an opening door is saved open";
    EXPECT_EQ(1u, entry(1, 1)) << "one item";
    SaveHeader h{};
    ASSERT_EQ(1, world_CheckSaveFile("t.bmx", &h));
    EXPECT_STREQ("Bridge", h.title);
    EXPECT_EQ(1234, h.playTicks);
    EXPECT_EQ(0, world_CheckSaveFile("none.bmx", &h));
}

TEST_F(SavedGames, QuickSavesFillTheNextSlotsUntilNoneIsLeft) {
    EXPECT_EQ(0, save_CountSlots(0, "camp01.bms"));
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(1, world_QuickSave(-1, "")) << slot;
        EXPECT_TRUE(testutil::fileExists(dir.file("0camp01" + std::to_string(slot) + ".bmx"))) << slot;
    }
    EXPECT_EQ(0, mission_State.savesLeft);
    EXPECT_EQ(0, world_QuickSave(-1, "late"));
    EXPECT_STREQ("VIRAVIV_SAVEGAMEFAIL", console_State.messages[MSG_HISTORY][0].text);
    EXPECT_STREQ("STROVR_NO_SAVES_LEFT", console_State.messages[MSG_HISTORY][1].text);
    EXPECT_EQ(3, save_CountSlots(0, "camp01.bms"));
    // A mission name the header cannot hold spends nothing.
    mission_State.savesLeft = 1;
    std::strcpy(mission_State.missionFile, "a_mission_name_too_long.bms");
    EXPECT_EQ(SAVE_NO_MISSION, save_Write("x.bmx", ""));
    EXPECT_EQ(1, mission_State.savesLeft);
    // A write that fails leaves the old file whole and gives the save back.
    std::strcpy(mission_State.missionFile, "camp01.bms");
    EXPECT_EQ(SAVE_WRITE_FAILED, save_Write("no/such/folder.bmx", ""));
    EXPECT_EQ(1, mission_State.savesLeft);
    server_SetNetworked(1);
    EXPECT_EQ(0, world_QuickSave(-1, ""));
    EXPECT_EQ(0, save_RequestSlotLoad(1));
    server_SetNetworked(0);
    EXPECT_EQ(3, save_DeleteSlots(0, "camp01.bms"));
    EXPECT_EQ(0, save_CountSlots(0, "camp01.bms"));
}

// Play makes no state digest for a save or a load (they cost a walk over the whole world); a run
// that prints them (a scripted run) asks for them, for its saves and its loads.
TEST_F(SavedGames, TheStateDigestIsMadeOnlyWhenARunAsksForIt) {
    ASSERT_EQ(1, world_QuickSave(-1, ""));
    EXPECT_EQ(1, save_State.written);
    EXPECT_EQ(0u, save_State.writtenDigest);
    EXPECT_EQ(0u, save_State.writtenParts[4]);
    save_NoteDigests(true);
    ASSERT_EQ(1, world_QuickSave(-1, ""));
    EXPECT_EQ(2, save_State.written);
    EXPECT_EQ(save_StateDigest(), save_State.writtenDigest);
    EXPECT_EQ(1234u, save_State.writtenParts[4]);
    item().pos[0] = 0;
    missionclock_State.tick = 1;
    ASSERT_EQ(1, save_RequestSlotLoad(2));
    ASSERT_EQ(1, save_AnswerLoad()) << save_State.lastError;
    EXPECT_EQ(1, save_State.restored);
    EXPECT_EQ(save_StateDigest(), save_State.restoredDigest);
    EXPECT_EQ(1234u, save_State.restoredParts[4]);
    EXPECT_EQ(0x50000, item().pos[0]);
}

TEST_F(SavedGames, RoundTripRestoresTablesDoorsAndObjects) {
    const std::vector<uint8_t> f = saved();
    event_State.groupSawGroup[3] = 0;
    event_State.ssnHitSsn[100][1] = 0;
    event_State.groupWaypoints[63][127] = 0;
    missionclock_State.tick = 1;
    item().pos[0] = 0;
    item().hit_points = 1;
    world_State.animElements[5].state = 0;
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    EXPECT_EQ(0x8000000000000001ull, event_State.groupSawGroup[3]);
    EXPECT_EQ(0x42u, event_State.ssnHitSsn[100][1]);
    EXPECT_EQ(7u, event_State.groupWaypoints[63][127]);
    EXPECT_EQ(1234, missionclock_State.tick);
    EXPECT_EQ(0x50000, item().pos[0]);
    EXPECT_EQ(40, item().hit_points);
    EXPECT_EQ(2, world_State.animElements[5].state);
    EXPECT_EQ(0x10000, world_State.animElements[5].position);
    EXPECT_EQ(2, mission_State.savesLeft) << "the file holds the count after its own save";
    EXPECT_EQ(1, save_State.loads);
}

// The file holds no neighbour lists and its load gathers them round the saved places: the saved
// game gathers them there too, or it would go on from lists gathered where its people stood
// before, and the load would not play on alike.
TEST_F(SavedGames, TheSavedGameGathersTheNeighbourListsItsLoadGathers) {
    ItemDef personDef{};
    personDef.category = ITEM_PERSON;
    person().def = &personDef;
    dcb_Arrays.peopleCount = 1;
    dcb_Arrays.itemCount = 2;
    person().pos[0] = 40 * 0x10000;  // far from the item (at x = 5)
    world_RebuildNeighbourLists();
    ASSERT_EQ(0, person().neighbour_count);
    person().pos[0] = 6 * 0x10000;  // walked up to it before the next rebuild
    saved();
    ASSERT_EQ(1, person().neighbour_count);
    EXPECT_EQ(&item(), person().neighbours[0]);
    int32_t ticks = 0, phase = -1;
    world_GetTickCounters(&ticks, &phase);
    EXPECT_EQ(0, phase) << "the rebuild count starts again with the gathered lists";
}

TEST_F(SavedGames, PeopleKeepTheirExtensionLinksAndWrecksTheirSequence) {
    struct Case {
        ThinkFn saved, before;  // the item's think function when saved / when the file is read
        ThinkFn expected;
    } cases[] = {
        {destroy_SinkType6, nullptr, destroy_SinkType6},  // a named wreck sequence comes back
        {aiveh_CrashThink, destroy_WreckFall, aiveh_CrashThink},
        {nullptr, destroy_WreckFall, nullptr},                       // none stays none
        {saveTestOtherThink, destroy_WreckFall, destroy_WreckFall},  // any other keeps what the slot has
    };
    for (const Case& c : cases) {
        item().think = c.saved;
        mission_State.savesLeft = 3;
        const std::vector<uint8_t> f = saved();
        item().think = c.before;
        ext().target = nullptr;
        ext().order_value2 = 0;
        std::strcpy(ext().ai_name, "x");
        person().focus = nullptr;
        person().station_stage = 0;
        ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
        EXPECT_EQ(c.expected, item().think);
        EXPECT_EQ(&item(), ext().target.get());
        EXPECT_EQ(6, ext().order_value2);
        EXPECT_STREQ("Sniper", ext().ai_name);
        EXPECT_EQ(-1, ext().cur_node);
        EXPECT_EQ(&item(), person().focus);
        EXPECT_EQ(3, person().station_stage);
        EXPECT_EQ(&ext(), person().person_ext);
    }
}

// The extension's flags (side, sight and scan bits the AI acts on) travel beside its AI name and
// team order text: each comes back as it was, whatever the others hold.
TEST_F(SavedGames, ExtensionFlagsAndNamesComeBackSideBySide) {
    struct Case {
        uint32_t flags;
        const char* name;
        const char* orderText;
    } cases[] = {
        {0x0, "patrol_west", ""},                                            // a name over flags of 0
        {kPersonExtAllied | 0x10000, "", ""},                                // flags with no name at all
        {0x80000440, "abcdefghijklmno", "0123456789abcdefghijklmnopqrstu"},  // both full length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ext().flags = c.flags;
        std::strcpy(ext().ai_name, c.name);
        std::strcpy(ext().team_order_text, c.orderText);
        ext().ai_words[0] = -5;
        ext().alert_timer = 77;
        mission_State.savesLeft = 3;
        const std::vector<uint8_t> f = saved();
        ext().flags = 0x5A5A5A5A;
        std::strcpy(ext().ai_name, "x");
        std::strcpy(ext().team_order_text, "y");
        ext().ai_words[0] = ext().alert_timer = 0;
        ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
        EXPECT_EQ(c.flags, ext().flags);
        EXPECT_STREQ(c.name, ext().ai_name);
        EXPECT_STREQ(c.orderText, ext().team_order_text);
        EXPECT_EQ(-5, ext().ai_words[0]);
        EXPECT_EQ(77, ext().alert_timer);
    }
}

// A person's body box (what others aim at and hit until its next step) comes back from the file;
// a box the file makes larger than any body is held to 16 units on each axis.
TEST_F(SavedGames, APersonsBodyBoxComesBackAndStaysBodySized) {
    constexpr int32_t kBoxLimit = 16 << 16;
    struct Case {
        int32_t saved[3];
        int32_t fileWord;  // written over the box's first word in the file (0: the file as saved)
        int32_t expected[3];
    } cases[] = {
        {{0x1000, -0x2000, 0x1B999}, 0, {0x1000, -0x2000, 0x1B999}},  // a leaning body on a slope
        {{0, 0, 0x9000}, 0, {0, 0, 0x9000}},                          // a body lying flat
        {{0, 0, 0x9000}, INT32_MIN, {-kBoxLimit, 0, 0x9000}},         // a hostile file
    };
    for (const Case& c : cases) {
        std::copy(std::begin(c.saved), std::end(c.saved), person().body_box);
        mission_State.savesLeft = 3;
        std::vector<uint8_t> f = saved();
        if (c.fileWord) {
            const uint32_t people = get_u32le(f.data() + 216 + 2 * 16);  // the people section's offset
            ASSERT_EQ(SAVE_SNAPSHOT_BYTES, int32_t(get_u32le(f.data() + 216 + 2 * 16 + 8)));
            put_i32le(f.data() + people + 1416, c.fileWord);
        }
        std::fill(std::begin(person().body_box), std::end(person().body_box), 0);
        ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c.expected[k], person().body_box[k]) << "axis " << k;
    }
}

TEST_F(SavedGames, ThePlayersSharedClipsAndOwnClipsComeBack) {
    WeaponDef own{}, shared{};
    own.clipSlot = 0;
    shared.clipSlot = 4;
    localperson_State.object = &person();
    player_State.local.block = &wpn_State.localBlock;
    InventorySlot* slots = wpn_State.localBlock.slots;
    slots[7].def = &own;
    slots[7].clip = 12;
    slots[8].def = &shared;
    slots[8].clip = 5;
    wpn_SetClipSlotRounds(4, &person(), 17);
    const std::vector<uint8_t> f = saved();
    slots[7].clip = slots[8].clip = 0;
    wpn_SetClipSlotRounds(4, &person(), 1);
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    EXPECT_EQ(12, slots[7].clip);
    EXPECT_EQ(5, slots[8].clip) << "the weapon block carries a shared-clip slot's own word";
    EXPECT_EQ(17, wpn_GetClipSlotRounds(4, &person()));
    wpn_SetClipSlotRounds(4, &person(), 0);
    slots[7] = slots[8] = InventorySlot{};
    player_State.local.block = nullptr;
    localperson_State.object = nullptr;
}

TEST_F(SavedGames, ThePlayersRecordAndSlotsComeBackByIndexAndSlotNumber) {
    localperson_State.object = &person();
    player_State.local.block = &wpn_State.localBlock;
    InventorySlot* slots = wpn_State.localBlock.slots;
    slots[30].state = 3;
    slots[30].heat = 7;
    slots[30].owner = &person();
    slots[30].associated = &item();
    player_State.local.currentIndex = 30;
    player_State.local.scopedSlot = &slots[30];
    wpnplayer_State.alternateSlot = &slots[31];
    player_State.local.markerCount = 1;
    player_State.local.markers[1] = &item();
    player_State.local.shake = 200;  // transient: never saved
    const std::vector<uint8_t> f = saved();
    slots[30] = InventorySlot{};
    player_State.local.currentIndex = 0;
    player_State.local.scopedSlot = wpnplayer_State.alternateSlot = nullptr;
    player_State.local.markerCount = 0;
    player_State.local.markers[1] = nullptr;
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    EXPECT_EQ(3, slots[30].state);
    EXPECT_EQ(7, slots[30].heat);
    EXPECT_EQ(&person(), slots[30].owner);
    EXPECT_EQ(&item(), slots[30].associated);
    EXPECT_EQ(30, player_State.local.currentIndex);
    EXPECT_EQ(&slots[30], player_State.local.scopedSlot);
    EXPECT_EQ(&slots[31], wpnplayer_State.alternateSlot);
    EXPECT_EQ(1, player_State.local.markerCount);
    EXPECT_EQ(&item(), player_State.local.markers[1]);
    EXPECT_EQ(200, player_State.local.shake) << "the record leaves the transient words alone";
    const uint32_t record = get_u32le(f.data() + 216 + 16 * 3);
    EXPECT_EQ(0, get_i32le(f.data() + record + 24)) << "the transient words are written as 0";
    slots[30] = InventorySlot{};
    player_State.local = LocalPlayer{};
    wpnplayer_State = PlayerWeaponState{};
    localperson_State.object = nullptr;
}

// The route's done and chained flags come back on the entries the restart bound again; a save made
// before the record kept them (its route word 0) leaves the route as the restart listed it.
TEST_F(SavedGames, TheRoutesFlagsComeBackAndAnOlderSaveLeavesTheListedRoute) {
    localperson_State.object = &person();
    LocalPlayer& l = player_State.local;
    l.markerCount = 3;
    l.markers[1] = l.markers[2] = l.markers[3] = &item();
    const auto bind = [] {
        for (int32_t i = 0; i < 3; ++i) player_NavBind(i, 4 + i, 0);
    };
    bind();
    player_NavBind(0, 4, 1);
    player_NavSetDone(0);
    player_NavSetDone(1);
    std::vector<uint8_t> f = saved();
    // The state digest's events part holds the route.
    const auto routePart = [] {
        uint32_t parts[5] = {};
        save_StateDigest(parts);
        return parts[2];
    };
    const uint32_t digest = routePart();
    bind();  // the restart's listing: bound, nothing done
    EXPECT_NE(digest, routePart());
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    EXPECT_EQ(digest, routePart());
    const int32_t expected[3][3] = {{4, 1, 1}, {5, 0, 1}, {6, 0, 0}};  // event, chained, done
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i][0], player_NavBoundEvent(i)) << i;
        EXPECT_EQ(expected[i][1], player_NavChained(i)) << i;
        EXPECT_EQ(expected[i][2], player_NavDone(i)) << i;
    }
    const uint32_t record = get_u32le(f.data() + 216 + 16 * 3);
    put_u32le(f.data() + record + 3424, 0);
    bind();
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(0, player_NavDone(i) + player_NavChained(i)) << i;
    player_State.local = LocalPlayer{};
    for (PlayerState::NavEntry& e : player_State.nav) e = {};
    localperson_State.object = nullptr;
}

TEST_F(SavedGames, TheHudWordAndTheLightSwitchesComeBack) {
    save_State.hooks.hudSave = hud_SaveStateBytes;
    save_State.hooks.hudLoad = hud_LoadStateBytes;
    hud_State.waypointFlag = 5;
    light_SetSwitch(2, 0);
    const std::vector<uint8_t> f = saved();
    hud_State.waypointFlag = 0;
    light_SetSwitch(2, 1);
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    EXPECT_EQ(5, hud_State.waypointFlag);
    EXPECT_EQ(0, light_Switch(2));
    EXPECT_EQ(0x10000, light_Switch(1));
    light_SetSwitch(2, 1);
    hud_State.waypointFlag = 1;
}

TEST_F(SavedGames, HostileFilesAreRefusedWithNothingChanged) {
    const std::vector<uint8_t> good = saved();
    event_State.groupSawGroup[3] = 5;
    item().hit_points = 3;
    ext().order_value2 = 9;
    missionclock_State.tick = 77;
    for (const fixtures::SaveMutation& m : fixtures::saveHostileMutations(good)) {
        ASSERT_EQ(0, save_ReadImage(m.bytes)) << m.what;
        EXPECT_NE('\0', save_State.lastError[0]) << m.what;
        EXPECT_EQ(5u, event_State.groupSawGroup[3]) << m.what;
        EXPECT_EQ(3, item().hit_points) << m.what;
        EXPECT_EQ(9, ext().order_value2) << m.what;
        EXPECT_EQ(77, missionclock_State.tick) << m.what;
    }
    // Another definition in the slot the snapshot names.
    item().def_index = 10;
    EXPECT_EQ(0, save_ReadImage(good));
    item().def_index = 9;
    ASSERT_TRUE(testutil::writeFile(dir.file("t.bmx"), good.data(), good.size()));
    EXPECT_EQ(1, save_RequestFileLoad("t.bmx"));
    EXPECT_EQ(MISSION_OVER, missionclock_State.exitCode);
    EXPECT_EQ(0, save_RequestFileLoad("missing.bmx"));
}

// The mission file and the saved game share one reader of the event records: the save brings back
// every field as the mission file read it (signed countdowns, counts and reserved bytes included),
// and each event is bound by the ranges the save holds, even one the mission file left unbound.
TEST_F(SavedGames, EventRecordsComeBackAsTheMissionFileReadsThem) {
    std::vector<uint8_t> block(12 + 2 * kEventRecordSize + 2 * kEventConditionSize + kEventActionSize, 0);
    uint8_t* b = block.data();
    put_u32le(b, 2);
    put_u32le(b + 4, 2);
    put_u32le(b + 8, 1);
    uint8_t* ev = b + 12;  // event 0: its one condition at 5 leaves the table of two
    put_u32le(ev, EVENT_REPEAT);
    put_u32le(ev + 4, 5);
    for (int32_t k = 0; k < 4; ++k) put_u16le(ev + 12 + 2 * k, uint16_t(-3 + 700 * k));
    ev[20] = 1, ev[21] = 1, ev[22] = 1, ev[23] = 0x5A;
    ev[kEventRecordSize + 21] = 2;  // event 1: both conditions, no action
    uint8_t* cd = b + 12 + 2 * kEventRecordSize;
    const uint32_t words[6] = {COND_NEGATE, EVCOND_VARIABLE, 2, uint32_t(-7), 9, uint32_t(-1)};
    for (int32_t k = 0; k < 6; ++k) put_u32le(cd + 4 * k, words[k]);
    cd[31] = 0xEE;
    uint8_t* ac = cd + 2 * kEventConditionSize;
    for (int32_t k = 0; k < 8; ++k) put_u32le(ac + 4 * k, uint32_t(k < 3 ? 0x11 + k : -100 - k));
    size_t offset = 0;
    ASSERT_EQ(1, event_Load(b, block.size(), &offset));
    ASSERT_EQ(0, event_State.events[0].bound);
    ASSERT_EQ(1, event_State.events[1].bound);
    const std::vector<MissionEvent> events = event_State.events;
    const std::vector<EventCondition> conditions = event_State.conditions;
    const std::vector<EventAction> actions = event_State.actions;
    std::vector<uint8_t> f = saved();
    put_u32le(f.data() + get_u32le(f.data() + 216 + 16 * 19) + 4, 0);  // event 0 now starts at condition 0
    for (MissionEvent& e : event_State.events) e.delay = e.rearmCountdown = 0, e.reserved = 0;
    std::memset(event_State.conditions.data(), 0, sizeof(EventCondition) * conditions.size());
    std::memset(event_State.actions.data(), 0, sizeof(EventAction) * actions.size());
    ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
    for (size_t i = 0; i < events.size(); ++i) {
        const MissionEvent &was = events[i], &now = event_State.events[i];
        EXPECT_EQ(was.flags, now.flags);
        EXPECT_EQ(i == 0 ? 0u : was.firstCondition, now.firstCondition);
        EXPECT_EQ(was.firstAction, now.firstAction);
        EXPECT_EQ(was.rearmCountdown, now.rearmCountdown);
        EXPECT_EQ(was.rearmTime, now.rearmTime);
        EXPECT_EQ(was.delayCountdown, now.delayCountdown);
        EXPECT_EQ(was.delay, now.delay);
        EXPECT_EQ(was.fired, now.fired);
        EXPECT_EQ(was.conditionCount, now.conditionCount);
        EXPECT_EQ(was.actionCount, now.actionCount);
        EXPECT_EQ(was.reserved, now.reserved);
        EXPECT_EQ(1, now.bound) << i;
        EXPECT_EQ(event_State.conditions.data(), now.conditions) << i;
    }
    EXPECT_EQ(-3, event_State.events[0].rearmCountdown);
    EXPECT_EQ(0, std::memcmp(conditions.data(), event_State.conditions.data(), sizeof(EventCondition) * 2));
    EXPECT_EQ(0, std::memcmp(actions.data(), event_State.actions.data(), sizeof(EventAction)));
    EXPECT_EQ(-103, event_State.actions[0].target);
}

// Two soldiers of one animation map: the first walks with a reload queued, the second idles.
class SavedPoses : public SavedGames {
protected:
    void SetUp() override {
        SavedGames::SetUp();
        for (const char* name : {"r", "i1", "i2", "w1", "w2", "reload"}) {
            const std::vector<uint8_t> bad = fixtures::badFile(fixtures::badSwing(3, 30, 15, true, 90.0f, {}));
            ASSERT_TRUE(testutil::writeFile(dir.file(std::string(name) + ".bad"), bad.data(), bad.size()));
        }
        const std::vector<uint8_t> map = fixtures::admFile({{"anim_reset", {"r"}},
                                                            {"anim_idle", {"i1", "i2"}},
                                                            {"anim_walk_forward", {"w1", "w2"}},
                                                            {"anim_reload", {"reload"}}},
                                                           false);
        ASSERT_TRUE(testutil::writeFile(dir.file("m.adm"), map.data(), map.size()));
        animmap_Init();
        animmap_Load("m", kAnimMapSeed, nullptr);
        other().def_index = 1;
        ASSERT_NE(nullptr, animmap_CreateInstance(&person()));
        ASSERT_NE(nullptr, animmap_CreateInstance(&other()));
    }
    void TearDown() override {
        animmap_Shutdown();
        other() = DCB{};
        SavedGames::TearDown();
    }
    static DCB& other() { return dcb_Arrays.people[1]; }
    static void step(DCB& p, int32_t n) {
        AnimMotion m{};
        for (int32_t i = 0; i < n; ++i) anim_Update(&m, p.anim, &p);
    }
};

// What of an animation instance a saved game keeps and gives back (the weight of a cross-fade
// only while one runs).
struct SavedPose {
    int32_t action, fadeLeft, lastBottom;
    const SequenceRecord* sequence;
    const BonesData *bones, *trackBones, *nextBones;
    float phase, rate, nextPhase, fadeWeight;
    uint32_t flags;
    bool operator==(const SavedPose&) const = default;
};
SavedPose savedPoseOf(const AnimInstance& a) {
    return {a.action,
            a.fade_left,
            a.last_bottom,
            a.sequence,
            a.bones,
            a.track.bones,
            a.next_track.bones,
            a.track.phase,
            a.track.rate,
            a.next_track.phase,
            a.next_track.bones ? a.fade_weight : 0.0f,
            a.track.flags};
}

// A person whose animation the file does not hold (no block, or an action no map has) settles
// into the action it was saved with, keeping its requested and queued actions and the map's
// variant rings; a person whose animation came back goes on exactly from its saved pose.
TEST_F(SavedPoses, APoseTheFileLacksSettlesAndARestoredOneStays) {
    struct Case {
        const char* what;
        int32_t action;   // written over the first person's saved action
        bool wholeBlock;  // the whole animation block cleared
    } cases[] = {
        {"no animation block", 0, true},
        {"a negative action", -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        person().goal_id = ACT_WALK, person().orders = ACT_RELOAD;
        other().goal_id = ACT_IDLE, other().orders = 0;
        step(person(), 30);
        step(other(), 40);
        ASSERT_EQ(ACT_WALK, person().anim->action);
        const SavedPose otherSaved = savedPoseOf(*other().anim);
        mission_State.savesLeft = 3;
        std::vector<uint8_t> f = saved();
        const uint32_t people = get_u32le(f.data() + 216 + 2 * 16);
        if (c.wholeBlock) std::fill(f.begin() + people + 1360, f.begin() + people + 1416, uint8_t{0});
        else put_i32le(f.data() + people + 1360, c.action);
        // The restarted mission stands them elsewhere: the first mid-way into its idle, the
        // second a few steps on into a walk.
        person().goal_id = ACT_IDLE, other().goal_id = ACT_WALK;
        step(person(), 3);
        step(other(), 5);
        ASSERT_EQ(ACT_IDLE, person().anim->action);
        SequenceRecord* const walkRing = person().anim->slots[ACT_WALK];
        const uint32_t events = anim_State.lastEvents;
        ASSERT_EQ(1, save_ReadImage(f)) << save_State.lastError;
        const AnimInstance& a = *person().anim;
        EXPECT_EQ(ACT_WALK, a.action) << "it shows the action it was saved with";
        EXPECT_EQ(nullptr, a.next_track.bones) << "settled: no cross-fade left";
        EXPECT_TRUE(a.track.bones == a.bones && a.track.phase >= 0.0f && a.track.phase <= 1.0f);
        EXPECT_EQ(ACT_WALK, person().goal_id);
        EXPECT_EQ(ACT_RELOAD, person().orders) << "the queued reload waits for the game's own steps";
        EXPECT_EQ(walkRing, a.slots[ACT_WALK]) << "the next walker gets the variant it would have";
        EXPECT_EQ(events, anim_State.lastEvents);
        EXPECT_TRUE(otherSaved == savedPoseOf(*other().anim)) << "the restored pose is not touched";
        EXPECT_EQ(ACT_IDLE, other().goal_id);
    }
}

}  // namespace
