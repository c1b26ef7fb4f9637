// Drives a peer-session host and one joined member of the UDP backend (through its detached seam:
// no sockets, a manual clock) with a sequence of events read from the input: datagrams between
// them delivered, lost or replaced by arbitrary bytes, datagrams on their link with any type,
// sequence and body, strangers' datagrams, time passing, and the backend's calls on either side.
// After every event the host's player table must be consistent (no player without its member,
// no more players than the session holds) and every queue within its bounds.
//
// Input: 1 byte the session's maximum players (1 + b % 8), then events, each one op byte and
// what it reads:
//   0 deliver the oldest datagram to the host    1 ... to the member
//   2 lose the oldest datagram to the host       3 ... to the member
//   4 n, n bytes: raw datagram to the host from the member   5 ... to the member from the host
//   6 a, n, n bytes: raw datagram to the host from stranger a
//   7 t, q, n, n bytes: datagram of type t, sequence q and body on the link, to the host
//   8 ... to the member
//   9 d: d x 16 ms pass and both sides run their service round
//  10 c, n, n bytes: the member's call c (create player named by the bytes, rename, send them,
//     destroy a player, read every inbox)      11 ... the host's
#include "net/peerlink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHostAddress = 0x0100007F;
constexpr uint32_t kMemberAddress = 0x0200007F;
constexpr uint16_t kMemberPort = 5000;
constexpr size_t kWireMax = 512;  // datagrams in flight each way

const PeerLinkBackend* B() { return peer_LinkUdp(); }

unsigned g_clock;
unsigned readClock() { return g_clock; }

struct Wire {
    uint16_t hostPort = 0;
    std::deque<std::vector<uint8_t>> toHost, toMember;
    uint32_t link = 0;
};

void push(std::deque<std::vector<uint8_t>>& q, const uint8_t* bytes, int n) {
    if (q.size() < kWireMax) q.emplace_back(bytes, bytes + n);
}

void hostSends(void* context, uint32_t address, uint16_t port, const uint8_t* bytes, int n) {
    Wire* w = static_cast<Wire*>(context);
    if (address != kMemberAddress || port != kMemberPort) return;
    if (n == 16 && bytes[3] == 4 && bytes[8] == 0 && bytes[9] == 0 && bytes[10] == 0 && bytes[11] == 0)
        w->link = uint32_t{bytes[12]} | uint32_t{bytes[13]} << 8 | uint32_t{bytes[14]} << 16 |
                  uint32_t{bytes[15]} << 24;  // the link id of an accepted join
    push(w->toMember, bytes, n);
}

void memberSends(void* context, uint32_t address, uint16_t port, const uint8_t* bytes, int n) {
    Wire* w = static_cast<Wire*>(context);
    if ((address == kHostAddress || address == 0xFFFFFFFFu) && port == w->hostPort) push(w->toHost, bytes, n);
}

struct Side {
    PeerSession* s = nullptr;
    std::vector<uint32_t> mine;  // players made through its calls
};

struct Run {
    Run(const uint8_t* d, size_t n) : data(d), size(n) {}
    const uint8_t* data;
    size_t size, at = 0;
    Wire wire;
    Side host, member;
    PeerUdpSettings cfg = peer_UdpDefaults();

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::vector<uint8_t> bytes(size_t n) {
        n = n < size - at ? n : size - at;
        std::vector<uint8_t> b(data + at, data + at + n);
        at += n;
        return b;
    }
    std::vector<uint8_t> counted() { return bytes(static_cast<size_t>(byte()) * 4); }

    void deliver(std::deque<std::vector<uint8_t>>& q, Side& to, uint32_t from, uint16_t port) {
        if (q.empty()) return;
        const std::vector<uint8_t> d = std::move(q.front());
        q.pop_front();
        peer_UdpFeed(to.s, d.data(), static_cast<int>(d.size()), from, port);
    }
    void toHost(std::deque<std::vector<uint8_t>>& q) { deliver(q, host, kMemberAddress, kMemberPort); }
    void toMember(std::deque<std::vector<uint8_t>>& q) { deliver(q, member, kHostAddress, wire.hostPort); }
    void settle() {
        for (int i = 0; i < 64 && (!wire.toHost.empty() || !wire.toMember.empty()); ++i) {
            toHost(wire.toHost);
            toMember(wire.toMember);
        }
    }

    bool start() {
        wire.hostPort = cfg.basePort;
        host.s = peer_UdpDetached(cfg, hostSends, &wire, readClock);
        member.s = peer_UdpDetached(cfg, memberSends, &wire, readClock);
        if (!host.s || !member.s) return false;
        PeerAddress a{};
        a.provider = PEER_TCPIP;
        B()->initializeConnection(host.s, &a);
        std::memcpy(a.inet, "127.0.0.1", 10);
        B()->initializeConnection(member.s, &a);
        PeerSessionDesc d{};
        d.applicationId[0] = 0xA5;
        d.maxPlayers = 1u + byte() % 8u;
        std::memcpy(d.name, "fuzz", 5);
        std::memcpy(d.password, "pw", 3);
        if (B()->open(host.s, &d, PEER_OPEN_CREATE) != PEER_OK) return false;
        std::vector<PeerSessionDesc> found;
        auto collect = [](const PeerSessionDesc* s, void* c) {
            static_cast<std::vector<PeerSessionDesc>*>(c)->push_back(*s);
            return 1;
        };
        const uint32_t flags = PEER_ENUM_ASYNC | PEER_ENUM_PASSWORD_REQUIRED;
        B()->enumSessions(member.s, &d, 0, flags, collect, &found);
        settle();
        B()->enumSessions(member.s, &d, 0, flags, collect, &found);
        if (found.empty()) return false;
        PeerSessionDesc join = found.back();
        std::memcpy(join.password, "pw", 3);
        B()->open(member.s, &join, PEER_OPEN_JOIN | PEER_OPEN_RETURN_STATUS);
        settle();
        return B()->open(member.s, &join, PEER_OPEN_JOIN | PEER_OPEN_RETURN_STATUS) == PEER_OK;
    }

    void call(Side& side, uint8_t what, const std::vector<uint8_t>& arg) {
        const std::string text(arg.begin(), arg.end());
        const uint32_t some = side.mine.empty() ? 0 : side.mine[arg.size() % side.mine.size()];
        switch (what % 5) {
        case 0: {
            uint32_t id = 0;
            if (B()->createPlayer(side.s, &id, text.c_str(), arg.data(), static_cast<int32_t>(arg.size() % 64), 0) ==
                PEER_OK)
                side.mine.push_back(id);
            break;
        }
        case 1: B()->setPlayerName(side.s, some, text.c_str()); break;
        case 2:
            B()->send(side.s, some, what & 8 ? 0 : some, what & 16 ? PEER_SEND_GUARANTEED : 0, arg.data(),
                      static_cast<int32_t>(arg.size()));
            break;
        case 3: B()->destroyPlayer(side.s, some); break;
        default:
            static std::vector<uint8_t> buffer(40000);
            for (uint32_t id : side.mine) {
                for (int i = 0; i < 64; ++i) {
                    uint32_t from = 0;
                    int32_t n = static_cast<int32_t>(buffer.size());
                    if (B()->receive(side.s, id, 0, &from, buffer.data(), &n) != PEER_OK) break;
                }
            }
        }
    }

    std::vector<uint8_t> linked(const std::vector<uint8_t>& body, uint8_t type, uint8_t seq) {
        std::vector<uint8_t> d = {0x55, 0x7E, 1, static_cast<uint8_t>(1 + type % 11)};
        const uint32_t words[2] = {wire.link, seq};
        for (uint32_t w : words)
            for (int k = 0; k < 4; ++k) d.push_back(static_cast<uint8_t>(w >> (8 * k)));
        d.insert(d.end(), body.begin(), body.end());
        return d;
    }

    void step() {
        const uint8_t op = byte() % 12;
        switch (op) {
        case 0: toHost(wire.toHost); break;
        case 1: toMember(wire.toMember); break;
        case 2:
            if (!wire.toHost.empty()) wire.toHost.pop_front();
            break;
        case 3:
            if (!wire.toMember.empty()) wire.toMember.pop_front();
            break;
        case 4:
        case 5: {
            std::deque<std::vector<uint8_t>> one;
            one.push_back(counted());
            op == 4 ? toHost(one) : toMember(one);
            break;
        }
        case 6: {
            const uint8_t who = byte();
            const std::vector<uint8_t> d = counted();
            peer_UdpFeed(host.s, d.data(), static_cast<int>(d.size()), 0x0300007Fu | (uint32_t{who} << 24),
                         static_cast<uint16_t>(6000 + who));
            break;
        }
        case 7:
        case 8: {
            const uint8_t type = byte(), seq = byte();
            std::deque<std::vector<uint8_t>> one;
            one.push_back(linked(counted(), type, seq));
            op == 7 ? toHost(one) : toMember(one);
            break;
        }
        case 9:
            g_clock += 16u * byte();
            peer_UdpService(host.s);
            peer_UdpService(member.s);
            break;
        default: {
            const uint8_t what = byte();
            call(op == 10 ? member : host, what, counted());
        }
        }
    }

    void check() {
        const PeerUdpCensus h = peer_UdpCensus(host.s);
        const PeerUdpCensus m = peer_UdpCensus(member.s);
        if (!h.hosting || h.orphans != 0 || h.players > h.maxPlayers) __builtin_trap();
        for (const PeerUdpCensus* c : {&h, &m}) {
            if (!c->bytesAgree || c->mostQueued > 1024 || c->mostQueuedBytes > (size_t{4} << 20) ||
                c->mostInbox > 4096 + 256 || c->mostInboxBytes > (size_t{5} << 20) || c->players > 1024 + 64)
                __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    g_clock = 1000000;
    Run run(data, size);
    if (run.start()) {
        run.check();
        for (int steps = 0; run.more() && steps < 2000; ++steps) {
            run.step();
            run.check();
        }
    }
    if (run.host.s) B()->releaseSession(run.host.s);
    if (run.member.s) B()->releaseSession(run.member.s);
    return 0;
}
