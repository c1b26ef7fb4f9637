/*
 * Assembles message payloads as byte vectors for feeding to message readers. The fired round goes
 * through the wire library's client writer, while the text, roster and statistics messages are
 * laid out by hand from two small append helpers. Those append to the vector in call order, so the
 * order of statements is the layout.
 */
#include "server_game_writer.h"

#include "wire/mpwire.h"
#include "wire/mpwire_client.h"

namespace fixtures {

std::vector<uint8_t> clientShotPayload(const ClientShotValues& v) {
    // Sized for the writer's whole value array; slots past the twenty set below stay zero.
    std::vector<int32_t> values(kWireClientValues, 0);
    const int32_t fields[20] = {int32_t(v.fireTime),
                                v.shooter,
                                v.fireFlags,
                                v.index,
                                int32_t(v.seed),
                                v.muzzle[0],
                                v.muzzle[1],
                                v.muzzle[2],
                                int32_t(v.yaw),
                                int32_t(v.pitch),
                                v.target,
                                v.roundId,
                                v.mode,
                                v.aim,
                                v.speed,
                                v.offsets[0],
                                v.offsets[1],
                                v.offsets[2],
                                v.offsets[3],
                                v.offsets[4]};
    for (int i = 0; i < 20; ++i) values[size_t(i)] = fields[i];
    std::vector<uint8_t> out(128);
    // A result of zero or less becomes an empty payload, so callers see failure as size 0.
    const int n = wire_WriteClient(out.data(), int(out.size()), WIRE_C_FIRED, values.data(), nullptr);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

namespace {
void sgwPutString(std::vector<uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// Low byte first: 0x0205 is stored as 05 02.
void sgwPutU16(std::vector<uint8_t>& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
}  // namespace

std::vector<uint8_t> textLinePayload(uint8_t kind, const std::string& text) {
    std::vector<uint8_t> b = {kind};
    sgwPutString(b, text);
    return b;
}

std::vector<uint8_t> rosterEntryPayload(uint8_t slot, uint8_t person, const std::string& name, uint8_t side) {
    std::vector<uint8_t> b = {slot, 0x01 | 0x04, person};
    sgwPutString(b, name);
    b.push_back(side);
    return b;
}

std::vector<uint8_t> playerStatsPayload(uint8_t number, const std::string& name, const std::string& rank) {
    std::vector<uint8_t> b = {number};
    sgwPutString(b, name);
    sgwPutString(b, rank);
    // Each value is its own index as four bytes, low byte first, so a reader that swaps two
    // columns shows up.
    for (uint32_t i = 0; i < 15; ++i) b.insert(b.end(), {uint8_t(i), 0, 0, 0});
    b.push_back(0);
    return b;
}

std::vector<uint8_t> statsPiecePayload(const std::vector<std::string>& names) {
    // The row count and row keys are single bytes, which limits a piece to 255 names.
    std::vector<uint8_t> t = {1, 5, 0, 6, 0, 1, 2, 1, uint8_t(names.size())};
    uint8_t key = 0;
    for (const std::string& n : names) {
        t.push_back(key++);
        sgwPutString(t, n);
        sgwPutString(t, "");
        t.insert(t.end(), {1, 0});
        for (uint32_t v = 1; v <= 8; ++v) sgwPutU16(t, v);  // seven values and the column
    }
    t.push_back(0);
    std::vector<uint8_t> b;
    // The length counts the table alone, without this four-byte head: no names give 9 + 1 = 10
    // bytes, and one name "A" adds 22, making 32.
    sgwPutU16(b, uint32_t(t.size()));
    sgwPutU16(b, 0);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

}  // namespace fixtures
