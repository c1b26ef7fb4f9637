// The client's smaller object messages: their wire layouts, door elements made by the decoration
// download and moved by the part-state message, the placed-object answer's token, the medic kit,
// the respawn's resets through the mission hooks, and every bad index dropping its message.
#include "client/client_relay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_objects.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "wire/mpwire_relay.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kCrtU = 0x10000;
// As definition indices these follow the order in which SetUp grows the definitions, with id 800 +
// index. Index 0 is kept out of use because it marks an empty slot.
enum CrtItem { kCrtUnused, kCrtSoldier, kCrtGate, kCrtCount };
using CrtHandler = void (*)(void*, const uint8_t*, int);

// The mission hooks installed in SetUp are lambdas without captures. They cannot reach the
// fixture's members and count their calls in these globals instead.
int32_t g_crtDialogResets = 0, g_crtRoles = 0, g_crtHudResets = 0;

// Prepares a networked client in the game with three definitions, one of them a door with two
// leaves, and with hooks that only count. Tests deliver payloads directly to the handlers and read
// the global state. Those that set the local person clear it again themselves, since TearDown does
// not.
struct ClientRelay : ::testing::Test {
    void SetUp() override {
        math_InitSinTable();
        itemdef_FreeAll();
        for (int32_t i = 0; i < kCrtCount; ++i) {
            ItemDef* d = itemdef_Grow();
            d->id = 800 + i;
            d->hp = 100;
            d->category = i == kCrtSoldier ? ITEM_PERSON : i == kCrtGate ? ITEM_DECORATION : 6;
            d->attributes = i == kCrtSoldier ? uint32_t{ITEMATTR_AIDATA} : i == kCrtGate ? uint32_t{ITEMATTR_DOOR} : 0u;
        }
        ItemDef* gate = itemdef_Get(kCrtGate);
        // With two doors each gate takes two neighbouring animation elements, numbered 1 and 2 in
        // messages. The opening rate 0x800 is copied into the elements, where the door test looks
        // for it.
        gate->kind.doors.numDoors = 2;
        gate->kind.doors.openRate = 0x800;
        gate->kind.doors.maxAngle = 0x4000;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        // Door elements live in world state and not in the object arrays, so they have to be
        // cleared separately for each test.
        world_ClearAnimElements();
        itemdef_ResetElementSlots();
        player_Reset();
        console_Reset();
        client_ClearOutgoing();
        client_State.refused = 0;
        client_State.notInGame = 0;
        clientrelay_Reset();
        clientrelay_State.hooks =
            ClientRelayHooks{nullptr, [] { ++g_crtDialogResets; }, [] { ++g_crtRoles; }, [] { ++g_crtHudResets; }};
        g_crtDialogResets = g_crtRoles = g_crtHudResets = 0;
        server_SetNetworked(1);
        server_SetHost(0);
        localplayer_State.hasLocalPlayer = 1;
    }
    void TearDown() override {
        clientrelay_State.hooks = ClientRelayHooks{};
        // Elements point at their objects, so they are cleared before the arrays that hold those
        // objects are freed.
        world_ClearAnimElements();
        dcb_FreeArrays();
        itemdef_FreeAll();
        netmode_Reset();
    }
    static void deliver(CrtHandler h, const std::vector<uint8_t>& b) {
        h(nullptr, b.data(), static_cast<int>(b.size()));
    }
    // Works for any message whose writer takes a buffer, its capacity and the message, and returns
    // the length written. The vector is cut to that length.
    template <typename M, typename W>
    static std::vector<uint8_t> bytes(const M& m, W writer) {
        std::vector<uint8_t> b(128);
        b.resize(static_cast<size_t>(writer(b.data(), 128, m)));
        return b;
    }
    // A live soldier in people slot `index`.
    static DCB& soldier(int32_t index) {
        DCB& p = dcb_Arrays.people[index];
        p.def_index = kCrtSoldier;
        itemdef_BindToObject(&p);
        p.hit_points = 100;
        if (dcb_Arrays.peopleCount <= index) dcb_Arrays.peopleCount = index + 1;
        return p;
    }
    // Message 0x0b: one gate at decoration slot 0 with the broken-part mask `mask`.
    static std::vector<uint8_t> gate(uint32_t mask) {
        WireDecorations m{};
        m.count = 1;
        m.records[0].itemId = 800 + kCrtGate;
        m.records[0].brokenParts = mask;
        std::vector<uint8_t> b(256);
        b.resize(static_cast<size_t>(wire_WriteDecorations(b.data(), 256, m)));
        return b;
    }
};

// Writes each layout, checks its exact size and reads it back. The readers accept a null
// destination, which lets the table below test the length checks alone.
TEST_F(ClientRelay, LayoutsRoundTripAndShortPayloadsFail) {
    WireEffect e{{1, -2, 3}, 7, "BOOM"};
    WireSoundEvent at{1, "HORN", {4, -5, 6}}, flat{0, "HORN", {}};
    const std::vector<uint8_t> be = bytes(e, wire_WriteEffect), bs = bytes(at, wire_WriteSoundEvent),
                               bf = bytes(flat, wire_WriteSoundEvent);
    // Three 32-bit coordinates, a 16-bit particle and "BOOM" with its terminator: 12 + 2 + 5 = 19
    // bytes.
    EXPECT_EQ(12u + 2 + 5, be.size());
    // One byte of kind, "HORN" with its terminator and three 16-bit coordinates: 1 + 5 + 6 = 12.
    // The kind decides whether the point follows, so a reader has to look at it before it can know
    // the length.
    EXPECT_EQ(1u + 5 + 6, bs.size());
    EXPECT_EQ(1u + 5, bf.size()) << "kind 0 carries no point";
    WireEffect e2{};
    WireSoundEvent s2{};
    ASSERT_EQ(0, wire_ReadEffect(be.data(), static_cast<int>(be.size()), &e2));
    // A negative coordinate comes back negative only if the reader extends the sign correctly.
    EXPECT_EQ(-2, e2.pos[1]);
    EXPECT_EQ(7, e2.particle);
    EXPECT_STREQ("BOOM", e2.sound);
    ASSERT_EQ(0, wire_ReadSoundEvent(bs.data(), static_cast<int>(bs.size()), &s2));
    EXPECT_EQ(-5, s2.pos[1]);
    // Each layout's size, and one byte less fails.
    const struct {
        const char* what;
        std::vector<uint8_t> payload;
        int (*read)(const uint8_t*, int);
    } layouts[] = {
        {"effect", be, [](const uint8_t* p, int n) { return wire_ReadEffect(p, n, nullptr); }},
        {"sound", bs, [](const uint8_t* p, int n) { return wire_ReadSoundEvent(p, n, nullptr); }},
        {"cue", bytes(WireVoiceCue{3, 4}, wire_WriteVoiceCue),
         [](const uint8_t* p, int n) { return wire_ReadVoiceCue(p, n, nullptr); }},
        {"pick up", bytes(WirePickUp{1, 2}, wire_WritePickUp),
         [](const uint8_t* p, int n) { return wire_ReadPickUp(p, n, nullptr); }},
        {"part", bytes(WirePartState{1, 2, 3}, wire_WritePartState),
         [](const uint8_t* p, int n) { return wire_ReadPartState(p, n, nullptr); }},
        {"placed", bytes(WirePlacedReply{1, 2}, wire_WritePlacedReply),
         [](const uint8_t* p, int n) { return wire_ReadPlacedReply(p, n, nullptr); }},
        {"reload", bytes(WireReload{1, 2}, wire_WriteReload),
         [](const uint8_t* p, int n) { return wire_ReadReload(p, n, nullptr); }},
    };
    // In the same order as the rows of the table above; the loop pairs them by position, so a new
    // layout needs its size at the same place.
    const size_t sizes[] = {19, 12, 2, 8, 5, 8, 3};
    for (size_t i = 0; i < std::size(layouts); ++i) {
        const auto& c = layouts[i];
        EXPECT_EQ(sizes[i], c.payload.size()) << c.what;
        EXPECT_EQ(0, c.read(c.payload.data(), static_cast<int>(c.payload.size()))) << c.what;
        // The buffer itself is intact and just the stated length is one short, so the reader must
        // go by the length it is given.
        EXPECT_EQ(-1, c.read(c.payload.data(), static_cast<int>(c.payload.size()) - 1)) << c.what;
    }
}

// Creates one gate with door 2 open, then steps its two elements through part states. The steps
// are cumulative: each row lists both doors as they stand after all the rows before it.
TEST_F(ClientRelay, DoorsOpenByTheirBitsAndFollowPartStates) {
    deliver(client_OnCreateDecorations, gate(0x2));
    const DCB& g = dcb_Arrays.decorations[0];
    // The gate remembers the index of its first element in this word. The assertion stops the test
    // on a negative value, which would otherwise be used as an array index.
    const int32_t first = g.class_state.words[kDoorSlotWord];
    ASSERT_GE(first, 0);
    // Both doors are read through this one pointer, e[0] for door 1 and e[1] for door 2, since
    // their elements lie next to each other.
    const AnimElement* e = &world_State.animElements[first];
    EXPECT_EQ(&g, e[0].object);
    EXPECT_EQ(1, e[0].door);
    EXPECT_EQ(0, e[0].state) << "bit 0 clear: closed";
    EXPECT_EQ(2, e[1].door);
    EXPECT_EQ(2, e[1].state) << "bit 1 set: open";
    EXPECT_EQ(0x10000, e[1].position);
    EXPECT_EQ(0x800, e[1].rate);
    const int32_t index = DCB_PEOPLE + DCB_ITEMS;  // decoration 0 in the whole block
    // For example, door 2 starts at 0x10000, the second row closes it to 0, and state 3 then
    // changes the state but leaves the 0. The last two rows name elements 3 and 0, which this gate
    // does not have, so both doors keep what they had.
    const struct {
        int16_t state;
        uint8_t element;
        int32_t wantState[2], wantPosition[2];
    } steps[] = {
        {2, 1, {2, 2}, {0x10000, 0x10000}},  // open sets the value to 1.0
        {0, 2, {2, 0}, {0x10000, 0}},        // closed sets it to 0
        {3, 2, {2, 3}, {0x10000, 0}},        // other states keep the value
        {0, 3, {2, 3}, {0x10000, 0}},        // past the definition's count: nothing
        {0, 0, {2, 3}, {0x10000, 0}},        // element numbers start at 1
    };
    for (const auto& s : steps) {
        deliver(client_OnPartState,
                bytes(WirePartState{static_cast<int16_t>(index), s.state, s.element}, wire_WritePartState));
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(s.wantState[k], e[k].state) << s.state << "/" << int(s.element);
            EXPECT_EQ(s.wantPosition[k], e[k].position) << s.state << "/" << int(s.element);
        }
    }
    // An element number outside the gate's doors is ignored, not counted as a refused message.
    EXPECT_EQ(0u, client_State.refused);
    // A person has no door elements: its part state changes no element.
    soldier(3);
    // Person 3 is a valid object index, so the message passes the index check and must then find
    // no door to change. Door 1 of the gate would show it if element 1 were taken globally.
    deliver(client_OnPartState, bytes(WirePartState{3, 0, 1}, wire_WritePartState));
    EXPECT_EQ(2, e[0].state);
    EXPECT_EQ(0x10000, e[0].position);
}

TEST_F(ClientRelay, ThePlacedAnswerNeedsItsToken) {
    DCB& me = soldier(0);
    localperson_State.object = &me;
    // The token 0x55 and slot 76 stand for a placement that waits for its answer.
    client_SetPlacementToken(0x55, 76);
    deliver(client_OnPlacedReply, bytes(WirePlacedReply{76, 0x54}, wire_WritePlacedReply));
    EXPECT_EQ(0x55, clientrelay_State.placementToken) << "another token";
    deliver(client_OnPlacedReply, bytes(WirePlacedReply{76, 0}, wire_WritePlacedReply));
    EXPECT_EQ(0x55, clientrelay_State.placementToken) << "token 0 never matches";
    deliver(client_OnPlacedReply, bytes(WirePlacedReply{76, 0x55}, wire_WritePlacedReply));
    // A match uses up the token and sets the slot to -1. As token 0 never matches, the same answer
    // arriving twice has no effect the second time.
    EXPECT_EQ(0, clientrelay_State.placementToken);
    EXPECT_EQ(-1, clientrelay_State.placementSlot);
    localperson_State.object = nullptr;
}

TEST_F(ClientRelay, MedicKitCuesAndSoundsAtTheLocalPerson) {
    // The message has no payload, so an empty one is valid here. The check needs the local person
    // to be unset, which is why the other tests clear it when they end.
    deliver(client_OnMedicKit, {});
    EXPECT_EQ(0, clientrelay_State.healFlash) << "no local person";
    DCB& me = soldier(0);
    localperson_State.object = &me;
    deliver(client_OnMedicKit, {});
    EXPECT_EQ(255, clientrelay_State.healFlash);
    EXPECT_EQ(1, clientrelay_State.healed);
    // A voice cue is taken only in the game and for a person that exists.
    deliver(client_OnVoiceCue, {2, 0});
    EXPECT_EQ(1, clientrelay_State.cues);
    deliver(client_OnVoiceCue, {2, 9});
    EXPECT_EQ(1, clientrelay_State.cues) << "empty slot";
    client_State.notInGame = 1;
    deliver(client_OnVoiceCue, {2, 0});
    EXPECT_EQ(1, clientrelay_State.cues) << "not in the game";
    EXPECT_EQ(0u, client_State.refused);
    localperson_State.object = nullptr;
}

// A cue the person's animation map acts becomes its order at once, its order's wait cleared; a
// cue the map does not act leaves the order alone.
TEST_F(ClientRelay, AVoiceCueTheMapActsBecomesTheOrderAtOnce) {
    DCB& p = soldier(3);
    SequenceRecord acted{};
    SequenceRecord* slots[kAnimSlots] = {};
    // A cue's order is the cue plus 20, and it is acted if the map has a sequence in that slot.
    // Just slot 22 is filled, so cue 2 becomes order 22, while cue 5 would need slot 25 and
    // changes nothing.
    slots[2 + 20] = &acted;
    AnimInstance anim{};
    anim.slots = slots;
    p.anim = &anim;
    const struct {
        uint8_t cue;
        int32_t orders, wait;
    } cases[] = {{2, 22, 0}, {5, 7, 9}};
    for (const auto& c : cases) {
        // Order and wait are set again for each case, so the second one really starts from 7 and
        // 9.
        p.orders = 7;
        p.wait_passes = 9;
        deliver(client_OnVoiceCue, {c.cue, 3});
        EXPECT_EQ(c.orders, p.orders) << int(c.cue);
        EXPECT_EQ(c.wait, p.wait_passes) << int(c.cue);
    }
    // The animation instance is a local of this test, and the soldier in the global array must not
    // keep pointing to it.
    p.anim = nullptr;
}

// The same message is delivered twice, first to a living person and then to a dead one. Only the
// second goes through the full respawn with roles, position, answer and HUD.
TEST_F(ClientRelay, ARespawnResetsThroughTheMissionHooks) {
    DCB& me = soldier(1);
    localperson_State.object = &me;
    std::vector<uint8_t> respawn(28, 0);
    // The person's index stands at offset 0 and the position starts at offset 4; the rest of the
    // 28 bytes stays zero.
    put_i16le(respawn.data(), 1);
    put_i32le(respawn.data() + 4, 9 * kCrtU);
    deliver(client_OnRespawn, respawn);
    EXPECT_EQ(1, g_crtDialogResets);
    EXPECT_EQ(0, g_crtRoles) << "alive: only the parent and the dialogs";
    EXPECT_EQ(0, client_OutgoingCount);
    // Makes the person dead and the client out of the game, the state that a full respawn has to
    // undo.
    me.flags |= DCB_DESTROYED | DCB_SHOW_DEAD;
    me.hit_points = 0;
    client_State.notInGame = 1;
    deliver(client_OnRespawn, respawn);
    EXPECT_EQ(2, g_crtDialogResets);
    EXPECT_EQ(1, g_crtRoles);
    EXPECT_EQ(0, client_State.notInGame);
    EXPECT_FALSE(me.flags & DCB_DESTROYED);
    EXPECT_GT(me.hit_points, 0);
    EXPECT_EQ(9 * kCrtU, me.pos[0]);
    // A full respawn is answered with message 0x1f; the living person's above sent nothing.
    ASSERT_GE(client_OutgoingCount, 1);
    EXPECT_EQ(0x1f, client_Outgoing[0].type);
    EXPECT_EQ(1, g_crtHudResets) << "the local person's HUD starts afresh";
    localperson_State.object = nullptr;
}

// A respawned local person is armed again from the session's weapon names, or with the default
// weapon when it has none, keeping the state of a slot that holds the same weapon again.
TEST_F(ClientRelay, ARespawnArmsTheLocalPersonAgain) {
    // Records 40 and 41 of the global weapon table are overwritten below and restored from these
    // copies at the end.
    struct Kept {
        int32_t index;
        WeaponDef def;
    } kept[2] = {{40, *wpn_GetRecord(40)}, {41, *wpn_GetRecord(41)}};
    const char* names[2] = {"WPN_CAR15AUTO", "WPN_OTHER"};
    for (int i = 0; i < 2; ++i) {
        WeaponDef* d = wpn_GetRecord(kept[i].index);
        *d = WeaponDef{};
        std::strcpy(d->name, names[i]);
        d->category = 1;
        d->rank = 15 + i;
        d->clipSize = -1;
        d->roundType = -1;
    }
    // A static keeps its content between runs, so it is emptied by the assignment before use.
    static WeaponBlock block;
    block = WeaponBlock{};
    DCB& me = soldier(1);
    localperson_State.object = &me;
    player_State.local.block = &block;
    std::vector<uint8_t> respawn(28, 0);
    put_i16le(respawn.data(), 1);
    // An empty list arms slot 40 with WPN_CAR15AUTO, the default weapon. A list naming WPN_OTHER
    // arms slot 41 and has to empty slot 40, which the first case left filled.
    const struct {
        const char* list;  // the session's names, NUL-separated
        int32_t slot;      // the slot armed
        int32_t other;     // a slot left empty
    } cases[] = {{"", 40, 41}, {"WPN_OTHER\0", 41, 40}};
    for (const auto& c : cases) {
        // The buffer is zeroed first, so no name from the previous case remains behind the new
        // one.
        std::memset(client_State.loadoutNames, 0, sizeof client_State.loadoutNames);
        std::memcpy(client_State.loadoutNames, c.list, std::strlen(c.list) + 1);
        // The slot already holds the weapon it is about to receive, in the middle of a reload.
        // Finding kStateReload afterwards shows that the slot was not started afresh.
        block.slots[c.slot].def = wpn_GetRecord(c.slot);
        block.slots[c.slot].state = kStateReload;
        // Each respawn clears this flag, so it is set again per case; without it the message would
        // be treated as one for a living person and arm nothing.
        me.flags |= DCB_DESTROYED;
        deliver(client_OnRespawn, respawn);
        EXPECT_EQ(wpn_GetRecord(c.slot), block.slots[c.slot].def) << c.slot;
        EXPECT_EQ(kStateReload, block.slots[c.slot].state) << c.slot;
        EXPECT_EQ(nullptr, block.slots[c.other].def) << c.slot;
    }
    std::memset(client_State.loadoutNames, 0, sizeof client_State.loadoutNames);
    player_State.local.block = nullptr;
    localperson_State.object = nullptr;
    for (const Kept& k : kept) *wpn_GetRecord(k.index) = k.def;
}

// A respawned local person holds again the weapon he last chose, not the slot kept for the next
// mission (a joined player who chose his carbine came back with his knife).
TEST_F(ClientRelay, ARespawnedPersonHoldsTheWeaponHeLastChose) {
    struct Kept {
        int32_t index;
        WeaponDef def;
    } kept[2] = {{40, *wpn_GetRecord(40)}, {41, *wpn_GetRecord(41)}};
    const char* names[2] = {"WPN_CAR15AUTO", "WPN_OTHER"};
    for (int i = 0; i < 2; ++i) {
        WeaponDef* d = wpn_GetRecord(kept[i].index);
        *d = WeaponDef{};
        std::strcpy(d->name, names[i]);
        d->category = 1;
        d->rank = 15 + i;
        d->clipSize = -1;
        d->roundType = -1;
    }
    static WeaponBlock block;
    block = WeaponBlock{};
    // Both weapons are in place, so that the selection of slot 41 below can succeed.
    block.slots[40].def = wpn_GetRecord(40);
    block.slots[41].def = wpn_GetRecord(41);
    DCB& me = soldier(1);
    localperson_State.object = &me;
    player_State.local.block = &block;
    // The slot saved for the next mission is deliberately different from the chosen one. A respawn
    // that went by savedSlot would end at 40.
    player_State.local.savedSlot = 40;
    ASSERT_TRUE(player_SelectSlot(41));
    static const char list[] = "WPN_CAR15AUTO\0WPN_OTHER\0";
    std::memset(client_State.loadoutNames, 0, sizeof client_State.loadoutNames);
    // The list has a zero byte after each name. It is copied by sizeof, because a string copy
    // would stop after the first name and leave WPN_OTHER out of the session's weapons.
    std::memcpy(client_State.loadoutNames, list, sizeof list);
    std::vector<uint8_t> respawn(28, 0);
    put_i16le(respawn.data(), 1);
    me.flags |= DCB_DESTROYED;
    deliver(client_OnRespawn, respawn);
    // The held weapon is recorded twice on the person, as a pointer to the slot and as an index,
    // and the two must agree.
    EXPECT_EQ(&block.slots[41], me.inventory);
    EXPECT_EQ(41, me.weapon_index);
    std::memset(client_State.loadoutNames, 0, sizeof client_State.loadoutNames);
    // Resets the whole local player, which drops the pointer to the block together with the saved
    // slot and the selection.
    player_State.local = LocalPlayer{};
    localperson_State.object = nullptr;
    for (const Kept& k : kept) *wpn_GetRecord(k.index) = k.def;
}

TEST_F(ClientRelay, BadIndicesDropTheMessage) {
    soldier(0);
    // Person 0 exists so that the pick-up of object 99999 fails on the object and not on the
    // person. The unterminated effect has room for all the fixed fields, but six letters follow
    // with no zero byte. In the short sound the name is complete and the point breaks off after
    // one byte. The bytes FC FF FF FF are -4, and slot 7 is within range but empty, which a weapon
    // drop refuses too.
    const struct {
        const char* what;
        CrtHandler handler;
        std::vector<uint8_t> payload;
    } bad[] = {
        {"short effect", client_OnEffect, {1, 2, 3}},
        {"effect without a terminated name", client_OnEffect, std::vector<uint8_t>(20, 'A')},
        {"short sound", client_OnSoundEvent, {1, 'A', 0, 1}},
        {"short cue", client_OnVoiceCue, {1}},
        {"part of object -1", client_OnPartState, bytes(WirePartState{-1, 2, 1}, wire_WritePartState)},
        {"pick up by person 256", client_OnPickUpWeapon, bytes(WirePickUp{DCB_PEOPLE, 0}, wire_WritePickUp)},
        {"pick up of object 99999", client_OnPickUpWeapon, bytes(WirePickUp{0, 99999}, wire_WritePickUp)},
        {"drop of person -4", client_OnDropWeapon, {0xFC, 0xFF, 0xFF, 0xFF}},
        {"drop of an empty slot", client_OnDropWeapon, {7, 0, 0, 0}},
        {"short placed answer", client_OnPlacedReply, {1, 0, 0, 0, 1}},
        {"reload of person 300", client_OnReload, bytes(WireReload{300, 1}, wire_WriteReload)},
    };
    for (const auto& c : bad) {
        const uint32_t refused = client_State.refused;
        c.handler(nullptr, c.payload.data(), static_cast<int>(c.payload.size()));
        // Exactly one more per row, compared with the value just before the call, so the rows do
        // not depend on their order.
        EXPECT_EQ(refused + 1, client_State.refused) << c.what;
    }
}

}  // namespace
