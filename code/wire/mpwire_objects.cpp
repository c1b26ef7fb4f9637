/*
 * Packs a run of markers into one payload and unpacks it again. A header of first index and count,
 * 16 bits each, is followed by that many records, with fields in the same order in both functions.
 * Any change to a record's order or width must therefore be made in both.
 */
#include "wire/mpwire.h"

int wire_WriteMarkers(uint8_t* dst, int capacity, const WireMarkers& m) {
    WireWriter w = wire_Writer(dst, capacity);
    // Clamped before it is written, so the count in the header always matches the records that
    // follow.
    const int n = m.count < 0 ? 0 : m.count > WIRE_MARKERS_MAX ? WIRE_MARKERS_MAX : m.count;
    wire_PutU16(&w, static_cast<uint16_t>(m.first));
    wire_PutU16(&w, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        const WireMarker& r = m.records[i];
        wire_PutU16(&w, static_cast<uint16_t>(r.itemId));
        for (int32_t v : r.pos) wire_PutU32(&w, static_cast<uint32_t>(v));
        wire_PutU32(&w, r.yaw);
        wire_PutU8(&w, r.side);
        wire_PutU32(&w, static_cast<uint32_t>(r.radius));
        wire_PutU8(&w, static_cast<uint8_t>(r.aux));
        wire_PutU32(&w, static_cast<uint32_t>(r.missionId));
    }
    return w.failed ? 0 : w.length;
}

int wire_ReadMarkers(const uint8_t* src, int length, WireMarkers* out) {
    WireReader r = wire_Reader(src, length);
    WireMarkers m{};
    m.first = static_cast<int16_t>(wire_GetU16(&r));
    m.count = static_cast<int16_t>(wire_GetU16(&r));
    // Failing the reader here skips the loop, which keeps a bad count from indexing past records.
    if (m.count < 0 || m.count > WIRE_MARKERS_MAX) r.failed = true;
    for (int i = 0; !r.failed && i < m.count; ++i) {
        WireMarker& d = m.records[i];
        d.itemId = static_cast<int16_t>(wire_GetU16(&r));
        for (int32_t& v : d.pos) v = static_cast<int32_t>(wire_GetU32(&r));
        d.yaw = wire_GetU32(&r);
        d.side = static_cast<uint8_t>(wire_GetU8(&r));
        d.radius = static_cast<int32_t>(wire_GetU32(&r));
        d.aux = static_cast<int8_t>(wire_GetU8(&r));
        d.missionId = static_cast<int32_t>(wire_GetU32(&r));
    }
    // Copied on failure too, so check the return value before using the count or records.
    if (out) *out = m;
    return r.failed ? -1 : 0;
}
