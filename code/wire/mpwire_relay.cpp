/*
 * Writes and reads a set of small fixed-order payloads, each writer paired with a reader that
 * takes the fields in the same sequence, except for the dropped weapon, which has only a reader
 * here. Writers return the byte count, or 0 if the payload did not fit. Readers decode into a
 * zeroed local and copy it out only on success, so the caller's struct keeps its old contents on
 * failure. A null output is allowed and merely checks the payload. Bytes beyond the last field are
 * ignored.
 */
#include "wire/mpwire_relay.h"

#include "wire/mpwire.h"

namespace {

// Zero can stand for failure because every payload written here has at least one byte.
int wrl_Done(const WireWriter& w) { return w.failed ? 0 : w.length; }
int wrl_Read(const WireReader& r) { return r.failed ? -1 : 0; }
void wrl_PutI32(WireWriter* w, int32_t v) { wire_PutU32(w, static_cast<uint32_t>(v)); }
int32_t wrl_GetI32(WireReader* r) { return static_cast<int32_t>(wire_GetU32(r)); }
// Narrowing to 16 bits restores the sign: 0xFFFF comes back as -1.
int16_t wrl_GetI16(WireReader* r) { return static_cast<int16_t>(wire_GetU16(r)); }

}  // namespace

int wire_WriteEffect(uint8_t* dst, int capacity, const WireEffect& m) {
    WireWriter w = wire_Writer(dst, capacity);
    for (int32_t v : m.pos) wrl_PutI32(&w, v);
    wire_PutU16(&w, m.particle);
    // The limit is one below WIRE_RELAY_NAME_MAX to leave room for the terminator.
    wire_PutString(&w, m.sound, WIRE_RELAY_NAME_MAX - 1);
    return wrl_Done(w);
}

int wire_ReadEffect(const uint8_t* src, int length, WireEffect* out) {
    WireReader r = wire_Reader(src, length);
    WireEffect m{};
    for (int32_t& v : m.pos) v = wrl_GetI32(&r);
    m.particle = static_cast<uint16_t>(wire_GetU16(&r));
    wire_GetString(&r, m.sound, sizeof m.sound);
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

int wire_WriteSoundEvent(uint8_t* dst, int capacity, const WireSoundEvent& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, m.kind);
    wire_PutString(&w, m.name, WIRE_RELAY_NAME_MAX - 1);
    // The position is sent only for kind 1; other kinds end after the name. The reader must test
    // the same condition, or the two would disagree on the payload's length.
    if (m.kind == 1)
        for (int16_t v : m.pos) wire_PutU16(&w, static_cast<uint16_t>(v));
    return wrl_Done(w);
}

int wire_ReadSoundEvent(const uint8_t* src, int length, WireSoundEvent* out) {
    WireReader r = wire_Reader(src, length);
    WireSoundEvent m{};
    m.kind = static_cast<uint8_t>(wire_GetU8(&r));
    wire_GetString(&r, m.name, sizeof m.name);
    // The kind has to be decoded first, since it decides whether a position follows. For other
    // kinds the position stays zero from the initialiser. These coordinates are 16-bit, unlike the
    // 32-bit ones of an effect.
    if (m.kind == 1)
        for (int16_t& v : m.pos) v = wrl_GetI16(&r);
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

int wire_WriteVoiceCue(uint8_t* dst, int capacity, const WireVoiceCue& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, m.cue);
    wire_PutU8(&w, m.person);
    return wrl_Done(w);
}

int wire_ReadVoiceCue(const uint8_t* src, int length, WireVoiceCue* out) {
    WireReader r = wire_Reader(src, length);
    WireVoiceCue m{};
    m.cue = static_cast<uint8_t>(wire_GetU8(&r));
    m.person = static_cast<uint8_t>(wire_GetU8(&r));
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

// Eight bytes: the person, then the object, both as 32-bit values.
int wire_WritePickUp(uint8_t* dst, int capacity, const WirePickUp& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wrl_PutI32(&w, m.person);
    wrl_PutI32(&w, m.object);
    return wrl_Done(w);
}

int wire_ReadPickUp(const uint8_t* src, int length, WirePickUp* out) {
    WireReader r = wire_Reader(src, length);
    WirePickUp m{};
    m.person = wrl_GetI32(&r);
    m.object = wrl_GetI32(&r);
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

// The payload is a single 32-bit person, so it goes straight to the caller's integer, which is
// left alone when fewer than four bytes arrive.
int wire_ReadDropWeapon(const uint8_t* src, int length, int32_t* person) {
    WireReader r = wire_Reader(src, length);
    const int32_t v = wrl_GetI32(&r);
    if (person && !r.failed) *person = v;
    return wrl_Read(r);
}

// Five bytes, in the same order and widths as the client's "hhb" layout for WIRE_C_PART_STATE.
int wire_WritePartState(uint8_t* dst, int capacity, const WirePartState& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(m.index));
    wire_PutU16(&w, static_cast<uint16_t>(m.state));
    wire_PutU8(&w, m.element);
    return wrl_Done(w);
}

int wire_ReadPartState(const uint8_t* src, int length, WirePartState* out) {
    WireReader r = wire_Reader(src, length);
    WirePartState m{};
    // Index and state are sign-extended, so negative values survive the trip through the unsigned
    // 16-bit writes.
    m.index = wrl_GetI16(&r);
    m.state = wrl_GetI16(&r);
    m.element = static_cast<uint8_t>(wire_GetU8(&r));
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

// Slot and token are both 32-bit, so swapping them on one side would still decode without an
// error.
int wire_WritePlacedReply(uint8_t* dst, int capacity, const WirePlacedReply& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wrl_PutI32(&w, m.slot);
    wrl_PutI32(&w, m.token);
    return wrl_Done(w);
}

int wire_ReadPlacedReply(const uint8_t* src, int length, WirePlacedReply* out) {
    WireReader r = wire_Reader(src, length);
    WirePlacedReply m{};
    m.slot = wrl_GetI32(&r);
    m.token = wrl_GetI32(&r);
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}

// Three bytes, matching the "Hb" that starts a client's WIRE_C_RELOAD.
int wire_WriteReload(uint8_t* dst, int capacity, const WireReload& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, m.person);
    wire_PutU8(&w, m.clip);
    return wrl_Done(w);
}

int wire_ReadReload(const uint8_t* src, int length, WireReload* out) {
    WireReader r = wire_Reader(src, length);
    WireReload m{};
    // The person is unsigned here, so 0xFFFF reads as 65535 and not -1.
    m.person = static_cast<uint16_t>(wire_GetU16(&r));
    m.clip = static_cast<uint8_t>(wire_GetU8(&r));
    if (out && !r.failed) *out = m;
    return wrl_Read(r);
}
