// Mission files: the layout read field by field, the checks on every count and length, the
// record filters, sub-weapons, groups, the header readers and the object report.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bms_writer.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "engine/util.h"
#include "scratch.h"
#include "server/game_info.h"
#include "textbank_writer.h"
#include "world/element.h"
#include "world/world_state.h"
#include "world_fixture.h"

using namespace worldtest;
using fixtures::BmsMission;
using fixtures::BmsObject;

namespace {

// Builds a placed record with just an item id and a mission id; the other fields keep the defaults
// of BmsObject, so a test sets by hand just what it is about. The ids stand for fixture
// definitions: 1200 gives kJeep, 3100 kBarrel and 3200 kFlag, while 9999 has no definition and
// loads as an empty slot.
BmsObject object(int32_t id, int32_t missionId = 0) {
    BmsObject o;
    o.itemId = id;
    o.missionId = missionId;
    return o;
}

// Writes the mission to memory and loads it from there, giving back the loader's result: 1 when it
// was accepted, 0 when it was refused. Text that the loader reports can be read afterwards in the
// fixture's logLines and boxes.
int load(const BmsMission& m) {
    const std::vector<uint8_t> bytes = fixtures::bmsFile(m);
    return world_LoadMissionImage(bytes.data(), bytes.size());
}

using MissionTest = WorldTest;

// Follows one value of each kind from the written file into the world state. The byte count is
// checked first, so a change in the writer's layout shows up there and not as a wrong field
// further down.
TEST_F(MissionTest, SmallestFileWithOneItemAndOneBox) {
    BmsMission m;
    BmsObject jeep = object(1200, 77);
    jeep.pos[0] = 0xA0000, jeep.pos[1] = 0x140000, jeep.pos[2] = 0x50000;
    m.items = {jeep};
    m.paths = {{0, {0}}};
    m.groups = {{3, {5, 6, 7}}};
    // The corners are mixed on purpose: x runs from 10 down to -10 and z from 30 down to 20, while
    // y already rises from -5 to 5. The loader has to sort each axis by itself, which gives min
    // (-10, -5, 20) and max (10, 5, 30).
    m.boxes = {{{10, -5, 30}, {-10, 5, 20}, 9}};
    const std::vector<uint8_t> bytes = fixtures::bmsFile(m);
    ASSERT_EQ(20940u, bytes.size());
    ASSERT_EQ(1, world_CheckMissionImage(bytes.data(), bytes.size()));
    // The checksum is taken over the whole image and is already set by the check alone, before the
    // mission is loaded.
    EXPECT_EQ(util_Crc32(bytes.data(), static_cast<int32_t>(bytes.size())), world_GetMissionCrc());
    ASSERT_EQ(1, world_LoadMissionImage(bytes.data(), bytes.size()));
    ASSERT_EQ(1, dcb_Arrays.itemCount);
    const DCB& o = dcb_Arrays.items[0];
    EXPECT_EQ(kJeep, o.def_index);
    EXPECT_EQ(0xA0000, o.pos[0]);
    EXPECT_EQ(0x140000, o.pos[1]);
    EXPECT_EQ(0x50000, o.pos[2]);
    // The record leaves its heading at the default, and heading 0 becomes a quarter turn, as
    // HeadingsBecomeBinaryYaws works out.
    EXPECT_EQ(0x40000000, o.yaw);
    EXPECT_EQ(77, o.mission_id);
    EXPECT_EQ(0x1, world_State.markerPaths[0].flags);
    EXPECT_EQ(5, world_State.groups[3].status);
    EXPECT_EQ(6, world_State.groups[3].valueA);
    EXPECT_EQ(7, world_State.groups[3].valueB);
    ASSERT_EQ(1, world_State.boxCount);
    const MissionBox& b = world_State.boxes[0];
    EXPECT_EQ((std::vector<int32_t>{-10, -5, 20, 10, 5, 30, 9}),
              (std::vector<int32_t>{b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2], b.kind}));
    // These are the message boxes the fixture collects, not the mission's boxes: a good file must
    // load without one.
    EXPECT_TRUE(boxes.empty());
}

// A placed vehicle is whole at the start: before, every placed object began with 0 hit points and
// a jeep was destroyed by its first damage test.
TEST_F(MissionTest, PlacedObjectsStartWithTheirDefinitionsHitPoints) {
    // Hit points are taken from the definition while the mission loads, so these must be set
    // before load(). The barrel's 0 shows that a definition without hit points stays at 0 and gets
    // no substitute value.
    itemdef_Get(kJeep)->hp = 400;
    itemdef_Get(kBarrel)->hp = 0;
    itemdef_Get(kSoldier)->hp = 120;
    BmsMission m;
    m.items = {object(1200), object(3100)};
    m.decorations = {object(1200)};
    m.people = {object(10)};
    ASSERT_EQ(1, load(m));
    EXPECT_EQ((std::vector<int32_t>{400, 0, 400, 120}),
              (std::vector<int32_t>{dcb_Arrays.items[0].hit_points, dcb_Arrays.items[1].hit_points,
                                    dcb_Arrays.decorations[0].hit_points, dcb_Arrays.people[0].hit_points}));
}

// A full turn is 2^32 and the direction is reversed with a quarter turn's offset: yaw = (90 -
// degrees) / 360 of a turn. So 180 gives -90 degrees, which is 0xC0000000, and both 270 and -90
// land on the half turn 0x80000000.
TEST_F(MissionTest, HeadingsBecomeBinaryYaws) {
    const struct {
        int32_t degrees;
        uint32_t yaw;
    } cases[] = {{90, 0}, {180, 0xC0000000u}, {0, 0x40000000u}, {270, 0x80000000u}, {-90, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(c.yaw, static_cast<uint32_t>(world_HeadingToYaw(c.degrees))) << c.degrees;
    // Whole turns apart, even where the intermediate product passes 32 bits.
    EXPECT_EQ(world_HeadingToYaw(98), world_HeadingToYaw(98 + 91 * 360));
    // Neither 98 nor -100 degrees is a whole number of yaw units, so these two checks also need
    // the rounding to come out the same after the extra turns, below zero as well as above.
    EXPECT_EQ(world_HeadingToYaw(-100), world_HeadingToYaw(-100 - 5000 * 360));
}

// A record that is filtered out still uses up its slot: itemCount stays 1 and the slot's def_index
// is 0. Later records therefore keep the index they have in the file.
TEST_F(MissionTest, RecordFiltersLeaveTheSlotFreeButCounted) {
    const struct {
        int networked;
        int32_t id;
        uint32_t flags;
        int32_t maxPlayers;
        int32_t expectDef;
    } cases[] = {
        {0, 3100, 0x80, 0, 0},       {1, 3100, 0x80, 8, kBarrel}, {1, 3100, 0x40, 8, 0},
        {0, 3100, 0x40, 0, kBarrel}, {0, 3100, 0x10, 0, 0},       {1, 3100, 0x10, 3, 0},
        {1, 3100, 0x10, 4, kBarrel}, {1, 3100, 0x20, 6, 0},       {1, 3100, 0x20, 5, kBarrel},
        {1, 5305, 0, 8, 0},          {0, 3200, 0, 0, 0},          {0, 9999, 0, 0, 0},
    };
    // Flag 0x80 drops the record outside network games and 0x40 drops it inside them. With 0x10 it
    // needs at least fewestPlayers, so 3 fails and 4 passes; with 0x20 it allows at most
    // mostPlayers, so 5 passes and 6 fails. Item 5305 is dropped in a network game, 3200 outside
    // one, and 9999 has no definition.
    for (const auto& c : cases) {
        server_SetNetworked(c.networked);
        gameinfo_State.maxPlayers = c.maxPlayers;
        BmsMission m;
        BmsObject o = object(c.id);
        o.flags = c.flags;
        // Both limits are set in every row but count only with their flag: the 0x80 row keeps its
        // barrel at 8 players although mostPlayers is 5, and the 0x40 row keeps it at 0 players.
        o.fewestPlayers = 4;
        o.mostPlayers = 5;
        m.items = {o};
        ASSERT_EQ(1, load(m));
        EXPECT_EQ(1, dcb_Arrays.itemCount);
        EXPECT_EQ(c.expectDef, dcb_Arrays.items[0].def_index) << c.id << " flags " << c.flags;
    }
}

// With four teams the flag object is kept in game types 1, 3 and 8 and dropped in type 2. The
// second half turns to sides: with two teams, an object of side 3 has no team to belong to and its
// slot stays empty.
TEST_F(MissionTest, FourTeamObjectsOnlyInFourTeamGames) {
    server_SetNetworked(1);
    gameinfo_State.numTeams = 4;
    for (int32_t type : {1, 3, 8, 2}) {
        gameinfo_State.gameType = type;
        BmsMission m;
        m.items = {object(3200)};
        ASSERT_EQ(1, load(m));
        EXPECT_EQ(type == 2 ? 0 : kFlag, dcb_Arrays.items[0].def_index) << type;
    }
    // The game type is still 2 here, the last value of the loop above; only the team count
    // changes.
    gameinfo_State.numTeams = 2;
    BmsMission m;
    BmsObject sideThree = object(3100);
    sideThree.side = 3;
    m.items = {sideThree};
    ASSERT_EQ(1, load(m));
    EXPECT_EQ(0, dcb_Arrays.items[0].def_index);
}

// The loader and the checker must agree on each file, while the header reader is stricter: version
// 18 loads as a mission, but its header is refused. Version 16 and a wrong third letter are
// refused by all three.
TEST_F(MissionTest, VersionsAndMagic) {
    testutil::ScratchDir dir;
    const struct {
        int8_t version;
        const char* magic;
        int load, header;
    } cases[] = {{17, "BMS", 1, 1}, {18, "BMS", 1, 0}, {16, "BMS", 0, 0}, {17, "BMX", 0, 0}};
    for (const auto& c : cases) {
        BmsMission m;
        m.version = c.version;
        std::vector<uint8_t> bytes = fixtures::bmsFile(m);
        // Copies three letters without a terminating zero, so the bytes after the magic stay as
        // the writer left them.
        std::memcpy(bytes.data(), c.magic, 3);
        const std::string path = dir.file("m.bms");
        ASSERT_TRUE(fixtures::writeBytes(path, bytes));
        EXPECT_EQ(c.load, world_LoadMissionObjects(path.c_str(), 1)) << int(c.version);
        EXPECT_EQ(c.load, world_CheckMissionFile(path.c_str(), 1));
        uint8_t header[kMissionHeaderSize];
        // The buffer starts full of 0xEE, so the zeros expected after a refusal can only come from
        // the reader clearing it. A caller that ignores the result then sees an empty header, not
        // leftover bytes.
        std::memset(header, 0xEE, sizeof header);
        EXPECT_EQ(c.header, world_ReadMissionHeaderFile(path.c_str(), header));
        if (!c.header) {
            EXPECT_EQ(0, header[0] | header[3] | header[615]);
        }
    }
    EXPECT_EQ(0, world_LoadMissionObjects(dir.file("missing.bms").c_str(), 1));
    // The comma operator runs the check first and reads the checksum after it; as two separate
    // arguments their order would not be fixed. A file that can't be opened leaves
    // kMissionCrcNone.
    EXPECT_EQ(kMissionCrcNone, (world_CheckMissionFile(dir.file("missing.bms").c_str(), 1), world_GetMissionCrc()));
    EXPECT_STREQ("No Name Loaded", world_State.missionHeader.name);
}

// Each block is copied only if it fits the size passed for its buffer. The first block has 3
// bytes: with room for 8 the read succeeds, with room for 2 the whole call returns 0.
TEST_F(MissionTest, InformationBlocksReadWithinTheirBuffers) {
    testutil::ScratchDir dir;
    BmsMission m;
    m.info1 = {1, 2, 3};
    m.info2 = {9, 8};
    m.items = {object(1200)};
    const std::string path = dir.file("info.bms");
    ASSERT_TRUE(fixtures::writeBytes(path, fixtures::bmsFile(m)));
    uint8_t header[kMissionHeaderSize], a[8] = {}, b[8] = {};
    ASSERT_EQ(1, world_ReadMissionInfoFile(path.c_str(), header, a, sizeof a, b, sizeof b));
    EXPECT_EQ(3, a[2]);
    EXPECT_EQ(8, b[1]);
    EXPECT_EQ(0, world_ReadMissionInfoFile(path.c_str(), header, a, 2, b, sizeof b));
    // The object loader has no use for the two blocks here, but must still find the jeep in a file
    // where they are not empty.
    ASSERT_EQ(1, world_LoadMissionObjects(path.c_str(), 1));
    EXPECT_EQ(kJeep, dcb_Arrays.items[0].def_index);
}

// One record over a limit is not a failed load: the loader returns 1, shows one message per list
// and keeps the first 1200 items and 768 markers. The file has no decorations or waypoints, so
// anything found in those lists would be a surplus record written outside its own.
TEST_F(MissionTest, CountsOverTheLimitsAreReportedAndNeverOverrun) {
    BmsMission m;
    m.items.assign(1201, object(3100));
    m.markers.assign(769, object(4000));
    ASSERT_EQ(1, load(m));
    EXPECT_EQ((std::vector<std::string>{"Error|Too many items 1201 (max is 1200)",
                                        "Error|Too many markers 769 (max is 768)"}),
              boxes);
    EXPECT_EQ(1200, dcb_Arrays.itemCount);
    EXPECT_EQ(768, dcb_Arrays.markerCount);
    EXPECT_EQ(0, dcb_Arrays.decorations[0].def_index);
    EXPECT_EQ(0, dcb_Arrays.waypoints[0].def_index);
    // Items plus sub-weapons stop at the array's end.
    BmsMission full;
    // Each 1300 item brings one gun, so 1199 of them would need 2398 slots. One slot is left after
    // the placed items; the first gun takes index 1199 and the others are dropped.
    full.items.assign(1199, object(1300));
    ASSERT_EQ(1, load(full));
    EXPECT_EQ(1200, dcb_Arrays.itemCount);
    EXPECT_EQ(kGun, dcb_Arrays.items[1199].def_index);
    EXPECT_EQ(0, dcb_Arrays.decorations[0].def_index);
}

// Each row damages one length or count in a file that otherwise holds a good jeep and a good box.
// The load must return 0, leave no item behind, not even the good jeep, and log something. Counts
// near 0x7FFFFFFF matter because multiplying them by a record size passes 32 bits, and negative
// ones because they are below any upper limit.
TEST_F(MissionTest, HostileLengthsAreErrors) {
    const auto cases = std::vector<std::pair<const char*, void (*)(BmsMission&)>>{
        {"cut short", [](BmsMission& m) { m.truncate = 1; }},
        {"cut in records", [](BmsMission& m) { m.truncate = 17000 + 36 + 4 + 12 + 640 + 2048; }},
        {"item count", [](BmsMission& m) { m.countOverride[0] = 50000000; }},
        {"negative count", [](BmsMission& m) { m.countOverride[3] = -1; }},
        {"area count", [](BmsMission& m) { m.areaCountOverride = 30000; }},
        {"negative areas", [](BmsMission& m) { m.areaCountOverride = -2; }},
        {"info length", [](BmsMission& m) { m.info1LengthOverride = 32000; }},
        {"negative info", [](BmsMission& m) { m.info2LengthOverride = -5; }},
        {"box count", [](BmsMission& m) { m.boxCountOverride = 0x7FFFFFFF; }},
        {"negative boxes", [](BmsMission& m) { m.boxCountOverride = -1; }},
        {"event count", [](BmsMission& m) { m.eventCountOverride = 0x7FFFFFF0; }},
    };
    for (const auto& [name, mutate] : cases) {
        BmsMission m;
        m.items = {object(1200)};
        m.boxes = {{{0, 0, 0}, {1, 1, 1}, 0}};
        mutate(m);
        // Cleared per case, so that the log check below can't pass on a line from the case before.
        logLines.clear();
        EXPECT_EQ(0, load(m)) << name;
        EXPECT_EQ(0, dcb_Arrays.itemCount) << name;
        EXPECT_EQ(0, dcb_Arrays.items[0].def_index) << name;
        EXPECT_FALSE(logLines.empty()) << name;
    }
}

TEST_F(MissionTest, WaypointsAreasMarkersAndPeople) {
    BmsMission m;
    BmsObject wp = object(6005), wp3 = object(6005), area = object(6006), named = object(6088);
    wp.waypointId = 4;
    wp.delay1 = 3;
    wp.flags = MOBJ_WAYPOINT_FLAG;
    wp3.radius = 3;
    area.waypointId = 9;
    m.markers = {wp, wp3, area, object(4000)};
    BmsObject soldier = object(10);
    soldier.aiName = "sentry01";
    // The bits are not copied as they stand: 0x4 and 0x4000 both miss from person_ext->flags,
    // which reads 0x40008. Other effects of the record show up in class_state, orders and the
    // object's own flags.
    soldier.flags = 0x4 | 0x4000 | MOBJ_ALERT_START | MOBJ_NO_HIT_POINTS;
    soldier.group = 2;
    soldier.orderKind = 3;
    soldier.orderValue = 4;
    m.people = {soldier};
    ASSERT_EQ(1, load(m));
    const DCB* mk = dcb_Arrays.markers;
    EXPECT_EQ(0x10000, mk[0].radius);
    EXPECT_EQ(4, mk[0].goal_id);
    EXPECT_EQ(3 * 62, mk[0].timer);
    EXPECT_EQ(1, mk[0].mission_bytes[1]);
    EXPECT_EQ(0x30000, mk[1].radius);
    EXPECT_EQ(0x10000, mk[2].radius);
    EXPECT_EQ(9, mk[2].goal_id);
    EXPECT_EQ(0, mk[3].radius);
    // The rolling decision counter: +11 modulo 60 per created object.
    EXPECT_EQ((std::vector<int32_t>{0, 11, 22, 33}),
              (std::vector<int32_t>{mk[0].class_state.decide_steps, mk[1].class_state.decide_steps,
                                    mk[2].class_state.decide_steps, mk[3].class_state.decide_steps}));
    const DCB& p = dcb_Arrays.people[0];
    ASSERT_NE(nullptr, p.person_ext);
    EXPECT_STREQ("sentry01", p.person_ext->ai_name);
    EXPECT_EQ(0x8u | 0x40000u, p.person_ext->flags);
    EXPECT_EQ(0x14000000, p.class_state.words[0]);
    EXPECT_EQ(0x10000, p.orders);
    EXPECT_TRUE(p.flags & DCB_NO_HIT_POINTS);
    // A record with an order kind switches the order on, with kind and value in order_value1 and
    // order_value2. class_AdvanceWaypoint reads the same pair as a path number and the entry
    // within that path.
    EXPECT_EQ(1, p.person_ext->order_switch);
    EXPECT_EQ(3, p.person_ext->order_value1);
    EXPECT_EQ(4, p.person_ext->order_value2);
    EXPECT_EQ(2, p.group);
}

// The lookup key is built from a prefix and a three-digit number: waypoint 4 asks for
// STRWPNAME004, name number 7 for STRNAME007. "A Very Long Way" is exactly the first 15 characters
// of its entry.
TEST_F(MissionTest, TextBankNamesAreCutToFifteen) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::writeTextBank(dir.file("t.bin"), {{"WPNames", {{"STRWPNAME004", "A Very Long Waypoint"}}},
                                                            {"PeopleNames", {{"STRNAME007", "Sergeant"}}}}));
    TextBank* bank = text_LoadBank(dir.file("t.bin").c_str(), 1);
    ASSERT_NE(nullptr, bank);
    MissionObject r{};
    r.itemId = 6005;
    r.waypointId = 4;
    DCB slot{};
    dcb_CreateFromMission(&slot, &r, bank);
    EXPECT_STREQ("A Very Long Way", slot.name);
    // waypointId is still 4, but 3100 is no waypoint, so the name now comes from the people's
    // names and replaces the one already in the slot.
    r.itemId = 3100;
    r.nameNumber = 7;
    dcb_CreateFromMission(&slot, &r, bank);
    EXPECT_STREQ("Sergeant", slot.name);
    mem_Free(bank);
}

// The second item brings link number 2 from the file. The items without one take the lowest number
// not in use: the first gets 1, and the third gets 3 because 2 is taken.
TEST_F(MissionTest, SubWeaponsTakeTheLowestFreeLinkNumbers) {
    BmsMission m;
    BmsObject linked = object(1300);
    linked.linkNumber = 2;
    m.items = {object(1300), linked, object(1300)};
    ASSERT_EQ(1, load(m));
    ASSERT_EQ(6, dcb_Arrays.itemCount);
    const DCB* it = dcb_Arrays.items;
    EXPECT_EQ(1, it[0].link_group);
    EXPECT_EQ(2, it[1].link_group);
    EXPECT_EQ(3, it[2].link_group);
    // Guns are added after all placed items, in the order of their owners: item i has its gun at 3
    // + i, which points back to it and shares its link number.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kGun, it[3 + i].def_index);
        EXPECT_EQ(&it[i], it[3 + i].parent);
        EXPECT_EQ(1, it[3 + i].subweapon_slot);
        EXPECT_EQ(it[i].link_group, it[3 + i].link_group);
    }
}

// Each door takes two neighbouring animation elements, so the second door starts at 2 and also
// owns element 3. The object keeps its first element in kDoorSlotWord, and the elements point back
// to the object.
TEST_F(MissionTest, DoorsTakeElementSlots) {
    BmsMission m;
    m.decorations = {object(2300), object(2300)};
    ASSERT_EQ(1, load(m));
    EXPECT_EQ(0, dcb_Arrays.decorations[0].class_state.words[kDoorSlotWord]);
    EXPECT_EQ(2, dcb_Arrays.decorations[1].class_state.words[kDoorSlotWord]);
    EXPECT_EQ(&dcb_Arrays.decorations[1], world_State.animElements[3].object);
    EXPECT_EQ(2, world_State.animElements[3].door);
    EXPECT_EQ(0x1000, world_State.animElements[3].rate);
}

TEST_F(MissionTest, GroupCountsAndMarkerPaths) {
    BmsMission m;
    BmsObject a = object(3100), b = object(3100), c = object(3100), stray = object(3100);
    a.group = 0;
    b.group = c.group = 5;
    stray.group = 70;
    m.items = {a, b, c, stray};
    m.markers = {object(4000), object(4000)};
    // The first path names marker 5, though only two markers exist, and the second names -1; both
    // are there for the null results at the end.
    m.paths = {{0, {1, 0, 5}}, {0, {-1}}};
    ASSERT_EQ(1, load(m));
    // Set by hand, so that the count of living members does not depend on the hit points of the
    // barrel definition.
    for (int i = 0; i < 4; ++i) dcb_Arrays.items[i].hit_points = 5;
    dcb_Arrays.items[2].flags |= DCB_DESTROYED;
    // The first count takes every member as alive, even the item already marked destroyed: total
    // and alive are both 2. Only world_CountGroupMembers looks at the state and brings alive down
    // to 1. Group 0 gets no counts although an item carries it.
    world_InitGroupCounts();
    EXPECT_EQ(0, world_State.groups[0].total);
    EXPECT_EQ(2, world_State.groups[5].total);
    EXPECT_EQ(2, world_State.groups[5].alive);
    world_CountGroupMembers();
    EXPECT_EQ(1, world_State.groups[5].alive);
    EXPECT_EQ(0, world_State.groups[0].alive);
    EXPECT_EQ(1, world_State.groups[5].recount);
    EXPECT_FALSE(logLines.empty());
    world_SetGroupStatus2(5);
    world_SetGroupStatus1(64);
    EXPECT_EQ(2, world_State.groups[5].status);
    // Entry 0 of path 0 names marker 1. The others give null for different reasons: marker 5 does
    // not exist, entry 3 is past the path's end, -1 names no marker, and path 128 is out of range.
    EXPECT_EQ(&dcb_Arrays.markers[1], world_MarkerPathEntry(0, 0));
    EXPECT_EQ(nullptr, world_MarkerPathEntry(0, 2));
    EXPECT_EQ(nullptr, world_MarkerPathEntry(0, 3));
    EXPECT_EQ(nullptr, world_MarkerPathEntry(1, 0));
    EXPECT_EQ(nullptr, world_MarkerPathEntry(128, 0));
}

// A person with an AI name gets the "new" line and one without gets the "old" line. The item
// without a definition is still counted and still gets a line, so the totals match the slots and
// not the usable objects.
TEST_F(MissionTest, ObjectReportText) {
    BmsMission m;
    BmsObject soldier = object(10), plain = object(10);
    soldier.aiName = "alpha";
    m.people = {soldier, plain};
    m.items = {object(1200), object(9999)};
    ASSERT_EQ(1, load(m));
    testutil::ScratchDir dir;
    const std::filesystem::path here = std::filesystem::current_path();
    // The report goes to a relative name, so the test moves into the scratch directory. It moves
    // back before the first check, since a failed ASSERT returns at once and would leave later
    // tests in the wrong directory. The report's .txt ending becomes .nfo.
    std::filesystem::current_path(dir.path());
    const int written = world_WriteObjectReport("missionreport01.txt");
    std::filesystem::current_path(here);
    ASSERT_EQ(1, written);
    std::ifstream in(dir.file("missionreport01.nfo"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(
        "\nNumber of OITEMS (people and players):\t2\n\n"
        "Item AI (new):\tgnrc\talpha\nItem AI (old):\tgnrc\n"
        "\nNumber of MITEMS (vehicles and moving things):\t2\n\n"
        "Item Static:\t      gnrc jeep\nItem CRASH PREVENTION/n"
        "\nNumber of DITEMS (static things):\t0\n\n\n\n",
        text.str());
}

// The counters are added up, taken times 0.25 and the factor, and divided by the divisor: 12
// counters of 4 give 48, then 12, 36 and at last 18.
TEST_F(MissionTest, ScoreUsesTheRatingBytes) {
    BmsMission m;
    m.ratingDivisor = 2;
    m.ratingFactor = 3;
    ASSERT_EQ(1, load(m));
    for (int32_t& c : mission_ScoreCounters) c = 4;
    EXPECT_DOUBLE_EQ(12 * 4 * 0.25 * 3 / 2, world_GetMissionScore());
    // The sum is now -1000 + 44 = -956; a negative score is reported as 0. The counters are
    // global, so the test sets them back to 0 at the end.
    mission_ScoreCounters[0] = -1000;
    EXPECT_DOUBLE_EQ(0.0, world_GetMissionScore());
    for (int32_t& c : mission_ScoreCounters) c = 0;
}

}  // namespace
