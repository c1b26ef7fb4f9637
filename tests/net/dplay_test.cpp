// The peer-session driver: its 34 slots run against an in-process fake of the peer session layer,
// which can give every answer the driver handles (the UDP layer has tests of its own).
#include "net/dplay.h"
#include "engine/bytes.h"
#include "engine/sys.h"
#include "net/net.h"
#include "net/peerlink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds its own copy of the bytes, so a test can compare them after the driver has used its buffer
// again.
struct SentMessage {
    uint32_t from, to, flags;
    std::vector<uint8_t> bytes;
};

// A sender of PEER_ID_SYSTEM marks a message from the layer itself; another id marks data from
// that player.
struct InboxMessage {
    uint32_t from;
    std::vector<uint8_t> bytes;
};

// What the fake layer was asked and what it answers.
struct FakePeer {
    // The results start as PEER_OK, so a test sets only the answer it wants to go wrong.
    int32_t lobbyResult = PEER_OK, sessionResult = PEER_OK;
    // Live counts fall on release and must be back at 0 after a shutdown; sessionsMade only grows,
    // which is how a replaced session object shows.
    int liveLobbies = 0, liveSessions = 0, sessionsMade = 0;
    std::string modem = "Fast Modem";
    int32_t connectResult = PEER_OK;
    PeerAddress address{};
    int32_t enumResult = PEER_OK;
    uint32_t enumFlags = 0;
    PeerSessionDesc enumFilter{};
    std::vector<PeerSessionDesc> found;
    int32_t openResult = PEER_OK;
    uint32_t openFlags = 0;
    PeerSessionDesc opened{};
    int closes = 0;
    int32_t playerResult = PEER_OK;
    // The id handed to the next player created. After host() it is both the local and the host id,
    // hence the many 5s in the tests.
    uint32_t nextPlayer = 5;
    uint32_t playerFlags = 0;
    std::string playerName;
    std::deque<InboxMessage> inbox;
    std::vector<SentMessage> sent;
    int busySends = 0;  // sends answered busy before the next succeeds
    int32_t sendResult = PEER_OK;
    std::map<uint32_t, std::string> names;
    uint32_t renamed = 0;
};
// The backend's lambdas capture nothing, so they reach their state through this global. SetUp puts
// a fresh one in place for each PeerDriver test.
FakePeer g_peer;
// Made-up handles: the fake never looks behind them, they only have to be different from null to
// count as objects.
PeerLobby* const kLobby = reinterpret_cast<PeerLobby*>(0x10);
PeerSession* const kSession = reinterpret_cast<PeerSession*>(0x20);

PeerLinkBackend fakeBackend() {
    PeerLinkBackend b{};
    b.name = "fake";
    // A failing result hands out null and leaves the count alone, so the live counts match the
    // objects the driver really got.
    b.createLobby = [](PeerLobby** out) {
        *out = g_peer.lobbyResult == PEER_OK ? kLobby : nullptr;
        g_peer.liveLobbies += *out ? 1 : 0;
        return g_peer.lobbyResult;
    };
    b.releaseLobby = [](PeerLobby*) { --g_peer.liveLobbies; };
    b.firstModem = [](PeerLobby*, char* name, int32_t capacity) {
        std::snprintf(name, static_cast<size_t>(capacity), "%s", g_peer.modem.c_str());
        // The braces give the lambda the return type int32_t whatever the type of the constant,
        // which also keeps lambdas with several returns consistent.
        return int32_t{PEER_OK};
    };
    b.createSession = [](PeerSession** out) {
        *out = g_peer.sessionResult == PEER_OK ? kSession : nullptr;
        g_peer.liveSessions += *out ? 1 : 0;
        g_peer.sessionsMade += *out ? 1 : 0;
        return g_peer.sessionResult;
    };
    b.releaseSession = [](PeerSession*) { --g_peer.liveSessions; };
    b.initializeConnection = [](PeerSession*, const PeerAddress* a) {
        // Recorded before the answer is given, so a test can also look at the address of a
        // connection that was refused.
        g_peer.address = *a;
        return g_peer.connectResult;
    };
    b.enumSessions = [](PeerSession*, const PeerSessionDesc* filter, uint32_t, uint32_t flags, PeerEnumFn callback,
                        void* context) {
        g_peer.enumFilter = *filter;
        g_peer.enumFlags = flags;
        // Reports the sessions at once, inside the call, even when the flags ask for an
        // asynchronous search. The callback must return 1 for each, also for those it leaves out
        // of the list.
        for (const PeerSessionDesc& d : g_peer.found) EXPECT_EQ(1, callback(&d, context));
        return g_peer.enumResult;
    };
    b.open = [](PeerSession*, const PeerSessionDesc* d, uint32_t flags) {
        g_peer.opened = *d;
        g_peer.openFlags = flags;
        return g_peer.openResult;
    };
    b.close = [](PeerSession*) {
        ++g_peer.closes;
        return int32_t{PEER_OK};
    };
    b.createPlayer = [](PeerSession*, uint32_t* id, const char* name, const void*, int32_t, uint32_t flags) {
        *id = g_peer.nextPlayer;
        g_peer.playerName = name;
        g_peer.playerFlags = flags;
        return g_peer.playerResult;
    };
    b.destroyPlayer = [](PeerSession*, uint32_t) { return int32_t{PEER_OK}; };
    b.messageCount = [](PeerSession*, uint32_t, int32_t* count) {
        *count = static_cast<int32_t>(g_peer.inbox.size());
        return int32_t{PEER_OK};
    };
    // The length goes in as the buffer's capacity and comes out as the message size. It and the
    // sender are written only on success.
    b.receive = [](PeerSession*, uint32_t, uint32_t, uint32_t* from, void* buffer, int32_t* length) {
        if (g_peer.inbox.empty()) return int32_t{PEER_FAILED};
        InboxMessage m = g_peer.inbox.front();
        // The message leaves the queue before its size is checked, so one that is too long is gone
        // after the refusal and cannot block those behind it.
        g_peer.inbox.pop_front();
        if (static_cast<int32_t>(m.bytes.size()) > *length) return int32_t{PEER_BUFFER_TOO_SMALL};
        *from = m.from;
        *length = static_cast<int32_t>(m.bytes.size());
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!m.bytes.empty()) std::memcpy(buffer, m.bytes.data(), m.bytes.size());
        return int32_t{PEER_OK};
    };
    b.send = [](PeerSession*, uint32_t from, uint32_t to, uint32_t flags, const void* data, int32_t length) {
        // A busy answer records nothing, so with busySends at 3 the fourth try is the first to
        // appear in sent. A try answered with a failing sendResult is still recorded.
        if (g_peer.busySends > 0) {
            --g_peer.busySends;
            return int32_t{PEER_BUSY};
        }
        const auto* p = static_cast<const uint8_t*>(data);
        g_peer.sent.push_back({from, to, flags, std::vector<uint8_t>(p, p + length)});
        return g_peer.sendResult;
    };
    // Works in two steps: a null or short buffer gets the size needed, terminator included, and a
    // second call gets the name. "Gunner" needs 7 bytes. An unknown id fails without touching the
    // size.
    b.playerName = [](PeerSession*, uint32_t id, char* buffer, int32_t* size) {
        auto it = g_peer.names.find(id);
        if (it == g_peer.names.end()) return int32_t{PEER_FAILED};
        const int32_t need = static_cast<int32_t>(it->second.size() + 1);
        if (!buffer || *size < need) {
            *size = need;
            return int32_t{PEER_BUFFER_TOO_SMALL};
        }
        std::memcpy(buffer, it->second.c_str(), static_cast<size_t>(need));
        return int32_t{PEER_OK};
    };
    // Keeps the id alone, so tests can tell who was renamed but not to what.
    b.setPlayerName = [](PeerSession*, uint32_t id, const char*) {
        g_peer.renamed = id;
        return int32_t{PEER_OK};
    };
    return b;
}
// Lives as long as the program, so the pointer given to dplay_SetBackend in SetUp stays valid
// across the tests.
const PeerLinkBackend kFakeBackend = fakeBackend();

// A system message; claimedLength (when not negative) replaces the user data's true length.
std::vector<uint8_t> systemMessage(uint32_t type, uint32_t player, const std::string& data = "",
                                   int64_t claimedLength = -1) {
    // The head holds three little-endian words, the type at 0, the player at 4 and the data length
    // at 8, and the user data follows it.
    std::vector<uint8_t> m(kPeerSysHead + data.size());
    put_u32le(m.data(), type);
    put_u32le(m.data() + 4, player);
    // The claim is 64 bits wide so that a length such as 0xFFFFFFFE stays positive and is not
    // taken for the -1 that means no claim.
    put_u32le(m.data() + 8,
              claimedLength >= 0 ? static_cast<uint32_t>(claimedLength) : static_cast<uint32_t>(data.size()));
    std::memcpy(m.data() + kPeerSysHead, data.data(), data.size());
    return m;
}

// Lays out what a host sends to a player who joins: the greeting mark, then the host's own id,
// both little-endian.
std::vector<uint8_t> greeting(uint32_t host) {
    std::vector<uint8_t> m(kDplayGreetingSize);
    put_u32le(m.data(), kDplayGreeting);
    put_u32le(m.data() + 4, host);
    return m;
}

// The bytes not listed are zero. The two ids differ in their first byte, which is enough to make a
// session foreign.
const uint8_t kApp[16] = {7, 7, 7};
const uint8_t kOtherApp[16] = {8};

// The player numbers and user word 3 are fixed values that the enumeration test looks for in the
// resulting list.
PeerSessionDesc sessionDesc(uint8_t instance, const uint8_t* app, const char* name, uint32_t flags = 0) {
    PeerSessionDesc d{};
    d.instanceId[0] = instance;
    std::memcpy(d.applicationId, app, 16);
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.flags = flags;
    d.currentPlayers = 2;
    d.maxPlayers = 8;
    d.user[3] = 44;
    return d;
}

// Global because the hooks set in SetUp are lambdas without captures.
struct Events {
    std::vector<std::pair<uint32_t, std::string>> added;
    std::vector<uint32_t> removed;
    int hostLost = 0, sessionLost = 0, idles = 0;
} g_events;

// SetUp does not reset this clock, so a test has to compare differences, not absolute times.
unsigned g_now;
unsigned manualNow() { return g_now; }
// Sleeping just moves the clock on, so a wait of two seconds costs no real time yet still ends.
void manualSleep(unsigned ms) { g_now += ms; }

// Runs the driver through the public net calls over the fake layer. SetUp selects the driver, so
// each test starts with one live lobby and one live session object, and with no connection open.
class PeerDriver : public ::testing::Test {
protected:
    void SetUp() override {
        g_peer = FakePeer{};
        g_events = Events{};
        // The backend has to be in place before the driver is selected, since selecting already
        // creates the lobby and the session object.
        dplay_SetBackend(&kFakeBackend);
        net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
        ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
        net_SetApplicationGuid(kApp);
        net_State.idle = [] { return ++g_events.idles; };
        net_State.playerAdded = [](uint32_t id, const void* data, int n) {
            const char* text = static_cast<const char*>(data);
            // The data pointer may be null when a player brings no data, and a string must not be
            // built from null.
            g_events.added.push_back({id, text ? std::string(text, static_cast<size_t>(n)) : std::string()});
        };
        net_State.playerRemoved = [](uint32_t id, const void*, int) { g_events.removed.push_back(id); };
        net_State.hostLost = [](const void*, int) { ++g_events.hostLost; };
        // Code 0 adds 1 and another code adds 100, so an expected total of 1 checks both the
        // number of calls and the code.
        net_State.sessionLostEvent = [](int code) { g_events.sessionLost += code == 0 ? 1 : 100; };
    }
    void TearDown() override {
        // Comes first because the shutdown releases the lobby and the session through the backend,
        // which is taken away two lines further down.
        net_Shutdown();
        net_RegisterDriver(NET_DRIVER_DIRECTPLAY, nullptr);
        dplay_SetBackend(nullptr);
        // Puts the normal clock back for the tests after the one that installs the manual clock.
        sys_SetClock(nullptr, nullptr);
    }
    const NetApiDriver* d() const { return dplay_Driver(); }
    // Opens, hosts and creates the player in that order, after which the local player is the host.
    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void host() {
        ASSERT_EQ(0, net_Open("127.0.0.1"));
        ASSERT_EQ(0, net_HostSession("Base", 0, 8, "", nullptr));
        ASSERT_EQ(0, net_CreatePlayer("Ranger", 1, nullptr, 0));
    }
};

}  // namespace

TEST(PeerDriverAbsent, SelectingItFailsAsAFailedInitialisation) {
    dplay_SetBackend(peer_LinkNone());
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
    // Counted after the registration, so only blocks from the failed selection could make a
    // difference.
    const int blocks = net_AllocCount();
    EXPECT_EQ(1, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    EXPECT_EQ(0, net_State.initialised);
    EXPECT_EQ(blocks, net_AllocCount());  // nothing left behind
    net_Shutdown();
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, nullptr);
    dplay_SetBackend(nullptr);
}

TEST_F(PeerDriver, InitialisationFailuresReleaseWhatExists) {
    EXPECT_EQ(1, g_peer.liveLobbies);
    EXPECT_EQ(1, g_peer.liveSessions);
    struct Case {
        int32_t lobby, session;
    };
    // The first case fails at the lobby. The second gets a lobby but no session object, so the
    // lobby already made must be given back. Selecting again also has to release the pair left
    // from SetUp.
    for (const Case& k : {Case{PEER_UNAVAILABLE, PEER_OK}, Case{PEER_OK, PEER_FAILED}}) {
        g_peer.lobbyResult = k.lobby;
        g_peer.sessionResult = k.session;
        EXPECT_EQ(1, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
        EXPECT_EQ(0, g_peer.liveLobbies);
        EXPECT_EQ(0, g_peer.liveSessions);
    }
    g_peer.lobbyResult = g_peer.sessionResult = PEER_OK;
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    net_Shutdown();
    EXPECT_EQ(0, g_peer.liveLobbies);
    EXPECT_EQ(0, g_peer.liveSessions);
}

TEST_F(PeerDriver, ConnectionKindsOpenTheirProviderAndReplaceTheSessionObject) {
    // The five values must reach comPort in this order: 57600 is looked for at index 1 and 3 at
    // index 4.
    const NetSerialSettings serial{2, 57600, 0, 1, 3};
    EXPECT_EQ(0, net_Open("10.1.2.3"));
    EXPECT_EQ(PEER_TCPIP, g_peer.address.provider);
    EXPECT_STREQ("10.1.2.3", g_peer.address.inet);
    EXPECT_EQ(NET_KIND_TCPIP, net_State.connectionKind);

    EXPECT_EQ(0, net_OpenModem("5550100"));
    EXPECT_EQ(PEER_MODEM, g_peer.address.provider);
    EXPECT_STREQ("Fast Modem", g_peer.address.modem);
    EXPECT_STREQ("5550100", g_peer.address.phone);
    EXPECT_EQ(NET_KIND_MODEM, net_State.connectionKind);

    EXPECT_EQ(0, net_OpenSerial(&serial));
    EXPECT_EQ(PEER_SERIAL, g_peer.address.provider);
    EXPECT_EQ(57600u, g_peer.address.comPort[1]);
    EXPECT_EQ(3u, g_peer.address.comPort[4]);
    EXPECT_EQ(NET_KIND_SERIAL, net_State.connectionKind);
    EXPECT_EQ(1, net_OpenSerial(nullptr));

    EXPECT_EQ(0, net_OpenIpx());
    EXPECT_EQ(PEER_IPX, g_peer.address.provider);
    EXPECT_EQ(NET_KIND_IPX, net_State.connectionKind);
    // Each open after the first closed the previous kind by making a new session object.
    EXPECT_EQ(1 + 3, g_peer.sessionsMade);
    EXPECT_EQ(1, g_peer.liveSessions);

    g_peer.connectResult = PEER_FAILED;
    EXPECT_EQ(1, net_Open("10.1.2.3"));
    // A refused connection must not leave the previous kind, IPX, standing.
    EXPECT_EQ(NET_KIND_NONE, net_State.connectionKind);

    // A new session object that cannot be made releases everything, as a shut-down does.
    g_peer.connectResult = PEER_OK;
    ASSERT_EQ(0, net_Open("10.1.2.3"));
    g_peer.sessionResult = PEER_FAILED;
    net_Close();
    EXPECT_EQ(0, g_peer.liveSessions);
    EXPECT_EQ(0, g_peer.liveLobbies);
    // The connection would succeed again, but there is no session object left to open it with, so
    // opening and hosting both fail.
    EXPECT_EQ(1, net_Open("10.1.2.3"));
    EXPECT_EQ(-1, net_HostSession("Base", 0, 8, "", nullptr));
}

TEST_F(PeerDriver, EnumerationListsEachSessionOfTheApplicationOnce) {
    // The fake does not filter, so the driver itself must drop the repeated instance 1 and the
    // session of the other application. That leaves Alpha, under the name seen first, and the
    // locked one.
    g_peer.found = {sessionDesc(1, kApp, "Alpha"), sessionDesc(1, kApp, "Alpha again"),
                    sessionDesc(2, kOtherApp, "Other game"),
                    sessionDesc(3, kApp, "Locked", PEER_SESSION_PASSWORD_REQUIRED)};
    // With every byte of the name used, the driver has to limit its copy and add the terminator
    // itself; all the letters are expected to arrive.
    std::memset(g_peer.found[3].name, 'L', sizeof g_peer.found[3].name);  // not terminated
    ASSERT_EQ(0, net_EnumSessions());
    EXPECT_EQ(0, std::memcmp(kApp, g_peer.enumFilter.applicationId, 16));
    EXPECT_EQ(PEER_ENUM_AVAILABLE | PEER_ENUM_ASYNC | PEER_ENUM_PASSWORD_REQUIRED | PEER_ENUM_RETURN_STATUS,
              g_peer.enumFlags);
    net_LockSessions();
    // Must be a fatal check, because the code below follows the link to a second session.
    ASSERT_EQ(2, net_State.sessionCount);
    const NetAPISession* a = net_State.sessionFirst;
    const NetAPISession* b = a->next;
    EXPECT_STREQ("Alpha", a->name);
    EXPECT_EQ(0, a->passwordRequired);
    EXPECT_EQ(2, a->currentPlayers);
    EXPECT_EQ(8, a->maxPlayers);
    EXPECT_EQ(44u, a->userWords[3]);
    EXPECT_EQ(std::string(sizeof g_peer.found[3].name, 'L'), b->name);
    EXPECT_EQ(1, b->passwordRequired);
    net_UnlockSessions();

    // Stopping is itself an enumeration call with a stop flag, which the fake records like the
    // flags of a search.
    d()->stopEnum();
    EXPECT_TRUE(g_peer.enumFlags & PEER_ENUM_STOP_ASYNC);
    // A layer still connecting gives 1, so the caller can ask again; other failures give -1.
    for (auto [result, expected] : {std::pair{PEER_CONNECTING, 1}, {PEER_FAILED, -1}, {PEER_UNAVAILABLE, -1}}) {
        g_peer.enumResult = result;
        EXPECT_EQ(expected, net_EnumSessions()) << result;
    }
}

TEST_F(PeerDriver, JoinAndHostMapTheLayersAnswers) {
    NetAPISession session{};
    session.instanceId[0] = 9;
    // Both calls report a wrong password as -2, but only joining has an answer of its own, -3, for
    // a session that takes no new players. Hosting folds that into -1.
    const struct {
        int32_t layer;
        int join, host;
    } cases[] = {
        {PEER_OK, 0, 0},       {PEER_CONNECTING, 1, 1}, {PEER_INVALID_PASSWORD, -2, -2}, {PEER_NO_NEW_PLAYERS, -3, -1},
        {PEER_FAILED, -1, -1},
    };
    for (const auto& k : cases) {
        g_peer.openResult = k.layer;
        EXPECT_EQ(k.join, net_JoinSession(&session, "pw")) << k.layer;
        EXPECT_EQ(k.host, net_HostSession("Base", 0, 8, "", nullptr)) << k.layer;
    }
    EXPECT_EQ(-1, net_JoinSession(nullptr, ""));

    g_peer.openResult = PEER_OK;
    ASSERT_EQ(0, net_JoinSession(&session, "secret"));
    EXPECT_EQ(PEER_OPEN_JOIN | PEER_OPEN_RETURN_STATUS, g_peer.openFlags);
    EXPECT_EQ(9, g_peer.opened.instanceId[0]);
    EXPECT_STREQ("secret", g_peer.opened.password);

    // The caller's four words must arrive in the session's user words in the same order, so
    // user[3] holds 4.
    const uint32_t words[4] = {1, 2, 3, 4};
    ASSERT_EQ(0, net_HostSession("Base", 0, 12, "", words));
    EXPECT_EQ(PEER_OPEN_CREATE, g_peer.openFlags);
    EXPECT_EQ(PEER_SESSION_KEEPALIVE | PEER_SESSION_CLIENT_SERVER, g_peer.opened.flags);
    EXPECT_STREQ("Base", g_peer.opened.name);
    EXPECT_STREQ("", g_peer.opened.password);
    EXPECT_EQ(12u, g_peer.opened.maxPlayers);
    EXPECT_EQ(4u, g_peer.opened.user[3]);
    EXPECT_EQ(0, std::memcmp(kApp, g_peer.opened.applicationId, 16));
    net_CloseSession();
    // The count runs from the start of the test, so none of the repeated joins and hosts above may
    // have closed the session.
    EXPECT_EQ(1, g_peer.closes);
}

TEST_F(PeerDriver, HostGreetsJoiningPlayersAndReportsPlayersComingAndGoing) {
    host();
    EXPECT_EQ(PEER_PLAYER_SERVER, g_peer.playerFlags);
    EXPECT_EQ("Ranger", g_peer.playerName);
    EXPECT_EQ(5u, net_State.localPlayerId);
    EXPECT_EQ(5u, net_State.hostPlayerId);

    // Seven messages in arrival order. One receive call works through system messages until it
    // meets data from a player, so this queue takes two calls to empty.
    g_peer.inbox = {{PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_ADDED, 7, "join-data")},
                    {PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_ADDED, 8, "xy", 3)},  // data runs past the end
                    {PEER_ID_SYSTEM, {1, 0}},                                            // too short
                    {7, {'h', 'i'}},
                    {PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_REMOVED, 7)},
                    {PEER_ID_SYSTEM, systemMessage(PEER_SYS_SESSION_LOST, 0)},
                    {PEER_ID_SYSTEM, systemMessage(99, 7)}};
    EXPECT_EQ(7, d()->countMessages());
    int n = 0;
    uint32_t from = 0;
    // Handles the arrival of player 7, drops the two malformed messages and returns the data from
    // 7.
    const uint8_t* m = net_Receive(&n, &from);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(std::string("hi"), std::string(reinterpret_cast<const char*>(m), static_cast<size_t>(n)));
    EXPECT_EQ(7u, from);
    ASSERT_EQ(1u, g_events.added.size());
    EXPECT_EQ(7u, g_events.added[0].first);
    EXPECT_EQ("join-data", g_events.added[0].second);
    EXPECT_EQ(1, net_State.playersAdded);
    // Only player 7 counts: the local player is not included, and the arrival of 8 was thrown away
    // because it claims 3 bytes and carries 2.
    EXPECT_EQ(1, dplay_CurrentPlayers());
    ASSERT_EQ(1u, g_peer.sent.size());
    EXPECT_EQ(5u, g_peer.sent[0].from);
    EXPECT_EQ(7u, g_peer.sent[0].to);
    EXPECT_EQ(PEER_SEND_GUARANTEED, g_peer.sent[0].flags);
    // The greeting goes out guaranteed and names the host, 5, which is how the new player learns
    // whom to send to. Player 8 got none, as sent holds a single message.
    EXPECT_EQ(greeting(5), g_peer.sent[0].bytes);

    // Takes in the departure of 7, the lost session and the unknown type 99, then finds the queue
    // empty. A lost session is reported by its own event and not as a lost host.
    EXPECT_EQ(nullptr, net_Receive(&n, &from));
    EXPECT_EQ(std::vector<uint32_t>{7}, g_events.removed);
    EXPECT_EQ(0, dplay_CurrentPlayers());
    EXPECT_EQ(1, g_events.sessionLost);
    EXPECT_EQ(0, g_events.hostLost);

    // One byte over the buffer size makes the layer refuse it. Receiving must then come back with
    // null and not hand out a cut message.
    g_peer.inbox = {{3, std::vector<uint8_t>(kDplayBufferSize + 1, 0)}};  // too long for the buffer
    EXPECT_EQ(nullptr, net_Receive(&n, &from));
    EXPECT_TRUE(g_peer.inbox.empty());
}

TEST_F(PeerDriver, ClientLearnsTheHostFromItsGreetingAndNoticesItLeaving) {
    sys_SetClock(manualNow, manualSleep);
    ASSERT_EQ(0, net_Open("127.0.0.1"));
    // Differs from the 5 used for the host, so a mix-up of the local and the host id would show.
    g_peer.nextPlayer = 21;
    ASSERT_EQ(0, net_CreatePlayer("Medic", 0, "abc", 3));
    EXPECT_EQ(0u, g_peer.playerFlags);
    EXPECT_EQ(21u, net_State.localPlayerId);

    // A greeting naming another player than its sender is not believed.
    g_peer.inbox = {{6, greeting(5)}, {4, {1, 2, 3}}};
    // The wait must last the full 2 seconds, 2000 on the manual clock, before it gives up with -2.
    // The 3-byte message from player 4 is no greeting either and must not end it early.
    const unsigned start = g_now;
    EXPECT_EQ(-2, net_WaitHostId(2));
    EXPECT_EQ(0u, net_State.hostPlayerId);
    EXPECT_GE(g_now - start, 2000u);
    // A wait of zero seconds also ends with -2 and does not wait without limit.
    EXPECT_EQ(-2, net_WaitHostId(0));

    // The arrival of player 9 stands in front of the greeting, so the wait has to handle system
    // messages on its way to it.
    g_peer.inbox = {{PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_ADDED, 9, "")}, {5, greeting(5)}};
    EXPECT_EQ(0, net_WaitHostId(2));
    EXPECT_EQ(5u, net_State.hostPlayerId);
    EXPECT_TRUE(g_peer.sent.empty());  // only the host greets

    g_peer.inbox = {{PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_REMOVED, 9)},
                    {PEER_ID_SYSTEM, systemMessage(PEER_SYS_PLAYER_REMOVED, 5)}};
    int n = 0;
    uint32_t from = 0;
    EXPECT_EQ(nullptr, net_Receive(&n, &from));
    EXPECT_EQ(1, g_events.hostLost);
    // On a client the departure of player 9 is not passed on, and that of the host, 5, is reported
    // as a lost host instead of a removed player.
    EXPECT_TRUE(g_events.removed.empty());
}

TEST_F(PeerDriver, SendsRetryWhileBusyAndReachTheirTargets) {
    host();
    // Moves the host away from the local id 5, so that sending to the host cannot be confused with
    // sending to oneself.
    net_State.hostPlayerId = 40;
    const char data[] = "pkt";
    struct Case {
        // Points to a member of the driver table that is itself a function pointer, so the call
        // below reads the slot from d() and then calls it.
        int (*NetApiDriver::*slot)(const void*, int);
        uint32_t to, flags;
    };
    for (const Case& k :
         {Case{&NetApiDriver::sendToHost, 40, 0}, Case{&NetApiDriver::sendToHostGuaranteed, 40, PEER_SEND_GUARANTEED},
          Case{&NetApiDriver::sendToAll, PEER_ID_ALL_PLAYERS, 0}}) {
        g_peer.sent.clear();
        EXPECT_EQ(0, (d()->*k.slot)(data, 3));
        ASSERT_EQ(1u, g_peer.sent.size());
        EXPECT_EQ(k.to, g_peer.sent[0].to);
        EXPECT_EQ(k.flags, g_peer.sent[0].flags);
        EXPECT_EQ(5u, g_peer.sent[0].from);
    }
    g_peer.sent.clear();
    EXPECT_EQ(0, net_SendToPlayer(11, data, 3));
    EXPECT_EQ(0, net_SendToPlayerGuaranteed(12, data, 3));
    ASSERT_EQ(2u, g_peer.sent.size());
    EXPECT_EQ(11u, g_peer.sent[0].to);
    EXPECT_EQ(0u, g_peer.sent[0].flags);
    EXPECT_EQ(12u, g_peer.sent[1].to);
    EXPECT_EQ(PEER_SEND_GUARANTEED, g_peer.sent[1].flags);

    // The first try is not a retry: with kDplaySendRetries busy answers the last retry still
    // succeeds, and one more gives 2. Idle runs once per retry. A plain failure gives 1 at once,
    // with no retry and no idle call.
    const struct {
        int busy;
        int32_t result;
        int expected, idles;
    } cases[] = {
        {3, PEER_OK, 0, 3},
        {kDplaySendRetries, PEER_OK, 0, kDplaySendRetries},
        {kDplaySendRetries + 1, PEER_OK, 2, kDplaySendRetries},
        {0, PEER_FAILED, 1, 0},
    };
    for (const auto& k : cases) {
        g_peer.busySends = k.busy;
        g_peer.sendResult = k.result;
        g_events.idles = 0;
        EXPECT_EQ(k.expected, net_SendToPlayer(11, data, 3)) << k.busy;
        EXPECT_EQ(k.idles, g_events.idles) << k.busy;
    }
}

TEST_F(PeerDriver, NamesAndTheSlotsWithoutWork) {
    host();
    g_peer.names[7] = "Gunner";
    EXPECT_STREQ("Gunner", net_PlayerName(7));
    EXPECT_EQ(nullptr, net_PlayerName(8));
    g_peer.names[9] = std::string(5000, 'n');
    EXPECT_EQ(nullptr, net_PlayerName(9));  // refused rather than allocated
    // The call names no player, so the driver must supply the local id, 5.
    EXPECT_EQ(0, d()->setPlayerName("Vudavo"));
    EXPECT_EQ(5u, g_peer.renamed);

    // Starts at 9 so that the zeros expected below prove the slots wrote their outputs.
    uint32_t address = 9;
    int port = 9, local = 9;
    EXPECT_EQ(0, net_SetPorts(1, 2));
    EXPECT_EQ(0, net_SetOption(1));
    EXPECT_EQ(0, net_GetLocalPort(&local));
    EXPECT_EQ(0, net_SetCompression(1));
    EXPECT_EQ(0, net_SendRaw("x", 1, 0x0100007F, 80));
    EXPECT_EQ(0, net_TickActivity());
    EXPECT_EQ(0, d()->playerAddress(7, &address));
    EXPECT_EQ(0u, address);
    address = 9;
    EXPECT_EQ(0, net_GetPlayerAddress(7, &address, &port));
    EXPECT_EQ(0u, address);
    EXPECT_EQ(0, port);
    d()->cancelJoin();
    net_Service();
    // Covers the whole test: neither the raw send nor the service calls may put a message on the
    // session layer.
    EXPECT_TRUE(g_peer.sent.empty());
}

TEST(PeerDriverMessages, SystemMessagesAndGreetingsAreCheckedBeforeUse) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t type, player;
        int32_t dataLength;
    };
    // The size needed depends on the type: 4 bytes do for a lost session, 8 for a departure, while
    // an arrival needs the full head and all the data it claims. A claim of 0xFFFFFFFE would turn
    // negative if read as signed, or wrap when the head size is added in 32 bits, and must be
    // refused.
    const Case cases[] = {
        {systemMessage(PEER_SYS_PLAYER_ADDED, 3, "abcd"), true, PEER_SYS_PLAYER_ADDED, 3, 4},
        {systemMessage(PEER_SYS_PLAYER_ADDED, 3, "abcd", 5), false, 0, 0, 0},
        {systemMessage(PEER_SYS_PLAYER_ADDED, 3, "abcd", 0xFFFFFFFE), false, 0, 0, 0},
        {{PEER_SYS_PLAYER_ADDED, 0, 0, 0, 3, 0, 0, 0}, false, 0, 0, 0},
        {{PEER_SYS_PLAYER_REMOVED, 0, 0, 0, 3, 0, 0, 0}, true, PEER_SYS_PLAYER_REMOVED, 3, 0},
        {{PEER_SYS_PLAYER_REMOVED, 0, 0, 0, 3}, false, 0, 0, 0},
        {{PEER_SYS_SESSION_LOST, 0, 0, 0}, true, PEER_SYS_SESSION_LOST, 0, 0},
        {{3, 0, 0}, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        DplaySystemMessage m{};
        ASSERT_EQ(k.ok, dplay_ParseSystem(k.bytes.data(), static_cast<int32_t>(k.bytes.size()), &m));
        // The parsed fields mean something only after success, so refused messages are not looked
        // at further.
        if (!k.ok) continue;
        EXPECT_EQ(k.type, m.type);
        EXPECT_EQ(k.player, m.player);
        EXPECT_EQ(k.dataLength, m.dataLength);
    }
    uint32_t host = 0;
    const std::vector<uint8_t> g = greeting(77);
    EXPECT_TRUE(dplay_ParseGreeting(g.data(), 8, &host));
    EXPECT_EQ(77u, host);
    // One byte short of the 8 that hold the mark and the host id. The last check has enough bytes
    // but another mark.
    EXPECT_FALSE(dplay_ParseGreeting(g.data(), 7, &host));
    const std::vector<uint8_t> other = systemMessage(0x4002, 1);
    EXPECT_FALSE(dplay_ParseGreeting(other.data(), 8, &host));
}
