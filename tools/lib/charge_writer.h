// Writers of the ordnance messages: a placed charge at rest (message 0x56, 32 bytes), a guided
// round's event payload and the round event record around it (message 0x41), for the tests and the
// fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

struct ChargePlacedRecord {
    uint16_t definition = 0;
    uint16_t owner = 0;  // 1-based object index, 0 none
    uint16_t friendly = 0, foe = 0;
    uint16_t item = 0;    // 1-based object index
    uint16_t parent = 0;  // 1-based object index, 0 none
    int32_t pos[3] = {0, 0, 0};
    uint16_t angles[3] = {0, 0, 0};  // high halves of heading, pitch, roll
};
std::vector<uint8_t> chargePlacedMessage(const ChargePlacedRecord& r);

// A guided round's event payload: the code byte first (as the fuzz target reads it), then the
// words (u32 or s32, little-endian).
std::vector<uint8_t> missileEventPayload(uint8_t code, const std::vector<int32_t>& words);

// A round event record (message 0x41): the shooter's people index (-1 none) and the round id, then
// the event (its code byte and payload, as missileEventPayload writes them).
std::vector<uint8_t> roundEventRecord(int16_t shooter, uint16_t round, const std::vector<uint8_t>& event);

}  // namespace fixtures
