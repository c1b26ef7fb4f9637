/*
 * Serialises gunship state into separate payloads, low byte first, with no header or type mark in
 * front. Member order is the wire layout, so moving a line changes the format.
 */
#include "gunship_net_writer.h"

#include <cstddef>

namespace fixtures {

namespace {
// Writes the lowest `bytes` bytes of `v`, at most 4: 0x4381F in 4 bytes becomes 1F 38 04 00.
void gsnwPut(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> gunshipMotionPayload(const GunshipMotion& m) {
    std::vector<uint8_t> out;
    for (int32_t v : m.pos) gsnwPut(out, static_cast<uint32_t>(v), 4);
    for (uint8_t a : m.angles) out.push_back(a);
    for (int32_t v : m.vel) gsnwPut(out, static_cast<uint32_t>(v), 4);
    gsnwPut(out, m.flags, 4);
    // The cast keeps the bit pattern of a negative value: -2 goes out as FE FF.
    gsnwPut(out, static_cast<uint16_t>(m.turretYaw), 2);
    gsnwPut(out, static_cast<uint16_t>(m.turretPitch), 2);
    for (int16_t v : m.aim) gsnwPut(out, static_cast<uint16_t>(v), 2);
    // The payload is 43 bytes with this member and 41 without it.
    if (m.fromClient) gsnwPut(out, static_cast<uint16_t>(m.pendingDamage), 2);
    return out;
}

std::vector<uint8_t> gunshipTargetPayload(int32_t recordIndex) {
    std::vector<uint8_t> out;
    gsnwPut(out, static_cast<uint32_t>(recordIndex), 4);
    return out;
}

std::vector<uint8_t> gunshipLoadoutPayload(int16_t cannonRounds, const std::vector<uint8_t>& stations) {
    std::vector<uint8_t> out;
    gsnwPut(out, static_cast<uint16_t>(cannonRounds), 2);
    // Fourteen station bytes are written in any case: missing ones are 0 and extra ones are
    // ignored.
    for (size_t i = 0; i < 14; ++i) out.push_back(i < stations.size() ? stations[i] : 0);
    return out;
}

std::vector<uint8_t> gunshipHealthPayload(int16_t hitPoints, uint16_t damageBits) {
    std::vector<uint8_t> out;
    gsnwPut(out, static_cast<uint16_t>(hitPoints), 2);
    gsnwPut(out, damageBits, 2);
    return out;
}

}  // namespace fixtures
