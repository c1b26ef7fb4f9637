/*
 * Encodes and decodes client messages from one table of format strings, so writer and reader walk
 * the same letters in the same order. Each 's' takes the next text slot and each other letter the
 * next value slot, counted separately. A changed string alters both directions at once, and both
 * ends of a connection must agree on it.
 */
#include "multiplayer/mpwire_client.h"

#include "multiplayer/mpwire.h"

#include <cstring>

namespace {

struct WireClientLayout {
    int type;
    const char* fields;
};

constexpr WireClientLayout kWireClientLayouts[] = {
    {0x03, "IhbhIiiiIIhHbbbHHHHH"},
    {0x05, "II"},
    {0x0b, "bs"},
    {0x0c, "H"},
    {0x0d, "h"},
    {0x0f, "hiiiccb"},
    {0x11, "hh"},
    {0x13, "b"},
    {0x14, "cb"},
    {0x15, "s"},
    {0x17, "hsIII"},
    {0x18, "hHhhhhhhiiiiiiccbI"},
    {0x19, "I"},
    {0x1a, "hhb"},
    {0x1b, "I"},
    {0x1c, "I"},
    {0x1d, "h"},
    {0x1f, "I"},
    {0x20, "cI"},
    {0x21, "cI"},
    {0x22, "cb"},
    {0x24, "s"},
    {0x25, "Hb"},
    {0x28, "IIh"},
    {0x29, "H"},
    {0x2b, "H"},
    {0x2c, "Ib"},
    {0x2f, "bccccccbbb"},
    {0x33, "II"},
    {0x34, "I"},
    {0x37, "I"},
    {0x39, "II"},
};

// Called for number letters only; 's' is handled before it, and 'I' takes the default of 4 bytes.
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

// For type 0x17, "hsIII", values[0] fills the 'h', texts[0] the 's' and values[1..3] the three
// 'I's. The arrays must be that long; a null array sends zeros or null strings. An unknown type
// and a failed write both give 0.
int wire_WriteClient(uint8_t* dst, int capacity, int type, const int32_t* values, const char* const* texts) {
    const char* f = wire_ClientLayout(type);
    if (!f) return 0;
    WireWriter w = wire_Writer(dst, capacity);
    int vi = 0, ti = 0;
    for (; *f; ++f) {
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
    // Cleared before the type is checked, so an unknown type also leaves a zeroed record.
    std::memset(out, 0, sizeof *out);
    if (!f) return -1;
    WireReader r = wire_Reader(src, length);
    int vi = 0, ti = 0;
    for (; *f && !r.failed; ++f) {
        switch (*f) {
        case 's': wire_GetString(&r, out->text[ti++], kWireClientTextMax); break;
        // The letter's case decides the sign: byte 0xFF reads as 255 for 'b' but -1 for 'c', and
        // 0xFFFE as 65534 for 'H' but -2 for 'h'.
        case 'b': out->v[vi++] = static_cast<int32_t>(wire_GetU8(&r)); break;
        case 'c': out->v[vi++] = static_cast<int8_t>(wire_GetU8(&r)); break;
        case 'h': out->v[vi++] = static_cast<int16_t>(wire_GetU16(&r)); break;
        case 'H': out->v[vi++] = static_cast<int32_t>(wire_GetU16(&r)); break;
        default: out->v[vi++] = static_cast<int32_t>(wire_GetU32(&r)); break;
        }
    }
    // Fields read before the failure are wiped, so no caller sees half a message.
    if (r.failed) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    // Bytes left after the last field are no error; `used` tells where reading stopped.
    out->used = r.pos;
    return 0;
}
