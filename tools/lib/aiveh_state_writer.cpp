/*
 * Builds each result as a fresh byte vector, with numbers stored low byte first. The network
 * payloads grow by appending fields in order, so the order of the calls is the layout. The save
 * record works the other way: it starts at full size and zeroed, and chosen words are written over
 * it at fixed offsets.
 */
#include "aiveh_state_writer.h"

#include "net/msg.h"

namespace fixtures {

namespace {

// Bits above the asked width are dropped: 0x12345 with 2 bytes appends 45 23.
void aivehWriterPut(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites without growing the vector, so at + bytes must stay within its size.
void aivehWriterAt(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> aivehPositionPayload(const int32_t pos[3]) {
    std::vector<uint8_t> out;
    for (int a = 0; a < 3; ++a) aivehWriterPut(out, net_PackCompact16(pos[a]), 2);
    return out;
}

std::vector<uint8_t> aivehMotionPayload(const AivehMotion& m) {
    // The motion payload starts with the same six bytes as the position payload, so a change there
    // shifts both. The whole comes to 6 + 3 + 6 + 2 + 2 = 19 bytes.
    std::vector<uint8_t> out = aivehPositionPayload(m.pos);
    for (uint8_t a : m.angles) out.push_back(a);
    for (int a = 0; a < 3; ++a) aivehWriterPut(out, net_PackCompact16(m.vel[a]), 2);
    out.push_back(m.turret[0]);
    out.push_back(m.turret[1]);
    out.push_back(m.state);
    out.push_back(m.nextState);
    return out;
}

std::vector<uint8_t> aivehTargetPayload(int32_t index) {
    std::vector<uint8_t> out;
    aivehWriterPut(out, static_cast<uint32_t>(index), 4);
    return out;
}

std::vector<uint8_t> aivehSaveRecord(const AivehSaveWords& w) {
    std::vector<uint8_t> out(1460, 0);
    aivehWriterAt(out, 476, static_cast<uint32_t>(w.state), 4);
    aivehWriterAt(out, 480, static_cast<uint32_t>(w.nextState), 4);
    aivehWriterAt(out, 484, static_cast<uint32_t>(w.homeState), 4);
    aivehWriterAt(out, 488, static_cast<uint32_t>(w.period), 4);
    aivehWriterAt(out, 616, static_cast<uint32_t>(w.target), 4);
    for (int r = 0; r < 2; ++r) aivehWriterAt(out, 916 + 4 * r, static_cast<uint32_t>(w.ropeExtent[r]), 4);
    // side[6] falls on 1260 + 24 = 1284, the bytes of the two manoeuvre halves, so those are
    // written after this loop and their value is the one that stays.
    for (int i = 0; i < 8; ++i) aivehWriterAt(out, 1260 + 4 * i, static_cast<uint32_t>(w.side[i]), 4);
    aivehWriterAt(out, 1284, w.manoeuvre & 0xFFFF, 2);
    aivehWriterAt(out, 1286, w.manoeuvre >> 16, 2);
    return out;
}

}  // namespace fixtures
