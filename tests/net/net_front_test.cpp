// The network front: driver selection and forwarding, packet routing, the session list, the
// named allocation list, the player data block and the counter display.
#include "fake_game.h"
#include "net/msg.h"
#include "net/net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A driver that logs which slot was called and answers from a script.
struct Fake {
    // Slot names in call order. Tests compare the whole list, so an extra or missing driver call
    // fails them too.
    std::vector<std::string> calls;
    int initResult = 0;
    int sendResult = 0;
    std::vector<std::vector<uint8_t>> inbox;  // messages receive() hands out
    // Read when a message is handed out, not when it is placed in the inbox, so a test can change
    // the sender between two receives.
    uint32_t inboxSender = 0;
    // Owns the bytes behind the pointer that receive() returns; they stay valid until the next
    // message is taken or g_fake is replaced.
    std::vector<uint8_t> current;
    // Filled by sendToHost and sendToPlayer; the guaranteed and raw sends leave only their name in
    // calls.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sent;  // (player or ~0 for host, bytes)
};
// Global because the driver slots are lambdas without captures and have no other way to reach the
// script.
Fake g_fake;

void log(const char* what) { g_fake.calls.emplace_back(what); }

// Builds the driver table. Slots not assigned here stay empty. Several answers, such as 1 from
// join, -2 from waitHostId and 512 from sendRaw, differ from what a plain success would give, so a
// test can see that the front passes them through unchanged.
NetApiDriver fakeDriver() {
    NetApiDriver d{};
    d.initialise = [] {
        log("init");
        return g_fake.initResult;
    };
    d.shutdown = [] { log("shutdown"); };
    d.openTcpip = [](const char*) {
        log("open");
        return 0;
    };
    d.closeKind = [] { log("close"); };
    d.enumSessions = [] {
        log("enum");
        return 0;
    };
    d.joinSession = [](NetAPISession*, const char*) {
        log("join");
        return 1;
    };
    d.hostSession = [](const char*, int, int, const char*, const uint32_t*) {
        log("host");
        return 0;
    };
    d.closeSession = [] { log("closeSession"); };
    d.createPlayer = [](const char*, int, const void*, int) {
        log("createPlayer");
        return 0;
    };
    d.receive = [](int* length, uint32_t* sender) -> const uint8_t* {
        log("receive");
        // A null pointer means nothing is waiting; length and sender are then left as they were.
        if (g_fake.inbox.empty()) return nullptr;
        // Copied before the erase, which destroys the inbox entry that the returned pointer would
        // otherwise refer to.
        g_fake.current = g_fake.inbox.front();
        g_fake.inbox.erase(g_fake.inbox.begin());
        *length = static_cast<int>(g_fake.current.size());
        *sender = g_fake.inboxSender;
        return g_fake.current.data();
    };
    d.sendToHost = [](const void* p, int n) {
        log("sendToHost");
        g_fake.sent.push_back({~0u, std::vector<uint8_t>((const uint8_t*)p, (const uint8_t*)p + n)});
        return g_fake.sendResult;
    };
    d.sendToPlayer = [](uint32_t player, const void* p, int n) {
        log("sendToPlayer");
        g_fake.sent.push_back({player, std::vector<uint8_t>((const uint8_t*)p, (const uint8_t*)p + n)});
        return g_fake.sendResult;
    };
    d.sendToPlayerGuaranteed = [](uint32_t, const void*, int) {
        log("sendToPlayerGuaranteed");
        return 0;
    };
    d.playerName = [](uint32_t) {
        log("playerName");
        return "Ranger";
    };
    d.waitHostId = [](int) {
        log("waitHostId");
        return -2;
    };
    d.setPorts = [](int, int) {
        log("setPorts");
        return 0;
    };
    d.setHostMode = [](int) {
        log("setHostMode");
        return 0;
    };
    d.getLocalPort = [](int* port) {
        log("getLocalPort");
        *port = 17479;
        return 0;
    };
    d.setCompression = [](int) {
        log("setCompression");
        return 0;
    };
    d.sendRaw = [](const void*, int, uint32_t, int) {
        log("sendRaw");
        return 512;
    };
    d.tickActivity = [] {
        log("tickActivity");
        return 0;
    };
    d.playerAddressPort = [](uint32_t, uint32_t* a, int* p) {
        log("playerAddressPort");
        *a = 0x0100007F;
        *p = 99;
        return 0;
    };
    d.service = [] { log("service"); };
    return d;
}
// The front keeps the address of the table, as the comparisons with net_CurrentDriver show, so the
// table has to outlive its registration.
const NetApiDriver kFake = fakeDriver();
const NetApiDriver kEmpty{};  // every slot missing: the front answers its defaults

class NetFront : public ::testing::Test {
protected:
    // Gives each test an empty script, both drivers registered but none selected, and fresh
    // message state.
    void SetUp() override {
        g_fake = Fake{};
        net_RegisterDriver(NET_DRIVER_SOCKETS, &kFake);
        net_RegisterDriver(NET_DRIVER_DIRECTPLAY, &kEmpty);
        msg_Reset();
    }
    void TearDown() override {
        // Runs while the drivers are still registered. The game flags and the player lookup are
        // globals as well and would otherwise leak into the next test.
        net_Shutdown();
        net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
        net_RegisterDriver(NET_DRIVER_DIRECTPLAY, nullptr);
        fakegame::isNetworked = 0;
        fakegame::isHost = 0;
        fakegame::setPlayerLookup(nullptr);
    }
};

const uint8_t kIdA[16] = {1, 2, 3};
const uint8_t kIdB[16] = {9, 9, 9};

}  // namespace

TEST_F(NetFront, WithoutADriverEveryCallAnswersItsDefault) {
    // Driver 0 means none, and choosing it is a success rather than a failure.
    EXPECT_EQ(0, net_SelectDriver(0));
    EXPECT_EQ(nullptr, net_CurrentDriver());
    EXPECT_EQ(0, net_State.initialised);
    int n = 0;
    // The starting values are nonzero so that the checks below prove net_GetPlayerAddress clears
    // both outputs when it has no driver to ask.
    uint32_t sender = 5, address = 7;
    int port = 7;
    EXPECT_EQ(nullptr, net_Receive(&n, &sender));
    EXPECT_EQ(-1, net_HostSession("x", 0, 8, "", nullptr));
    EXPECT_EQ(-1, net_JoinSession(nullptr, ""));
    EXPECT_EQ(-1, net_EnumSessions());
    // The open calls answer 1 for failure, unlike the session calls above, which answer -1.
    EXPECT_EQ(1, net_Open("1.2.3.4"));
    EXPECT_EQ(1, net_OpenModem("555"));
    EXPECT_EQ(1, net_OpenSerial(nullptr));
    EXPECT_EQ(1, net_OpenIpx());
    EXPECT_EQ(nullptr, net_PlayerName(3));
    EXPECT_EQ(0, net_GetPlayerAddress(3, &address, &port));
    EXPECT_EQ(0u, address);
    EXPECT_EQ(0, port);
    // A driver table that leaves slots empty gets the same defaults.
    EXPECT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    EXPECT_EQ(&kEmpty, net_CurrentDriver());
    EXPECT_EQ(-1, net_HostSession("x", 0, 8, "", nullptr));
    EXPECT_EQ(1, net_Open("1.2.3.4"));
}

TEST_F(NetFront, SelectionInitialisesForwardsAndShutsTheOldDriverDown) {
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
    EXPECT_EQ(1, net_State.initialised);
    EXPECT_EQ(&kFake, net_CurrentDriver());

    int port = 0;
    uint32_t address = 0;
    EXPECT_EQ(0, net_Open("10.0.0.1"));
    EXPECT_EQ(0, net_EnumSessions());
    EXPECT_EQ(1, net_JoinSession(nullptr, "pw"));
    EXPECT_EQ(0, net_HostSession("game", 0, 16, "", nullptr));
    EXPECT_EQ(0, net_CreatePlayer("me", 1, nullptr, 0));
    EXPECT_STREQ("Ranger", net_PlayerName(2));
    EXPECT_EQ(-2, net_WaitHostId(3));
    EXPECT_EQ(0, net_SetPorts(17479, 17479));
    // Arrives at the driver's setHostMode slot, despite the different name.
    EXPECT_EQ(0, net_SetOption(1));
    EXPECT_EQ(0, net_GetLocalPort(&port));
    EXPECT_EQ(17479, port);
    EXPECT_EQ(0, net_SetCompression(0));
    EXPECT_EQ(512, net_SendRaw("x", 1, 1, 2));
    EXPECT_EQ(0, net_TickActivity());
    EXPECT_EQ(0, net_GetPlayerAddress(2, &address, &port));
    EXPECT_EQ(99, port);
    EXPECT_EQ(0, net_SendToPlayerGuaranteed(2, "x", 1));
    net_Service();
    net_CloseSession();
    net_Close();
    const std::vector<std::string> want = {"init",
                                           "open",
                                           "enum",
                                           "join",
                                           "host",
                                           "createPlayer",
                                           "playerName",
                                           "waitHostId",
                                           "setPorts",
                                           "setHostMode",
                                           "getLocalPort",
                                           "setCompression",
                                           "sendRaw",
                                           "tickActivity",
                                           "playerAddressPort",
                                           "sendToPlayerGuaranteed",
                                           "service",
                                           "closeSession",
                                           "close"};
    // Checks order as well as content: each front call above reached exactly one slot.
    EXPECT_EQ(want, g_fake.calls);

    // The network frame calls the service only in a networked game.
    g_fake.calls.clear();
    // The fixture leaves the game not networked, so this first frame must not add a call; the
    // second one, as a client, adds the single service entry.
    net_NetworkFrame();
    fakegame::isNetworked = 1;
    fakegame::isHost = 0;
    net_NetworkFrame();
    EXPECT_EQ(std::vector<std::string>{"service"}, g_fake.calls);

    // Selecting again shuts the old driver down and clears the shared state.
    net_SetApplicationGuid(kIdA);
    net_SetPumpCallback([] { return 0; });
    ASSERT_EQ(1, net_State.applicationId[0]);
    net_State.unknownHostPackets = 4;
    net_AddSession(&net_State, "s", kIdA, kIdA, 0, 1, 8, nullptr, nullptr);
    g_fake.calls.clear();
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    // The new driver has no initialise slot, so the old one's shutdown is the only call logged.
    EXPECT_EQ(std::vector<std::string>{"shutdown"}, g_fake.calls);
    EXPECT_EQ(&kFake, net_State.previousDriver);
    EXPECT_EQ(0, net_State.unknownHostPackets);
    EXPECT_EQ(0, net_State.sessionCount);
    EXPECT_EQ(0, net_State.applicationId[0]);
    EXPECT_EQ(nullptr, net_State.idle);
}

TEST_F(NetFront, FailedInitialisationOrMissingDriverReportsFailure) {
    // Any nonzero answer tried here, positive or negative, counts as a failed initialisation and
    // comes back as 1.
    for (int result : {1, -1}) {
        g_fake.initResult = result;
        EXPECT_EQ(1, net_SelectDriver(NET_DRIVER_SOCKETS)) << result;
        EXPECT_EQ(0, net_State.initialised);
    }
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, nullptr);
    EXPECT_EQ(1, net_SelectDriver(NET_DRIVER_DIRECTPLAY));
    EXPECT_EQ(nullptr, net_CurrentDriver());
    // Shutdown of a driver whose initialisation failed does not call its shutdown slot.
    g_fake.calls.clear();
    g_fake.initResult = 1;
    net_SelectDriver(NET_DRIVER_SOCKETS);
    // Removes the init entry of the failed selection, so that an empty log afterwards can only
    // mean the shutdown slot was not called.
    g_fake.calls.clear();
    net_Shutdown();
    EXPECT_TRUE(g_fake.calls.empty());
}

TEST_F(NetFront, HostRoutesItsOwnTrafficThroughTheLoopbackQueues) {
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
    fakegame::isNetworked = 1;
    fakegame::isHost = 1;
    // Making the local player the host player lets a server send to 77 be recognised as local and
    // kept away from the driver.
    net_State.localPlayerId = net_State.hostPlayerId = 77;
    static int hostRecord, remoteRecord;
    fakegame::setPlayerLookup([](uint32_t id) -> void* {
        return id == 77 ? &hostRecord : id == 5 ? &remoteRecord : nullptr;
    });

    const uint8_t up[] = {1, 2, 3}, down[] = {4, 5};
    ASSERT_EQ(0, msg_ClientSend(up, 3));
    ASSERT_EQ(0, msg_ServerSend(77, down, 2));
    ASSERT_EQ(0, msg_ServerSend(5, down, 2));  // a remote player goes to the driver
    // Of the three sends only the one to player 5 reached the driver; the other two went into the
    // loopback queues, one for each direction.
    EXPECT_EQ(std::vector<std::string>({"init", "sendToPlayer"}), g_fake.calls);
    EXPECT_EQ(5u, g_fake.sent.at(0).first);

    // The server reads its loopback first, then the network.
    g_fake.inbox = {{9, 9, 9, 9}};
    g_fake.inboxSender = 5;
    void* player = nullptr;
    uint8_t buf[16];
    int n = 0, source = 0;
    // The message put in the inbox just before is passed over, because the client's three bytes
    // are waiting in the loopback queue.
    ASSERT_EQ(0, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));
    EXPECT_EQ(&hostRecord, player);
    EXPECT_EQ(3, n);
    EXPECT_EQ(NET_SOURCE_LOOPBACK, source);
    ASSERT_EQ(0, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));
    EXPECT_EQ(&remoteRecord, player);
    EXPECT_EQ(4, n);
    EXPECT_EQ(NET_SOURCE_NETWORK, source);
    // Both sources are now empty, which is reported as -2 and not as an error.
    EXPECT_EQ(-2, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));

    // The host's client reads only its loopback queue.
    uint32_t sender = 9;
    // Bait: a network message that the host's client must leave alone. It is still in the inbox at
    // the end.
    g_fake.inbox = {{1}};
    ASSERT_EQ(0, msg_ClientReceive(buf, sizeof buf, &n, &sender, &source));
    EXPECT_EQ(2, n);
    // Loopback packets carry no player number, so the 9 set above is replaced by 0.
    EXPECT_EQ(0u, sender);
    EXPECT_EQ(NET_SOURCE_LOOPBACK, source);
    EXPECT_EQ(-2, msg_ClientReceive(buf, sizeof buf, &n, &sender, &source));
    EXPECT_EQ(1u, g_fake.inbox.size());
}

TEST_F(NetFront, ServerRefusesUnknownSendersAndOversizePackets) {
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
    fakegame::isNetworked = 1;
    fakegame::isHost = 1;
    static int record;
    fakegame::setPlayerLookup([](uint32_t id) -> void* { return id == 5 ? &record : nullptr; });
    // One message for each call: an unknown sender, a packet too long for the 8-byte buffer, and a
    // good one.
    g_fake.inbox = {{1, 2}, std::vector<uint8_t>(20, 7), {3}};
    g_fake.inboxSender = 6;
    // Starts out non-null to show that a refused sender clears it, so a caller cannot go on with
    // the previous player's record.
    void* player = &record;
    uint8_t buf[8];
    int n = 0, source = 0;
    EXPECT_EQ(-1, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));
    EXPECT_EQ(nullptr, player);
    g_fake.inboxSender = 5;
    // The oversize packet is used up by the refusal, with its length reported, so the next call
    // gets the message behind it.
    EXPECT_EQ(-1, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));
    EXPECT_EQ(20, n);
    EXPECT_EQ(0, msg_ServerReceive(&player, buf, sizeof buf, &n, &source));
    EXPECT_EQ(&record, player);
}

TEST_F(NetFront, NetworkedClientUsesTheDriver) {
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
    fakegame::isNetworked = 1;
    fakegame::isHost = 0;
    const uint8_t up[] = {1, 2, 3};
    EXPECT_EQ(0, msg_ClientSend(up, 3));
    g_fake.sendResult = 1;
    // A nonzero answer from the driver becomes -1, whatever its sign.
    EXPECT_EQ(-1, msg_ClientSend(up, 3));
    // A client that is not the host has no server in its own process, so nothing may be left in
    // the loopback queue, not even after the failed send.
    EXPECT_EQ(0, msg_State.loopbackToServer.count);
    // The failed send was handed to the driver as well; it was not dropped beforehand.
    ASSERT_EQ(2u, g_fake.sent.size());
    EXPECT_EQ(~0u, g_fake.sent[0].first);

    g_fake.inbox = {std::vector<uint8_t>(12, 1), {8, 8}};
    g_fake.inboxSender = 3;
    uint8_t buf[4];
    int n = 0, source = 0;
    uint32_t sender = 0;
    // Twelve bytes do not fit into four: the packet is lost, and the read below already gets the
    // two-byte one.
    EXPECT_EQ(-1, msg_ClientReceive(buf, sizeof buf, &n, &sender, &source));
    EXPECT_EQ(12, n);
    ASSERT_EQ(0, msg_ClientReceive(buf, sizeof buf, &n, &sender, &source));
    EXPECT_EQ(3u, sender);
    EXPECT_EQ(NET_SOURCE_NETWORK, source);
    EXPECT_EQ(3u, net_State.lastSender);
    EXPECT_EQ(2, net_State.lastMessageLength);
    EXPECT_EQ(-2, msg_ClientReceive(buf, sizeof buf, &n, &sender, &source));
}

TEST_F(NetFront, SessionListKeepsOrderIndexAndChangedFlag) {
    const uint32_t words[4] = {2, 0, 61, 0x400};
    int count = 0;
    // The last argument receives the number of sessions after the addition. It may be null, as
    // other tests pass it.
    NetAPISession* a = net_AddSession(&net_State, "Alpha", kIdA, kIdB, 1, 3, 16, words, &count);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, count);
    NetAPISession* b = net_AddSession(&net_State, "Bravo", kIdB, kIdB, 0, 0, 8, nullptr, &count);
    EXPECT_EQ(2, count);
    EXPECT_STREQ("Alpha", a->name);
    EXPECT_STREQ("NetAPISession", net_AllocName(a));
    EXPECT_EQ(0x400u, a->userWords[3]);
    EXPECT_EQ(1, a->passwordRequired);
    EXPECT_EQ(1, b->index);
    EXPECT_EQ(b, net_FindSession(kIdB));
    // Adding may have set the flag, so it is cleared here to make sure that the 1 seen next comes
    // from the removal.
    net_State.sessionsChanged = 0;
    net_RemoveSession(a);
    EXPECT_EQ(1, net_State.sessionsChanged);
    // Indexes follow the position in the list: with Alpha gone, Bravo moves from 1 to 0. An index
    // kept from before a removal can thus point at another session.
    EXPECT_EQ(0, b->index);
    EXPECT_EQ(nullptr, net_FindSession(kIdA));
    net_ClearSessions();
    EXPECT_EQ(0, net_State.sessionCount);
    EXPECT_EQ(nullptr, net_State.sessionFirst);
}

TEST_F(NetFront, SessionListIsSafeWhileAnEnumerationThreadAppends) {
    std::atomic<bool> done{false};
    std::thread enumerator([&] {
        for (int i = 0; i < 2000; ++i) {
            uint8_t id[16] = {};
            // The loop counter goes into the first bytes of the id, so no two of the 2000 sessions
            // share one.
            std::memcpy(id, &i, sizeof i);
            net_AddSession(&net_State, "found", id, kIdA, 0, 1, 8, nullptr, nullptr);
        }
        done = true;
    });
    // Needs no atomic, since only this thread touches it; the enumerator signals its end through
    // done.
    bool consistent = true;
    while (!done) {
        // The lock is held over the whole walk, because links, indexes and sessionCount agree only
        // between two additions. Without it the walk could meet a session that is half linked in.
        net_LockSessions();
        int walked = 0;
        for (NetAPISession* s = net_State.sessionFirst; s; s = s->next) consistent &= s->index == walked++;
        consistent &= walked == net_State.sessionCount;
        net_UnlockSessions();
        std::this_thread::sleep_for(std::chrono::microseconds(50));  // so the enumerator gets the lock
    }
    enumerator.join();
    EXPECT_TRUE(consistent);
    EXPECT_EQ(2000, net_State.sessionCount);
}

TEST_F(NetFront, NamedAllocationsFromSeveralThreads) {
    // The count covers the whole process, so the checks below compare against this starting value
    // and do not assume zero.
    int before = net_AllocCount();
    // Size 0 still yields a block with at least one readable, zeroed byte, and a null name falls
    // back to net_Alloc.
    auto* z = static_cast<uint8_t*>(net_Alloc(0, NET_ALLOC_ZERO, nullptr));
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(0, z[0]);
    EXPECT_STREQ("net_Alloc", net_AllocName(z));
    void* named = net_Alloc(32 * 1024, 0, "MessageBuffer (inet_Init)");
    EXPECT_STREQ("MessageBuffer (inet_Init)", net_AllocName(named));
    EXPECT_EQ(before + 2, net_AllocCount());

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Each thread allocates and frees 500 blocks of varying size, so lost updates to the
            // list would show as a changed count after the joins.
            for (int i = 0; i < 500; ++i) net_Free(net_Alloc(64 + i, NET_ALLOC_ZERO, "worker"));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(before + 2, net_AllocCount());
    net_Free(z);
    // Freeing null does nothing: the count drops by one for both calls together.
    net_Free(nullptr);
    EXPECT_EQ(before + 1, net_AllocCount());
    // Releases the block still held in named, which must not be used after this. The fixture's
    // TearDown shuts down once more, so a repeated shutdown has to work.
    net_Shutdown();  // frees what is left
    EXPECT_EQ(0, net_AllocCount());
}

TEST(PlayerData, ExtraChosenBySessionFlags) {
    uint8_t block[NET_PLAYER_BLOCK];
    for (int i = 0; i < NET_PLAYER_BLOCK; ++i) block[i] = static_cast<uint8_t>(i);
    const uint8_t e0[] = {0xA0}, e1[] = {0xB0, 0xB1}, e2[] = {0xC0, 0xC1, 0xC2};
    // The three lengths and first bytes all differ, so either one tells which entry was chosen.
    const NetExtraData extras[3] = {{e0, 1}, {e1, 2}, {e2, 3}};
    struct Case {
        uint32_t flags;
        int extraLength;
        uint8_t first;
    };
    // An extra is sent only with 0x400 set and 0x800 clear. Then 0x1 picks the first entry,
    // otherwise 0x1000 the second, otherwise the third. So 0x400 with both 0x1 and 0x1000 gives
    // the first, one byte starting with 0xA0.
    const Case cases[] = {
        {0, 0, 0},
        {0x1, 0, 0},
        {0x400 | 0x800 | 0x1, 0, 0},
        {0x400 | 0x1, 1, 0xA0},
        {0x400 | 0x1 | 0x1000, 1, 0xA0},
        {0x400 | 0x1000, 2, 0xB0},
        {0x400, 3, 0xC0},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(0, msg_SetPlayerData(block, k.flags, extras));
        int length = 0;
        const uint8_t* data = msg_PlayerData(&length);
        ASSERT_EQ(NET_PLAYER_DATA_HEAD + k.extraLength, length) << k.flags;
        EXPECT_EQ(0, std::memcmp(data, block, NET_PLAYER_BLOCK));
        // The extra's length is stored in two little-endian bytes right behind the 64-byte block,
        // and the extra itself starts at byte 66.
        EXPECT_EQ(k.extraLength, data[64] | (data[65] << 8));
        EXPECT_EQ(k.first, k.extraLength ? data[66] : 0);

        NetPlayerData parsed{};
        // The parser must accept what the builder produced and find the same length.
        ASSERT_EQ(0, msg_ParsePlayerData(data, length, &parsed));
        EXPECT_EQ(k.extraLength, parsed.extraLength);
    }
    EXPECT_EQ(-1, msg_SetPlayerData(nullptr, 0, extras));
    std::vector<uint8_t> huge(NET_PLAYER_EXTRA_MAX + 1);
    const NetExtraData tooLong[3] = {{huge.data(), static_cast<int>(huge.size())}, {}, {}};
    // Flags 0x401 select the first entry, the one that is a byte over the limit; the other two are
    // empty and play no part.
    EXPECT_EQ(-1, msg_SetPlayerData(block, 0x401, tooLong));
}

TEST(PlayerData, ParseChecksTheExtraLengthAgainstWhatArrived) {
    // Room for the 66 head bytes and ten more, the largest length the cases pass.
    std::vector<uint8_t> data(NET_PLAYER_DATA_HEAD + 10, 0);
    data[64] = 10;
    NetPlayerData out{};
    struct Case {
        int length;
        uint16_t extra;
        int rc;
    };
    // Each case is the length that arrived, the extra length claimed and the answer. 76 - 66
    // leaves room for exactly 10, so 75 fails. Claiming less than arrived is fine, as in 76 with
    // 4, but 65 bytes do not even hold the head.
    const Case cases[] = {
        {76, 10, 0}, {75, 10, -1}, {66, 0, 0}, {65, 0, -1}, {76, 0xFFFF, -1}, {76, 4, 0},
    };
    for (const Case& k : cases) {
        data[64] = static_cast<uint8_t>(k.extra);
        data[65] = static_cast<uint8_t>(k.extra >> 8);
        EXPECT_EQ(k.rc, msg_ParsePlayerData(data.data(), k.length, &out)) << k.length << " " << k.extra;
    }
    EXPECT_EQ(-1, msg_ParsePlayerData(nullptr, 80, &out));
}

TEST(NetCounterDisplay, DrawsOnlyWhenNetworkedAndSwitchedOn) {
    // Static so that the hook, a lambda without captures, can reach it; being static it also
    // survives a repeated run, hence the clear.
    static std::vector<std::string> drawn;
    drawn.clear();
    msg_SetDrawTextHook([](int x, int y, const char* text) {
        drawn.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
    });
    net_State.unknownHostPackets = 12;
    net_State.unknownClientPackets = 3;
    msg_DrawNetCounters();  // not networked, switch off
    msg_State.showCounters = 1;
    // The switch alone is not enough. Together with the call before it, this must add nothing to
    // drawn.
    msg_DrawNetCounters();  // not networked
    fakegame::isNetworked = 1;
    fakegame::isHost = 0;
    msg_DrawNetCounters();
    ASSERT_EQ(1u, drawn.size());
    // S shows unknownHostPackets and C shows unknownClientPackets, drawn as one text at 128,384.
    EXPECT_EQ("128,384 S: 12    C:3", drawn[0]);
    // This test has no fixture, so it puts the switch, the game flags, the hook and the counters
    // back itself.
    msg_State.showCounters = 0;
    fakegame::isNetworked = 0;
    fakegame::isHost = 0;
    msg_SetDrawTextHook(nullptr);
    net_State.unknownHostPackets = net_State.unknownClientPackets = 0;
}
