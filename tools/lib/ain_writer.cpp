/*
 * Serialises a navigation graph into one byte buffer: a header, a fixed-size record per node, then
 * an optional room trailer. ainFile picks the layout from the version and appends zero-filled
 * records, which ainPutNew or ainPutLegacy then fill in place.
 */
#include "ain_writer.h"

#include <cstring>

#include "platform/bytes.h"

namespace fixtures {

// An eleventh link is dropped silently. Returning the node lets calls be chained.
AinNode& AinNode::link(uint16_t to, uint8_t attr) {
    if (linkCount < 10) {
        links[linkCount] = to;
        linkAttr[linkCount] = attr;
        ++linkCount;
    }
    return *this;
}

// Sectors 0x53 give 0x50 and 0x30. ainFile doesn't call this: for an "NAI0" node the caller puts
// the results in sectors and roomEntered, which land at bytes 16 and 17.
void ainNai0Bytes(uint8_t sectors, uint8_t* byte16, uint8_t* byte17) {
    *byte16 = static_cast<uint8_t>(sectors & 0xF0);
    *byte17 = static_cast<uint8_t>((sectors & 0x0F) << 4);
}

namespace {

void ainPutNew(uint8_t* r, const AinNode& n) {
    put_i32le(r, n.x);
    put_i32le(r + 4, n.y);
    put_i32le(r + 8, n.z);
    r[12] = n.flags;
    r[13] = n.type;
    r[14] = n.group;
    r[15] = n.radius;
    r[16] = n.sectors;
    r[17] = n.roomEntered;
    r[18] = n.occupancy;
    r[19] = n.linkCount;
    // All ten slots are written whatever linkCount says; bytes 50 and 51 stay zero.
    for (int l = 0; l < 10; ++l) {
        put_u16le(r + 20 + 2 * l, n.links[l]);
        r[40 + l] = n.linkAttr[l];
    }
}

// Bytes this skips, such as 0 to 11, stay zero, and roomEntered is not stored.
void ainPutLegacy(uint8_t* r, const AinNode& n) {
    put_i32le(r + 12, n.x);
    put_i32le(r + 16, n.y);
    put_i32le(r + 20, n.z);
    r[28] = n.linkCount;
    r[29] = n.type;
    r[30] = n.radius;
    r[31] = n.flags;
    for (int l = 0; l < 10; ++l) {
        put_u32le(r + 32 + 4 * l, n.links[l]);
        put_u16le(r + 72 + 2 * l, n.linkAttr[l]);
    }
    r[92] = n.occupancy;
    r[94] = static_cast<uint8_t>(n.sectors & 0xF0);
    r[95] = static_cast<uint8_t>((n.sectors & 0x0F) << 4);
    r[96] = n.group;
}

}  // namespace

std::vector<uint8_t> ainFile(const AinFile& f) {
    const bool legacy = f.version == AinVersion::Legacy;
    const size_t record = legacy ? 104 : 52;
    // Zero is a real override; only a negative value selects the actual count.
    const uint32_t declared = static_cast<uint32_t>(f.declaredNodes >= 0 ? f.declaredNodes : int64_t(f.nodes.size()));
    std::vector<uint8_t> out(legacy ? 4 : 8, 0);
    if (legacy) {
        put_u32le(out.data(), declared);
    } else {
        // Indexed by AinVersion, so the order must match the enumerators before Legacy.
        static const char* const kAinMagic[] = {"NAI2", "NAI1", "NAI0"};
        std::memcpy(out.data(), kAinMagic[static_cast<int>(f.version)], 4);
        put_u32le(out.data() + 4, declared);
    }
    for (const AinNode& n : f.nodes) {
        // An offset, because resize may move the buffer.
        const size_t at = out.size();
        out.resize(at + record, 0);
        if (legacy) ainPutLegacy(out.data() + at, n);
        else ainPutNew(out.data() + at, n);
    }
    if (f.trailer) {
        const size_t at = out.size();
        out.resize(at + 4 + 12 * f.rooms.size(), 0);
        put_u32le(out.data() + at,
                  static_cast<uint32_t>(f.declaredRooms >= 0 ? f.declaredRooms : int64_t(f.rooms.size())));
        for (size_t r = 0; r < f.rooms.size(); ++r) {
            put_u32le(out.data() + at + 4 + 12 * r, f.rooms[r].flags);
            std::memcpy(out.data() + at + 8 + 12 * r, f.rooms[r].reserved, 8);
        }
    }
    return out;
}

}  // namespace fixtures
