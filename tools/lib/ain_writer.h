// Writer of the navigation graph files (".ain"): the "NAI2", "NAI1" and "NAI0" layouts with
// 52-byte node records, the legacy layout with 104-byte records, and the optional trailer of room
// records. Fields are written at their offsets as given; nothing is checked, so the hostile files
// of the tests and fuzz seeds come from the same writer as the sample's.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

enum class AinVersion { Nai2, Nai1, Nai0, Legacy };

struct AinNode {
    int32_t x = 0, y = 0, z = 0;  // 16.16
    uint8_t flags = 0, type = 0, group = 0;
    uint8_t radius = 8;  // x 4096
    // "NAI2"/"NAI1": first exposed sector in the low nibble, last in the high one. "NAI0" stores
    // these two bytes in its older packing (see ainNai0Bytes); the legacy layout packs them itself.
    uint8_t sectors = 0, roomEntered = 0;
    uint8_t occupancy = 0;
    uint8_t linkCount = 0;
    uint16_t links[10] = {};
    uint8_t linkAttr[10] = {};
    // Adds a link (up to 10) and counts it.
    AinNode& link(uint16_t to, uint8_t attr = 0);
};

struct AinRoom {
    uint32_t flags = 0;
    uint8_t reserved[8] = {};
};

struct AinFile {
    AinVersion version = AinVersion::Nai2;
    std::vector<AinNode> nodes;
    bool trailer = false;  // write the room count and the rooms after the nodes
    std::vector<AinRoom> rooms;
    int64_t declaredNodes = -1;  // a node count to write instead of nodes.size()
    int64_t declaredRooms = -1;  // a room count to write instead of rooms.size()
};

std::vector<uint8_t> ainFile(const AinFile& file);

// The bytes 16 and 17 of an "NAI0" record that read back as these sectors (room entered is the
// node's group there, whatever byte 17 holds besides).
void ainNai0Bytes(uint8_t sectors, uint8_t* byte16, uint8_t* byte17);

}  // namespace fixtures
