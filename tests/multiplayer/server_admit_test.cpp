// The player table and admission: a join request, its probe and echo, the denials, the table's
// limits and the state totals.
#include "server_fixture.h"

namespace {

using AdmitTest = MpServer;

// The client's echo is the probe sent back byte for byte, so the server receives the same 512
// bytes it made.
std::vector<uint8_t> admitEcho(const std::vector<uint8_t>& probe) { return probe; }

// A table holds 1 to 51 records: 0 and 52 are refused with null. The upper limit is 50 players
// plus the host's own record, so maxPlayers 50 gives a count of 51, with slot 0 already in use
// once the server starts.
TEST_F(AdmitTest, TableLimits) {
    EXPECT_EQ(nullptr, server_AllocPlayerTable(0));
    EXPECT_EQ(nullptr, server_AllocPlayerTable(52));
    ServerPlayerTable* t = server_AllocPlayerTable(51);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(51, t->free.count);
    server_FreePlayerTable(&t);
    server_State.settings.maxPlayers = 50;
    server_Start();
    EXPECT_EQ(51, server_Table()->count);
    EXPECT_TRUE(server_GetPlayer(0)->hostOwn);
    EXPECT_EQ(1, server_Table()->inUse.count);
}

// Walks one peer from connected through admitted to measured. The join is answered with a probe,
// and only the echo of that probe brings the admission message and the intervals.
TEST_F(AdmitTest, JoinProbeEchoAdmits) {
    ServerPlayer* p = add(7, "alice");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(SPS_CONNECTED, p->state);
    const auto join = joinPayload(wire_DefaultJoin());
    // The first two numbers are the packet's own sequence number and the last one it acknowledges.
    // The join is 1 and acknowledges 0, nothing yet; the echo below is 2 and acknowledges the
    // server's packet 1.
    mpFake().inbox.push_back({7, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size()))});
    frames(1);
    EXPECT_EQ(SPS_ADMITTED, p->state);
    auto got = drain(7);
    ASSERT_EQ(1u, got.size());
    ASSERT_EQ(WIRE_PROBE, got[0].first);
    ASSERT_EQ(512u, got[0].second.size());
    EXPECT_EQ(256u, get_u32le(got[0].second.data() + 8));
    // The clock moves 40 between the probe and its echo, and that is the round trip the last check
    // expects.
    mpFake().now += 40;
    auto echo = admitEcho(got[0].second);
    mpFake().inbox.push_back({7, packet(2, 1, WIRE_C_PROBE_ECHO, echo.data(), int(echo.size()))});
    frames(3);
    EXPECT_EQ(SPS_MEASURED, p->state);
    got = drain(7);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(WIRE_ADMISSION, got[0].first);
    // An admission of 23 bytes starts with 1. A denial uses the same message type but is 4 bytes
    // long and holds just a negative reason.
    EXPECT_EQ(23u, got[0].second.size());
    EXPECT_EQ(1u, get_u32le(got[0].second.data()));
    EXPECT_EQ(WIRE_INTERVALS, got[1].first);
    EXPECT_EQ(40u, p->probe.minRoundTrip);
}

TEST_F(AdmitTest, DenialsByReason) {
    struct Case {
        const char* what;
        int field;  // index into values, -1 none
        uint32_t value;
        int32_t reason;
    };
    // Each case spoils one field of a join that is otherwise acceptable. In values[1] the
    // direction matters: 2 is too new and gives -5, while 0 is too old and gives -2.
    const Case cases[] = {{"newer", 1, 2, -5},       {"older", 1, 0, -2},  {"protocol", 4, 58, -2},
                          {"sub-version", 2, 3, -2}, {"kind 2", 0, 2, -6}, {"kind 1", 0, 1, -6}};
    uint32_t id = 100;
    for (const Case& k : cases) {
        // Ids run from 101 to 106, one for each case, so drain(id) sees just the answer to that
        // case.
        ServerPlayer* p = add(++id, "bob");
        ASSERT_NE(nullptr, p) << k.what;
        WireJoin j = wire_DefaultJoin();
        j.values[k.field] = k.value;
        const auto join = joinPayload(j);
        // The packet is built twice, once for its bytes and once for its length. Both temporaries
        // live until the call returns, so the pointer stays valid while the server reads it.
        server_ReceivePacket(p, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size())).data(),
                             int(packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size())).size()),
                             MSGP_NETWORK | MSGP_FRESH);
        EXPECT_EQ(SPS_DENIED, p->state) << k.what;
        // The packet was handed over directly and no frame runs here, so the queued denial has to
        // be sent by hand before it can be drained.
        server_SendPending(p);
        auto got = drain(id);
        ASSERT_EQ(1u, got.size()) << k.what;
        EXPECT_EQ(WIRE_ADMISSION, got[0].first);
        ASSERT_EQ(4u, got[0].second.size());
        EXPECT_EQ(k.reason, int32_t(get_u32le(got[0].second.data()))) << k.what;
    }
    // The last case run is "kind 1", so this is the line for reason -6. Carol's join then shows
    // that a newer client gets its own wording, with a number at the end.
    EXPECT_STREQ("bob was denied entry because client is incompatible with server.", server_State.lastDenialLine);
    ServerPlayer* p = add(200, "carol");
    WireJoin j = wire_DefaultJoin();
    j.values[1] = 2;
    const auto join = joinPayload(j);
    server_AdmitClient(p, join.data(), int(join.size()));
    EXPECT_STREQ("carol was denied entry because client has a newer version. (2)", server_State.lastDenialLine);
}

TEST_F(AdmitTest, TeamPasswordBeatsBan) {
    str_Copy(server_State.bannedNames[0], 16, "dave");
    server_State.bannedNameCount = 1;
    ServerPlayer* p = add(9, "dave", "wrong");
    // With both grounds present, a refused password and a banned name, the answer is -7. The
    // second dave has no note set, so the ban alone decides and gives -8, although his network id
    // is different.
    p->admissionNote = 1;  // the team assignment refused the password
    const auto join = joinPayload(wire_DefaultJoin());
    server_AdmitClient(p, join.data(), int(join.size()));
    server_SendPending(p);
    auto got = drain(9);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(-7, int32_t(get_u32le(got[0].second.data())));
    ServerPlayer* q = add(10, "dave");
    server_AdmitClient(q, join.data(), int(join.size()));
    server_SendPending(q);
    got = drain(10);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(-8, int32_t(get_u32le(got[0].second.data())));
}

TEST_F(AdmitTest, MalformedJoinAndEarlyEchoGainNothing) {
    ServerPlayer* p = add(11, "eve");
    const auto join = joinPayload(wire_DefaultJoin());
    // Cut lengths of 0, 7, 14 and so on stay below the full size, so the server sees an empty join
    // and then ever longer torn ones. Each must end in a denial.
    for (size_t cut = 0; cut < join.size(); cut += 7) {
        ServerPlayer* q = add(1000 + uint32_t(cut), "cut");
        server_AdmitClient(q, join.data(), int(cut));
        EXPECT_EQ(SPS_DENIED, q->state) << cut;
        // Gives the record back, so the loop does not fill the table with denied peers.
        server_RemovePlayer(q);
    }
    uint8_t probe[512] = {};
    // This player never joined, so no probe is outstanding. The echo must neither advance its
    // state nor allocate samples.
    server_MeasureLink(p, probe, sizeof probe);  // before admission
    EXPECT_EQ(SPS_CONNECTED, p->state);
    EXPECT_EQ(nullptr, p->probe.samples);
}

// Time is added to a total when a state is left. The 500 spent measured goes to
// timeBetweenMissions on entering the game, and the 300 in the game is booked on the change to
// statistics.
TEST_F(AdmitTest, StateTotalsAndRepeatedState) {
    ServerPlayer* p = add(12, "fay");
    server_SetPlayerState(p, SPS_MEASURED);
    mpFake().now += 500;
    server_SetPlayerState(p, SPS_IN_GAME);
    EXPECT_EQ(500u, p->timeBetweenMissions);
    mpFake().now += 300;
    // Setting the state a player already has must neither book the time nor restart the count: the
    // total is still 0 here, and the full 300 appears at the real change.
    server_SetPlayerState(p, SPS_IN_GAME);
    EXPECT_EQ(0u, p->timeInGame);
    server_SetPlayerState(p, SPS_STATISTICS);
    EXPECT_EQ(300u, p->timeInGame);
    // A state number outside the accepted range is ignored and the old state stays.
    server_SetPlayerState(p, 10);
    EXPECT_EQ(SPS_STATISTICS, p->state);
}

TEST_F(AdmitTest, FullTableReplacesRobotAndLogsWhenFull) {
    server_State.settings.maxPlayers = 2;  // dedicated: 3 records, one the host's
    server_Start();
    ASSERT_NE(nullptr, server_AddRobot());
    ASSERT_NE(nullptr, add(21, "gil"));
    // Slot 0 is the host's, the robot has 1 and gil has 2, so hal can enter only by taking the
    // robot's slot. When ivy comes no robot is left to give way, so she gets null and a log line.
    ServerPlayer* p = add(22, "hal");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p->slot);
    EXPECT_EQ(nullptr, add(23, "ivy"));
    EXPECT_STREQ("server_PlayerAdd(): Unable to find empty slot!?", server_State.logLines[0]);
}

TEST_F(AdmitTest, SlotChoiceTakesLongestFreeThenFirst) {
    // Slots 3 and 5 tie for the longest time free, so the lower goes first and the other next. The
    // third player falls to slot 1, the first after the host's.
    server_GetPlayer(3)->framesFree = 5;
    server_GetPlayer(5)->framesFree = 5;
    EXPECT_EQ(3, add(31, "a")->slot);
    EXPECT_EQ(5, add(32, "b")->slot);
    EXPECT_EQ(1, add(33, "c")->slot);
}

TEST_F(AdmitTest, UnknownSenderIsSkippedAndCounted) {
    ServerPlayer* p = add(40, "joe");
    const auto join = joinPayload(wire_DefaultJoin());
    // The stranger's packet is queued ahead of joe's. It must be counted and passed over without
    // ending the read, so joe is still admitted in the same frame.
    mpFake().inbox.push_back({999, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size()))});
    mpFake().inbox.push_back({40, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size()))});
    frames(1);
    EXPECT_EQ(1u, server_State.unknownPackets);
    EXPECT_EQ(SPS_ADMITTED, p->state);
}

TEST_F(AdmitTest, BroadcastFilters) {
    ServerPlayer* a = add(51, "a");
    ServerPlayer* b = add(52, "b");
    ServerPlayer* c = add(53, "c");
    ServerPlayer* robot = server_AddRobot();
    for (ServerPlayer* p : {a, b, c}) server_SetPlayerState(p, SPS_IN_GAME);
    server_SetPlayerState(server_GetPlayer(0), SPS_IN_GAME);
    auto queued = [](ServerPlayer* p) { return p->connection.queue.count; };
    // Setting states and adding players may have queued messages. Fresh connections bring the
    // counts back to zero, so the checks below see just the one broadcast.
    auto clearAll = [&] {
        for (ServerPlayer* p : {server_GetPlayer(0), a, b, c, robot}) msg_InitConnection(&p->connection);
    };
    clearAll();
    // The filters combine: the host is in the game too, but the second flag shuts it out. The
    // robot gets nothing either.
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    EXPECT_EQ(0, server_Broadcast(0x0f, 1, 0, reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_EQ(0, queued(server_GetPlayer(0)));
    EXPECT_EQ(1, queued(a));
    EXPECT_EQ(1, queued(b));
    EXPECT_EQ(1, queued(c));
    EXPECT_EQ(0, queued(robot));
    clearAll();
    // No target has been named, so the target filter matches none of the four players checked.
    server_SetRecipients(SRF_TARGET);
    server_Broadcast(0x0f, 1, 0, nullptr, 0);
    EXPECT_EQ(0, queued(a) + queued(b) + queued(c) + queued(server_GetPlayer(0)));
    clearAll();
    // A player is skipped when its mute entry at muteIndex contains muteBit. Here b has 2 at index
    // 3, which matches, while a has nothing there and still gets the message.
    b->mute[3] = 2;
    server_SetRecipients(SRF_NOT_MUTING);
    server_SendBuffer()->muteIndex = 3;
    server_SendBuffer()->muteBit = 2;
    server_Broadcast(0x0f, 1, 0, nullptr, 0);
    EXPECT_EQ(1, queued(a));
    EXPECT_EQ(0, queued(b));
    EXPECT_EQ(0, queued(robot));
}

TEST_F(AdmitTest, ProbeLayout) {
    uint8_t b[600];
    // The three numbers are stored as little-endian 32-bit words at offsets 0, 4 and 8. The last
    // argument is the length of the whole probe, filler included.
    EXPECT_EQ(512, server_PackProbe(b, sizeof b, 77, 3, 256, 512));
    EXPECT_EQ(77u, get_u32le(b));
    EXPECT_EQ(3u, get_u32le(b + 4));
    EXPECT_EQ(256u, get_u32le(b + 8));
    // The filler comes from the server's seeded draw: one seed, one probe.
    uint8_t again[600];
    // Packing draws from this state, so it must be set again before the second call for the two
    // fillers to match.
    server_State.randomState = 12345;
    server_PackProbe(b, sizeof b, 77, 3, 256, 512);
    server_State.randomState = 12345;
    server_PackProbe(again, sizeof again, 77, 3, 256, 512);
    EXPECT_EQ(0, std::memcmp(b, again, 512));
    EXPECT_EQ(100, server_PackProbe(b, 100, 77, 3, 256, 512));  // never past the capacity
}

}  // namespace

namespace {

TEST(ServerPackers, NeverWritePastTheCapacity) {
    const int32_t point[3] = {0x10000, 0x20000, 0x30000};
    const PosRecord at{1, 2, 3, 0x40000000, 0, 0};
    const int32_t list[40] = {};
    uint8_t b[128];
    struct Case {
        const char* what;
        // Length of the complete message when the buffer is large enough. Every smaller capacity,
        // from 0 up to one less, is then tried.
        int full;
        std::function<int(uint8_t*, int)> pack;
    };
    const Case cases[] = {
        {"effect", 20, [&](uint8_t* d, int n) { return server_PackEffect(d, n, point, 7, "BOOM1"); }},
        {"part broken", 18, [&](uint8_t* d, int n) { return server_PackPartBroken(d, n, 2, 60, 300, &at); }},
        {"sound", 11, [&](uint8_t* d, int n) { return server_PackSound(d, n, 1, "SND", point); }},
        {"notice", 7, [&](uint8_t* d, int n) { return server_PackNotice(d, n, 5, 1, -1, 10, 20); }},
        {"marker", 17, [&](uint8_t* d, int n) { return server_PackMarker(d, n, "wp", 1, 2, 3, 4); }},
        {"hud mark", 5, [&](uint8_t* d, int n) { return server_PackHudMark(d, n, 9, 1, 2, 3); }},
        {"capture", 6, [&](uint8_t* d, int n) { return server_PackCaptureProgress(d, n, 9, 1, 2, 3, 4); }},
        {"object list", 68, [&](uint8_t* d, int n) { return server_PackObjectList(d, n, 77, list, 40); }},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.full, k.pack(b, sizeof b)) << k.what;
        for (int cap = 0; cap < k.full; ++cap) {
            // Refilled for each capacity, because the earlier, longer packs left their bytes in
            // the buffer. A byte at or beyond the capacity that is no longer 0xEE was written by
            // this call.
            std::memset(b, 0xEE, sizeof b);
            const int n = k.pack(b, cap);
            EXPECT_LE(n, cap) << k.what;
            for (int i = cap; i < int(sizeof b); ++i) ASSERT_EQ(0xEE, b[i]) << k.what << " " << cap;
        }
    }
    server_PackPartBroken(b, sizeof b, 2, 60, 300, &at);
    // 300 is 0x012C and goes out as 2c 01. The position follows as three 32-bit words, and of
    // 0x40000000 only the upper half is sent, as 00 40: 1 + 1 + 2 + 12 + 2 = 18 bytes.
    EXPECT_EQ((std::vector<uint8_t>{2, 60, 0x2c, 0x01, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x00, 0x40}),
              std::vector<uint8_t>(b, b + 18));
}

}  // namespace

namespace {

using ServerFlowTest = MpServer;

TEST_F(ServerFlowTest, ClientReadyEntersTheGame) {
    ASSERT_EQ(1, dcb_AllocArrays());
    ServerPlayer* p = add(60, "kim");
    // Puts the player straight into the state before entry, so no join or probe has to be played
    // through.
    server_SetPlayerState(p, SPS_SYNCHRONISED);
    DCB* person = &dcb_Arrays.people[4];
    // Positions are 16.16 fixed point, so this is 5.0. A value other than zero shows that the
    // history and the movement record were really filled from the person.
    person->pos[0] = 0x50000;
    p->person = person;
    server_State.settings.options[1] = 1;
    server_ClientReady(p, "sample", 0, 0, 7);
    EXPECT_EQ(SPS_IN_GAME, p->state);
    EXPECT_EQ(620, person->spawn_protection);
    EXPECT_STREQ("None", p->tagText);
    EXPECT_EQ(7u, p->checkValue3);
    EXPECT_TRUE(p->fireWatch.on);
    EXPECT_NE(0u, p->fireWatch.key);
    // The movement history starts again where the person entered.
    EXPECT_EQ(0x50000, p->history[0].x);
    EXPECT_EQ(0x50000, p->movement.position[0]);
    server_SendPending(p);
    std::vector<int> types;
    for (auto& m : drain(60)) types.push_back(m.first);
    // The relay's first 0x05 (the player's own state) goes with the entry messages.
    EXPECT_EQ((std::vector<int>{WIRE_OPTION, WIRE_CLASS_MASK, WIRE_PLAYER_STATE, WIRE_GAME_STATE, WIRE_ENTERED,
                                WIRE_FIRE_KEY}),
              types);
    server_ClientReady(p, "sample", 0, 0, 0);  // already in the game: nothing
    server_SendPending(p);
    EXPECT_TRUE(drain(60).empty());
    // The person lies in the arrays freed next, so the record must let go of it before then.
    p->person = nullptr;
    dcb_FreeArrays();
}

TEST_F(ServerFlowTest, DeniedPeerLeavesOnceAnsweredAndGetsNothingMore) {
    ServerPlayer* p = add(61, "lee");
    WireJoin j = wire_DefaultJoin();
    j.values[4] = 58;
    const auto join = joinPayload(j);
    mpFake().inbox.push_back({61, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size()))});
    frames(1);
    EXPECT_EQ(SPS_DENIED, p->state);
    // Draining also empties what was sent, so the check at the end concerns only packets sent
    // after the denial.
    ASSERT_EQ(1u, drain(61).size());
    // Its acknowledgement of the answer frees the record; what it sends later is nobody's.
    mpFake().inbox.push_back({61, packet(2, 1, WIRE_C_PROBE_ECHO, join.data(), 12)});
    frames(2);
    EXPECT_EQ(nullptr, server_FindPlayerByNetId(61));
    mpFake().inbox.push_back({61, packet(3, 1, WIRE_C_JOIN, join.data(), int(join.size()))});
    // A long run gives a delayed or repeated send time to show itself. The peer has no record by
    // now, so its new join is counted as coming from an unknown sender.
    frames(700);
    EXPECT_TRUE(mpFake().sent[61].empty());
    EXPECT_GE(server_State.unknownPackets, 1u);
}

TEST_F(ServerFlowTest, FloodFromOnePeerDelaysNoAdmission) {
    ServerPlayer* flooder = add(70, "flood");
    ServerPlayer* p = add(71, "joiner");
    std::vector<uint8_t> junk(40, 0xAB);
    // The join waits behind 10000 junk packets. Read strictly in order of arrival, it would be
    // reached within 62 frames only at more than 161 packets a frame.
    for (int i = 0; i < 10000; ++i) mpFake().inbox.push_back({70, junk});
    const auto join = joinPayload(wire_DefaultJoin());
    mpFake().inbox.push_back({71, packet(1, 0, WIRE_C_JOIN, join.data(), int(join.size()))});
    // The cap of 62 ends the loop even if the join is never reached, so a failure shows in the
    // state check and not as a hang.
    int frameCount = 0;
    while (p->state != SPS_ADMITTED && frameCount < 62) frames(1), ++frameCount;
    EXPECT_EQ(SPS_ADMITTED, p->state);
    EXPECT_LE(frameCount, 62);
    EXPECT_EQ(SPS_CONNECTED, flooder->state);
}

}  // namespace

namespace {

using ServerReplayTest = MpServer;

// The bytes a peer receives for one scripted join, from a fresh server each time.
std::vector<uint8_t> replayJoin(std::vector<uint8_t> (*joinBytes)(const WireJoin&)) {
    server_Reset();
    server_State.settings.maxPlayers = 4;
    server_Start();
    // Seeded after the start, so the script's draws begin at 99 whatever starting the server used
    // up.
    server_State.randomState = 99;
    // Replacing the whole fake network clears its clock, inbox and sent packets. The peer's name
    // must be set after this or it would be lost, and before the player is added.
    mpFake() = MpFakeNet{};
    mpFake().names[5] = "rex";
    ServerAddRecord add{};
    add.networkId = 5;
    server_PlayerAdd(&add);
    const auto join = joinBytes(wire_DefaultJoin());
    std::vector<uint8_t> out;
    for (int f = 0; f < 40; ++f) {
        if (f == 1) {
            std::vector<uint8_t> p(64);
            put_u32le(p.data(), 1);
            put_u32le(p.data() + 4, 0);
            // The packet is two 32-bit words, sequence 1 and acknowledgement 0, followed by the
            // message. The message must fit in the remaining 56 bytes; the resize then trims the
            // buffer to the length really used.
            p.resize(8 + msg_PackHeader(p.data() + 8, MSGF_RELIABLE, WIRE_C_JOIN, join.data(), int(join.size())));
            mpFake().inbox.push_back({5, p});
        }
        mpFake().now += 16;
        server_Frame();
    }
    // Takes the raw packets with their headers, in sending order, so differing sequence numbers or
    // resends would break the match as well.
    for (auto& pkt : mpFake().sent[5]) out.insert(out.end(), pkt.begin(), pkt.end());
    return out;
}

TEST_F(ServerReplayTest, OneScriptOneByteStream) {
    // A fresh server and clock each time, the same seed: the same bytes.
    const auto first = replayJoin(&MpServer::joinPayload);
    const auto second = replayJoin(&MpServer::joinPayload);
    // More than a probe's 512 bytes shows that the join was answered. Two empty streams would also
    // be equal and prove nothing.
    EXPECT_GT(first.size(), 512u);
    EXPECT_EQ(first, second);
}

// A person's player is the record its slot names when that record holds it; a slot naming another
// record, or none, still finds the holder, and a person nobody holds finds nobody.
TEST_F(ServerFlowTest, PlayerOfAPersonIsFoundBeyondAStaleSlot) {
    ServerPlayer* a = add(71, "ann");
    ServerPlayer* b = add(72, "bob");
    ASSERT_TRUE(a && b);
    DCB admitPersons[4]{};
    a->person = &admitPersons[0];
    b->person = &admitPersons[1];
    admitPersons[0].owner_slot = static_cast<uint8_t>(a->slot);
    admitPersons[1].owner_slot = static_cast<uint8_t>(a->slot);  // names a's record
    admitPersons[2].owner_slot = static_cast<uint8_t>(b->slot);  // b holds another person
    // 255 lies beyond the largest table of 51 records, so it names no slot at all.
    admitPersons[3].owner_slot = 255;
    const struct {
        const DCB* person;
        ServerPlayer* holder;
    } cases[] = {
        {&admitPersons[0], a},       {&admitPersons[1], b}, {&admitPersons[2], nullptr},
        {&admitPersons[3], nullptr}, {nullptr, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.holder, server_FindPlayerByDcb(c.person)) << c.person - admitPersons;
    // Now b holds the person whose slot is 255, so only a search through the records can find him.
    b->person = &admitPersons[3];
    EXPECT_EQ(b, server_FindPlayerByDcb(&admitPersons[3]));
    // The persons are local to this test, so the records must not keep pointing at them once it
    // returns.
    a->person = b->person = nullptr;
}

}  // namespace
