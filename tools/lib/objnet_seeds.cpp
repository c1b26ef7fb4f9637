/*
 * Builds the object relay's sample data as labelled byte payloads, mostly by filling a wire struct
 * and passing it to its own writer. The parts depend on each other in order: the definitions fill
 * the item table, the world messages refer to those definitions by id, and the later messages and
 * reports read the object arrays, so a caller has to apply the world messages before asking for
 * them. Events come from the host's codecs rather than from a wire struct. Some payloads are
 * deliberately wrong, and their labels say in what way.
 */
#include "objnet_seeds.h"

#include <cstring>

#include "engine/bytes.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "server/objnet_event.h"
#include "wire/mpwire.h"
#include "wire/mpwire_relay.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace fixtures {

namespace {

// One unit of a 16.16 fixed-point position, so a coordinate of 10 goes out as 0xA0000.
constexpr int32_t kOsU = 0x10000;

// The writer fills a 512-byte buffer and returns the length it used, to which the payload is then
// cut. A message that needs more than 512 bytes needs a larger buffer and limit here, and the two
// must stay equal.
template <typename T, typename W>
ObjnetMessage osd_Message(int type, const T& m, W write, const char* label) {
    ObjnetMessage out{type, std::vector<uint8_t>(512), label};
    out.payload.resize(static_cast<size_t>(write(out.payload.data(), 512, m)));
    return out;
}

// Each value keeps its low 16 bits, low byte first: -1 becomes FF FF and 4000 becomes A0 0F.
std::vector<uint8_t> osd_Words(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> b;
    for (int32_t w : words) append_u16le(b, static_cast<uint16_t>(w));
    return b;
}

// Fields not set here stay zero, and copying one byte less than the name's size keeps its
// terminator. The side follows the index's lowest bit: people 0 and 2 get side 1, person 1 gets
// side 2.
WirePerson osd_Person(int16_t index, int32_t item, const char* name, int32_t x, int32_t y) {
    WirePerson m{};
    m.index = index;
    m.kind = ITEM_PERSON;
    m.itemId = static_cast<int16_t>(kObjnetSampleIdBase + item);
    std::strncpy(m.name, name, sizeof m.name - 1);
    m.pos[0] = x * kOsU;
    m.pos[1] = y * kOsU;
    m.side = static_cast<uint8_t>(1 + (index & 1));
    m.charClass = 1;
    m.ownerSlot = static_cast<uint8_t>(index);
    return m;
}

WireItem osd_Item(int16_t slot, int32_t item, int32_t x, int32_t y) {
    WireItem m{};
    m.slot = slot;
    m.itemId = static_cast<int16_t>(kObjnetSampleIdBase + item);
    m.pos[0] = x * kOsU;
    m.pos[1] = y * kOsU;
    m.yaw = 0x2000;
    return m;
}

// A host event record of the object at a whole-block index; empty when it is not built.
std::vector<uint8_t> osd_Event(int32_t index, int32_t code) {
    // The lookup counts from one while the indices in the messages count from zero, hence the + 1.
    DCB* o = dcb_PersonFromIndex(index + 1);
    // The record is built with the host flag set; the former value is put back afterwards so that
    // a caller running as a client keeps its role.
    const int32_t host = server_IsHost();
    server_SetHost(1);
    std::vector<uint8_t> b(kObjectEventCapacity);
    int32_t n = 0;
    // A failed build counts as length 0, whatever was written to n, so the caller can tell it by
    // the empty vector.
    if (objnet_BuildObjectEvent(o, b.data(), kObjectEventCapacity, code, &n) != 0) n = 0;
    server_SetHost(host);
    b.resize(static_cast<size_t>(n));
    return b;
}

// The smaller object messages: one of each, and bad indices.
void osd_SmallMessages(std::vector<ObjnetMessage>& out) {
    out.push_back(osd_Message(0x23, WireEffect{{5 * kOsU, 6 * kOsU, 0}, 1, "BOOM"}, wire_WriteEffect, "effect"));
    out.push_back(osd_Message(0x31, WireSoundEvent{1, "HORN", {5, 6, 0}}, wire_WriteSoundEvent, "sound/at"));
    out.push_back(osd_Message(0x31, WireSoundEvent{0, "HORN", {}}, wire_WriteSoundEvent, "sound/flat"));
    // Whole-block indices run through the people, then the items, then the decorations, so this is
    // decoration 2, the gate of the sample world.
    const int16_t gate = static_cast<int16_t>(DCB_PEOPLE + DCB_ITEMS + 2);
    out.push_back(osd_Message(0x34, WirePartState{gate, 0, 2}, wire_WritePartState, "part/close"));
    out.push_back(osd_Message(0x34, WirePartState{gate, 2, 3}, wire_WritePartState, "part/past-count"));
    out.push_back(osd_Message(0x34, WirePartState{-2, 2, 1}, wire_WritePartState, "part/outside"));
    out.push_back({0x37, {}, "medic-kit"});
    out.push_back(osd_Message(0x29, WireVoiceCue{3, 1}, wire_WriteVoiceCue, "cue/bo"));
    out.push_back(osd_Message(0x32, WirePickUp{0, DCB_PEOPLE + 2}, wire_WritePickUp, "pickup/crate"));
    out.push_back(osd_Message(0x32, WirePickUp{0, 1 << 20}, wire_WritePickUp, "pickup/outside"));
    out.push_back({0x33, {1, 0, 0, 0}, "drop/bo"});
    out.push_back(osd_Message(0x35, WirePlacedReply{75, 9}, wire_WritePlacedReply, "placed"));
    out.push_back(osd_Message(0x46, WireReload{1, 0}, wire_WriteReload, "reload/bo"));
    out.push_back(osd_Message(0x46, WireReload{0xFFFF, 0}, wire_WriteReload, "reload/outside"));
}

}  // namespace

// The rows must stand in the order of ObjnetSampleItem, because a row's position gives both its
// table index and its id: the crate in row 8 gets id 808. An enumerator added without a row would
// leave a null name for the copy below to read.
void objnetSampleDefinitions() {
    itemdef_FreeAll();
    const struct {
        const char* name;
        int32_t category;
        uint32_t attributes;
        ObjNetStateFn codec;
    } items[OSI_COUNT] = {
        {"unused", ITEM_OBJECT, 0, nullptr},
        {"player", ITEM_PERSON, ITEMATTR_AIDATA, objnet_PlayerState},
        {"guard", ITEM_PERSON, ITEMATTR_AIDATA, objnet_GenericState},
        {"jeep", ITEM_VEHICLE, 0, objnet_GenericState},
        {"gull", ITEM_OBJECT, 0, objnet_SgulState},
        {"fish", ITEM_OBJECT, 0, objnet_PrnhState},
        {"light", ITEM_OBJECT, 0, objnet_SlgtState},
        {"bird", ITEM_OBJECT, 0, objnet_PengState},
        {"crate", ITEM_OBJECT, 0, nullptr},
        {"marker", ITEM_MARKER, 0, nullptr},
        {"gate", ITEM_DECORATION, ITEMATTR_DOOR, nullptr},
    };
    for (int32_t i = 0; i < OSI_COUNT; ++i) {
        ItemDef* d = itemdef_Grow();
        std::strncpy(d->name, items[i].name, sizeof d->name - 1);
        d->id = kObjnetSampleIdBase + i;
        d->category = items[i].category;
        d->attributes = items[i].attributes;
        d->netstate = items[i].codec;
        d->hp = 100;
    }
    // The lookup by enumerator works because the table was emptied first and then grown in row
    // order, which puts the gate at index 10.
    ItemDef* gate = itemdef_Get(OSI_GATE);
    gate->kind.doors.numDoors = 2;
    gate->kind.doors.openRate = 0x800;
    gate->kind.doors.maxAngle = 0x4000;
}

// Positions and ids here are what the later messages rely on: people 0 to 2 and items 0 to 2 are
// taken, and the gate is decoration 2. Changing a slot means changing the indices in
// objnetSampleMessages and osd_SmallMessages too.
std::vector<ObjnetMessage> objnetSampleWorld() {
    std::vector<ObjnetMessage> out;
    out.push_back(osd_Message(0x07, osd_Person(0, OSI_PLAYER, "Ana", 10, 10), wire_WritePerson, "person/ana"));
    out.push_back(osd_Message(0x07, osd_Person(1, OSI_PLAYER, "Bo", 20, 10), wire_WritePerson, "person/bo"));
    out.push_back(osd_Message(0x07, osd_Person(2, OSI_GUARD, "Guard", 30, 12), wire_WritePerson, "person/guard"));
    out.push_back(osd_Message(0x08, osd_Item(0, OSI_JEEP, 12, 14), wire_WriteItem, "item/jeep"));
    out.push_back(osd_Message(0x08, osd_Item(1, OSI_GULL, 40, 40), wire_WriteItem, "item/gull"));
    out.push_back(osd_Message(0x08, osd_Item(2, OSI_CRATE, 5, 6), wire_WriteItem, "item/crate"));
    // Record 0 is counted but stays all zero, so the list also carries an entry with item id 0.
    WireDecorations dec{};
    dec.first = 0;
    dec.count = 3;
    dec.records[1].itemId = static_cast<int16_t>(kObjnetSampleIdBase + OSI_CRATE);
    dec.records[1].pos[2] = 3 * kOsU;
    dec.records[2].itemId = static_cast<int16_t>(kObjnetSampleIdBase + OSI_GATE);
    // One bit per door: 0x2 is bit 1, the second of the gate's two doors.
    dec.records[2].brokenParts = 0x2;
    out.push_back(osd_Message(0x0b, dec, wire_WriteDecorations, "decorations"));
    WireMarkers mk{};
    mk.first = 0;
    mk.count = 2;
    // The markers differ in place and mission: x 50 with mission 100, then x 60 with mission 101.
    for (int i = 0; i < 2; ++i) {
        mk.records[i].itemId = static_cast<int16_t>(kObjnetSampleIdBase + OSI_MARKER);
        mk.records[i].pos[0] = (50 + 10 * i) * kOsU;
        mk.records[i].radius = 4 * kOsU;
        mk.records[i].missionId = 100 + i;
    }
    out.push_back(osd_Message(0x1c, mk, wire_WriteMarkers, "markers"));
    return out;
}

std::vector<ObjnetMessage> objnetSampleMessages() {
    std::vector<ObjnetMessage> out;
    // DCB_PEOPLE is the whole-block index of item 0, the jeep, and the next one is the gull.
    const struct {
        int32_t index, code;
        const char* label;
    } events[] = {{1, 11, "event/player-full"},
                  {1, 12, "event/player-position"},
                  {DCB_PEOPLE, 12, "event/jeep"},
                  {DCB_PEOPLE + 1, 11, "event/gull"}};
    for (const auto& e : events) {
        std::vector<uint8_t> b = osd_Event(e.index, e.code);
        // An event that could not be built is left out, so the list gets shorter when the sample
        // world is not in the arrays.
        if (!b.empty()) out.push_back({kObjectEventType, b, e.label});
    }
    if (!out.empty()) {
        // Both variants are copies of the first event that was built. This one gets the crate's
        // id, 808, at byte 2, so that the id no longer agrees with the object the index names.
        ObjnetMessage stale = out.front();
        put_u16le(stale.payload.data() + 2, kObjnetSampleIdBase + OSI_CRATE);
        stale.label = "event/out-of-step";
        out.push_back(stale);
        ObjnetMessage outside = out.front();
        // The object index sits in the first two bytes; -3 names no object.
        put_i16le(outside.payload.data(), -3);
        outside.label = "event/outside";
        out.push_back(outside);
    }
    WireObjectState st{};
    st.index = static_cast<int16_t>(DCB_PEOPLE + 2);
    st.itemId = static_cast<int16_t>(kObjnetSampleIdBase + OSI_CRATE);
    st.exists = 1;
    st.pos[0] = 7 * kOsU;
    out.push_back(osd_Message(0x13, st, wire_WriteObjectState, "state/crate"));
    // The same state goes out again with only the exists flag cleared, so the pair shows an object
    // present and then gone.
    st.exists = 0;
    out.push_back(osd_Message(0x13, st, wire_WriteObjectState, "state/gone"));
    WireNewObject no{};
    // Item slot 5 lies past the three slots the sample world fills, so the new object does not
    // land on an existing one.
    no.index = static_cast<int16_t>(DCB_PEOPLE + 5);
    no.itemId = static_cast<int16_t>(kObjnetSampleIdBase + OSI_CRATE);
    no.words[6] = 3;
    out.push_back(osd_Message(0x1e, no, wire_WriteNewObject, "thrown/crate"));
    out.push_back({0x0d, osd_Words({DCB_PEOPLE + 2}), "remove/crate"});
    out.push_back({0x0d, osd_Words({-1}), "remove/outside"});
    out.push_back({0x0e, osd_Words({1, 5}), "killed/bo"});
    out.push_back({0x22, osd_Words({DCB_PEOPLE, 2}), "destroyed/jeep"});
    out.push_back({0x4b, osd_Words({0, 1, 2}), "death-list"});
    out.push_back({0x4b, osd_Words({0, 4000}), "death-list/outside"});
    out.push_back({0x5a, osd_Words({2}), "delete/guard"});
    // Laid out by hand: the person's index at byte 0, a position value of 22 units at byte 4, and
    // zeros in the rest of the 28 bytes.
    std::vector<uint8_t> respawn(28, 0);
    put_i16le(respawn.data(), 1);
    put_i32le(respawn.data() + 4, 22 * kOsU);
    out.push_back({0x10, respawn, "respawn/bo"});
    WireRound rd{};
    rd.fireFlags = 1;
    rd.index = 1;
    rd.shooter = 2;
    rd.roundId = 77;
    out.push_back(osd_Message(0x03, rd, wire_WriteRound, "round/bo"));
    // Only the shooter changes from the round before, which keeps the bad index as the sole
    // difference.
    rd.shooter = 300;
    out.push_back(osd_Message(0x03, rd, wire_WriteRound, "round/outside"));
    osd_SmallMessages(out);
    return out;
}

// Each case starts from the person's present position and changes one thing, so the reports must
// be made while the arrays hold the state they will be checked against. The step is a quarter
// unit, 0x4000, and the jump is 100 units.
std::vector<ObjnetMessage> objnetSampleReports(int32_t own, int32_t other) {
    std::vector<ObjnetMessage> out;
    const struct {
        int32_t index, dx;
        uint16_t parent;
        uint8_t weapon;
        const char* label;
    } cases[] = {{own, kOsU / 4, 0, 0, "report/step"},
                 {own, 100 * kOsU, 0, 0, "report/jump"},
                 {own, 0, 2000, 0, "report/parent-2000"},
                 {own, 0, 0, 250, "report/weapon-250"},
                 {other, kOsU, 0, 0, "report/others-person"}};
    for (const auto& c : cases) {
        const DCB* o = dcb_PersonFromIndex(c.index + 1);
        // The 27 bytes after the head end with the weapon at 24 and the parent at 25 and 26; the
        // three position values take bytes 4 to 15.
        std::vector<uint8_t> b(kObjectEventHead + 27, 0);
        put_i16le(b.data(), static_cast<int16_t>(c.index));
        // A person that is missing or has no definition still yields a report, with item id 0;
        // without the person the position also counts from 0.
        put_u16le(b.data() + 2, static_cast<uint16_t>(o && o->def ? o->def->id : 0));
        b[4] = 10;
        uint8_t* p = b.data() + kObjectEventHead;
        for (int a = 0; a < 3; ++a) put_i32le(p + 4 + 4 * a, (o ? o->pos[a] : 0) + (a == 0 ? c.dx : 0));
        p[24] = c.weapon;
        put_u16le(p + 25, c.parent);
        out.push_back({kClientEventType, b, c.label});
    }
    return out;
}

}  // namespace fixtures
