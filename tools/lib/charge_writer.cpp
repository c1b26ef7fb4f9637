/*
 * Packs ordnance message bodies into byte vectors, little-endian and at fixed offsets. What
 * missileEventPayload returns is meant to be handed to roundEventRecord as its event, which puts a
 * four-byte head before it.
 */
#include "charge_writer.h"

#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> chargePlacedMessage(const ChargePlacedRecord& r) {
    std::vector<uint8_t> out(32, 0);
    put_u16le(&out[0], r.definition);
    put_u16le(&out[2], r.owner);
    put_u16le(&out[4], r.friendly);
    put_u16le(&out[6], r.foe);
    put_u16le(&out[8], r.item);
    put_u16le(&out[10], r.parent);
    // The position fills bytes 12 to 23 and the angles 24 to 29; bytes 30 and 31 keep the zero
    // fill.
    for (int k = 0; k < 3; ++k) put_i32le(&out[12 + 4 * k], r.pos[k]);
    for (int k = 0; k < 3; ++k) put_u16le(&out[24 + 2 * k], r.angles[k]);
    return out;
}

std::vector<uint8_t> missileEventPayload(uint8_t code, const std::vector<int32_t>& words) {
    std::vector<uint8_t> out(1 + 4 * words.size(), 0);
    out[0] = code;
    for (size_t i = 0; i < words.size(); ++i) put_i32le(&out[1 + 4 * i], words[i]);
    return out;
}

std::vector<uint8_t> roundEventRecord(int16_t shooter, uint16_t round, const std::vector<uint8_t>& event) {
    std::vector<uint8_t> out(4 + event.size(), 0);
    put_i16le(&out[0], shooter);
    put_u16le(&out[2], round);
    for (size_t i = 0; i < event.size(); ++i) out[4 + i] = event[i];
    return out;
}

}  // namespace fixtures
