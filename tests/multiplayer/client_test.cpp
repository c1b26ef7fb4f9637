// The client over an in-memory network driver with a fake clock: the join bytes, send pacing,
// redundant resends, positions, the session handlers (answers, refusals of short and hostile
// payloads), the net-lag icon, the clock check and the mission-start give-up.
#include "client/client.h"
#include "character/player.h"
#include "client/client_handlers.h"
#include "client/client_send.h"
#include "client/cmaplink.h"
#include "client/fire.h"
#include "client/mp_controls.h"
#include "client/playerlink.h"
#include "client/playernet.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/mpnet.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Drives the client as a server would, with no socket and no real time. Tests put packets in the
// ClientFakeNet inbox, the fake driver feeds them to the client's receive pass, and what the
// client sends collects in a list that drain() cuts back into messages. The clock and wall time
// are plain numbers in the same struct, so a test moves time by adding to them. SetUp must name 7
// as the host before a packet from that id is accepted.
constexpr uint32_t kServerId = 7;

// The state behind the fake driver and clocks. receive() hands out a raw pointer, so the packet
// last taken stays in current, and that pointer holds only until the next receive().
struct ClientFakeNet {
    std::vector<std::vector<uint8_t>> sent;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> inbox;
    std::vector<uint8_t> current;
    // Milliseconds, as the message clock reads them; wall counts seconds.
    unsigned now = 5000;
    uint32_t wall = 100000;
    unsigned step = 0;  // added to the clock by every pump (the waits' passes)
};
// One shared instance, because the driver and hook lambdas capture nothing and have no other way
// to reach the test's state. It outlives each test, so SetUp has to reset it.
ClientFakeNet& fakeNet() {
    static ClientFakeNet f;
    return f;
}

// Built once and kept for the whole run, as a static must be whose address is given to the net
// layer. Entries not set here stay value-initialised.
const NetApiDriver* clientFakeDriver() {
    static NetApiDriver d = [] {
        NetApiDriver x{};
        x.initialise = [] { return 0; };
        x.receive = [](int* length, uint32_t* sender) -> const uint8_t* {
            ClientFakeNet& f = fakeNet();
            // An empty inbox gives a null pointer and leaves length and sender untouched.
            if (f.inbox.empty()) return nullptr;
            *sender = f.inbox.front().first;
            // The copy comes before the pop, which destroys the queue's own bytes.
            f.current = f.inbox.front().second;
            f.inbox.pop_front();
            *length = static_cast<int>(f.current.size());
            return f.current.data();
        };
        // Records the packet by value and reports 0 for each send, so no test here meets a failing
        // driver.
        x.sendToHost = [](const void* p, int n) {
            auto* b = static_cast<const uint8_t*>(p);
            fakeNet().sent.emplace_back(b, b + n);
            return 0;
        };
        return x;
    }();
    return &d;
}

struct Message {
    int type;
    uint8_t flags;
    std::vector<uint8_t> payload;
};

class Client : public ::testing::Test {
protected:
    // The fake net is reset first, because the clock and hooks installed after it read from it.
    // The person pointer can be taken only once dcb_AllocArrays has run. Each test then starts as
    // a networked non-host with one living person and an empty outgoing queue.
    void SetUp() override {
        fakeNet() = ClientFakeNet{};
        msg_SetClock([] { return fakeNet().now; });
        net_RegisterDriver(NET_DRIVER_SOCKETS, clientFakeDriver());
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
        net_State.hostPlayerId = kServerId;
        server_SetNetworked(1);
        server_SetHost(0);
        mpnet_InstallNetHooks();
        ClientMissionHooks hooks{};
        // Stands in for time passing inside a blocking wait. With step at 0 the clock stands
        // still, so a wait can end only by what it receives; a large step takes it to its time-out
        // in a few passes.
        hooks.pump = [] { fakeNet().now += fakeNet().step; };
        hooks.wallSeconds = [] { return fakeNet().wall; };
        client_SetMissionHooks(&hooks);
        client_Start();
        session_Reset();
        client_ClearOutgoing();
        dcb_AllocArrays();
        person = &dcb_Arrays.people[0];
        person->def_index = 1;
        person->hit_points = 100;
        dcb_Arrays.peopleCount = 1;
        localperson_State.object = person;
    }
    // The local person is unhooked before the arrays are freed, since it points into them. The
    // driver, hooks and clock are process-wide and are taken out so that the next test does not
    // inherit them.
    void TearDown() override {
        localperson_State.object = nullptr;
        dcb_FreeArrays();
        client_SetMissionHooks(nullptr);
        client_Stop();
        client_Reset();
        session_Reset();
        net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
        net_Reset();
        netmode_Reset();
        msg_SetClock(nullptr);
    }

    // A packet of one framed message, from `sender`, next in the server's sequence.
    void deliver(int type, const std::vector<uint8_t>& payload, uint32_t sender = kServerId) {
        queue(type, payload, sender);
        client_ReceiveAll();
    }
    // The same packet, left in the driver's inbox for the next receive pass.
    void queue(int type, const std::vector<uint8_t>& payload, uint32_t sender = kServerId) {
        // Sized for the longest message header, then trimmed to what msg_PackHeader wrote. Its
        // result counts header and payload together, or the resize would cut the payload off.
        std::vector<uint8_t> p(MSG_PACKET_HEAD + MSG_MAX_HEADER + payload.size());
        // Incremented before use, so the first packet is number 1; drain() treats 0 as not being a
        // game packet. Packets from a foreign sender use up a number too.
        put_u32le(p.data(), ++serverSeq);
        put_u32le(p.data() + 4, 0);
        const int n = msg_PackHeader(p.data() + MSG_PACKET_HEAD, MSGF_RELIABLE, type, payload.data(),
                                     static_cast<int>(payload.size()));
        p.resize(MSG_PACKET_HEAD + n);
        fakeNet().inbox.push_back({sender, p});
    }

    // The messages of every game packet sent since the last call.
    std::vector<Message> drain() {
        std::vector<Message> out;
        for (auto& pkt : fakeNet().sent) {
            // Skips packets too short for the 8-byte head and those with sequence 0, which carry
            // no framed messages.
            if (pkt.size() < 8 || get_u32le(pkt.data()) == 0) continue;
            size_t pos = 8;
            while (pos + 2 <= pkt.size()) {
                // Each message is a flag byte, a type byte, then a length of one, two or no bytes
                // as the flags say. The join request's 90 06 37 reads as flags 0x90, type 6 and
                // 0x37 = 55 payload bytes. With neither length flag the payload is taken as empty.
                const uint8_t flags = pkt[pos], type = pkt[pos + 1];
                pos += 2;
                size_t len = 0;
                if (flags & MSGH_LEN8) len = pkt[pos++];
                else if (flags & MSGH_LEN16) len = get_u16le(&pkt[pos]), pos += 2;
                out.push_back(
                    {type, flags, std::vector<uint8_t>(pkt.begin() + long(pos), pkt.begin() + long(pos + len))});
                pos += len;
            }
        }
        fakeNet().sent.clear();
        return out;
    }
    // Goes through drain(), so messages of other types are thrown away as well; a test needing two
    // types from the same packets must call drain() itself.
    std::vector<Message> sentOf(int type) {
        std::vector<Message> out;
        for (Message& m : drain())
            if (m.type == type) out.push_back(m);
        return out;
    }

    // An all-zero game state of 144 bytes is enough to bring the client into the game. Its replies
    // are flushed and dropped here, so that later counts hold only what the test itself causes.
    void enterGame() {
        std::vector<uint8_t> state(144, 0);
        deliver(WIRE_GAME_STATE, state);
        client_SendBundle();
        drain();
    }

    // GoogleTest builds a new fixture for each test, so the numbering restarts together with the
    // client's connection.
    uint32_t serverSeq = 0;
    // Borrowed from the dcb arrays and valid until TearDown frees them.
    DCB* person = nullptr;
};

TEST_F(Client, JoinRequestBytes) {
    // The join goes out at once, with no client_SendBundle call.
    client_Join(1234, "AB", "Bob", 0);
    ASSERT_EQ(1u, fakeNet().sent.size());
    const std::vector<uint8_t>& p = fakeNet().sent[0];
    // 8 bytes of packet head, 3 of message header and 55 of payload. The payload is ten words
    // (40), "AB" with its terminator (3), two words (8) and "Bob" with its terminator (4).
    ASSERT_EQ(size_t(8 + 3 + 55), p.size());
    EXPECT_EQ(1u, get_u32le(p.data()));
    EXPECT_EQ(0x90, p[8]);
    EXPECT_EQ(0x06, p[9]);
    EXPECT_EQ(0x37, p[10]);
    const uint8_t* j = p.data() + 11;
    const uint32_t words[] = {0, 1, 1, 0, 59, 5, 1234, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(words[i], get_u32le(j + 4 * i)) << i;
    EXPECT_STREQ("AB", reinterpret_cast<const char*>(j + 40));
    // The strings are not padded, so the words after the first one lie unaligned and move with its
    // length: 40 + 3 = 43.
    EXPECT_EQ(176u, get_u32le(j + 43));
    EXPECT_EQ(0u, get_u32le(j + 47));
    EXPECT_STREQ("Bob", reinterpret_cast<const char*>(j + 51));
}

TEST_F(Client, SendIntervalThreeSendsEveryThirdFrameAndReceivesEveryFrame) {
    enterGame();
    deliver(0x65, {3, 0, 0, 0});
    ASSERT_EQ(3, client_State.sendInterval);
    drain();
    std::vector<int> sendFrames;
    for (int f = 1; f <= 9; ++f) {
        const uint8_t b[1] = {1};
        // A fresh message each frame means a frame without output was held back by the pacing, not
        // by an empty queue.
        client_Send(0x13, b, 1, 1, -1);
        // One incoming packet per frame keeps framesWithoutPackets at 0, provided the receive pass
        // also runs in frames that do not send.
        queue(0x20, {0});
        client_Frame();
        if (!drain().empty()) sendFrames.push_back(f);
        EXPECT_EQ(0, client_State.framesWithoutPackets) << "the receive pass runs every frame";
    }
    // Frame 1 sends at once, then two frames are held back between sends.
    EXPECT_EQ((std::vector<int>{1, 4, 7}), sendFrames);
}

// The packet sent again is the last sequence before this send, less redundantCount: 4 - 3 = 1, 9 -
// 2 = 7, 10 - 2 = 8. For 3 - 3 = 0 there is no such packet and nothing is repeated. The two modes
// differ in whether the repeat goes before or after the new packet.
TEST_F(Client, RedundantResendsPreAndPost) {
    struct Case {
        int mode, n, counter, sendsNew;
        uint32_t resent;  // 0 none
    } cases[] = {
        {CLIENT_REDUNDANT_PRE, 3, 3, 1, 0},
        {CLIENT_REDUNDANT_PRE, 3, 4, 1, 1},
        {CLIENT_REDUNDANT_POST, 2, 9, 1, 7},
        {CLIENT_REDUNDANT_POST, 2, 10, 0, 8},
    };
    for (const Case& c : cases) {
        client_Start();
        client_State.redundantMode = c.mode;
        client_State.redundantCount = c.n;
        // Set by hand, so the repeated packets were never really sent; the test compares only
        // sequence numbers and their order.
        client_State.connection->lastSequenceSent = uint32_t(c.counter);
        if (c.sendsNew) client_Send(0x13, "x", 1, 1, -1);
        fakeNet().sent.clear();
        client_SendPending();
        std::vector<uint32_t> seqs;
        for (auto& p : fakeNet().sent) seqs.push_back(get_u32le(p.data()));
        // Order matters here, so the wanted list is built in the order the packets should leave.
        std::vector<uint32_t> want;
        if (c.mode == CLIENT_REDUNDANT_PRE && c.resent) want.push_back(c.resent);
        if (c.sendsNew) want.push_back(uint32_t(c.counter) + 1);
        if (c.mode == CLIENT_REDUNDANT_POST && c.resent) want.push_back(c.resent);
        EXPECT_EQ(want, seqs) << c.mode << " " << c.counter;
    }
}

TEST_F(Client, PositionOffsetsUpTo32766ThenFull) {
    enterGame();
    const int32_t moves[] = {32766, -32766, 32767};
    const int expected[] = {0x3d, 0x3d, 0x3e};
    for (int i = 0; i < 3; ++i) {
        // Each pass moves another axis, measured from the client's current base rather than from
        // zero. A move of 32766 either way still fits the 6-byte offset message; 32767 forces the
        // 16-byte full position.
        person->pos[i % 3] = client_State.base[i % 3] + moves[i];
        client_SendPosition();
        client_SendBundle();
        std::vector<Message> m = drain();
        ASSERT_EQ(1u, m.size()) << i;
        EXPECT_EQ(expected[i], m[0].type) << i;
        EXPECT_EQ(expected[i] == 0x3d ? 6u : 16u, m[0].payload.size());
    }
    // Sending the full position also moves the base there, so later offsets are measured from the
    // new place.
    EXPECT_EQ(person->pos[2], client_State.base[2]);
}

TEST_F(Client, SendHelpersRefuseBadArguments) {
    enterGame();
    // Slots 0 and 64 lie outside what the helper takes. Together with the round fired with a null
    // third argument, they must leave the bundle empty.
    client_SendMuteToggle(0, 0);
    client_SendMuteToggle(64, 1);
    const PosRecord muzzle{1, 2, 3, 0, 0, 0};
    client_FireRound(&muzzle, person, nullptr, 0, 1, 0, nullptr);
    client_SendBundle();
    EXPECT_TRUE(drain().empty());
    client_SendMuteToggle(5, 1);
    client_SendBundle();
    std::vector<Message> m = drain();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(0x14, m[0].type);
    // The payload is the slot and the value 2, the same value that the client keeps in mute[5].
    EXPECT_EQ((std::vector<uint8_t>{5, 2}), m[0].payload);
    EXPECT_EQ(2, client_State.mute[5]);
}

TEST_F(Client, SessionAnswers) {
    // Packs words low byte first, so -3 becomes FD FF FF FF.
    auto u32s = [](std::initializer_list<uint32_t> v) {
        std::vector<uint8_t> b;
        for (uint32_t x : v)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(x >> (8 * i)));
        return b;
    };
    // The link probe's answer is cut to 512 bytes and never shorter than its 12-byte head.
    for (auto [asked, answered] : {std::pair{600u, 512u}, std::pair{5u, 12u}}) {
        deliver(0x66, u32s({11, 22, asked}));
        client_SendBundle();
        std::vector<Message> m = sentOf(WIRE_C_PROBE_ECHO);
        ASSERT_EQ(1u, m.size());
        EXPECT_EQ(answered, m[0].payload.size());
        // The answer gives back the probe's first word, 11, which ties it to its question.
        EXPECT_EQ(11u, get_u32le(m[0].payload.data()));
    }
    // A model check past the loaded models answers its first index alone.
    deliver(0x67, u32s({100000}));
    client_SendBundle();
    std::vector<Message> m = sentOf(0x40);
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(4u, m[0].payload.size());
    // Removal for a too-low ping: exit code 9, and no leave command.
    deliver(0x2a, {4});
    EXPECT_EQ(9, client_State.exitCode);
    EXPECT_EQ(0, client_State.leaveRequests);
    // Code 1, by contrast, does count a leave request.
    deliver(0x2a, {1});
    EXPECT_EQ(1, client_State.leaveRequests);
    // A refusal stores only its code.
    deliver(0x1a, u32s({uint32_t(-3)}));
    // Four bytes suffice for this negative code. The 23-byte minimum in the next test is met with
    // 0x41 filler, which reads as a positive code.
    EXPECT_EQ(-3, client_State.admissionCode);
    EXPECT_EQ(0, client_State.rosterSize);
    // The clock stands still in this test, so the wait has to end on the stored code and not on
    // its time-out.
    EXPECT_EQ(-3, client_WaitAdmission());
}

// Every handled type cut short at every length is refused and changes nothing else; hostile
// lists, offsets and file names are refused too.
TEST_F(Client, ShortAndHostilePayloadsAreRefused) {
    // size is the shortest payload the type accepts, so lengths 0 to size - 1 must each add
    // exactly one to the refused count.
    struct Layout {
        int type;
        int size;
    } layouts[] = {{0x02, 48}, {0x05, 27}, {0x06, 616}, {0x0a, 144}, {0x14, 4},  {0x15, 4}, {0x16, 4}, {0x18, 70},
                   {0x1a, 23}, {0x1b, 2},  {0x2a, 1},   {0x2c, 3},   {0x2d, 3},  {0x36, 4}, {0x3e, 1}, {0x3f, 2},
                   {0x40, 4},  {0x45, 2},  {0x54, 5},   {0x57, 10},  {0x5d, 12}, {0x5e, 4}, {0x60, 4}, {0x61, 12},
                   {0x63, 1},  {0x64, 28}, {0x65, 4},   {0x66, 12},  {0x67, 4},  {0x26, 10}};
    for (const Layout& l : layouts) {
        for (int n = 0; n < l.size; ++n) {
            const uint32_t refused = client_State.refused;
            deliver(l.type, std::vector<uint8_t>(size_t(n), 0x41));
            EXPECT_EQ(refused + 1, client_State.refused) << std::hex << l.type << " length " << n;
        }
    }
    // The 144 cut game states must not count as handled, or the client would have entered the game
    // on partial data.
    EXPECT_EQ(0u, client_State.handled[0x0a]);
    const uint32_t before = client_State.refused;
    // A title, then a file name that climbs two directories up. The mission file must stay empty,
    // not merely lose the leading dots.
    std::vector<uint8_t> names = {'T', 0};
    for (char c : std::string("..\\..\\x.bms")) names.push_back(uint8_t(c));
    names.push_back(0);
    deliver(0x28, names);
    EXPECT_STREQ("", client_State.missionFile);
    // A session piece at offset 170 of 200 bytes would run past the 176-byte record.
    std::vector<uint8_t> piece(12 + 200, 0xEE);
    // The piece's head is three words: key, total size and offset. 170 + 200 = 370 passes 176.
    // Byte 175 would hold 0xEE even if the piece were clipped to fit, so the zero below shows that
    // it was dropped whole.
    put_u32le(piece.data(), 1);
    put_u32le(piece.data() + 4, 176);
    put_u32le(piece.data() + 8, 170);
    deliver(0x61, piece);
    EXPECT_EQ(0, session_State.record[175]);
    // 200 co-operative pairs announced in a payload that holds 100 of them.
    client_State.gameType = 2;
    std::vector<uint8_t> state(144 + 400, 0);
    // The count sits in the last two bytes of the 144-byte head. At 4 bytes a pair, 200 pairs need
    // 800 bytes and only 400 follow.
    put_u16le(state.data() + 142, 200);
    deliver(0x0a, state);
    EXPECT_EQ(1, client_State.notInGame);
    // One refusal each for the file name, the piece and the game state.
    EXPECT_EQ(before + 3, client_State.refused);
}

TEST_F(Client, SpoofedSenderChangesNothing) {
    deliver(0x1a, {1, 0, 0, 0}, kServerId + 1);
    EXPECT_EQ(0, client_State.admissionCode);
    // The sequence must not advance either, or the server's real packet 1 would look already
    // received and be dropped.
    EXPECT_EQ(0u, client_State.connection->lastInOrder);
    EXPECT_EQ(1, net_State.unknownClientPackets);
}

TEST_F(Client, ClockCheckEndsTheGameWhenTheClockRunsFast) {
    enterGame();
    client_Frame();  // the first check only notes the clocks
    // The game clock gains 10.001 seconds while wall time gains 8, which is enough to end the game
    // with code 6 and a leave request.
    fakeNet().now += 10001;
    fakeNet().wall += 8;
    client_Frame();
    EXPECT_EQ(6, client_State.exitCode);
    EXPECT_EQ(1, client_State.leaveRequests);
}

TEST_F(Client, ResendRequestLightsTheIconOnlyAfterTheGrace) {
    enterGame();
    // Sequence 0 marks this as something other than a game packet. It goes straight to
    // client_ReceivePacket, without the driver or its sender id.
    const uint8_t request[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    client_ReceivePacket(request, sizeof request, MSGP_NETWORK | MSGP_FRESH);
    EXPECT_EQ(0, client_State.icon.trouble);
    // The same request is ignored just after entering the game and lights the icon 10001 ms later.
    fakeNet().now += 10001;
    client_ReceivePacket(request, sizeof request, MSGP_NETWORK | MSGP_FRESH);
    EXPECT_EQ(CLIENT_ICON_RESEND_ASKED, client_State.icon.trouble);
    EXPECT_EQ(155, client_State.icon.countdown);
    // 155 - 94 leaves 61 on the countdown.
    for (int i = 0; i < 94; ++i) client_NetIconTick(&client_State.icon);
    // The last 61 frames show cell 0.
    EXPECT_EQ(0, client_NetIconCell(&client_State.icon));
}

TEST_F(Client, MissionStartWaitsGiveUpAfterTwoMinutes) {
    // Each pass of the wait now adds a second, so the two minutes go by without real waiting.
    fakeNet().step = 1000;
    EXPECT_EQ(CLIENT_WAIT_LOST, client_RequestSetup());
    EXPECT_GE(fakeNet().now, 5000u + kClientWaitGiveUpMs);
    // With the clock stopped, the sync wait below can finish only through its message.
    fakeNet().step = 0;
    client_State.syncTick = 0;
    deliver(0x15, {1, 0, 0, 0});
    drain();
    // The object download ends with its tick.
    queue(0x15, {9, 0, 0, 0});
    // The tick was queued, not delivered, so the wait itself must run the receive pass to find it.
    // The result is 9, not the 1 that came before the request.
    EXPECT_EQ(CLIENT_WAIT_DONE, client_RequestSync());
    EXPECT_EQ(9u, client_State.syncTick);
}

TEST_F(Client, SessionRecordAndServerInformationInPieces) {
    // Host side: the record and the block, answered by the server's own packer layout.
    const std::string custom(260, 'c');
    // The custom text is 260 characters long so that the information block cannot fit in one
    // 200-byte piece, while the session record can.
    SessionHostValues host{16, 1, 1, 5, 0x11, "Srv", "m1.bms", "Coop", "Title", custom.c_str()};
    uint8_t record[kSessionInfoSize];
    uint32_t number = 4;
    mission_BuildSessionInfo(host, 77, record, &number);
    // Building a record raises the number passed in, and that number then serves as the key of the
    // record's pieces.
    EXPECT_EQ(5u, number);
    EXPECT_EQ(15, get_i32le(record + SESSION_OFF_SLOTS));
    EXPECT_EQ(5, get_i32le(record + SESSION_OFF_GAME_TYPE));
    EXPECT_EQ(0x11u, get_u32le(record + SESSION_OFF_OPTIONS));
    EXPECT_NE(0u, get_u32le(record + SESSION_OFF_SESSION_VALUE));
    EXPECT_STREQ("m1.bms", reinterpret_cast<const char*>(record + SESSION_OFF_MISSION_FILE));
    // The slot count is not simply one less than the value given: 16 came out as 15 above, but 60
    // gives 51.
    EXPECT_EQ(51, session_PlayerSlots(60, 1));
    SessionHostValues single = host;
    // Without networking the host's 0x11 is ignored and the fixed single-play options are written.
    single.networked = 0;
    mission_BuildSessionInfo(single, 77, record, nullptr);
    EXPECT_EQ(kSessionSinglePlayOptions, get_u32le(record + SESSION_OFF_OPTIONS));
    // Built again because the single-play record has overwritten the buffer.
    mission_BuildSessionInfo(host, 77, record, &number);

    // Cuts the piece that starts at offset: at most 200 bytes, or whatever remains of total. The
    // 12-byte head and 200 bytes of data fit the 256-byte buffer, which is then trimmed to the
    // written length.
    auto piece = [](uint32_t key, const uint8_t* data, uint32_t total, uint32_t offset) {
        WirePiece m{key, total, offset, data + offset, int(std::min<uint32_t>(200, total - offset))};
        std::vector<uint8_t> b(256);
        b.resize(size_t(wire_WriteRecordPiece(b.data(), int(b.size()), m)));
        return b;
    };
    deliver(WIRE_SESSION_PIECE, piece(number, record, kSessionInfoSize, 0));
    EXPECT_EQ(1, session_State.sessionComplete);
    EXPECT_EQ(0, std::memcmp(record, session_State.record, kSessionInfoSize));
    EXPECT_STREQ("Coop", session_State.coopName);
    EXPECT_TRUE(sentOf(0x39).empty());

    uint8_t block[1024];
    const int32_t length = mission_BuildServerInfo(block, sizeof block, host);
    // These bounds make it exactly two pieces, so one request for more is expected and the second
    // piece completes the block.
    ASSERT_GT(length, 200);
    ASSERT_LT(length, 400);
    deliver(WIRE_INFO_PIECE, piece(3, block, uint32_t(length), 0));
    client_SendBundle();
    std::vector<Message> ask = sentOf(0x33);
    ASSERT_EQ(1u, ask.size());
    // The client asks for the first byte it still lacks, offset 200.
    EXPECT_EQ(200u, get_u32le(ask[0].payload.data() + 4));
    deliver(WIRE_INFO_PIECE, piece(3, block, uint32_t(length), 200));
    EXPECT_EQ(1, session_State.infoComplete);
    // Completing the block does not by itself let the test read it; the fields checked below are
    // those filled by this parse.
    ASSERT_EQ(0, mission_ParseServerInfo(session_State.block, session_State.blockLength));
    EXPECT_STREQ("Srv", session_State.info.serverName);
    EXPECT_STREQ("Title", session_State.info.missionName);
    EXPECT_EQ(5, session_State.info.gameType);
    EXPECT_EQ(custom, session_State.info.customText);
}

// The slot the server admits the client to becomes the player number of the ids its rounds take,
// and the session's option bit 0x1 switches tracers off; leaving puts both back.
TEST_F(Client, AdmissionAndSessionRecordSetTheRoundSettings) {
    uint8_t b[32];
    WireAdmission a{};
    a.reason = 1;
    a.slot = 5;
    a.tableSize = 8;
    deliver(0x1a, std::vector<uint8_t>(b, b + wire_WriteAdmission(b, sizeof b, a)));
    EXPECT_EQ(5, client_State.ownSlot);
    EXPECT_EQ(5, round_State.options.localPlayerNumber);

    // The two values differ only in bit 0, set first and then clear, so the second record must
    // turn tracers back on. Both builds start from number 1 and so share a key, which means a
    // completed record has to give way to a later one under the same key.
    for (const uint32_t options : {0x3A07u, 0x3A06u}) {
        SessionHostValues host{16, 1, 1, 0, options, "Srv", "m1.bms", "", "Title", ""};
        uint8_t record[kSessionInfoSize];
        uint32_t number = 1;
        mission_BuildSessionInfo(host, 77, record, &number);
        WirePiece m{number, kSessionInfoSize, 0, record, 176};
        std::vector<uint8_t> piece(256);
        piece.resize(size_t(wire_WriteRecordPiece(piece.data(), int(piece.size()), m)));
        deliver(WIRE_SESSION_PIECE, piece);
        ASSERT_EQ(1, session_State.sessionComplete);
        EXPECT_EQ(int32_t(options & 1), round_State.options.tracersOff) << options;
    }
    // TearDown stops the client again, so client_Stop has to bear being called twice.
    client_Stop();
    EXPECT_EQ(0, round_State.options.localPlayerNumber);
    EXPECT_EQ(0, round_State.options.tracersOff);
}

TEST_F(Client, ServerInformationEntriesAreChecked) {
    // One block entry: the tag with its terminator, the value's length, then the value, both
    // numbers low byte first.
    auto entry = [](const char* tag, int32_t value, uint32_t length) {
        std::vector<uint8_t> b(tag, tag + std::strlen(tag) + 1);
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(length >> (8 * i)));
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return b;
    };
    const struct {
        int32_t type;
        // What the parser should keep: types are held to 0 to 9, so 12 becomes 9 and -1 becomes 0.
        int32_t read;
    } types[] = {{9, 9}, {12, 9}, {-1, 0}, {3, 3}};
    for (auto t : types) {
        std::vector<uint8_t> b = entry("gametype", t.type, 4);
        EXPECT_EQ(0, mission_ParseServerInfo(b.data(), int32_t(b.size())));
        EXPECT_EQ(t.read, session_State.info.gameType) << t.type;
    }
    // A length that runs past the block stops the walk.
    std::vector<uint8_t> b = entry("SERVERNAME", 0x41414141, 0xFFFFFFF0u);
    // As a signed number 0xFFFFFFF0 is -16, and added to an offset it would wrap, so the length
    // has to be compared with the bytes left in the block.
    EXPECT_EQ(-1, mission_ParseServerInfo(b.data(), int32_t(b.size())));
    EXPECT_STREQ("", session_State.info.serverName);
    EXPECT_EQ(0, mission_ParseServerInfo(nullptr, 0));
}

TEST_F(Client, ReplaceMarkerStaysInItsBuffer) {
    char text[16] = "a $a b $A";
    // The marker matches in either case. The result needs 12 of the 16 bytes, terminator included.
    EXPECT_EQ(2, client_ReplaceMarker(text, sizeof text, "$A", "xyz"));
    EXPECT_STREQ("a xyz b xyz", text);
    // A replacement that would pass the buffer stops there.
    char small[12] = "$A$A$A";
    // Each replacement adds 3 characters. The first gives 9 and a terminator, which fits in 12
    // bytes; a second would need 13, so the remaining markers stay as they are.
    EXPECT_EQ(1, client_ReplaceMarker(small, sizeof small, "$a", "12345"));
    EXPECT_STREQ("12345$A$A", small);
    EXPECT_STREQ("Bob hit Al", client_FillNames("$A hit $B", "Bob", "Al"));
    // A null name is filled in as empty text.
    EXPECT_STREQ(" hit ", client_FillNames("$A hit $B", nullptr, nullptr));
}

// The aim value's range step: a scope reads the range finder only at zero -1; a lobbing weapon
// its zero setting, else the range finder's distance kept between 50 units and its longest zero;
// any other weapon (and no weapon) the default.
TEST_F(Client, RecoilStepFromScopeZeroOrRange) {
    // One world unit in 16.16 fixed point, the scale of rangeDistance.
    constexpr int32_t unit = 65536;
    // The distances work out at one step per 25 units: 3 zero steps of 50 are 150 units and give
    // 6, 300 units give 12, and the 500-unit limit gives 20. The range row that yields 12 matches
    // the default only by its number.
    struct Case {
        uint32_t flags;
        int8_t zero;
        int32_t rangeUnits, scoped, want;
    } cases[] = {
        {0, 0, 100, 0, 12},                // plain weapon: the default
        {kWpnScoped, 2, 100, 1, 0},        // zeroed scope
        {kWpnScoped, -1, 100, 1, 4},       // scope on the range finder, nearest step
        {kWpnScoped, -1, 5000, 1, 39},     // at most 39
        {kWpnScoped, -1, 100, 0, 12},      // the scope not asked for
        {kWpnAutoLob, 3, 9999, 0, 6},      // 3 steps of 50 units
        {kWpnAutoLob, 20, 0, 0, 39},       // 2000 units: at most 39
        {kWpnAutoLob, -1, 10, 0, 2},       // never closer than 50 units
        {kWpnAutoLob, -1, 300, 0, 12},     // the range finder
        {kWpnAutoLob, -1, 2000, 0, 20},    // no farther than the longest zero (500 units)
        {kWpnAutoLob, -1, -0x7FFF, 0, 2},  // a negative range counts as the nearest
    };
    WeaponDef w{};
    w.zeroStepLength = 50;
    w.maxZeroStep = 10;
    InventorySlot slot{};
    slot.def = &w;
    // Must run before the slot is attached, while the person still carries no weapon.
    EXPECT_EQ(12, client_GetRecoilStep(0, 12));  // no weapon
    person->inventory = &slot;
    for (const Case& c : cases) {
        w.flags = c.flags;
        slot.zeroStep = c.zero;
        player_State.local.rangeDistance = c.rangeUnits * unit;
        EXPECT_EQ(c.want, client_GetRecoilStep(c.scoped, 12)) << c.flags << " " << int(c.zero) << " " << c.rangeUnits;
    }
    w.flags = kWpnAutoLob;
    slot.zeroStep = 4;
    // Zero step 4 is 200 units, hence 8. Without the lobbing flag the index is 0, not a default
    // chosen by the caller.
    EXPECT_EQ(8, client_GetRangeIndex());
    w.flags = 0;
    EXPECT_EQ(0, client_GetRangeIndex());
    // The slot lives on this test's stack, so the person must let go of it before the test
    // returns. TearDown does not reset the range finder, so that is done here too.
    person->inventory = nullptr;
    player_State.local.rangeDistance = 0;
}

// The command map's settings come from the game settings summary and the session's names; a
// summary cut short leaves the last whole one in place.
TEST_F(Client, HostSettingsFromTheSummaryAndTheSessionRecord) {
    WireSessionRules rules{};
    // Ten words fill 40 of the summary's 48 bytes. The checks below read the first as the player
    // limit, the fifth as the start delay and the seventh as the options.
    const int32_t values[10] = {12, 2, 3, 1, 30, 40, 0x2201, 0, 0, 1};
    std::memcpy(rules.values, values, sizeof values);
    std::vector<uint8_t> b(48);
    ASSERT_EQ(48, wire_WriteSessionRules(b.data(), 48, rules));
    util_StrCopy(session_State.serverName, "Camp Lima", sizeof session_State.serverName);
    deliver(0x02, b);
    const ClientHostSettings& h = client_HostSettings();
    EXPECT_STREQ("Camp Lima", h.gameName);
    EXPECT_STREQ("Camp Lima", h.hostName);
    EXPECT_EQ(12, h.maxPlayers);
    EXPECT_EQ(30, h.startDelay);
    EXPECT_EQ(0x2201u, h.options);
    EXPECT_EQ(0, h.destroyBuildings);  // "!Yes"
    EXPECT_EQ(0, h.timeLimit);
    b.resize(47);
    // Marks the cut summary, so a client that read it anyway would no longer report 12 players.
    b[0] = 99;
    deliver(0x02, b);
    EXPECT_EQ(12, client_HostSettings().maxPlayers);
}

// The jump carries the fire clock the server started (0x5e) as it has run on since.
TEST_F(Client, JumpCarriesTheFireClock) {
    uint8_t b[4];
    // Three bytes have no room for the 4-byte clock, so nothing is packed and 0 is returned.
    EXPECT_EQ(0, client_PackJump(b, 3));
    ASSERT_EQ(4, client_PackJump(b, sizeof b));
    EXPECT_EQ(0u, get_u32le(b));
    // 10 27 00 00 is 0x2710, or 10000. Each client_Frame adds one, even with notInGame set, so two
    // frames make 10002.
    deliver(0x5e, {0x10, 0x27, 0, 0});
    client_State.notInGame = 1;
    client_Frame();
    client_Frame();
    ASSERT_EQ(4, client_PackJump(b, sizeof b));
    EXPECT_EQ(10002u, get_u32le(b));
    EXPECT_EQ(10002, client_ServerTime);
}

// 0x59 has the mission load its pending save game; a failed load, or none to do it, ends the
// mission with exit code 4.
TEST_F(Client, PendingSaveLoadEndsTheMissionOnlyWhenItFails) {
    // Static so that the hook, which captures nothing, can reach them. The count is cleared below
    // because a static keeps its value if the test is repeated in one process.
    static int32_t loadResult = 0, loads = 0;
    loads = 0;
    // Zero is success; a positive and a negative result must both count as failure.
    for (int32_t result : {0, 1, -2}) {
        loadResult = result;
        client_State.exitCode = 0;
        ClientMissionHooks hooks{};
        hooks.pump = [] { fakeNet().now += fakeNet().step; };
        hooks.loadPendingSave = [] { return ++loads, loadResult; };
        client_SetMissionHooks(&hooks);
        deliver(0x59, {});
        EXPECT_EQ(result == 0 ? 0 : 4, client_State.exitCode) << result;
    }
    // One load per message, with no second try after a failure.
    EXPECT_EQ(3, loads);
    // With no hooks installed the message must still end the mission, not leave it waiting for a
    // load that cannot come.
    client_SetMissionHooks(nullptr);
    client_State.exitCode = 0;
    deliver(0x59, {});
    EXPECT_EQ(4, client_State.exitCode);
}

}  // namespace
