/*
 * Encodes and decodes client-to-server payloads from one table of layout strings, so the writer
 * and the reader cannot disagree about field order or width. Both look up the layout by message
 * type, then step through its letters while two separate indexes advance, one for numbers and one
 * for texts. The writer reports failure as 0, the reader as -1 with a zeroed record.
 */
#include "wire/mpwire_client.h"

#include "wire/mpwire.h"

#include <cstring>

namespace {

struct WireClientLayout {
    WireToServer type;
    const char* fields;
};

// The reader stores fields without checking its indexes, so a layout may hold at most
// kWireClientValues (24) numeric letters and kWireClientTexts (2) 's' letters. The longest here,
// WIRE_C_FIRED, has 20 numbers.
constexpr WireClientLayout kWireClientLayouts[] = {
    {WIRE_C_FIRED, "IhbhIiiiIIhHbbbHHHHH"},
    {WIRE_C_CLOCK_ECHO, "II"},
    {WIRE_C_TEXT, "bs"},
    {WIRE_C_RESPAWN, "H"},
    {WIRE_C_RESYNC, "h"},
    {WIRE_C_DROP_OBJECT, "hiiiccb"},
    {WIRE_C_MARK_POINT, "hh"},
    {WIRE_C_VOICE_CUE, "b"},
    {WIRE_C_MUTE, "cb"},
    {WIRE_C_TAG, "s"},
    {WIRE_C_MAP_MARKER, "hsIII"},
    {WIRE_C_DROP_WEAPON, "hHhhhhhhiiiiiiccbI"},
    {WIRE_C_PICK_UP, "I"},
    {WIRE_C_PART_STATE, "hhb"},
    {WIRE_C_CLASS, "I"},
    {WIRE_C_CHECKSUM, "I"},
    {WIRE_C_PERSON_CODE, "h"},
    {WIRE_C_RESPAWNED, "I"},
    {WIRE_C_GAME_CRC, "cI"},
    {WIRE_C_AMMO_CRC, "cI"},
    {WIRE_C_PLAYER_INFO, "cb"},
    {WIRE_C_COMMAND, "s"},
    {WIRE_C_RELOAD, "Hb"},
    {WIRE_C_OBJECT_QUERY, "IIh"},
    {WIRE_C_ID_QUERY, "H"},
    {WIRE_C_STATS, "H"},
    {WIRE_C_PING, "Ib"},
    {WIRE_C_LOADOUT, "bccccccbbb"},
    {WIRE_C_SERVER_INFO, "II"},
    {WIRE_C_CLIENT_TIME, "I"},
    {WIRE_C_CLIENT_AHEAD, "I"},
    {WIRE_C_SESSION_INFO, "II"},
};

// Letters not listed, 'i' and 'I' among them, count as four bytes; 's' has no fixed size and must
// be handled before calling this.
int wireclient_FieldSize(char f) {
    switch (f) {
    case 'b':
    case 'c': return 1;
    case 'h':
    case 'H': return 2;
    default: return 4;
    }
}

}  // namespace

const char* wire_ClientLayout(int type) {
    for (const WireClientLayout& l : kWireClientLayouts)
        if (l.type == type) return l.fields;
    return nullptr;
}

int wire_WriteClient(uint8_t* dst, int capacity, int type, const int32_t* values, const char* const* texts) {
    const char* f = wire_ClientLayout(type);
    if (!f) return 0;
    WireWriter w = wire_Writer(dst, capacity);
    int vi = 0, ti = 0;
    for (; *f; ++f) {
        // Texts do not use up a value slot: for "hsIII" the numbers are values[0] to values[3] and
        // the string is texts[0].
        if (*f == 's') {
            wire_PutString(&w, texts ? texts[ti] : nullptr, kWireClientTextMax - 1);
            ++ti;
            continue;
        }
        const auto v = static_cast<uint32_t>(values ? values[vi] : 0);
        ++vi;
        const int size = wireclient_FieldSize(*f);
        if (size == 1) wire_PutU8(&w, v);
        else if (size == 2) wire_PutU16(&w, v);
        else wire_PutU32(&w, v);
    }
    return w.failed ? 0 : w.length;
}

int wire_ReadClient(const uint8_t* src, int length, int type, WireClientRecord* out) {
    const char* f = wire_ClientLayout(type);
    if (!out) return -1;
    // Cleared before the layout check, so an unknown type also leaves a zeroed record.
    std::memset(out, 0, sizeof *out);
    if (!f) return -1;
    WireReader r = wire_Reader(src, length);
    int vi = 0, ti = 0;
    for (; *f && !r.failed; ++f) {
        switch (*f) {
        case 's': wire_GetString(&r, out->text[ti++], kWireClientTextMax); break;
        case 'b': out->v[vi++] = static_cast<int32_t>(wire_GetU8(&r)); break;
        // The cast decides the sign: byte 0xFF becomes -1 here but 255 under 'b'.
        case 'c': out->v[vi++] = static_cast<int8_t>(wire_GetU8(&r)); break;
        case 'h': out->v[vi++] = static_cast<int16_t>(wire_GetU16(&r)); break;
        case 'H': out->v[vi++] = static_cast<int32_t>(wire_GetU16(&r)); break;
        default: out->v[vi++] = static_cast<int32_t>(wire_GetU32(&r)); break;
        }
    }
    // Fields decoded before the payload ran out are wiped, so a caller never sees half a record.
    if (r.failed) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    // Longer payloads are accepted; for "Hb" this is 3, where a handler finds any further bytes.
    out->used = r.pos;
    return 0;
}
