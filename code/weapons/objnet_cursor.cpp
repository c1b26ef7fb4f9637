/*
 * Moves integer fields through a payload in little-endian order, each put and get first passing
 * one shared bounds test that latches failure.
 */
#include "weapons/objnet_cursor.h"

#include "engine/bytes.h"

ObjNetContext objnet_Context(DCB* object, int32_t mode, int32_t code, uint8_t* data, int32_t size) {
    ObjNetContext c;
    // Without usable data the pointers stay null, so the first put or get sets overrun.
    if (data && size > 0) {
        c.start = c.cursor = data;
        c.capacity = size;
        c.end = data + size;
    }
    c.object = object;
    c.mode = mode;
    c.code = code;
    return c;
}

int32_t objnet_Used(const ObjNetContext* c) { return static_cast<int32_t>(c->cursor - c->start); }

namespace {
// Room for n more bytes at the cursor; an overrun otherwise.
bool room(ObjNetContext* c, int32_t n) {
    // The flag latches: with 3 bytes left a u32 is refused, and so is a u16 after it, which keeps
    // later fields from sliding into the gap.
    if (!c->overrun && c->cursor && c->end - c->cursor >= n) return true;
    c->overrun = true;
    return false;
}
}  // namespace

void objnet_PutU8(ObjNetContext* c, uint32_t v) {
    if (room(c, 1)) *c->cursor++ = static_cast<uint8_t>(v);
}
void objnet_PutU16(ObjNetContext* c, uint32_t v) {
    if (!room(c, 2)) return;
    put_u16le(c->cursor, static_cast<uint16_t>(v));
    c->cursor += 2;
}
void objnet_PutU32(ObjNetContext* c, uint32_t v) {
    if (!room(c, 4)) return;
    put_u32le(c->cursor, v);
    c->cursor += 4;
}
uint8_t objnet_GetU8(ObjNetContext* c) { return room(c, 1) ? *c->cursor++ : 0; }
uint16_t objnet_GetU16(ObjNetContext* c) {
    if (!room(c, 2)) return 0;
    const uint16_t v = get_u16le(c->cursor);
    c->cursor += 2;
    return v;
}
uint32_t objnet_GetU32(ObjNetContext* c) {
    // Returning before the cursor moves keeps objnet_Used at the bytes actually read.
    if (!room(c, 4)) return 0;
    const uint32_t v = get_u32le(c->cursor);
    c->cursor += 4;
    return v;
}
