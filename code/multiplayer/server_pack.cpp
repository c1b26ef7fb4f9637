// Packers of server-to-client messages whose values come from the world: effects, debris, sounds,
// respawns, notices, markers, marks, capture progress, flag states, object lists and a player's own
// information. Each writes only while a field fits the capacity and returns the bytes written.
#include "multiplayer/mpwire.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_send.h"

#include "world/dcb.h"

namespace {

uint32_t pack_High(int32_t value) { return static_cast<uint32_t>(value) >> 16; }

// A null point is written as three zeros, so the fields after it keep their offsets.
void pack_Point(WireWriter* w, const int32_t point[3]) {
    for (int a = 0; a < 3; ++a) wire_PutU32(w, static_cast<uint32_t>(point ? point[a] : 0));
}

}  // namespace

// The position travels in full 32-bit words, unlike the sound message, which sends whole units
// only. The name comes last, so its length moves no other field.
int server_PackEffect(uint8_t* dst, int capacity, const int32_t position[3], int32_t particleId, const char* sound) {
    WireWriter w = wire_Writer(dst, capacity);
    pack_Point(&w, position);
    wire_PutU16(&w, static_cast<uint32_t>(particleId));
    wire_PutString(&w, sound, 23);
    return w.length;
}

int server_PackPartBroken(uint8_t* dst, int capacity, int32_t kind, int32_t strength, int32_t objectIndex,
                          const PosRecord* at) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(kind));
    wire_PutU8(&w, static_cast<uint32_t>(strength));
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    // Without a record the position and yaw go out as zeros, and the message keeps its 18 bytes: 1
    // + 1 + 2 + 12 + 2.
    const int32_t point[3] = {at ? at->x : 0, at ? at->y : 0, at ? at->z : 0};
    pack_Point(&w, point);
    wire_PutU16(&w, at ? pack_High(at->yaw) : 0);
    return w.length;
}

int server_PackSound(uint8_t* dst, int capacity, int32_t kind, const char* name, const int32_t point[3]) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(kind));
    wire_PutString(&w, name, 23);
    // Only kind 1 carries a point, so a reader must look at the kind before expecting one. Each
    // coordinate loses its fraction: 0x00058000 is sent as 5.
    if (kind == 1)
        for (int a = 0; a < 3; ++a) wire_PutU16(&w, point ? pack_High(point[a]) : 0);
    return w.length;
}

int server_PackRespawn(uint8_t* dst, int capacity, const DCB* person, int32_t orders) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!person) return 0;
    // The wire index is 0-based while dcb_PersonIndex counts from 1, so person 7 is sent as 6. A
    // full message is 28 bytes; a null person gives 0 and writes nothing.
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(person) - 1));
    wire_PutU16(&w, static_cast<uint32_t>(orders));
    pack_Point(&w, person->pos);
    wire_PutU32(&w, static_cast<uint32_t>(person->yaw));
    wire_PutU32(&w, static_cast<uint32_t>(person->pitch));
    wire_PutU32(&w, static_cast<uint32_t>(person->roll));
    return w.length;
}

// Both persons travel in one byte each, so only 256 different values can be told apart; x and y
// get two bytes. The full length is 7.
int server_PackNotice(uint8_t* dst, int capacity, int32_t code, int32_t personA, int32_t personB, int32_t x,
                      int32_t y) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(code));
    wire_PutU8(&w, static_cast<uint32_t>(personA));
    wire_PutU8(&w, static_cast<uint32_t>(personB));
    wire_PutU16(&w, static_cast<uint32_t>(x));
    wire_PutU16(&w, static_cast<uint32_t>(y));
    return w.length;
}

// The name comes first and varies in length, so the numbers after it have no fixed offset and must
// be read in order.
int server_PackMarker(uint8_t* dst, int capacity, const char* name, int32_t a, int32_t b, int32_t c, int32_t person) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutString(&w, name, 31);
    wire_PutU32(&w, static_cast<uint32_t>(a));
    wire_PutU32(&w, static_cast<uint32_t>(b));
    wire_PutU32(&w, static_cast<uint32_t>(c));
    wire_PutU16(&w, static_cast<uint32_t>(person));
    return w.length;
}

// The object index goes out as the caller gave it; no 1 is subtracted here, unlike in
// server_PackRespawn.
int server_PackHudMark(uint8_t* dst, int capacity, int32_t objectIndex, int32_t type, int32_t colour, int32_t flags) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    wire_PutU8(&w, static_cast<uint32_t>(type));
    wire_PutU8(&w, static_cast<uint32_t>(colour));
    wire_PutU8(&w, static_cast<uint32_t>(flags));
    return w.length;
}

// Six bytes in full, with one byte each for side, capturing, done and needed, so larger counts
// must be scaled by the caller.
int server_PackCaptureProgress(uint8_t* dst, int capacity, int32_t objectIndex, int32_t side, int32_t capturing,
                               int32_t done, int32_t needed) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    wire_PutU8(&w, static_cast<uint32_t>(side));
    wire_PutU8(&w, static_cast<uint32_t>(capturing));
    wire_PutU8(&w, static_cast<uint32_t>(done));
    wire_PutU8(&w, static_cast<uint32_t>(needed));
    return w.length;
}

int server_PackPersonEvent(uint8_t* dst, int capacity, const DCB* object, int32_t flags, int32_t carrier,
                           int32_t parent) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!object) return 0;
    // Only the object's own index is shifted to 0-based here; carrier and parent are written as
    // passed, so the caller chooses their numbering.
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(object) - 1));
    wire_PutU8(&w, static_cast<uint32_t>(flags));
    pack_Point(&w, object->pos);
    wire_PutU16(&w, static_cast<uint32_t>(carrier));
    wire_PutU16(&w, static_cast<uint32_t>(parent));
    return w.length;
}

int server_PackObjectList(uint8_t* dst, int capacity, int32_t next, const int32_t* indices, int32_t count) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(next));
    // Stops after 33 entries, which bounds the message at 2 + 33 * 2 = 68 bytes. With a count of
    // 40 the last 7 are left out without notice, and a null list sends `next` alone.
    for (int32_t i = 0; indices && i < count && i < 33; ++i) wire_PutU16(&w, static_cast<uint32_t>(indices[i]));
    return w.length;
}

// Shares the player information packer, so a change to that layout reaches this message too; the
// final 1 is what sets this call apart.
int server_PackOwnInfo(uint8_t* dst, int capacity, const ServerPlayer* player) {
    return server_PackPlayerInfo(dst, capacity, player, 1);
}
