// Writes the seed corpora of the client's fuzz targets: make_client_seeds <fuzz/corpus folder>.
// The packets are framed by the message layer from payloads the server's own packers write
// (wire/mpwire.h); the server information block comes from mission_BuildServerInfo.
#include <cstdio>
#include <string>
#include <vector>

#include "client/session_info.h"
#include "engine/bytes.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "wire/mpwire.h"

namespace {

// Set once by main from its argument, before the first call of write, which puts it in front of
// each name.
std::string g_root;

void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = g_root + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_client_seeds: cannot write %s\n", path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A packet under construction: a head of MSG_PACKET_HEAD bytes that starts with the sequence
// number, then the messages in the order they are added.
struct Packet {
    std::vector<uint8_t> bytes;
    // The head is filled with zeros first, then the sequence goes into its first four bytes, low
    // byte first.
    explicit Packet(uint32_t sequence) : bytes(MSG_PACKET_HEAD) { put_u32le(bytes.data(), sequence); }
    void add(int type, const uint8_t* payload, int length) {
        // The buffer is made large enough for the longest header plus the payload, then cut to the
        // length msg_PackHeader returns, so no spare bytes get into the packet.
        std::vector<uint8_t> m(size_t(MSG_MAX_HEADER + length));
        m.resize(size_t(msg_PackHeader(m.data(), MSGF_RELIABLE, type, payload, length)));
        bytes.insert(bytes.end(), m.begin(), m.end());
    }
};

// Puts a 16-bit length, low byte first, before the packet: 300 bytes give 2C 01. A packet must
// stay within 65535 bytes for the length to hold.
void record(std::vector<uint8_t>& out, const std::vector<uint8_t>& packet) {
    out.push_back(uint8_t(packet.size()));
    out.push_back(uint8_t(packet.size() >> 8));
    out.insert(out.end(), packet.begin(), packet.end());
}

// Frames the part of data that starts at offset, at most 200 bytes long. With total 450, offset 0
// takes 200 bytes and offset 400 takes the last 50. offset must not exceed total, because the
// unsigned subtraction would wrap to a huge number.
std::vector<uint8_t> piece(uint32_t key, const uint8_t* data, uint32_t total, uint32_t offset) {
    WirePiece m{key, total, offset, data + offset, int(total - offset < 200 ? total - offset : 200)};
    std::vector<uint8_t> b(256);
    b.resize(size_t(wire_WriteRecordPiece(b.data(), int(b.size()), m)));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_client_seeds <fuzz/corpus folder>\n", stderr);
        return 2;
    }
    g_root = argv[1];
    uint8_t b[1024];
    // The join: probe, intervals, admission.
    Packet join(1);
    int n = wire_WriteProbe(b, sizeof b, WireProbe{100, 1, 256}, 64, nullptr, nullptr);
    join.add(WIRE_PROBE, b, n);
    // The writer runs while the arguments are evaluated, so b is filled before add starts. add
    // copies the bytes, which is why the next message can use b again.
    join.add(WIRE_INTERVALS, b, wire_WriteIntervals(b, sizeof b, 3, 2));
    join.add(WIRE_ADMISSION, b, wire_WriteAdmission(b, sizeof b, WireAdmission{1, {1, 2, 3, 4}, 0, 2, 8}));
    // The set-up: rules, session and information pieces, set-up done.
    Packet setup(2);
    WireSessionRules rules{};
    rules.values[0] = 8;
    rules.values[3] = 2;
    setup.add(WIRE_SESSION_RULES, b, wire_WriteSessionRules(b, sizeof b, rules));
    // Both the session record and the information block are built from these values, so the two
    // agree.
    const SessionHostValues host{9, 1, 1, 2, 0, "seed server", "m1.bms", "coop", "Title", "text"};
    uint8_t record176[kSessionInfoSize];
    uint32_t number = 0;
    // Also sets number, the key under which the record's pieces are sent, so it must run before
    // the piece calls that use it.
    mission_BuildSessionInfo(host, 7, record176, &number);
    std::vector<uint8_t> p = piece(number, record176, kSessionInfoSize, 0);
    setup.add(WIRE_SESSION_PIECE, p.data(), int(p.size()));
    uint8_t block[512];
    const int32_t length = mission_BuildServerInfo(block, sizeof block, host);
    // Takes the piece at offset 0, so a block longer than 200 bytes is not complete in this
    // packet. The pieces seed further down walks through the whole block.
    p = piece(1, block, uint32_t(length), 0);
    setup.add(WIRE_INFO_PIECE, p.data(), int(p.size()));
    setup.add(0x0c, nullptr, 0);
    // The game: enter with co-operative pairs, player state, ping, game over.
    Packet game(3);
    // 152 bytes, zero except for three 16-bit words at 142, 144 and 148.
    std::vector<uint8_t> state(144 + 8, 0);
    put_u16le(state.data() + 142, 2);
    put_u16le(state.data() + 144, 1);
    put_u16le(state.data() + 148, 2);
    game.add(WIRE_GAME_STATE, state.data(), int(state.size()));
    WirePlayerState ps{};
    ps.hitPoints = 90;
    ps.timer = 30;
    game.add(WIRE_PLAYER_STATE, b, wire_WritePlayerState(b, sizeof b, ps));
    const uint8_t ping[5] = {1, 2, 3, 4, 1};
    game.add(0x54, ping, 5);
    WireGameOver over{};
    game.add(WIRE_GAME_OVER, b, wire_WriteGameOver(b, sizeof b, over));
    // The whole-game messages: the mission header (616 bytes: "BMS", version 17, terrain word 2 at
    // 132) and a medic's loadout with every pick and count set.
    Packet whole(4);
    uint8_t header[616] = {'B', 'M', 'S', 17};
    put_i32le(header + 132, 2);
    whole.add(0x06, header, int(sizeof header));
    const uint8_t loadout[10] = {6, 1, 2, 3, 4, 5, 6, 5, 5, 5};
    whole.add(0x57, loadout, int(sizeof loadout));
    // Writes three seeds that differ in their first byte alone, the phase. The same four packets
    // follow in the order join, setup, game, whole, each with its length in front.
    for (uint8_t phase = 0; phase < 3; ++phase) {
        std::vector<uint8_t> seed = {phase};
        record(seed, join.bytes);
        record(seed, setup.bytes);
        record(seed, game.bytes);
        record(seed, whole.bytes);
        write("client_receive/phase" + std::to_string(phase), seed);
    }
    // The first byte tells the two kinds of server_info seed apart: 0 is followed by the bare
    // block, 1 by a list of framed pieces.
    std::vector<uint8_t> parse = {0};
    parse.insert(parse.end(), block, block + length);
    write("server_info/block", parse);
    std::vector<uint8_t> pieces = {1};
    // The step must equal the 200-byte limit in piece, or bytes would be skipped or sent twice. A
    // block of 450 bytes gives offsets 0, 200 and 400.
    for (uint32_t offset = 0; offset < uint32_t(length); offset += 200) {
        p = piece(1, block, uint32_t(length), offset);
        // Each entry is a tag byte, a 16-bit length with the low byte first, and the piece. Tag 0
        // marks pieces of the information block, tag 1 the session record added after the loop.
        pieces.push_back(0);
        pieces.push_back(uint8_t(p.size()));
        pieces.push_back(uint8_t(p.size() >> 8));
        pieces.insert(pieces.end(), p.begin(), p.end());
    }
    // p still holds the last information piece, so the session piece is built again, under the
    // number set earlier.
    p = piece(number, record176, kSessionInfoSize, 0);
    pieces.push_back(1);
    pieces.push_back(uint8_t(p.size()));
    pieces.push_back(uint8_t(p.size() >> 8));
    pieces.insert(pieces.end(), p.begin(), p.end());
    write("server_info/pieces", pieces);
    return 0;
}
