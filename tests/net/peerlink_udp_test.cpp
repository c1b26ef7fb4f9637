// The UDP peer-session backend on 127.0.0.1: a host and clients in one process, each session
// object with its own socket and worker thread, and the second network driver over it.
#include "engine/bytes.h"
#include "engine/sys.h"
#include "net/dplay.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/peerlink.h"
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Drives the UDP peer backend through its public calls and through raw datagrams, and checks what
// hosts, members and their players then receive. The PeerUdp fixture gives each test a random port
// base and application id, shortened timers and a send hook that drops datagrams as g_loss says.
// Its helpers build on each other: host and join start from session(), and player() needs a
// session that is already open. Tests read results by polling player queues, since delivery
// happens on other threads. Later parts check the datagram reader, the handling of foreign
// datagrams, the network driver on top of the backend, and a member that floods the host with
// renames.
const PeerLinkBackend* Udp() { return peer_LinkUdp(); }

// Loss injected on the way out: every datagram from a silenced port, and every n-th one of all.
struct Loss {
    // The fields are atomic because a test changes them while the sessions' worker threads may be
    // inside dropHook.
    std::atomic<uint16_t> silenced{0};
    std::atomic<int> everyNth{0};
    // It is never reset, so where in the cycle the first loss falls depends on what was sent under
    // loss before; only the rate of loss is fixed.
    std::atomic<int> counter{0};
    std::atomic<uint16_t> lastJoiner{0};  // the port of the last join request seen
} g_loss;

// Returning true discards the datagram. The joiner's port is noted before any loss is decided, so
// even a dropped join request is recorded. Datagrams of a silenced port return early and don't
// advance the counter. With everyNth at 3, counts 3, 6 and 9 are lost; with 1 every count divides
// evenly and nothing gets out.
bool dropHook(uint16_t fromPort, uint16_t, const uint8_t* datagram, int length, void*) {
    if (length > 3 && datagram[3] == 3) g_loss.lastJoiner = fromPort;
    if (fromPort != 0 && fromPort == g_loss.silenced.load()) return true;
    const int n = g_loss.everyNth.load();
    return n > 0 && ++g_loss.counter % n == 0;
}

struct Received {
    uint32_t from;
    std::vector<uint8_t> bytes;
};

// Polls a local player's queue until `want` messages came or two seconds passed.
std::vector<Received> receiveSome(PeerSession* s, uint32_t player, size_t want, unsigned ms = 2000) {
    // Fewer than `want` messages can come back, so callers check the size. Asking for one more
    // than expected makes the call wait out its full time, which is how the tests catch
    // duplicates.
    std::vector<Received> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        int32_t count = 0;
        if (Udp()->messageCount(s, player, &count) == PEER_OK && count > 0) {
            // Larger than 32768 bytes, the longest payload the datagram reader accepts in the wire
            // test below.
            std::vector<uint8_t> buffer(40000);
            int32_t n = static_cast<int32_t>(buffer.size());
            uint32_t from = 99;
            // ASSERT_EQ expands to a plain return on failure, which wouldn't compile in a function
            // with a result. The trailing `, got` turns that into a comma expression, so a failure
            // returns what was gathered so far.
            ASSERT_EQ(PEER_OK, Udp()->receive(s, player, PEER_RECEIVE_TO_PLAYER, &from, buffer.data(), &n)), got;
            buffer.resize(static_cast<size_t>(n));
            got.push_back({from, buffer});
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return got;
}

// The system messages among what a player received, as (type, player) pairs.
std::vector<std::pair<uint32_t, uint32_t>> systemEvents(const std::vector<Received>& got) {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    // A system message starts with two little-endian words, the type at offset 0 and the player at
    // offset 4. Shorter messages and those from real players are skipped, so the order of the rest
    // is kept.
    for (const Received& r : got)
        if (r.from == PEER_ID_SYSTEM && r.bytes.size() >= 8)
            events.push_back({get_u32le(r.bytes.data()), get_u32le(r.bytes.data() + 4)});
    return events;
}

// The opaque pointer must be the vector that was handed to enumSessions. Returning 1 lets the
// enumeration go on to the next session.
int collect(const PeerSessionDesc* d, void* found) {
    static_cast<std::vector<PeerSessionDesc>*>(found)->push_back(*d);
    return 1;
}

// Sessions made through session() belong to the fixture. A test that releases one itself must also
// take it out of `sessions`, or TearDown would release it a second time.
class PeerUdp : public ::testing::Test {
protected:
    void SetUp() override {
        uint16_t r = 0;
        ASSERT_TRUE(plat_RandomBytes(&r, sizeof r));
        ASSERT_TRUE(plat_RandomBytes(app, sizeof app));
        PeerUdpSettings cfg = peer_UdpDefaults();
        // The base lies between 1024 and 4023: a random 65535 gives 1024 + 2535 = 3559. Staying
        // below 4096 matters to FloodingMember::join, whose sixteenth port is the base plus 61440,
        // at most 65463.
        cfg.basePort = basePort = static_cast<uint16_t>(1024 + r % 3000);  // tests run side by side
        cfg.keepAliveMs = 50;
        // Tests that wait for a silent peer to be dropped allow 3000 ms, twice this limit. Keep
        // these waits longer than the timeout when changing either.
        cfg.timeoutMs = 1500;
        cfg.resendMs = 30;
        cfg.drop = dropHook;
        peer_UdpConfigure(cfg);
        // g_loss outlives a test, so a loss setting left behind by an earlier one is cleared
        // before any session exists.
        g_loss.silenced = 0;
        g_loss.everyNth = 0;
    }
    void TearDown() override {
        // The sessions go first, while the test's settings still stand; then the defaults replace
        // them, which also takes dropHook out of the backend.
        for (PeerSession* s : sessions) Udp()->releaseSession(s);
        peer_UdpConfigure(peer_UdpDefaults());
    }
    // The session is ready to enumerate, create or join, but is in no session yet. Failures are
    // only recorded, so a caller may get null back.
    PeerSession* session() {
        PeerSession* s = nullptr;
        EXPECT_EQ(PEER_OK, Udp()->createSession(&s));
        PeerAddress a{};
        a.provider = PEER_TCPIP;
        str_Copy(a.inet, sizeof a.inet, "127.0.0.1");
        EXPECT_EQ(PEER_OK, Udp()->initializeConnection(s, &a));
        sessions.push_back(s);
        return s;
    }
    // Creates the session without any player in it; a test that needs the host to send or receive
    // calls player() next.
    PeerSession* host(uint32_t maxPlayers, const char* password = "") {
        PeerSession* s = session();
        PeerSessionDesc d{};
        d.flags = PEER_SESSION_KEEPALIVE | PEER_SESSION_CLIENT_SERVER;
        std::memcpy(d.applicationId, app, 16);
        str_Copy(d.name, sizeof d.name, "Base");
        str_Copy(d.password, sizeof d.password, password);
        d.maxPlayers = maxPlayers;
        // An arbitrary mark that the enumeration test looks for, to show that the user words
        // travel with the description.
        d.user[2] = 77;
        EXPECT_EQ(PEER_OK, Udp()->open(s, &d, PEER_OPEN_CREATE));
        return s;
    }
    std::vector<PeerSessionDesc> enumerate(PeerSession* s, const uint8_t* application, uint32_t flags) {
        PeerSessionDesc filter{};
        std::memcpy(filter.applicationId, application, 16);
        std::vector<PeerSessionDesc> found;
        EXPECT_EQ(PEER_OK, Udp()->enumSessions(s, &filter, 300, flags, collect, &found));
        return found;
    }
    // Enumerates and joins the one session of our application: the layer's answer.
    int32_t join(PeerSession* s, const char* password) {
        // The backend joins only sessions that this same object has enumerated, so the search
        // can't be skipped. The flag makes locked sessions show up too.
        const std::vector<PeerSessionDesc> found = enumerate(s, app, PEER_ENUM_PASSWORD_REQUIRED);
        // Anything but exactly one match gives -1, so a test with two hosts of this application
        // running can't use join().
        if (found.size() != 1) return -1;
        PeerSessionDesc d = found[0];
        // Enumerated descriptions carry an empty password, so the caller's is written into the
        // copy before opening.
        str_Copy(d.password, sizeof d.password, password);
        return Udp()->open(s, &d, PEER_OPEN_JOIN);
    }
    uint32_t player(PeerSession* s, const char* name, const std::string& data = "") {
        uint32_t id = 0;
        EXPECT_EQ(PEER_OK, Udp()->createPlayer(s, &id, name, data.data(), static_cast<int32_t>(data.size()), 0));
        EXPECT_NE(0u, id);
        return id;
    }
    // A host with its player and two joined members with one player each, the players-added
    // messages taken.
    struct Trio {
        PeerSession *h, *a, *b;
        uint32_t ranger, medic, gunner;
    };
    // The order is part of the result: b joins last, so g_loss.lastJoiner holds its port
    // afterwards.
    Trio trio() {
        Trio t{};
        t.h = host(8);
        t.ranger = player(t.h, "Ranger");
        t.a = session();
        t.b = session();
        EXPECT_EQ(PEER_OK, join(t.a, ""));
        t.medic = player(t.a, "Medic");
        EXPECT_EQ(PEER_OK, join(t.b, ""));
        t.gunner = player(t.b, "Gunner");
        // The host hears of Medic and Gunner, a only of Gunner, who came after it. b gets no
        // message about players already there. Taking these here leaves all three queues empty for
        // the test.
        EXPECT_EQ(2u, receiveSome(t.h, t.ranger, 2).size());
        EXPECT_EQ(1u, receiveSome(t.a, t.medic, 1).size());
        return t;
    }
    // Room for a name of 4096 bytes, the longest a player record may carry, and its end. An
    // unknown player gives "?", so comparisons fail instead of stopping the test.
    std::string nameOf(PeerSession* s, uint32_t id) {
        char buffer[4097] = {};
        int32_t size = sizeof buffer;
        return Udp()->playerName(s, id, buffer, &size) == PEER_OK ? buffer : "?";
    }
    uint8_t app[16] = {};
    uint16_t basePort = 0;
    std::vector<PeerSession*> sessions;
};

}  // namespace

// Two hosts share the application id, one of them locked, so each combination of flags has its own
// expected count.
TEST_F(PeerUdp, EnumerationFindsTheHostsOfTheApplicationWithTheirDescription) {
    host(4);
    PeerSession* locked = host(4, "pw");
    PeerSession* c = session();
    const std::vector<PeerSessionDesc> open = enumerate(c, app, 0);
    ASSERT_EQ(1u, open.size());
    EXPECT_STREQ("Base", open[0].name);
    EXPECT_EQ(4u, open[0].maxPlayers);
    EXPECT_EQ(0u, open[0].currentPlayers);
    EXPECT_EQ(77u, open[0].user[2]);
    EXPECT_EQ(0u, open[0].flags & PEER_SESSION_PASSWORD_REQUIRED);
    EXPECT_STREQ("", open[0].password);

    const std::vector<PeerSessionDesc> all = enumerate(c, app, PEER_ENUM_PASSWORD_REQUIRED);
    ASSERT_EQ(2u, all.size());
    EXPECT_NE(0, std::memcmp(all[0].instanceId, all[1].instanceId, 16));
    // The order in which hosts answer isn't fixed, so the locked ones are counted rather than
    // looked up by index.
    int locks = 0;
    for (const PeerSessionDesc& d : all) {
        locks += (d.flags & PEER_SESSION_PASSWORD_REQUIRED) ? 1 : 0;
        EXPECT_STREQ("", d.password);  // never sent
    }
    EXPECT_EQ(1, locks);

    uint8_t other[16];
    std::memcpy(other, app, 16);
    // One flipped bit in the last byte shows that all 16 bytes of the id are compared.
    other[15] ^= 1;
    EXPECT_TRUE(enumerate(c, other, PEER_ENUM_PASSWORD_REQUIRED).empty());

    // Asked not to wait, it answers that it is still looking, then gives what it found.
    PeerSessionDesc filter{};
    std::memcpy(filter.applicationId, app, 16);
    std::vector<PeerSessionDesc> found;
    // The first call only starts the search. The sleep of 250 ms outlasts its 200 ms, so the
    // second call has the result; it finds one session because the password flag is not set.
    EXPECT_EQ(PEER_CONNECTING, Udp()->enumSessions(c, &filter, 200, PEER_ENUM_RETURN_STATUS, collect, &found));
    EXPECT_TRUE(found.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(PEER_OK, Udp()->enumSessions(c, &filter, 200, PEER_ENUM_RETURN_STATUS, collect, &found));
    EXPECT_EQ(1u, found.size());

    // A full session is left out of an enumeration of available ones.
    uint32_t id = 0;
    // Four players fill the locked host, the fifth is refused, and only the open host then counts
    // as available.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(PEER_OK, Udp()->createPlayer(locked, &id, "p", nullptr, 0, 0));
    EXPECT_EQ(PEER_NO_NEW_PLAYERS, Udp()->createPlayer(locked, &id, "p", nullptr, 0, 0));
    EXPECT_EQ(1u, enumerate(c, app, PEER_ENUM_PASSWORD_REQUIRED | PEER_ENUM_AVAILABLE).size());

    // Other connection kinds are absent; the lobby knows no modem.
    PeerAddress ipx{};
    ipx.provider = PEER_IPX;
    EXPECT_EQ(PEER_UNAVAILABLE, Udp()->initializeConnection(c, &ipx));
    PeerLobby* lobby = nullptr;
    ASSERT_EQ(PEER_OK, Udp()->createLobby(&lobby));
    // Starts non-empty, so the check for "" proves that the call wrote to the buffer.
    char modem[8] = "x";
    EXPECT_EQ(PEER_OK, Udp()->firstModem(lobby, modem, sizeof modem));
    EXPECT_STREQ("", modem);
    Udp()->releaseLobby(lobby);
}

// The host's player and the first joined member use up both seats. Joining itself reserves the
// seat, before the member has made any player.
TEST_F(PeerUdp, JoinChecksThePasswordAndTheRoomLeft) {
    PeerSession* h = host(2, "secret");
    player(h, "Ranger");
    PeerSession* a = session();
    PeerSession* b = session();
    EXPECT_EQ(PEER_INVALID_PASSWORD, join(a, "wrong"));
    EXPECT_EQ(PEER_INVALID_PASSWORD, join(a, ""));
    EXPECT_EQ(PEER_OK, join(a, "secret"));
    // The enumeration in join() doesn't ask for available sessions only, so the full one is still
    // found and the refusal comes from open, not from the helper's -1.
    EXPECT_EQ(PEER_NO_NEW_PLAYERS, join(b, "secret"));  // the joined member takes the last seat
    player(a, "Medic");
    uint32_t id = 0;
    // A refused join leaves the object without a session, so it can't make players.
    EXPECT_EQ(PEER_NO_SESSION, Udp()->createPlayer(b, &id, "late", nullptr, 0, 0));

    // Joining a session nobody enumerated fails at once.
    PeerSessionDesc unknown{};
    unknown.instanceId[0] = 1;
    EXPECT_EQ(PEER_NO_SESSION, Udp()->open(b, &unknown, PEER_OPEN_JOIN));
}

// Medic is created before b joins and Gunner after, which separates the two ways of learning of a
// player: a message for those present, a silent listing for the newcomer.
TEST_F(PeerUdp, EveryMemberHearsOfPlayersComingAndGoing) {
    PeerSession* h = host(8);
    const uint32_t ranger = player(h, "Ranger");
    PeerSession* a = session();
    PeerSession* b = session();
    ASSERT_EQ(PEER_OK, join(a, ""));
    const uint32_t medic = player(a, "Medic", "abc");
    ASSERT_EQ(PEER_OK, join(b, ""));
    const uint32_t gunner = player(b, "Gunner");
    EXPECT_NE(medic, gunner);

    const std::vector<Received> atHost = receiveSome(h, ranger, 2);
    ASSERT_EQ(2u, atHost.size());
    // The creator's data follows the fixed head of the message, so "abc" makes it three bytes
    // longer.
    ASSERT_EQ(kPeerSysHead + 3u, atHost[0].bytes.size());
    EXPECT_EQ("abc", std::string(atHost[0].bytes.begin() + kPeerSysHead, atHost[0].bytes.end()));
    using E = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_ADDED, medic}, {PEER_SYS_PLAYER_ADDED, gunner}}), systemEvents(atHost));
    EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_ADDED, gunner}}), systemEvents(receiveSome(a, medic, 1)));
    // Players already there are known by name to a new member, without a message.
    EXPECT_EQ("Medic", nameOf(b, medic));
    EXPECT_EQ("Ranger", nameOf(b, ranger));

    ASSERT_EQ(PEER_OK, Udp()->setPlayerName(a, medic, "Doc"));
    ASSERT_EQ(PEER_OK, Udp()->destroyPlayer(b, gunner));
    EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_REMOVED, gunner}}), systemEvents(receiveSome(h, ranger, 1)));
    EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_REMOVED, gunner}}), systemEvents(receiveSome(a, medic, 1)));
    EXPECT_EQ("Doc", nameOf(h, medic));
    // A member may remove or send as its own players only; Ranger belongs to the host.
    EXPECT_EQ(PEER_FAILED, Udp()->destroyPlayer(a, ranger));  // not its own
    EXPECT_EQ(PEER_FAILED, Udp()->send(a, ranger, medic, 0, "x", 1));
}

TEST_F(PeerUdp, GuaranteedMessagesArriveOnceAndInOrderThroughALossyHost) {
    const auto [h, a, b, ranger, medic, gunner] = trio();

    // Every third outgoing datagram of any session is lost, acknowledgements included, so both the
    // data and the replies have to be sent again.
    g_loss.everyNth = 3;
    constexpr int kCount = 60;
    for (int i = 0; i < kCount; ++i) {
        uint8_t m[4];
        put_u32le(m, static_cast<uint32_t>(i));
        ASSERT_EQ(PEER_OK, Udp()->send(a, medic, gunner, PEER_SEND_GUARANTEED, m, 4));
        ASSERT_EQ(PEER_OK, Udp()->send(h, ranger, medic, PEER_SEND_GUARANTEED, m, 4));
    }
    for (auto [s, p, from] : {std::tuple{b, gunner, medic}, std::tuple{a, medic, ranger}}) {
        const std::vector<Received> got = receiveSome(s, p, kCount, 4000);
        ASSERT_EQ(size_t{kCount}, got.size());
        // The wait of 200 ms spans several resend intervals of 30 ms, so a late second copy would
        // show up here.
        EXPECT_TRUE(receiveSome(s, p, 1, 200).empty());  // no duplicate follows
        for (int i = 0; i < kCount; ++i) {
            EXPECT_EQ(from, got[i].from);
            ASSERT_EQ(4u, got[i].bytes.size());
            EXPECT_EQ(static_cast<uint32_t>(i), get_u32le(got[i].bytes.data()));
        }
    }
    // A message to all reaches every other player once.
    g_loss.everyNth = 0;
    ASSERT_EQ(PEER_OK, Udp()->send(h, ranger, PEER_ID_ALL_PLAYERS, PEER_SEND_GUARANTEED, "all", 3));
    // Asks for two messages and expects one, so the full 300 ms pass and a duplicate would be
    // seen.
    for (auto [s, p] : {std::pair{a, medic}, std::pair{b, gunner}}) EXPECT_EQ(1u, receiveSome(s, p, 2, 300).size());
    EXPECT_TRUE(receiveSome(h, ranger, 1, 100).empty());

    // With the host unreachable the send queue fills and the layer says busy.
    g_loss.everyNth = 1;
    int32_t rc = PEER_OK;
    // Nothing is acknowledged now, so each message stays queued. The bound of 1000 only keeps the
    // loop finite should busy never come.
    for (int i = 0; i < 1000 && rc == PEER_OK; ++i) rc = Udp()->send(a, medic, ranger, PEER_SEND_GUARANTEED, "z", 1);
    EXPECT_EQ(PEER_BUSY, rc);
    // One byte over the limit of 32768. It fails outright even though the queue is full, so the
    // answer isn't PEER_BUSY.
    EXPECT_EQ(PEER_FAILED, Udp()->send(a, medic, ranger, 0, std::vector<uint8_t>(32769).data(), 32769));
}

// The order true, false matters. The first round releases its host, so the second round's join()
// finds exactly one session; the other way round, the first host would still be running and
// answering.
TEST_F(PeerUdp, SilentMembersAreRemovedAndAGoneHostLosesTheSession) {
    using E = std::pair<uint32_t, uint32_t>;
    for (bool hostLeaves : {true, false}) {
        SCOPED_TRACE(hostLeaves);
        // The port silenced in the last round must be freed before trio(), or a new session that
        // got the same port could never join.
        g_loss.silenced = 0;
        const auto [h, a, b, ranger, medic, gunner] = trio();

        // b falls silent: the host drops it and tells the others its player left.
        g_loss.silenced = g_loss.lastJoiner.load();
        EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_REMOVED, gunner}}), systemEvents(receiveSome(h, ranger, 1, 3000)));
        EXPECT_EQ((std::vector<E>{{PEER_SYS_PLAYER_REMOVED, gunner}}), systemEvents(receiveSome(a, medic, 1, 3000)));

        if (hostLeaves) {
            Udp()->releaseSession(h);
            // The host is already released, so it leaves the fixture's list before TearDown walks
            // it.
            sessions.erase(std::find(sessions.begin(), sessions.end(), h));
        } else {
            g_loss.everyNth = 1;  // nothing gets through any more
        }
        EXPECT_EQ((std::vector<E>{{PEER_SYS_SESSION_LOST, 0}}), systemEvents(receiveSome(a, medic, 1, 3000)));
        EXPECT_EQ(PEER_NO_SESSION, Udp()->send(a, medic, ranger, 0, "x", 1));
        g_loss.everyNth = 0;
    }
}

// The reader returns the datagram's type, or 0 when it refuses it. No session or socket is needed.
TEST(PeerUdpWire, DatagramsAreReadOnlyWhenEveryLengthAgrees) {
    // Every datagram starts with a 16-bit mark, low byte first, then a version byte and a type
    // byte; the rest stays zero.
    auto head = [](uint8_t type, size_t size) {
        std::vector<uint8_t> d(size);
        put_u16le(d.data(), 0x7E55);
        d[2] = 1;
        d[3] = type;
        return d;
    };
    // The payload length stands at offset 20 and the payload starts at 24. Claimed and actual size
    // are set apart to build lying datagrams.
    auto data = [&](uint32_t claimed, size_t actual) {
        std::vector<uint8_t> d = head(5, 24 + actual);
        put_u32le(d.data() + 20, claimed);
        return d;
    };
    // Two lengths, at offsets 24 and 28, must together match the bytes after the 32-byte head.
    auto playerRecord = [&](uint32_t nameLength, uint32_t dataLength, size_t actual) {
        std::vector<uint8_t> d = head(8, 32 + actual);
        put_u32le(d.data() + 24, nameLength);
        put_u32le(d.data() + 28, dataLength);
        return d;
    };
    std::vector<uint8_t> badMagic = head(1, 128), badVersion = head(1, 128);
    badMagic[0] ^= 1;
    badVersion[2] = 2;
    // Most cases come in pairs around a limit, such as 32768 and 32769 bytes of data. The record
    // claiming 0xFFFFFFFF and 8 tests overflow: added in 32 bits they wrap to 7, exactly the bytes
    // present, so each length has to be checked before the sum.
    const struct {
        std::vector<uint8_t> bytes;
        int type;
    } cases[] = {
        {head(1, 128), 1},
        {head(1, 127), 0},
        {head(1, 129), 0},
        {badMagic, 0},
        {badVersion, 0},
        {head(12, 12), 0},
        {head(0, 12), 0},
        {head(2, 128), 2},
        {head(2, 127), 0},
        {head(3, 88), 3},
        {head(3, 87), 0},
        {head(4, 16), 4},
        {head(4, 17), 0},
        {data(5, 5), 5},
        {data(6, 5), 0},
        {data(4, 5), 0},
        {data(0xFFFFFFFF, 5), 0},
        {data(32768, 32768), 5},
        {data(32769, 32769), 0},
        {head(6, 12), 6},
        {head(7, 12), 7},
        {head(7, 11), 0},
        {head(11, 12), 11},
        {head(9, 16), 9},
        {head(9, 15), 0},
        {playerRecord(3, 4, 7), 8},
        {playerRecord(3, 4, 8), 0},
        {playerRecord(3, 5, 7), 0},
        {playerRecord(4097, 0, 4097), 0},
        {playerRecord(0, 4097, 4097), 0},
        {playerRecord(0xFFFFFFFF, 8, 7), 0},
        {head(10, 20), 10},
        {head(10, 19), 0},
        {{0x55, 0x7E, 1}, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.type, peer_UdpReadDatagram(k.bytes.data(), static_cast<int>(k.bytes.size())))
            << k.bytes.size() << " type " << int(k.bytes.size() > 3 ? k.bytes[3] : 0);
    EXPECT_EQ(0, peer_UdpReadDatagram(nullptr, 4));
}

// Lines and reports about dropped datagrams; the sessions' worker threads write them.
std::mutex g_droppedLock;
// Holds both forms of entry, "port reason" from noteDropped and whole log lines from noteLine.
// noted() compares an entire entry, not a part of it.
std::vector<std::string> g_dropped;
void noteDropped(uint32_t, uint16_t port, const char* reason) {
    std::lock_guard<std::mutex> hold(g_droppedLock);
    g_dropped.push_back(std::to_string(port) + " " + reason);
}
int noteLine(const char* line) {
    std::lock_guard<std::mutex> hold(g_droppedLock);
    g_dropped.emplace_back(line);
    return 0;
}
bool noted(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_droppedLock);
    return std::find(g_dropped.begin(), g_dropped.end(), text) != g_dropped.end();
}

TEST_F(PeerUdp, StrangersDatagramsAreDroppedCountedAndReported) {
    PeerSession* h = host(8);
    const uint32_t ranger = player(h, "Ranger");
    PeerSession* a = session();
    ASSERT_EQ(PEER_OK, join(a, ""));
    const uint32_t medic = player(a, "Medic");
    // Takes the message about Medic, so that anything arriving later must have come from the
    // stranger.
    receiveSome(h, ranger, 1);

    const UdpBackend* udp = plat_UdpPosix();
    UdpSocket* sock = nullptr;
    ASSERT_EQ(UDP_OK, udp->open(&sock));
    ASSERT_EQ(UDP_OK, udp->bind(sock, 0));
    uint32_t loopback = 0;
    ASSERT_TRUE(plat_UdpParseDotted("127.0.0.1", &loopback));
    const std::string stranger = std::to_string(udp->localPort(sock));
    g_dropped.clear();
    peer_UdpOnBadDatagram(noteDropped);
    // The counter isn't tied to this test, so the check uses the difference.
    const uint32_t before = peer_UdpBadDatagrams();
    // Garbage, and a well-formed data datagram on a link this socket never joined.
    std::vector<uint8_t> forged(24 + 2);
    put_u16le(forged.data(), 0x7E55);
    forged[2] = 1;
    forged[3] = 5;
    put_u32le(forged.data() + 12, ranger);
    put_u32le(forged.data() + 16, ranger);
    put_u32le(forged.data() + 20, 2);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5};
    // Two kinds sent 16 times each make the 32 drops expected below.
    for (const auto& d : {garbage, forged})
        for (int k = 0; k < 16; ++k) udp->sendTo(sock, d.data(), static_cast<int>(d.size()), loopback, basePort);
    udp->close(sock);
    // The wait also gives the host's worker time to read the datagrams before the counter is
    // checked.
    EXPECT_TRUE(receiveSome(h, ranger, 1, 200).empty());
    EXPECT_GE(peer_UdpBadDatagrams() - before, 32u);
    EXPECT_TRUE(noted(stranger + " malformed"));
    EXPECT_TRUE(noted(stranger + " no link of ours"));
    peer_UdpOnBadDatagram(nullptr);
    ASSERT_EQ(PEER_OK, Udp()->send(a, medic, ranger, 0, "ok", 2));  // the session goes on
    EXPECT_EQ(1u, receiveSome(h, ranger, 1).size());
}

// The host side is played directly through the backend, while the member side goes through the
// driver and the net_ calls.
TEST_F(PeerUdp, TheDriverEnumeratesJoinsSendsAndReceivesOverUdp) {
    PeerSession* h = host(8);
    const uint32_t ranger = player(h, "Ranger");

    dplay_SetBackend(peer_LinkUdp());
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    net_SetApplicationGuid(app);
    ASSERT_EQ(0, net_Open("127.0.0.1"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Each call makes a little progress on the search without waiting for it, so it is repeated
    // until a session turns up or three seconds pass.
    while (net_State.sessionCount == 0 && std::chrono::steady_clock::now() < until) {
        ASSERT_GE(net_EnumSessions(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    dplay_Driver()->stopEnum();
    ASSERT_EQ(1, net_State.sessionCount);
    EXPECT_STREQ("Base", net_State.sessionFirst->name);
    // A result of 1 means the join is still under way; 0 is success.
    int rc = 1;
    while (rc == 1) rc = net_JoinSession(net_State.sessionFirst, "");
    ASSERT_EQ(0, rc);
    ASSERT_EQ(0, net_CreatePlayer("Medic", 0, "abc", 3));
    const uint32_t medic = net_State.localPlayerId;

    // The host greets the new player, as a hosting driver does.
    const std::vector<Received> added = receiveSome(h, ranger, 1);
    ASSERT_EQ(1u, added.size());
    // The greeting is a fixed mark followed by the host player's id, which is how the driver
    // learns whom to send host messages to.
    uint8_t greeting[kDplayGreetingSize];
    put_u32le(greeting, kDplayGreeting);
    put_u32le(greeting + 4, ranger);
    ASSERT_EQ(PEER_OK, Udp()->send(h, ranger, medic, PEER_SEND_GUARANTEED, greeting, sizeof greeting));
    ASSERT_EQ(0, net_WaitHostId(3));
    EXPECT_EQ(ranger, net_State.hostPlayerId);
    EXPECT_STREQ("Ranger", net_PlayerName(ranger));

    ASSERT_EQ(0, dplay_Driver()->sendToHostGuaranteed("ping", 4));
    const std::vector<Received> atHost = receiveSome(h, ranger, 1);
    ASSERT_EQ(1u, atHost.size());
    EXPECT_EQ(medic, atHost[0].from);
    EXPECT_EQ("ping", std::string(atHost[0].bytes.begin(), atHost[0].bytes.end()));

    ASSERT_EQ(PEER_OK, Udp()->send(h, ranger, medic, 0, "pong", 4));
    const uint8_t* m = nullptr;
    int n = 0;
    uint32_t from = 0;
    for (int i = 0; i < 2000 && !m; ++i) {
        m = net_Receive(&n, &from);
        if (!m) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("pong", std::string(reinterpret_cast<const char*>(m), static_cast<size_t>(n)));
    EXPECT_EQ(ranger, from);

    // The driver logs what the layer drops, within the network log's budget.
    g_dropped.clear();
    netsock_SetLog(noteLine);
    UdpSocket* sock = nullptr;
    ASSERT_EQ(UDP_OK, plat_UdpPosix()->open(&sock));
    ASSERT_EQ(UDP_OK, plat_UdpPosix()->bind(sock, 0));
    const std::string line =
        "dplay: bad packet from 127.0.0.1:" + std::to_string(plat_UdpPosix()->localPort(sock)) + ": malformed";
    uint32_t loopback = 0;
    ASSERT_TRUE(plat_UdpParseDotted("127.0.0.1", &loopback));
    const uint8_t garbage[3] = {1, 2, 3};
    plat_UdpPosix()->sendTo(sock, garbage, sizeof garbage, loopback, basePort);
    plat_UdpPosix()->close(sock);
    // The report comes from a worker thread, so the line is awaited for up to a second.
    for (int i = 0; i < 200 && !noted(line); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(noted(line));
    netsock_SetLog(nullptr);
    peer_UdpOnBadDatagram(nullptr);

    // The driver and its backend are global. They are shut down and unhooked here, so later tests
    // start without them.
    net_Shutdown();
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, nullptr);
    dplay_SetBackend(nullptr);
}

namespace {

// A datagram of the peer wire format: its head, then little-endian words, then bytes.
std::vector<uint8_t> floodDatagram(uint8_t type, std::initializer_list<uint32_t> words, const std::string& tail = {}) {
    // Words land at offsets 4, 8, 12 and so on. A rename with four words has a head of 20 bytes,
    // the size the wire test accepts for type 10.
    std::vector<uint8_t> d = {0x55, 0x7E, 1, type};
    for (uint32_t w : words) {
        d.resize(d.size() + 4);
        put_u32le(d.data() + d.size() - 4, w);
    }
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
}

// A member that speaks the wire format from a socket of its own and ignores back-pressure: once
// joined with a player it offers its renames as fast as the host takes them, always going back
// to the first one the host has not acknowledged, as a peer that never waits would.
class FloodingMember {
public:
    FloodingMember() {
        EXPECT_EQ(UDP_OK, udp->open(&sock));
        EXPECT_EQ(UDP_OK, udp->bind(sock, 0));
        EXPECT_TRUE(plat_UdpParseDotted("127.0.0.1", &loopback));
    }
    ~FloodingMember() { udp->close(sock); }

    // Finds the application's session on the host's ports, joins it and makes a player.
    bool join(const uint8_t app[16], uint16_t basePort) {
        // The application id sits at offset 4, and the request is padded to the exact 128 bytes
        // the reader demands.
        std::vector<uint8_t> ask = floodDatagram(1, {}, std::string(reinterpret_cast<const char*>(app), 16));
        ask.resize(128);
        // Tries 16 ports, 4096 apart, from the base. The counter is 32 bits wide so that it can
        // pass 65535 and end the loop instead of wrapping to 0.
        for (uint32_t port = basePort; port <= 65535 && port < basePort + 16u * 4096; port += 4096)
            udp->sendTo(sock, ask.data(), static_cast<int>(ask.size()), loopback, static_cast<uint16_t>(port));
        std::string instance;
        // Accepts only a description with our application id at offset 24. The instance id at
        // offset 8 is needed for the join, and the sender's port becomes the target of every later
        // send.
        if (!await([&](const uint8_t* d, int n, uint16_t port) {
                if (n != 128 || d[3] != 2 || std::memcmp(d + 24, app, 16) != 0) return false;
                instance.assign(reinterpret_cast<const char*>(d + 8), 16);
                hostPort = port;
                return true;
            }))
            return false;
        send(floodDatagram(3, {77}, instance + std::string(64 + 4, '\0')));
        // The answer must repeat the 77 from the request and carry PEER_OK. It hands out the link
        // number that later datagrams put at offset 4.
        if (!await([&](const uint8_t* d, int n, uint16_t) {
                if (n != 16 || d[3] != 4 || get_u32le(d + 4) != 77 || get_u32le(d + 8) != PEER_OK) return false;
                link = get_u32le(d + 12);
                return true;
            }))
            return false;
        // Sequence 1 on the new link, with 55 as a tag to recognise the answer by. The 5 is the
        // length of "Flood", and the 0 after it means no player data.
        send(floodDatagram(8, {link, 1, 55, 0, 0, 5, 0}, "Flood"));
        return await([&](const uint8_t* d, int n, uint16_t) {
            if (n < 32 || d[3] != 8 || get_u32le(d + 12) != 55) return false;
            player = get_u32le(d + 16);
            return player != 0;
        });
    }
    // The rename with sequence seq (the first is 2): about 4 KB, each one different.
    static std::string nameFor(uint32_t seq) {
        return std::string(4000, static_cast<char>('a' + seq % 26)) + std::to_string(seq);
    }
    // Notes the host's acknowledgements that came.
    void takeAcks() {
        uint8_t d[64];
        int n = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        // Reads until the socket is empty. Taking the larger value keeps an acknowledgement that
        // arrives late from moving the window back.
        while (udp->receiveFrom(sock, d, sizeof d, &n, &address, &port) != UDP_EWOULDBLOCK)
            if (n == 12 && d[3] == 6 && get_u32le(d + 4) == link) acked = std::max(acked, get_u32le(d + 8));
    }
    // One round: takes the host's acknowledgements, then sends the next 64 renames from the first
    // one not acknowledged, up to the last.
    void flood(uint32_t last) {
        takeAcks();
        // With acked at 1 this sends 2 to 65. Until the host acknowledges more, the next round
        // sends the same ones again.
        for (uint32_t seq = acked + 1; seq <= last && seq <= acked + 64; ++seq) {
            const std::string name = nameFor(seq);
            send(floodDatagram(10, {link, seq, player, static_cast<uint32_t>(name.size())}, name));
        }
    }

    uint32_t player = 0, acked = 1;  // the player request (sequence 1) came back answered

private:
    void send(const std::vector<uint8_t>& d) {
        udp->sendTo(sock, d.data(), static_cast<int>(d.size()), loopback, hostPort);
    }
    // Reads datagrams for up to two seconds until `take` accepts one.
    template <typename Take>
    bool await(Take take) {
        std::vector<uint8_t> d(40000);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            int n = 0;
            uint32_t address = 0;
            uint16_t port = 0;
            // The socket doesn't block, so an empty one costs a sleep of 1 ms. Datagrams that
            // `take` refuses are thrown away.
            const int rc = udp->receiveFrom(sock, d.data(), static_cast<int>(d.size()), &n, &address, &port);
            if (rc == UDP_OK && take(d.data(), n, port)) return true;
            if (rc == UDP_EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // These initialisers run before the constructor's body, which already uses `udp` to open the
    // socket.
    const UdpBackend* udp = plat_UdpPosix();
    UdpSocket* sock = nullptr;
    uint32_t loopback = 0, link = 0;
    uint16_t hostPort = 0;
};

// Polls a player's queue until a message with the text arrives (others are passed over).
bool hears(PeerSession* s, uint32_t player, const std::string& text) {
    // Each pass takes at most one message and waits up to 100 ms, so the search ends after 50
    // messages or about five seconds. Messages passed over are gone from the queue.
    for (int i = 0; i < 50; ++i)
        for (const Received& r : receiveSome(s, player, 1, 100))
            if (std::string(r.bytes.begin(), r.bytes.end()) == text) return true;
    return false;
}

}  // namespace

// One member renames its player 6,000 times with 4 KB names, through the layer and as a peer
// that ignores back-pressure. The two other members acknowledge, but more slowly than the flood
// comes: they keep their seats and links, the host never holds more for any link than a
// recipient's relay bound, and everyone ends with the flooder's latest name.
TEST_F(PeerUdp, AMembersRenameFloodNeverCostsTheOthersTheirSeats) {
    // The sequence numbers start at 2, so the raw peer's last rename has sequence 6001, written 1
    // + kRenames below.
    constexpr uint32_t kRenames = 6000;
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "a peer ignoring back-pressure" : "a member of the layer");
        PeerSession* h = host(8);
        const uint32_t ranger = player(h, "Ranger");
        PeerSession* b = session();
        PeerSession* c = session();
        ASSERT_EQ(PEER_OK, join(b, ""));
        const uint32_t gunner = player(b, "Gunner");
        ASSERT_EQ(PEER_OK, join(c, ""));
        const uint32_t sniper = player(c, "Sniper");

        // The host's fewest members while the flood goes on, and the most it holds.
        int fewestMembers = 3;
        size_t mostQueued = 0, mostQueuedBytes = 0, mostInboxBytes = 0;
        auto sample = [&](bool flooding) {
            const PeerUdpCensus now = peer_UdpCensus(h);
            // Members count only during the flood. The raw peer sends nothing afterwards, so the
            // host may rightly drop it for its silence.
            if (flooding) fewestMembers = std::min(fewestMembers, now.members);
            mostQueued = std::max(mostQueued, now.mostQueued);
            mostQueuedBytes = std::max(mostQueuedBytes, now.mostQueuedBytes);
            mostInboxBytes = std::max(mostInboxBytes, now.inboxBytes);
        };
        uint32_t flooder = 0;
        std::string last;
        FloodingMember peer;
        if (raw) {
            ASSERT_TRUE(peer.join(app, basePort));
            flooder = peer.player;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (std::chrono::steady_clock::now() < until && peer.acked < 1 + kRenames) {
                peer.flood(1 + kRenames);
                sample(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Ends once 100 ms bring no new acknowledgement. acked is at least 1 and seen starts
            // at 0, so it runs at least once.
            for (uint32_t seen = 0; seen != peer.acked;) {  // until what was on its way is taken
                seen = peer.acked;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                peer.takeAcks();
            }
            // The limit is 1501. The host has to slow this peer down by not taking its renames, as
            // the peer itself never slows.
            EXPECT_LT(peer.acked, 1 + kRenames / 4);  // the host took a small share of the flood
            // Renames are taken in sequence, so the last one acknowledged is the name everyone
            // should end with.
            last = FloodingMember::nameFor(peer.acked);
        } else {
            PeerSession* a = session();
            ASSERT_EQ(PEER_OK, join(a, ""));
            flooder = player(a, "Medic");
            int32_t rc = PEER_OK;
            uint32_t i = 0;
            // All 6000 calls must succeed, so a caller going through the layer never sees
            // PEER_BUSY here. The census is read on every sixteenth, 375 times in all.
            for (; i < kRenames && rc == PEER_OK; ++i) {
                last = FloodingMember::nameFor(i);
                rc = Udp()->setPlayerName(a, flooder, last.c_str());
                if (i % 16 == 0) sample(true);
            }
            EXPECT_EQ(PEER_OK, rc) << i << " renames tried";
        }
        for (PeerSession* s : {h, b, c}) {
            // Waits up to three seconds per session, since the members get the name after the
            // host.
            for (int i = 0; i < 300 && nameOf(s, flooder) != last; ++i) {
                sample(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Compares inside EXPECT_TRUE, so a failure names the session instead of printing two
            // names of 4 KB.
            EXPECT_TRUE(nameOf(s, flooder) == last) << (s == h ? "host" : s == b ? "b" : "c");
        }
        EXPECT_EQ(3, fewestMembers);
        // With names of about 4 KB, 256 queued messages come to roughly 1 MB, so this bound is
        // reached before the 2 MB one.
        EXPECT_LE(mostQueued, 256u);
        EXPECT_LE(mostQueuedBytes, size_t{2} << 20);
        EXPECT_LE(mostInboxBytes, size_t{64} << 10);
        // The others keep their players and links: guaranteed messages still go both ways.
        EXPECT_EQ("Gunner", nameOf(h, gunner));
        EXPECT_EQ("Sniper", nameOf(h, sniper));
        ASSERT_EQ(PEER_OK, Udp()->send(h, ranger, PEER_ID_ALL_PLAYERS, PEER_SEND_GUARANTEED, "after", 5));
        // hears() passes over what is still queued from before, such as the messages about added
        // players.
        EXPECT_TRUE(hears(b, gunner, "after"));
        EXPECT_TRUE(hears(c, sniper, "after"));
        ASSERT_EQ(PEER_OK, Udp()->send(b, gunner, sniper, PEER_SEND_GUARANTEED, "still here", 10));
        EXPECT_TRUE(hears(c, sniper, "still here"));

        // Everything is released here, so the next round's join() finds only its own host and
        // TearDown has nothing left to release.
        for (PeerSession* s : sessions) Udp()->releaseSession(s);
        sessions.clear();
    }
}
