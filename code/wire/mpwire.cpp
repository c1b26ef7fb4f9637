/*
 * Turns message fields into packed little-endian payloads and back. Writers append to a caller's
 * buffer through a WireWriter and readers consume a payload through a WireReader, in the same
 * field order. A failure flag sticks in either cursor, so no checks stand between fields: writers
 * return the length reached, readers test the flag once at the end. The player block instead uses
 * fixed offsets, and a table gives minimum payload lengths.
 */
#include "wire/mpwire.h"

#include <cstring>

namespace {

struct WireType {
    int type;
    // The join request gives 50: ten 4-byte words (40), an empty code (1), two more words (8) and
    // an empty text (1).
    int minLength;
    const char* name;
};

// Minimum lengths: the fixed part of each layout (a string counts its terminator).
constexpr WireType kWireTypes[] = {
    {WIRE_C_JOIN, 50, "join"},
    {WIRE_C_SETUP_REQUEST, 0, "setup request"},
    {WIRE_C_LOADED_WAITING, 0, "loaded and waiting"},
    {WIRE_C_MISSION_LOADED, 13, "mission loaded"},
    {WIRE_C_PROBE_ECHO, 12, "probe echo"},
    {WIRE_GAME_STATE, 144, "enter the game"},
    {WIRE_OBJECT_REMOVED, 2, "object removed"},
    {WIRE_TEXT, 2, "text"},
    {WIRE_SERVER_TICK, 4, "server tick"},
    {WIRE_ADMISSION, 4, "admission"},
    {WIRE_PART_BROKEN, 18, "part broken"},
    {WIRE_MISSION_END, 0, "mission end"},
    {WIRE_EFFECT, 15, "effect"},
    {WIRE_PLAYER_NOTICE, 3, "player notice"},
    {WIRE_PARKED, 4, "parked"},
    {WIRE_OPTION, 1, "option"},
    {WIRE_CLASS_MASK, 2, "class mask"},
    {WIRE_PLAYER_INFO, 2, "player info"},
    {WIRE_ENTERED, 1, "entered"},
    {WIRE_FIRE_KEY, 4, "fire key"},
    {WIRE_INTERVALS, 4, "intervals"},
    {WIRE_PROBE, 12, "link probe"},
};

// Takes the number without its direction, so a number may stand in the table once only; a second
// row with it would never be found.
const WireType* wire_Find(int type) {
    for (const WireType& t : kWireTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// Checks room for the whole field before a byte is written. Comparing with the space left avoids
// overflow, and after one failure even a smaller field is refused, so the output stays an unbroken
// prefix.
bool wire_Fits(WireWriter* w, int n) {
    if (w->failed || n > w->capacity - w->length) {
        w->failed = true;
        return false;
    }
    return true;
}

// On success gives a pointer into the payload itself, not a copy; on failure the position stays
// and null makes the number getters return 0.
const uint8_t* wire_Take(WireReader* r, int n) {
    if (r->failed || n > r->length - r->pos) {
        r->failed = true;
        return nullptr;
    }
    const uint8_t* p = r->src + r->pos;
    r->pos += n;
    return p;
}

// Gives the bytes written even after a failed put: the length of the fields before the failure, or
// 0 when the first did not fit.
int wire_Result(const WireWriter& w) { return w.length; }
int wire_Done(const WireReader& r) { return r.failed ? -1 : 0; }

}  // namespace

int wire_MinLength(int type) {
    const WireType* t = wire_Find(type);
    return t ? t->minLength : -1;
}

// A null buffer or a capacity of 0 or less becomes capacity 0, so each put fails before touching
// dst.
WireWriter wire_Writer(uint8_t* dst, int capacity) {
    return WireWriter{dst, dst && capacity > 0 ? capacity : 0, 0, false};
}

void wire_PutU8(WireWriter* w, uint32_t v) {
    if (wire_Fits(w, 1)) w->dst[w->length++] = static_cast<uint8_t>(v);
}

void wire_PutU16(WireWriter* w, uint32_t v) {
    if (!wire_Fits(w, 2)) return;
    for (int i = 0; i < 2; ++i) w->dst[w->length++] = static_cast<uint8_t>(v >> (8 * i));
}

void wire_PutU32(WireWriter* w, uint32_t v) {
    if (!wire_Fits(w, 4)) return;
    for (int i = 0; i < 4; ++i) w->dst[w->length++] = static_cast<uint8_t>(v >> (8 * i));
}

void wire_PutString(WireWriter* w, const char* text, int maxChars) {
    int n = 0;
    if (text)
        while (n < maxChars && text[n]) ++n;
    // Text and NUL need room together: a string short of space is left out whole, and only
    // maxChars cuts it.
    if (!wire_Fits(w, n + 1)) return;
    if (n) std::memcpy(w->dst + w->length, text, static_cast<size_t>(n));
    w->dst[w->length + n] = 0;
    w->length += n + 1;
}

WireReader wire_Reader(const uint8_t* src, int length) {
    return WireReader{src, src && length > 0 ? length : 0, 0, false};
}

uint32_t wire_GetU8(WireReader* r) {
    const uint8_t* p = wire_Take(r, 1);
    return p ? p[0] : 0;
}

uint32_t wire_GetU16(WireReader* r) {
    const uint8_t* p = wire_Take(r, 2);
    return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : 0;
}

uint32_t wire_GetU32(WireReader* r) {
    const uint8_t* p = wire_Take(r, 4);
    return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
}

void wire_GetString(WireReader* r, char* dst, int capacity) {
    // Emptied first, so each failing return below leaves a valid empty string.
    if (dst && capacity > 0) dst[0] = 0;
    // An empty payload may come without a buffer: no terminator to find.
    if (r->failed || !r->src || r->pos >= r->length) {
        r->failed = true;
        return;
    }
    const uint8_t* start = r->src + r->pos;
    const void* end = std::memchr(start, 0, static_cast<size_t>(r->length - r->pos));
    if (!end) {
        r->failed = true;
        return;
    }
    const int n = static_cast<int>(static_cast<const uint8_t*>(end) - start);
    // Steps past the full string, not the part kept, so the next field lines up: 10 characters
    // into a capacity of 8 keep 7 but advance 11.
    r->pos += n + 1;
    if (!dst || capacity <= 0) return;
    const int kept = n < capacity - 1 ? n : capacity - 1;
    std::memcpy(dst, start, static_cast<size_t>(kept));
    dst[kept] = 0;
}

WireJoin wire_DefaultJoin() {
    WireJoin j{};
    j.values[1] = 1;
    j.values[2] = 1;
    j.values[4] = WIRE_PROTOCOL;
    j.values[5] = WIRE_BUILD;
    j.recordSize = WIRE_SESSION_RECORD_SIZE;
    return j;
}

int wire_WriteJoin(uint8_t* dst, int capacity, const WireJoin& j) {
    WireWriter w = wire_Writer(dst, capacity);
    for (uint32_t v : j.values) wire_PutU32(&w, v);
    wire_PutU32(&w, j.sessionKey);
    // The reader skips these three words without looking at their values; dropping them would
    // shift the code string and what follows it.
    for (int i = 0; i < 3; ++i) wire_PutU32(&w, 0);
    wire_PutString(&w, j.code, WIRE_JOIN_CODE_MAX - 1);
    wire_PutU32(&w, j.recordSize);
    wire_PutU32(&w, j.joinValue);
    wire_PutString(&w, j.text, WIRE_JOIN_TEXT_MAX - 1);
    return wire_Result(w);
}

// Copies the result out even on failure, with zeros from the first field that failed, so check the
// return value first. Overlong strings are cut, and bytes after the last field are no error.
int wire_ReadJoin(const uint8_t* src, int length, WireJoin* out) {
    WireReader r = wire_Reader(src, length);
    WireJoin j{};
    for (uint32_t& v : j.values) v = wire_GetU32(&r);
    j.sessionKey = wire_GetU32(&r);
    for (int i = 0; i < 3; ++i) wire_GetU32(&r);
    wire_GetString(&r, j.code, sizeof j.code);
    j.recordSize = wire_GetU32(&r);
    j.joinValue = wire_GetU32(&r);
    wire_GetString(&r, j.text, sizeof j.text);
    if (out) *out = j;
    return wire_Done(r);
}

int wire_WriteMissionLoaded(uint8_t* dst, int capacity, const WireMissionLoaded& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutString(&w, m.mission, static_cast<int>(sizeof m.mission) - 1);
    for (uint32_t v : m.checks) wire_PutU32(&w, v);
    return wire_Result(w);
}

int wire_ReadMissionLoaded(const uint8_t* src, int length, WireMissionLoaded* out) {
    WireReader r = wire_Reader(src, length);
    WireMissionLoaded m{};
    wire_GetString(&r, m.mission, sizeof m.mission);
    for (uint32_t& v : m.checks) v = wire_GetU32(&r);
    if (out) *out = m;
    return wire_Done(r);
}

int wire_WriteProbe(uint8_t* dst, int capacity, const WireProbe& p, int size, uint32_t (*draw)(void*), void* ctx) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU32(&w, p.tick);
    wire_PutU32(&w, p.counter);
    wire_PutU32(&w, p.value);
    // Draws size - 12 numbers (500 for a size of 512) even if the buffer fills earlier. The shift
    // and the byte cast keep bits 3 to 10 of each.
    for (int i = 12; i < size; ++i) wire_PutU8(&w, draw ? draw(ctx) >> 3 : 0);
    return wire_Result(w);
}

int wire_ReadProbe(const uint8_t* src, int length, WireProbe* out) {
    WireReader r = wire_Reader(src, length);
    WireProbe p{};
    p.tick = wire_GetU32(&r);
    p.counter = wire_GetU32(&r);
    p.value = wire_GetU32(&r);
    if (out) *out = p;
    return wire_Done(r);
}

int wire_WriteAdmission(uint8_t* dst, int capacity, const WireAdmission& a) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU32(&w, static_cast<uint32_t>(a.reason));
    if (a.reason > 0) {
        for (uint32_t v : a.link) wire_PutU32(&w, v);
        wire_PutU8(&w, static_cast<uint8_t>(a.difficulty));
        wire_PutU8(&w, a.slot);
        wire_PutU8(&w, a.tableSize);
    }
    return wire_Result(w);
}

int wire_ReadAdmission(const uint8_t* src, int length, WireAdmission* out) {
    WireReader r = wire_Reader(src, length);
    WireAdmission a{};
    a.reason = static_cast<int32_t>(wire_GetU32(&r));
    // Four bytes holding reason 1 meet the table's minimum length but fail here; a payload too
    // short for the reason reads it as 0 and skips the block.
    if (a.reason > 0) {
        for (uint32_t& v : a.link) v = wire_GetU32(&r);
        a.difficulty = static_cast<int8_t>(wire_GetU8(&r));
        a.slot = static_cast<uint8_t>(wire_GetU8(&r));
        a.tableSize = static_cast<uint8_t>(wire_GetU8(&r));
    }
    if (out) *out = a;
    return wire_Done(r);
}

int wire_WriteIntervals(uint8_t* dst, int capacity, int16_t interval, int16_t second) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(interval));
    wire_PutU16(&w, static_cast<uint16_t>(second));
    return wire_Result(w);
}

// Both targets may be null and are written even on failure: a 2-byte payload gives its first
// value, 0 for the second, and -1.
int wire_ReadIntervals(const uint8_t* src, int length, int16_t* interval, int16_t* second) {
    WireReader r = wire_Reader(src, length);
    const auto a = static_cast<int16_t>(wire_GetU16(&r));
    const auto b = static_cast<int16_t>(wire_GetU16(&r));
    if (interval) *interval = a;
    if (second) *second = b;
    return wire_Done(r);
}

int wire_WriteU8Message(uint8_t* dst, int capacity, uint8_t value) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, value);
    return wire_Result(w);
}

int wire_WriteU16Message(uint8_t* dst, int capacity, uint16_t value) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, value);
    return wire_Result(w);
}

int wire_WriteU32Message(uint8_t* dst, int capacity, uint32_t value) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU32(&w, value);
    return wire_Result(w);
}

int wire_WriteText(uint8_t* dst, int capacity, uint8_t kind, const char* text) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, kind);
    wire_PutString(&w, text, 255);
    return wire_Result(w);
}

int wire_ReadText(const uint8_t* src, int length, uint8_t* kind, char* text, int capacity) {
    WireReader r = wire_Reader(src, length);
    const auto k = static_cast<uint8_t>(wire_GetU8(&r));
    wire_GetString(&r, text, capacity);
    if (kind) *kind = k;
    return wire_Done(r);
}

int wire_WritePlayerNotice(uint8_t* dst, int capacity, uint8_t kind, const char* name, uint8_t team) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, kind);
    wire_PutString(&w, name, WIRE_NAME_MAX - 1);
    wire_PutU8(&w, team);
    return wire_Result(w);
}

int wire_WritePlayerBlock(uint8_t* dst, int capacity, const WirePlayerBlock& b) {
    // All or nothing, unlike the other writers: a buffer under 64 bytes is left untouched.
    if (!dst || capacity < WIRE_PLAYER_BLOCK) return 0;
    // Zeroes the gaps after short strings and the tail from offset 53, which the puts below do not
    // reach.
    std::memset(dst, 0, WIRE_PLAYER_BLOCK);
    WireWriter w = wire_Writer(dst, WIRE_PLAYER_BLOCK);
    wire_PutString(&w, b.teamPassword, 16);
    // Jumps to the fixed offset whatever the password's length: a 4-character one ends at 5, but
    // the next field belongs at 17.
    w.length = 17;
    wire_PutU8(&w, b.spawnChoice);
    wire_PutU8(&w, b.team);
    wire_PutU16(&w, b.charClass);
    wire_PutString(&w, b.modName, 31);
    return WIRE_PLAYER_BLOCK;
}

int wire_ReadPlayerBlock(const uint8_t* src, int length, WirePlayerBlock* out) {
    // Rejects before touching out, and a null out is an error here, unlike in the other readers.
    if (!src || length < WIRE_PLAYER_BLOCK || !out) return -1;
    WirePlayerBlock b{};
    // Copies 16 of 17 bytes; the last keeps its zero from b{}, so a field without a NUL still ends
    // properly. The mod name below does the same with 31 of 32.
    std::memcpy(b.teamPassword, src, 16);
    b.spawnChoice = src[17];
    b.team = src[18];
    b.charClass = static_cast<uint16_t>(src[19] | src[20] << 8);
    std::memcpy(b.modName, src + 21, 31);
    *out = b;
    return 0;
}
