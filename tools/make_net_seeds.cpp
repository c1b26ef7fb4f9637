// Writes the seed corpora of the network fuzz targets that drive state machines and files from
// memory: make_net_seeds <fuzz/corpus folder>. Session packets come from the protocol's own
// packers, the override file from the service's scrambler, the event lists of the peer-session
// target from its input layout (see fuzz/peer_session.cpp), the peer-session driver's message queues
// from the layer's system message records and the driver's greeting (see fuzz/dplay_messages.cpp),
// the gateway replies from the gateway's scrambler.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "net/dplay.h"
#include "net/gate.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "net/netsock.h"
#include "net/netsvc.h"
#include "net/peerlink.h"
#include "textbank_writer.h"
#include "wire/mpwire.h"

namespace {

const uint8_t kApp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::vector<uint8_t> sessionPacket(uint16_t type, int length) {
    std::vector<uint8_t> p(static_cast<size_t>(length));
    put_u16le(p.data(), type);
    put_u16le(p.data() + 2, static_cast<uint16_t>(length));
    return p;
}

// One record of the answers target: u16 length, source (0 the chosen host), the packet.
void record(std::vector<uint8_t>& out, const std::vector<uint8_t>& packet, uint8_t source = 0) {
    out.push_back(static_cast<uint8_t>(packet.size()));
    out.push_back(static_cast<uint8_t>(packet.size() >> 8));
    out.push_back(source);
    out.insert(out.end(), packet.begin(), packet.end());
}

std::vector<uint8_t> enumAnswer(const char* name) {
    auto p = sessionPacket(NSP_ENUM_ANSWER, 284);
    std::memcpy(p.data() + 4, kApp, 16);
    put_u32le(p.data() + 20, kNetSockVersion);
    NetSockSessionDesc d{};
    d.size = kNetSockDescSize;
    d.flags = kNetSockFlagsHost;
    d.maxPlayers = 8;
    str_Copy(d.name, sizeof d.name, name);
    std::memcpy(d.applicationId, kApp, 16);
    netsock_PackDesc(&d, p.data() + 24);
    return p;
}

std::vector<uint8_t> connectAnswer(uint16_t result, uint16_t reason) {
    auto p = sessionPacket(NSP_CONNECT_ANSWER, 20);
    put_u32le(p.data() + 4, 0xC0FFEE);
    put_u16le(p.data() + 8, result);
    put_u16le(p.data() + 10, reason);
    put_u32le(p.data() + 12, result == 1 ? 0x1234 : 0);
    put_u32le(p.data() + 16, 0x10000);
    return p;
}

// One message of the driver target's queue: kind (odd: from the layer itself, else the sending
// player's id), u16 length, the bytes.
void queueMessage(std::vector<uint8_t>& out, uint8_t kind, const std::vector<uint8_t>& bytes) {
    out.push_back(kind);
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A layer system message: type, player id, then for an added player its user data.
std::vector<uint8_t> systemMessage(uint32_t type, uint32_t player, const std::string& data = "") {
    std::vector<uint8_t> m(type == PEER_SYS_SESSION_LOST ? 4 : type == PEER_SYS_PLAYER_ADDED ? kPeerSysHead : 8);
    put_u32le(m.data(), type);
    if (m.size() >= 8) put_u32le(m.data() + 4, player);
    if (type == PEER_SYS_PLAYER_ADDED) {
        put_u32le(m.data() + 8, static_cast<uint32_t>(data.size()));
        m.insert(m.end(), data.begin(), data.end());
    }
    return m;
}

std::vector<uint8_t> greeting(uint32_t host) {
    std::vector<uint8_t> m(kDplayGreetingSize);
    put_u32le(m.data(), kDplayGreeting);
    put_u32le(m.data() + 4, host);
    return m;
}

std::string gatewayReplyText() {
    return "// gateway reply\r\n"
           "VAR POSTIPADDRESS 127.0.0.1\r\n"
           "VAR POSTIPPORT 27900\r\n"
           "VAR CUS open-games\r\n"
           "VAR PVT locked-games\r\n"
           "VAR METIPADDRESS 127.0.0.1\r\n"
           "VAR METIPPORT 27901\r\n"
           "VAR METLABEL monitor\r\n";
}

// One record of the server receive target: {u8 sender, u16 length, a game packet of one message}.
void serverPacket(std::vector<uint8_t>& out, uint8_t sender, uint32_t seq, uint32_t ack, int type,
                  const uint8_t* payload, int length) {
    std::vector<uint8_t> p(MSG_PACKET_HEAD + MSG_MAX_HEADER + static_cast<size_t>(length));
    put_u32le(p.data(), seq);
    put_u32le(p.data() + 4, ack);
    const int n = MSG_PACKET_HEAD + msg_PackHeader(p.data() + MSG_PACKET_HEAD, MSGF_RELIABLE, type, payload, length);
    out.push_back(sender);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), p.begin(), p.begin() + n);
}

void serverSeeds(const std::function<void(const std::string&, const std::vector<uint8_t>&)>& write) {
    uint8_t join[128];
    const int joinLength = wire_WriteJoin(join, sizeof join, wire_DefaultJoin());
    uint8_t echo[256];
    const int echoLength = wire_WriteProbe(echo, sizeof echo, WireProbe{1, 0, 0}, 256, nullptr, nullptr);
    std::vector<uint8_t> seed;
    serverPacket(seed, 0, 1, 0, WIRE_C_JOIN, join, joinLength);
    serverPacket(seed, 1, 1, 0, WIRE_C_PROBE_ECHO, echo, echoLength);
    write("server_receive/join_and_echo", seed);
    seed.clear();
    for (uint32_t s : {3u, 1u, 2u}) serverPacket(seed, 2, s, 0, WIRE_C_SETUP_REQUEST, nullptr, 0);
    write("server_receive/out_of_order", seed);
    seed.clear();
    const uint8_t request[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    seed.push_back(2);
    seed.push_back(sizeof request);
    seed.push_back(0);
    seed.insert(seed.end(), request, request + sizeof request);
    write("server_receive/resend_request", seed);
}

// One seed of the wire payload target: the layout's number, then a payload its writer wrote.
void wireSeeds(const std::function<void(const std::string&, const std::vector<uint8_t>&)>& write) {
    uint8_t b[1024];
    auto seed = [&](const char* name, uint8_t which, int n) {
        std::vector<uint8_t> bytes = {which};
        bytes.insert(bytes.end(), b, b + n);
        write(std::string("wire_payloads/") + name, bytes);
    };
    WireSessionRules rules{};
    rules.values[3] = 7;
    rules.difficulty = -1;
    seed("session_rules", 0, wire_WriteSessionRules(b, sizeof b, rules));
    seed("round", 1, wire_WriteRound(b, sizeof b, WireRound{2, 17, 99, {1, 2, 3}, 4, 5, 6, 7, 8, 9}));
    WirePerson person{};
    person.kind = 1;
    std::strcpy(person.name, "kim");
    seed("person", 3, wire_WritePerson(b, sizeof b, person));
    WireDecorations decorations{};
    decorations.count = 2;
    decorations.records[1].itemId = 7;
    seed("decorations", 5, wire_WriteDecorations(b, sizeof b, decorations));
    WireScoreList scores{};
    scores.count = 1;
    scores.teams = 2;
    seed("score_list", 6, wire_WriteScoreList(b, sizeof b, scores));
    WireObjectState state{};
    state.exists = 1;
    seed("object_state", 7, wire_WriteObjectState(b, sizeof b, state));
    WirePlayerStats stats{};
    stats.present = 1;
    stats.hasTeam = 1;
    seed("player_stats", 10, wire_WritePlayerStats(b, sizeof b, stats));
    const uint8_t piece[6] = {1, 2, 3, 4, 5, 6};
    seed("record_piece", 12, wire_WriteRecordPiece(b, sizeof b, WirePiece{3, 176, 170, piece, 6}));
    WirePings pings{};
    pings.count = 2;
    seed("pings", 13, wire_WritePings(b, sizeof b, pings));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_net_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = fixtures::writeBytes(dir + "/" + name, bytes) && ok;
    };

    serverSeeds(write);
    wireSeeds(write);

    std::vector<uint8_t> answers;
    record(answers, enumAnswer("First"));
    record(answers, enumAnswer("Second"), 1);
    record(answers, connectAnswer(2, 1));
    write("netsock_answers/enum_then_refused", answers);
    answers.clear();
    record(answers, connectAnswer(1, 0));
    write("netsock_answers/accepted", answers);

    char letters[256];
    if (netsvc_ScrambleOverride("MYGAME", "QRV:GT:SSCX", letters, sizeof letters) > 0) {
        std::vector<uint8_t> file = {0};
        file.insert(file.end(), letters, letters + std::strlen(letters));
        write("gateway_files/override", file);
    }
    const std::string developer = "\x01gw.example.test 0x1DAD \"MY GAME\"\r\n";
    write("gateway_files/developer", std::vector<uint8_t>(developer.begin(), developer.end()));

    // Peer sessions: 4 players at most; the member makes a player, both sides talk, time passes,
    // datagrams go both ways, then the member renames and the host reads.
    const std::vector<uint8_t> talk = {3,   10,  0, 1,   'M', 'e', 'd', 'c',  // member: create "Medc"
                                       0,   1,   0, 1,                        // deliver both ways
                                       11,  0,   1, 'R', 'n', 'g', 'r',       // host: create "Rngr"
                                       1,   1,   1, 10,  57,  2,   'h', 'e', 'l', 'l', 'o', '!',
                                       '!', '!',                                 // member: send to all, guaranteed
                                       0,   0,   0, 1,   1,   9,   20,  0,   1,  // time passes, resends
                                       10,  1,   1, 'N', 'e', 'w', '!', 0,   1,   11,  4,   0};  // host reads its inbox
    write("peer_session/talk", talk);
    const std::vector<uint8_t> linked = {8, 7,   2, 1,   5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0,   0, 0,   0, 0, 7, 7, 9, 1, 9, 0, 0, 0,  // out-of-order player request
                                         9, 255, 9, 255, 0, 1};
    write("peer_session/linked", linked);

    // The peer-session driver's queues: a player joins, greets and talks, then leaves; a session
    // lost among players' messages.
    std::vector<uint8_t> queue;
    queueMessage(queue, 1, systemMessage(PEER_SYS_PLAYER_ADDED, 2, "Medc"));
    queueMessage(queue, 2, greeting(2));
    const std::string hello = "hello";
    queueMessage(queue, 2, std::vector<uint8_t>(hello.begin(), hello.end()));
    queueMessage(queue, 1, systemMessage(PEER_SYS_PLAYER_REMOVED, 2));
    write("dplay_messages/join_talk_leave", queue);
    queue.clear();
    queueMessage(queue, 4, greeting(4));
    queueMessage(queue, 1, systemMessage(PEER_SYS_SESSION_LOST, 0));
    queueMessage(queue, 6, {1, 2, 3});
    write("dplay_messages/lost", queue);

    // Gateway replies: as the datagram carries one (scrambled) and as plain text.
    const std::string reply = gatewayReplyText();
    std::vector<uint8_t> scrambled(reply.begin(), reply.end());
    gate_Scramble(scrambled.data(), static_cast<int32_t>(scrambled.size()), kGateKeyDefault);
    write("gate_reply/scrambled", scrambled);
    write("gate_reply/plain", std::vector<uint8_t>(reply.begin(), reply.end()));
    if (!ok) std::fprintf(stderr, "make_net_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
