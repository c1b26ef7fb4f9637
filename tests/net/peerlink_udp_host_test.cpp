// The UDP peer-session host driven datagram by datagram through the backend's detached seam (no
// socket, no thread, a manual clock): who may replace a member, and the bounds on what a member
// that stops acknowledging can make the host hold.
#include "engine/bytes.h"
#include "engine/sys.h"
#include "net/peerlink.h"

#include "fake_udp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const PeerLinkBackend* B() { return peer_LinkUdp(); }

const uint32_t kMember = 0x0A00007F;  // 127.0.0.10
const uint16_t kMemberPort = 4100;

struct Sent {
    uint32_t address;
    uint16_t port;
    std::vector<uint8_t> bytes;
};

void collectSent(void* context, uint32_t address, uint16_t port, const uint8_t* bytes, int length) {
    static_cast<std::vector<Sent>*>(context)->push_back({address, port, std::vector<uint8_t>(bytes, bytes + length)});
}

// A datagram of the backend's wire format, written field by field.
struct Dg {
    std::vector<uint8_t> b;
    explicit Dg(uint8_t type) : b{0x55, 0x7E, 1, type} {}
    Dg& u32(uint32_t v) {
        b.resize(b.size() + 4);
        put_u32le(b.data() + b.size() - 4, v);
        return *this;
    }
    Dg& raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
};

enum : uint8_t {
    T_ENUM_REQUEST = 1,
    T_JOIN_REQUEST = 3,
    T_JOIN_ANSWER = 4,
    T_DATA = 5,
    T_ACK = 6,
    T_PLAYER = 8,
    T_NAME = 10
};

class DetachedHost : public ::testing::Test {
protected:
    unsigned& clock = ManualClock::now();
    std::vector<Sent> sent;
    PeerSession* h = nullptr;
    uint8_t app[16] = {7, 7, 7};
    uint8_t instance[16] = {};
    PeerUdpSettings cfg = peer_UdpDefaults();

    void SetUp() override {
        clock = 100000;
        h = peer_UdpDetached(cfg, collectSent, &sent, ManualClock::read);
        ASSERT_NE(h, nullptr);
        PeerAddress a{};
        a.provider = PEER_TCPIP;
        ASSERT_EQ(PEER_OK, B()->initializeConnection(h, &a));
        PeerSessionDesc d{};
        std::memcpy(d.applicationId, app, 16);
        str_Copy(d.name, sizeof d.name, "Base");
        str_Copy(d.password, sizeof d.password, "pw");
        d.maxPlayers = 8;
        ASSERT_EQ(PEER_OK, B()->open(h, &d, PEER_OPEN_CREATE));
        // The instance id, as an enumerating client learns it.
        Dg ask(T_ENUM_REQUEST);
        ask.raw(app, 16).b.resize(128);
        feed(ask);
        ASSERT_EQ(sent.size(), 1u);
        std::memcpy(instance, sent[0].bytes.data() + 8, 16);
        sent.clear();
    }
    void TearDown() override { B()->releaseSession(h); }

    void feed(const Dg& d, uint32_t address = kMember, uint16_t port = kMemberPort) {
        peer_UdpFeed(h, d.b.data(), static_cast<int>(d.b.size()), address, port);
    }
    // A join request; answers the link id given (0 when refused) or -1 when nothing came back.
    int64_t join(uint32_t nonce, uint32_t proof, uint16_t port = kMemberPort) {
        sent.clear();
        Dg d(T_JOIN_REQUEST);
        char password[64] = "pw";
        d.u32(nonce).raw(instance, 16).raw(password, 64).u32(proof);
        feed(d, kMember, port);
        for (const Sent& s : sent)
            if (s.bytes[3] == T_JOIN_ANSWER && get_u32le(s.bytes.data() + 4) == nonce)
                return get_u32le(s.bytes.data() + 8) == PEER_OK ? get_u32le(s.bytes.data() + 12) : 0;
        return -1;
    }
    // The member asks for a player on its link (guaranteed, sequence seq).
    void memberPlayer(uint32_t link, uint32_t seq, uint16_t port = kMemberPort) {
        Dg d(T_PLAYER);
        d.u32(link).u32(seq).u32(55).u32(0).u32(0).u32(1).u32(0).raw("m", 1);
        feed(d, kMember, port);
    }
    // The id of the player the host made for the member's last request.
    uint32_t madePlayer() {
        for (const Sent& s : sent)
            if (s.bytes[3] == T_PLAYER && get_u32le(s.bytes.data() + 12) == 55) return get_u32le(s.bytes.data() + 16);
        return 0;
    }
    PeerUdpCensus census() { return peer_UdpCensus(h); }
};

// A join from a member's address and port replaces the member only with the link id the host
// gave it; without it the member and its player stay until the member's own time-out.
TEST_F(DetachedHost, AJoinFromAMembersAddressNeedsItsLink) {
    const int64_t link = join(1, 0);
    ASSERT_GT(link, 0);
    memberPlayer(static_cast<uint32_t>(link), 1);
    ASSERT_NE(madePlayer(), 0u);
    ASSERT_EQ(census().players, 1);

    for (uint32_t proof : {0u, static_cast<uint32_t>(link) + 1}) {
        EXPECT_EQ(join(2, proof), -1) << proof;
        EXPECT_EQ(census().members, 1);
        EXPECT_EQ(census().players, 1);
    }
    EXPECT_EQ(join(1, 0), link);  // the member's own request again: the same answer

    const int64_t again = join(3, static_cast<uint32_t>(link));
    ASSERT_GT(again, 0);
    EXPECT_NE(again, link);
    EXPECT_EQ(census().members, 1);
    EXPECT_EQ(census().players, 0);  // the old member's player went with it

    // Once the member has been silent past its time-out, anyone may join from there.
    clock += cfg.timeoutMs;
    peer_UdpService(h);
    EXPECT_EQ(census().members, 0);
    EXPECT_GT(join(4, 0), 0);
}

// A member that acknowledges nothing: notices to it (players coming and going, which nothing
// supersedes) stop at the link's bounds and the member is dropped; resends per round are bounded;
// its data to a player who never reads stops at the inbox's bytes.
TEST_F(DetachedHost, AMemberThatNeverAcknowledgesCannotGrowTheHost) {
    uint32_t mine = 0;
    ASSERT_EQ(PEER_OK, B()->createPlayer(h, &mine, "Host", nullptr, 0, 0));
    const int64_t silent = join(1, 0);
    ASSERT_GT(silent, 0);
    const std::string longName(4000, 'n');
    size_t mostBytes = 0;
    for (int i = 0; i < 6000 && census().members == 1; ++i) {
        uint32_t passing = 0;
        ASSERT_EQ(PEER_OK, B()->createPlayer(h, &passing, (longName + std::to_string(i)).c_str(), nullptr, 0, 0));
        ASSERT_EQ(PEER_OK, B()->destroyPlayer(h, passing));
        mostBytes = std::max(mostBytes, census().mostQueuedBytes);
        peer_UdpService(h);
    }
    EXPECT_EQ(census().members, 0);
    EXPECT_LE(mostBytes, size_t{4} << 20);
    EXPECT_TRUE(census().bytesAgree);

    // Resends: 100 notices outstanding, at most 32 go again per round.
    const int64_t link = join(2, 0, kMemberPort + 1);
    ASSERT_GT(link, 0);
    memberPlayer(static_cast<uint32_t>(link), 1, kMemberPort + 1);
    const uint32_t from = madePlayer();
    ASSERT_NE(from, 0u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(PEER_OK, B()->setPlayerName(h, mine, std::to_string(i).c_str()));
    clock += cfg.resendMs;
    sent.clear();
    peer_UdpService(h);
    EXPECT_EQ(sent.size(), 32u);

    // The member's 32 KB messages to the host's player, who never reads: the inbox takes 4 MB,
    // and what does not fit is not acknowledged, so it comes again.
    const size_t before = census().inboxBytes;  // the notices already waiting
    const std::vector<uint8_t> body(32768, 0xAB);
    int acked = 0;
    for (uint32_t seq = 2; seq < 2 + 200; ++seq) {
        sent.clear();
        Dg d(T_DATA);
        d.u32(static_cast<uint32_t>(link)).u32(seq).u32(from).u32(mine).u32(32768).raw(body.data(), body.size());
        feed(d, kMember, kMemberPort + 1);
        for (const Sent& s : sent) acked += s.bytes[3] == T_ACK;
    }
    const PeerUdpCensus c = census();
    EXPECT_LE(c.mostInboxBytes, size_t{4} << 20);
    EXPECT_EQ(static_cast<size_t>(acked), ((size_t{4} << 20) - before) / 32768);
    EXPECT_TRUE(c.bytesAgree);
}

}  // namespace
