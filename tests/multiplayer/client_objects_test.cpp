// The client's object messages: creations fill their slots and raise the high-water counts, an
// occupied person slot is refused with its error line, every index and count is checked (a bad
// one drops the message whole), removals and deaths, the death-list query, relayed rounds.
#include "client/client_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "character/combat.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_roster.h"
#include "client/client_text.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Positions are multiples of 0x10000, so 3 * kCotU is 0x30000 both in the message and in the
// object that comes out of it.
constexpr int32_t kCotU = 0x10000;
// The values double as definition indices, because SetUp grows the definitions in this order.
// Index 0 stays a placeholder: a slot whose def_index is 0 counts as empty, so no test object may
// use it.
enum CotItem { kCotUnused, kCotSoldier, kCotCrate, kCotMarker, kCotCount };
using CotHandler = void (*)(void*, const uint8_t*, int);

// Each test builds a payload with the wire writers, hands it straight to a handler and reads the
// result from the global object arrays. All of that state is global, so SetUp rebuilds the
// definitions, arrays, console and outgoing queue, and TearDown releases them. The tests start as
// a networked client that is not the host.
struct ClientObjects : ::testing::Test {
    void SetUp() override {
        math_InitSinTable();
        itemdef_FreeAll();
        const struct {
            const char* name;
            int32_t category;
            uint32_t attributes;
        } items[kCotCount] = {
            {"unused", 6, 0}, {"soldier", ITEM_PERSON, ITEMATTR_AIDATA}, {"crate", 6, 0}, {"marker", 4, 0}};
        // Definition i gets id 700 + i, so the crate at index 2 travels as 702. Messages carry the
        // id and objects keep the index; the tests compare the two through this fixed offset.
        for (int32_t i = 0; i < kCotCount; ++i) {
            ItemDef* d = itemdef_Grow();
            std::strncpy(d->name, items[i].name, sizeof d->name - 1);
            d->id = 700 + i;
            d->category = items[i].category;
            d->attributes = items[i].attributes;
            d->hp = 100;
        }
        // A fatal failure here skips the test body, which would otherwise write into arrays that
        // were never allocated.
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        player_Reset();
        console_Reset();
        client_ClearOutgoing();
        // The handlers count dropped messages here and the tests compare against absolute values,
        // so a count left by an earlier test would break them. The load stage starts at 0 for the
        // same reason.
        client_State.refused = 0;
        client_State.loadStage = 0;
        clientobj_Reset();
        // Networked and not host is the role whose handlers accept the server's objects. The
        // removal test later switches to host to show the other side.
        server_SetNetworked(1);
        server_SetHost(0);
        localplayer_State.hasLocalPlayer = 1;
    }
    void TearDown() override {
        dcb_FreeArrays();
        itemdef_FreeAll();
        netmode_Reset();
    }
    // The handlers take a context pointer first; these tests have none to give and pass null. The
    // size is the vector's exact length, so a shortened vector reaches the handler as a short
    // message.
    static void deliver(CotHandler h, const std::vector<uint8_t>& b) {
        h(nullptr, b.data(), static_cast<int>(b.size()));
    }
    // The defaults describe a valid soldier, and a test overrides just the field it wants to vary.
    // Index, ridden person and item id are parameters because the refusal and unknown-definition
    // tests need odd values there.
    static std::vector<uint8_t> person(int16_t index, int16_t ridden = 0, int16_t itemId = 700 + kCotSoldier) {
        WirePerson m{};
        m.index = index;
        m.kind = ITEM_PERSON;
        m.itemId = itemId;
        std::strcpy(m.name, "Ivo");
        m.pos[0] = 3 * kCotU;
        m.yaw = 0x40000000;
        m.side = 2;
        m.charClass = 4;
        m.ownerSlot = 1;
        m.ridden = ridden;
        std::vector<uint8_t> b(128);
        // The writer returns the length it used and the buffer is cut to it. Without the cut the
        // handler would see trailing zero bytes, and the length checks would not be exercised on a
        // real message size.
        b.resize(static_cast<size_t>(wire_WritePerson(b.data(), 128, m)));
        return b;
    }
    // The item's yaw is 16 bits on the wire and fills the upper half of the object's 32-bit yaw:
    // 0x4000 arrives as 0x40000000. With flags 0x4 the item is created dead. The carrier is a
    // person index plus one, so 5 means person 4 and 0 means nobody.
    static std::vector<uint8_t> item(int16_t slot, uint16_t carrier = 0) {
        WireItem m{};
        m.slot = slot;
        m.itemId = 700 + kCotCrate;
        m.flags = 0x4;
        m.pos[1] = 2 * kCotU;
        m.yaw = 0x4000;
        m.carrier = carrier;
        std::vector<uint8_t> b(128);
        b.resize(static_cast<size_t>(wire_WriteItem(b.data(), 128, m)));
        return b;
    }
    // Packs each value as two bytes, low byte first. 256 becomes 00 01 and -1 becomes FF FF, so
    // negative indices can be sent too.
    static std::vector<uint8_t> words(std::initializer_list<int> v) {
        std::vector<uint8_t> b;
        for (int x : v) b.push_back(static_cast<uint8_t>(x & 0xFF)), b.push_back(static_cast<uint8_t>(x >> 8));
        return b;
    }
};

// The steps build on each other: the person made first is the one that the item's carrier field
// refers to, and the load stage rises as the later messages arrive.
TEST_F(ClientObjects, CreationsFillTheirSlots) {
    deliver(client_OnCreatePerson, person(4));
    // The reference reads the live slot, so the checks after the second creation see whatever that
    // message did to it.
    const DCB& p = dcb_Arrays.people[4];
    EXPECT_EQ(kCotSoldier, p.def_index);
    EXPECT_STREQ("Ivo", p.name);
    EXPECT_EQ(3 * kCotU, p.pos[0]);
    EXPECT_EQ(0x40000000, p.yaw);
    EXPECT_EQ(2, p.side);
    EXPECT_EQ(4, p.player_index);
    EXPECT_NE(nullptr, p.person_ext);
    // The count is the highest slot used plus one, not the number of people: slot 4 alone gives 5
    // while slots 0 to 3 are empty.
    EXPECT_EQ(5, dcb_Arrays.peopleCount);
    EXPECT_EQ(4, client_State.loadStage);
    // An occupied slot is not touched.
    std::vector<uint8_t> again = person(4);
    // Byte 9 is the first letter of the name, so the repeated message says "Xvo". If the occupied
    // slot were written after all, the name would give it away.
    again[9] = 'X';
    deliver(client_OnCreatePerson, again);
    EXPECT_STREQ("Ivo", p.name);
    // The refusal shows up as a chat line on the console. It is not counted in
    // client_State.refused, which is still 0 at the end of this test.
    EXPECT_STREQ(kClientEraseError, console_State.messages[MSG_CHAT_LINES][0].text);

    deliver(client_OnCreateItem, item(7, 5));
    const DCB& i = dcb_Arrays.items[7];
    EXPECT_EQ(kCotCrate, i.def_index);
    EXPECT_EQ(0x40000000, i.yaw);
    // Carrier 5 minus one is person 4. The link is a pointer into the people array, not an index.
    EXPECT_EQ(&dcb_Arrays.people[4], static_cast<DCB*>(i.carried));
    EXPECT_EQ(0, i.hit_points) << "a dead item";
    EXPECT_TRUE(i.flags & DCB_SHOW_DEAD);
    EXPECT_EQ(8, dcb_Arrays.itemCount);

    WireMarkers mk{};
    mk.first = 3;
    mk.count = 2;
    // The second record differs in its last value, so reading the records in the wrong order would
    // show in marker 3. The 16-bit yaw 0x2000 is widened like an item's and becomes 0x20000000.
    mk.records[0] = {int16_t(700 + kCotMarker), {kCotU, 2 * kCotU, 3 * kCotU}, 0x2000, 1, 5 * kCotU, -2, 4242};
    mk.records[1] = {int16_t(700 + kCotMarker), {}, 0, 2, 0, 0, 7};
    std::vector<uint8_t> b(300);
    b.resize(static_cast<size_t>(wire_WriteMarkers(b.data(), 300, mk)));
    // The header is two 16-bit words, the first slot and the count, followed by the fixed-size
    // records.
    EXPECT_EQ(size_t(4 + 2 * WIRE_MARKER_SIZE), b.size());
    deliver(client_OnCreateMarkers, b);
    EXPECT_EQ(4242, dcb_Arrays.markers[3].mission_id);
    EXPECT_EQ(5 * kCotU, dcb_Arrays.markers[3].radius);
    EXPECT_EQ(0x20000000, dcb_Arrays.markers[3].yaw);
    // First slot 3 plus 2 records gives a high-water count of 5, again with the slots below left
    // empty.
    EXPECT_EQ(5, dcb_Arrays.markerCount);
    EXPECT_EQ(5, client_State.loadStage);
    EXPECT_EQ(0u, client_State.refused);
}

// A person whose definition is unknown ends with def_index 0 and so looks like an empty slot, yet
// it holds an extension from the shared pool. The next creation is let in and must hand that
// extension back, or the pool would lose one entry each time.
TEST_F(ClientObjects, ACreationOverADeflessPersonReleasesItsExtension) {
    // The lookup answers 0 for an id it does not know. The test depends on that, since this is how
    // the slot gets def_index 0.
    ASSERT_EQ(0, itemdef_FindById(9999));  // an item id that names no definition
    deliver(client_OnCreatePerson, person(4, 0, 9999));
    const DCB& p = dcb_Arrays.people[4];
    ASSERT_EQ(0, p.def_index);
    const PersonExt* first = p.person_ext;
    ASSERT_NE(nullptr, first);
    deliver(client_OnCreatePerson, person(4));
    EXPECT_EQ(kCotSoldier, p.def_index);
    // Two outcomes pass: the slot took the same extension again, or it took another one and the
    // first has no owner any more.
    EXPECT_EQ(nullptr, first == p.person_ext ? nullptr : first->owner);  // the first one is free again
    int owned = 0;
    // Each comparison adds 0 or 1, so the sum is the number of pool entries that name this person
    // as owner. Two would mean that the old extension leaked.
    for (const PersonExt& e : dcb_State.personExts) owned += e.owner == &p;
    EXPECT_EQ(1, owned);
}

// A record with item id 0 stops after the id. The reader must therefore step by 2 bytes there and
// by 27 for a full record; a fixed step would misread everything behind an empty record.
TEST_F(ClientObjects, AnEmptyDecorationRecordIsTwoBytes) {
    WireDecorations m{};
    m.first = 10;
    m.count = 2;
    m.records[0].itemId = 0;
    m.records[1].itemId = 700 + kCotCrate;
    m.records[1].pos[2] = 9 * kCotU;
    std::vector<uint8_t> b(128);
    b.resize(static_cast<size_t>(wire_WriteDecorations(b.data(), 128, m)));
    // 4 header bytes, 2 for the empty record and 27 for the crate make 33.
    EXPECT_EQ(size_t(4 + 2 + 27), b.size());
    deliver(client_OnCreateDecorations, b);
    EXPECT_EQ(0, dcb_Arrays.decorations[10].def_index);
    EXPECT_EQ(kCotCrate, dcb_Arrays.decorations[11].def_index);
    // The last coordinate of the second record proves that the reader stood at the right offset
    // after the short one.
    EXPECT_EQ(9 * kCotU, dcb_Arrays.decorations[11].pos[2]);
    EXPECT_EQ(12, dcb_Arrays.decorationCount);
}

// Slot 9 is filled as well so that the high-water count stands above the slot that gets cleared.
TEST_F(ClientObjects, AFullStateOfAGoneObjectClearsItsSlotOnly) {
    deliver(client_OnCreateItem, item(2));
    deliver(client_OnCreateItem, item(9));
    WireObjectState m{};
    // This message numbers objects across the whole block, people first and items after them, so
    // DCB_PEOPLE + 2 is items[2].
    m.index = static_cast<int16_t>(DCB_PEOPLE + 2);
    m.exists = 0;
    std::vector<uint8_t> b(128);
    b.resize(static_cast<size_t>(wire_WriteObjectState(b.data(), 128, m)));
    deliver(client_OnObjectState, b);
    EXPECT_EQ(0, dcb_Arrays.items[2].def_index);
    // Clearing slot 2 leaves the count at 9 + 1 = 10. Slots above the cleared one are still in
    // use, and loops bounded by the count must reach them.
    EXPECT_EQ(10, dcb_Arrays.itemCount);
    // An existing one is rebuilt from its definition.
    m.exists = 1;
    // The slot held a crate before and now takes the soldier's definition: the message decides
    // what the object is, not the slot's former content or its array.
    m.itemId = 700 + kCotSoldier;
    std::strcpy(m.name, "Ana");
    m.pos[0] = 8 * kCotU;
    // The vector was cut to the first message's length. It has to grow back before the writer is
    // told that 128 bytes are available, or the writer could run past the end.
    b.resize(128);
    b.resize(static_cast<size_t>(wire_WriteObjectState(b.data(), 128, m)));
    deliver(client_OnObjectState, b);
    EXPECT_EQ(kCotSoldier, dcb_Arrays.items[2].def_index);
    // The message sets no hit points in this test, so the 100 comes from the definition.
    EXPECT_EQ(100, dcb_Arrays.items[2].hit_points);
    EXPECT_STREQ("Ana", dcb_Arrays.items[2].name);
}

// Each row breaks a rule of its handler and must raise the refused count by exactly one while
// changing no object. Person 1 is created first as a witness: several rows name it next to a bad
// index, so a half-applied message would be seen on it.
TEST_F(ClientObjects, BadIndicesAndCountsDropTheMessage) {
    deliver(client_OnCreatePerson, person(1));
    std::vector<uint8_t> shortPerson = person(3);
    shortPerson.resize(20);
    WireDecorations dec{};
    // The first slot is valid, but two records from the last slot would end one past the array.
    // The check has to cover first plus count, not just first.
    dec.first = DCB_DECORATIONS - 1;
    dec.count = 2;
    std::vector<uint8_t> decBytes(64);
    decBytes.resize(static_cast<size_t>(wire_WriteDecorations(decBytes.data(), 64, dec)));
    WireMarkers mk{};
    mk.first = DCB_MARKERS - 1;
    mk.count = 2;
    std::vector<uint8_t> mkBytes(128);
    mkBytes.resize(static_cast<size_t>(wire_WriteMarkers(mkBytes.data(), 128, mk)));
    std::vector<uint8_t> tooMany = mkBytes;
    // Byte 2 is the low byte of the count. It now claims 11 records while the payload still holds
    // two.
    tooMany[2] = 11;
    WireObjectState os{};
    os.index = DCB_TOTAL - 1;
    os.exists = 1;
    std::vector<uint8_t> osBytes(128);
    osBytes.resize(static_cast<size_t>(wire_WriteObjectState(osBytes.data(), 128, os)));
    WireNewObject no{};
    // Index 1 lies among the people, where a thrown object may not be placed.
    no.index = 1;
    std::vector<uint8_t> noBytes(128);
    noBytes.resize(static_cast<size_t>(wire_WriteNewObject(noBytes.data(), 128, no)));
    WireRound rd{};
    rd.fireFlags = 1;
    rd.shooter = 300;
    std::vector<uint8_t> rdBytes(64);
    rdBytes.resize(static_cast<size_t>(wire_WriteRound(rdBytes.data(), 64, rd)));
    // Lists of people are the subtle rows. The death list holds a leading word 0, then person 1,
    // then 4000; the deletion list holds person 1 and then an item's index. Person 1 comes before
    // the bad entry in both, so the handler must check the complete list before it acts on the
    // first entry. Carrier 257 is one too high because the field is an index plus one.
    const struct {
        const char* what;
        CotHandler handler;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"person index 256", client_OnCreatePerson, person(DCB_PEOPLE)},
        {"person index -1", client_OnCreatePerson, person(-1)},
        {"ridden person 300", client_OnCreatePerson, person(3, 300)},
        {"short person", client_OnCreatePerson, shortPerson},
        {"item slot 1200", client_OnCreateItem, item(DCB_ITEMS)},
        {"carrier 257", client_OnCreateItem, item(3, DCB_PEOPLE + 1)},
        {"thrown into the people", client_OnCreateThrown, noBytes},
        {"decorations past the end", client_OnCreateDecorations, decBytes},
        {"markers past the end", client_OnCreateMarkers, mkBytes},
        {"eleven markers", client_OnCreateMarkers, tooMany},
        {"state of a waypoint", client_OnObjectState, osBytes},
        {"remove -1", client_OnRemoveObject, words({-1})},
        {"remove past the markers", client_OnRemoveObject, words({DCB_TOTAL - 1})},
        {"kill person 256", client_OnPersonKilled, words({DCB_PEOPLE, 3})},
        {"destroy -2", client_OnObjectDestroyed, words({-2, 0})},
        {"death list with one bad index", client_OnPeopleKilled, words({0, 1, 4000})},
        {"delete an item as a person", client_OnDeletePeople, words({1, DCB_PEOPLE + 3})},
        {"shooter 300", client_OnRelayedRound, rdBytes},
        {"respawn of person 999", client_OnRespawn, std::vector<uint8_t>(28, 0xE7)},
    };
    for (const auto& c : cases) {
        const uint32_t refused = client_State.refused;
        // A copy taken before the call. The high-water counts are compared with it, because a
        // refused creation must not raise them either.
        const DcbArrays counts = dcb_Arrays;
        c.handler(nullptr, c.payload.data(), static_cast<int>(c.payload.size()));
        EXPECT_EQ(refused + 1, client_State.refused) << c.what;
        EXPECT_EQ(counts.peopleCount, dcb_Arrays.peopleCount) << c.what;
        EXPECT_EQ(counts.itemCount, dcb_Arrays.itemCount) << c.what;
        EXPECT_EQ(counts.decorationCount, dcb_Arrays.decorationCount) << c.what;
        EXPECT_EQ(counts.markerCount, dcb_Arrays.markerCount) << c.what;
        // Person 1 must still exist and still have full hit points after every row, which covers
        // both deletion and death.
        EXPECT_EQ(kCotSoldier, dcb_Arrays.people[1].def_index) << c.what;
        EXPECT_EQ(100, dcb_Arrays.people[1].hit_points) << c.what;
    }
}

// Follows two people through a death list, a single death and both kinds of removal, then repeats
// a removal as the host.
TEST_F(ClientObjects, DeathsRemovalsAndTheDeathListQuery) {
    deliver(client_OnCreatePerson, person(0));
    deliver(client_OnCreatePerson, person(1));
    // 50 is neither dead nor the definition's 100, so a person that is left alone can be told from
    // one that was killed or rebuilt.
    dcb_Arrays.people[0].hit_points = dcb_Arrays.people[1].hit_points = 50;
    // A death list of 2 or 3 bytes asks for nothing.
    deliver(client_OnPeopleKilled, words({5}));
    deliver(client_OnPeopleKilled, {5, 0, 1});
    EXPECT_EQ(0, client_OutgoingCount);
    // Two different values, so that the answer's fields cannot be swapped without the test
    // noticing.
    client_State.loadTick = 11;
    client_State.syncTick = 22;
    // Word 40 followed by person 1: person 1 dies and person 0, who is not listed, keeps his 50.
    deliver(client_OnPeopleKilled, words({40, 1}));
    EXPECT_EQ(0, dcb_Arrays.people[1].hit_points);
    EXPECT_EQ(50, dcb_Arrays.people[0].hit_points);
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x28, client_Outgoing[0].type);
    // The answer is two 32-bit ticks and the echoed 16-bit word: 4 + 4 + 2 = 10 bytes, the load
    // tick first.
    ASSERT_EQ(10, client_Outgoing[0].size);
    EXPECT_EQ(11u, get_u32le(client_Outgoing[0].data));
    EXPECT_EQ(22u, get_u32le(client_Outgoing[0].data + 4));
    EXPECT_EQ(40, get_u16le(client_Outgoing[0].data + 8));

    deliver(client_OnPersonKilled, words({0, 9}));
    EXPECT_EQ(0, dcb_Arrays.people[0].hit_points);
    // The second word of the message, 9, ends up in the low 16 bits of the victim's goal_ref, so
    // the comparison masks the upper half.
    EXPECT_EQ(9, dcb_Arrays.people[0].goal_ref & 0xFFFF);
    deliver(client_OnRemoveObject, words({0}));
    EXPECT_EQ(0, dcb_Arrays.people[0].def_index);
    deliver(client_OnDeletePeople, words({1}));
    EXPECT_EQ(0, dcb_Arrays.people[1].def_index);
    // The host's objects are the originals: its removal messages leave them.
    deliver(client_OnCreatePerson, person(2));
    // The person is created while still a client and the role is switched afterwards, so that
    // there is an object for the removal to leave alone.
    server_SetHost(1);
    deliver(client_OnRemoveObject, words({2}));
    EXPECT_EQ(kCotSoldier, dcb_Arrays.people[2].def_index);
    // Messages that ask for nothing and removals that the host ignores do not count as refused.
    EXPECT_EQ(0u, client_State.refused);
}

// Each of the two messages lacks exactly one condition: the first has a fire flag but shooter 0,
// the second a valid shooter but no flag. Both are ignored without counting as refused.
TEST_F(ClientObjects, ARelayedRoundNeedsAShooterAndAKind) {
    WireRound rd{};
    rd.index = 1;
    rd.shooter = 0;
    rd.fireFlags = 1;
    std::vector<uint8_t> b(64);
    b.resize(static_cast<size_t>(wire_WriteRound(b.data(), 64, rd)));
    deliver(client_OnRelayedRound, b);
    EXPECT_EQ(0, clientobj_State.relayedRounds) << "no shooter";
    deliver(client_OnCreatePerson, person(0));
    // The shooter field is a person index plus one, so 1 means person 0, who has just been created
    // for it.
    rd.shooter = 1;
    rd.fireFlags = 0;
    b.resize(64);
    b.resize(static_cast<size_t>(wire_WriteRound(b.data(), 64, rd)));
    deliver(client_OnRelayedRound, b);
    EXPECT_EQ(0, clientobj_State.relayedRounds) << "neither fire-flag bit";
    EXPECT_EQ(0u, client_State.refused);
}

// A relayed discharge fires from the shooter's own slot (or a scratch slot when it holds none),
// which takes the weapon and starts the attack pose the weapon names; from an emplaced weapon's
// slot it takes only the firing state.
TEST_F(ClientObjects, ARelayedDischargeTakesItsSlotAndAttackPose) {
    // Weapon record 30 belongs to a global table. It is copied here, overwritten for the test and
    // put back at the end.
    WeaponDef kept = *wpn_GetRecord(30);
    WeaponDef* w = wpn_GetRecord(30);
    *w = WeaponDef{};
    std::strcpy(w->name, "WPN_TEST");
    w->roundType = -1;
    ItemDef* gun = itemdef_Get(kCotCrate);
    deliver(client_OnCreatePerson, person(0));
    DCB& shooter = dcb_Arrays.people[0];
    DCB emplacedGun{};
    emplacedGun.def = gun;
    // The mounted slot has its own definition, distinct from record 30. That way the emplaced row
    // can show that the slot keeps its weapon although the message names another.
    WeaponDef mounted{};
    InventorySlot own{}, mount{};
    mount.def = &mounted;
    // The trigger pair is what both animation triggers must read afterwards: pose 1 sets the first
    // to 40, pose 2 sets the second to 8. Firing an emplaced weapon sets neither, even with pose 1
    // in the weapon's record.
    const struct {
        const char* what;
        int32_t attackAnim;
        InventorySlot* ownSlot;
        bool rides;
        InventorySlot* fired;  // null: the scratch slot
        int32_t trigger[2];
        const WeaponDef* def;
    } cases[] = {
        {"own slot, pose 1", 1, &own, false, &own, {40, 0}, w},
        {"own slot, pose 2", 2, &own, false, &own, {0, 8}, w},
        {"no slot", 1, nullptr, false, nullptr, {40, 0}, w},
        {"emplaced", 1, &own, true, &mount, {0, 0}, &mounted},
    };
    for (const auto& c : cases) {
        w->attackAnim = c.attackAnim;
        // The own slot is wiped completely, so it has no weapon until the message gives it one.
        // The mount gets only its state and phase cleared, because its definition must survive
        // into the check.
        own = InventorySlot{};
        mount.state = 0;
        mount.phase = 0;
        gun->attributes = 0x20;
        emplacedGun.inventory = &mount;
        shooter.inventory = c.ownSlot;
        shooter.riding = c.rides ? &emplacedGun : nullptr;
        // The step counters start from zero in each case, so a pose started by the previous one
        // does not carry over.
        shooter.shot_steps = shooter.dip_steps = 0;
        WireRound rd{};
        rd.shooter = 1;
        // Fire flag 2 selects the discharge, and index 30 then names the weapon record. The
        // position becomes the slot's preset muzzle, as checked below.
        rd.fireFlags = 2;
        rd.index = 30;
        rd.pos[0] = 5 * kCotU;
        rd.aim = 7;
        std::vector<uint8_t> b(64);
        b.resize(static_cast<size_t>(wire_WriteRound(b.data(), 64, rd)));
        deliver(client_OnRelayedRound, b);
        EXPECT_EQ(c.trigger[0], player_GetAnimTrigger(&shooter, 0)) << c.what;
        EXPECT_EQ(c.trigger[1], player_GetAnimTrigger(&shooter, 1)) << c.what;
        EXPECT_EQ(7, clientobj_State.relayedAim) << c.what;
        // With the scratch slot there is no slot of the test's own to inspect, so that row ends
        // after the triggers and the aim.
        if (!c.fired) continue;
        EXPECT_EQ(kStateFire, c.fired->state) << c.what;
        EXPECT_TRUE(c.fired->phase & 64) << c.what;
        EXPECT_EQ(5 * kCotU, c.fired->presetMuzzle[0]) << c.what;
        EXPECT_EQ(c.def, c.fired->def) << c.what;
    }
    // The slots and the gun are locals of this test, while the shooter lives in the global array.
    // His pointers are cleared before those locals go away.
    shooter.inventory = nullptr;
    shooter.riding = nullptr;
    *wpn_GetRecord(30) = kept;
}

}  // namespace

namespace {

// Runs one person through the side messages, the state codes and a flag state, then checks the
// refusals. Person 2 keeps the side set by the last good message, which serves as the witness at
// the end.
TEST_F(ClientObjects, SidesCodesFlagsAndTileData) {
    deliver(client_OnCreatePerson, person(2));
    DCB& p = dcb_Arrays.people[2];
    p.flags |= DCB_PLAYER_SLOT;
    // Here the person index is a single byte: person 2, side 3, then 0x85, of which 5 reaches
    // ammo_kind and the top bit does not.
    deliver(client_OnSideChange, {2, 3, 0x85});
    EXPECT_EQ(3, p.side);
    EXPECT_EQ(5, p.ammo_kind);
    // This message has a 16-bit index, so the bytes 2, 0 are person 2 and the last byte is the
    // side.
    deliver(client_OnSideRecheck, {2, 0, 1});
    EXPECT_EQ(1, p.side);
    // The queue was not emptied between the two side messages, so both entries are there, in the
    // order in which they were sent.
    ASSERT_EQ(2, client_OutgoingCount);
    EXPECT_EQ(0x22, client_Outgoing[0].type);
    EXPECT_EQ(4, client_Outgoing[0].data[1]);
    EXPECT_EQ(0x23, client_Outgoing[1].type);
    client_ClearOutgoing();
    // A 16-bit number 9, person 2 and side 4. The answer returns the number raised by one, hence
    // the 10 below.
    deliver(client_OnSideChain, {9, 0, 2, 0, 4});
    EXPECT_EQ(4, p.side);
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x29, client_Outgoing[0].type);
    EXPECT_EQ(10, get_i16le(client_Outgoing[0].data));
    // Person state codes: 170 crouched, 171 prone, 173 neither; the local person's view follows.
    localperson_State.object = &p;
    const struct {
        int code;
        int32_t crouched, prone;
    } codes[] = {{170, 1, 0}, {171, 0, 1}, {173, 0, 0}};
    for (const auto& c : codes) {
        deliver(client_OnPersonCode, words({2, c.code}));
        EXPECT_EQ(c.crouched, player_State.modeWords[0]) << c.code;
        EXPECT_EQ(c.prone, player_State.modeWords[1]) << c.code;
    }
    // The object lives in arrays that TearDown frees, so the pointer must not outlive the test.
    localperson_State.object = nullptr;
    // A flag state for an item that is not a flag changes nothing.
    deliver(client_OnCreateItem, item(0));
    // The index at offset 0 names item 0 by its block-wide number, and the position starts at
    // offset 3. The item is a crate, so the position 77 units away must not reach it.
    std::vector<uint8_t> fs(19, 0);
    put_i16le(fs.data(), DCB_PEOPLE);
    put_i32le(fs.data() + 3, 77 * kCotU);
    deliver(client_OnFlagState, fs);
    EXPECT_NE(77 * kCotU, dcb_Arrays.items[0].pos[0]);
    EXPECT_EQ(0u, client_State.refused);
    // Bad indices and pieces are refused.
    const struct {
        const char* what;
        CotHandler handler;
        std::vector<uint8_t> payload;
    } bad[] = {
        {"recheck of person 300", client_OnSideRecheck, {0x2c, 1, 1}},
        {"chain of person -1", client_OnSideChain, {0, 0, 0xFF, 0xFF, 1}},
        {"code of person 256", client_OnPersonCode, words({DCB_PEOPLE, 170})},
        {"flag outside", client_OnFlagState, std::vector<uint8_t>(19, 0xF0)},
        {"debris of -1", client_OnPartBroken, std::vector<uint8_t>(18, 0xFF)},
        {"a later tile piece first", client_OnTileData, words({3, 5, 0, 0})},
        {"a short tile piece", client_OnTileData, {0xFF}},
    };
    for (const auto& c : bad) {
        const uint32_t refused = client_State.refused;
        c.handler(nullptr, c.payload.data(), static_cast<int>(c.payload.size()));
        EXPECT_EQ(refused + 1, client_State.refused) << c.what;
    }
    // Still the side given by the chain message: no refused message changed it.
    EXPECT_EQ(4, p.side);
}

// A player's roster entry can come before the copy of its person (a client that joined later, or a
// person the server made again): the person takes the player's name from the entry when it
// arrives, whichever message brings it, and the entry links to it. An entry without a name leaves
// the message's name alone.
TEST_F(ClientObjects, APersonArrivingAfterItsRosterEntryTakesThePlayersName) {
    // The person's creation with an empty name: its 3 letters cut from the text after the index,
    // kind, item id and state word.
    const auto nameless = [](int16_t index) {
        std::vector<uint8_t> b = person(index);
        // Bytes 9 to 11 are the letters of "Ivo". The terminator behind them stays, which makes
        // the name an empty string and not a missing one.
        b.erase(b.begin() + 9, b.begin() + 12);
        return b;
    };
    // People come first in the block-wide numbering, so a person's index serves here unchanged.
    // The name is left empty.
    const auto state = [](int16_t index) {
        WireObjectState m{};
        m.index = index;
        m.itemId = 700 + kCotSoldier;
        m.exists = 1;
        m.side = 1;
        std::vector<uint8_t> b(128);
        b.resize(static_cast<size_t>(wire_WriteObjectState(b.data(), 128, m)));
        return b;
    };
    struct Case {
        const char* what;
        CotHandler handler;
        std::vector<uint8_t> payload;
        uint8_t rosterFlags;  // 0x01: the entry carries the name "late"
        const char* name;
    };
    // The second row is the telling one: the message brings its own name, and the roster's still
    // wins. In the last row the entry has none, so "Ivo" stays.
    const Case cases[] = {
        {"0x07 without a name", client_OnCreatePerson, nameless(5), 0x01, "late"},
        {"0x07 with the server's name", client_OnCreatePerson, person(5), 0x01, "late"},
        {"0x13 resynchronised", client_OnObjectState, state(5), 0x01, "late"},
        {"an entry without a name", client_OnCreatePerson, person(5), 0x00, "Ivo"},
    };
    // The size is set before the first reset in the loop, and 8 leaves room for slot 3.
    client_State.rosterSize = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, client_RosterReset());
        // Person 5 from the previous case has to go, or the creation would find its slot occupied
        // and change nothing.
        dcb_ClearAll();
        // Slot 3 plays person 5, which this client does not hold yet.
        std::vector<uint8_t> entry = {3, c.rosterFlags, 5};
        // The name follows the three fixed bytes only when flag 0x01 is set, and it ends with its
        // zero byte.
        if (c.rosterFlags & 0x01) entry.insert(entry.end(), {'l', 'a', 't', 'e', 0});
        client_OnRosterEntry(nullptr, entry.data(), static_cast<int>(entry.size()));
        const RosterEntry* e = client_RosterGet(client_Roster(), 3);
        ASSERT_NE(nullptr, e);
        // The entry knows the index but has no object to point to yet. The link must come from the
        // person's arrival below.
        EXPECT_EQ(nullptr, e->person);
        deliver(c.handler, c.payload);
        const DCB& arrived = dcb_Arrays.people[5];
        ASSERT_EQ(kCotSoldier, arrived.def_index);
        EXPECT_STREQ(c.name, arrived.name);
        EXPECT_EQ(&arrived, e->person);
        // The lookup from person to entry must agree with the entry's own pointer.
        EXPECT_EQ(e, client_RosterFindByPerson(client_Roster(), &arrived));
    }
    client_RosterFree();
    client_State.rosterSize = 0;
    EXPECT_EQ(0u, client_State.refused);
}

}  // namespace
