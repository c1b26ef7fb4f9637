// The server's packers against readers written from the byte layouts, the client-ready step's
// punt, notice and weapons, the listen host's traffic figures and the mission-start counts.
#include "client/client_counters.h"
#include "server/game_info.h"
#include "server/server_win.h"
#include "server/team_stats.h"
#include "server_fixture.h"

#include "character/charattr.h"
#include "weapons/loadout.h"
#include "world/itemdef.h"

namespace {

using PackTest = MpServer;

// A world of one person, one item, decorations and a player in the game holding them.
struct PackWorld {
    // The table entries filled below point at these definitions, so the world must stay in scope
    // for as long as the server may look at its people, items or decorations.
    ItemDef personDef{};
    ItemDef itemDef{};
    ItemDef flagDef{};
    DCB* person = nullptr;
    DCB* item = nullptr;

    // The arrays are allocated first because everything after that writes into them. Only a few
    // slots are filled, and the gaps between them are deliberate: the packers must cope with empty
    // slots.
    PackWorld() {
        dcb_AllocArrays();
        personDef.id = 120;
        personDef.category = 1;
        itemDef.id = 4300;
        // The item and decoration 0 share this definition, and the mission-start test counts both
        // of them as objective objects.
        itemDef.attributes = ITEMATTR_SND;
        // Entry 1 of the flag ids is used, so the mission-start test finds this flag in
        // flagCounts[1] and none in flagCounts[0].
        flagDef.id = kServerFlagItemIds[1];
        person = &dcb_Arrays.people[3];
        person->def_index = 1;
        person->def = &personDef;
        std::strcpy(person->name, "kim");
        person->pos[0] = 0x10000, person->pos[1] = -0x20000, person->pos[2] = 0x30000;
        person->yaw = 0x40000000, person->side = 2, person->hit_points = 77, person->meter2 = 12;
        person->player_index = 6, person->owner_slot = 4, person->link_group = 9, person->subweapon_slot = 1;
        person->net_word = 0x1234;
        item = &dcb_Arrays.items[5];
        item->def_index = 2;
        item->def = &itemDef;
        item->pos[2] = 0x70000;
        // Only the upper 16 bits of the pitch are sent. 0xFFFF0000 therefore reads back as 0xFFFF,
        // which is -1 as a signed value.
        item->pitch = static_cast<int32_t>(0xFFFF0000u);
        item->side = 2;
        item->broken_parts = 0x81;
        // Seven different values, so that a swapped or dropped word shows up in the new-object
        // check.
        for (int i = 0; i < 7; ++i) item->net_words[i] = 100 + i;
        item->carried = nullptr;
        item->parent = person;
        // The counts reach one past the highest slot in use, not the number of slots filled:
        // person 3 needs 4 and item 5 needs 6.
        dcb_Arrays.peopleCount = 4;
        dcb_Arrays.itemCount = 6;
        dcb_Arrays.decorations[0].def_index = 3;
        dcb_Arrays.decorations[0].def = &itemDef;
        dcb_Arrays.decorations[0].side = 1;
        dcb_Arrays.decorations[2].def_index = 4;
        dcb_Arrays.decorations[2].def = &flagDef;
        // Eleven is more than one batch of 8 holds, so a full download takes a second batch with
        // the remaining 3.
        dcb_Arrays.decorationCount = 11;
    }
    ~PackWorld() { dcb_FreeArrays(); }
};

// Each case packs one message, checks its length where that is fixed, and reads it back through
// the wire reader. It is then packed again at every smaller capacity to show that the packer stays
// inside the space it was given.
TEST_F(PackTest, PackersRoundTripThroughTheLayoutReaders) {
    PackWorld w;
    ServerPlayer* p = add(40, "kim");
    p->person = w.person;
    p->stats.word(STATS_ENEMY_KILLS) = 4;
    p->stats.word(STATS_DEATHS) = 2;
    p->stats.word(STATS_SHOTS_FIRED) = 8;
    p->lastPing = 70000;  // past 16 bits: sent as 65535
    std::strcpy(p->secondName, "[U]");
    server_SetPlayerState(p, SPS_IN_GAME);
    server_State.settings.gameType = 7;
    server_State.settings.difficulty = -1;
    gameinfo_State.numTeams = 2;
    server_TeamStats(2)->word(STATS_ENEMY_KILLS) = 9;
    uint8_t record[WIRE_SESSION_RECORD_SIZE];
    // Each byte holds its own index. The record is 176 bytes long, so no value repeats and a piece
    // shows at once which offset it was cut from.
    for (int i = 0; i < int(WIRE_SESSION_RECORD_SIZE); ++i) record[i] = static_cast<uint8_t>(i);
    uint8_t block[300];
    // The bytes count down from 255, so a piece taken from the wrong offset does not compare
    // equal.
    for (int i = 0; i < 300; ++i) block[i] = static_cast<uint8_t>(255 - i % 256);
    const WireRound round{2, 17, 0xDEADBEEF, {1, -2, 3}, 0x4000, 0xC000, 4, 900, 3, 128};

    // The pack function gets the buffer and its capacity and returns the length written; check
    // gets that same length, so the reader sees exactly what would be sent.
    struct Case {
        const char* what;
        int expectedLength;  // -1: not fixed
        std::function<int(uint8_t*, int)> pack;
        std::function<void(const uint8_t*, int)> check;
    };
    const Case cases[] = {
        {"0x02 session rules", WIRE_SESSION_RULES_SIZE, [](uint8_t* d, int n) { return server_PackSessionRules(d, n); },
         [](const uint8_t* s, int n) {
             WireSessionRules m{};
             ASSERT_EQ(0, wire_ReadSessionRules(s, n, &m));
             EXPECT_EQ(7, m.values[3]);
             EXPECT_EQ(-1, m.difficulty);
             // The raw byte is looked at as well, because a packer and a reader that agree on a
             // wrong place would still round-trip.
             EXPECT_EQ(-1, static_cast<int8_t>(s[47]));
         }},
        {"0x03 round", WIRE_ROUND_SIZE, [&](uint8_t* d, int n) { return server_PackRound(d, n, round); },
         [&](const uint8_t* s, int n) {
             WireRound m{};
             ASSERT_EQ(0, wire_ReadRound(s, n, &m));
             // Widening all fields to 64 bits puts signed and unsigned ones into one list, so a
             // single comparison covers them.
             const auto fields = [](const WireRound& r) {
                 return std::vector<int64_t>{r.fireFlags, r.index, r.seed,    r.pos[0],  r.pos[1], r.pos[2],
                                             r.yaw,       r.pitch, r.shooter, r.roundId, r.aim,    r.speedScale};
             };
             EXPECT_EQ(fields(round), fields(m));
             // Pins the round id to byte 24 on the wire, independently of the reader.
             EXPECT_EQ(900u, get_u16le(s + 24));
         }},
        {"0x05 player state", WIRE_PLAYER_STATE_SIZE,
         [&](uint8_t* d, int n) { return server_PackPlayerState(d, n, p); },
         [](const uint8_t* s, int n) {
             WirePlayerState m{};
             ASSERT_EQ(0, wire_ReadPlayerState(s, n, &m));
             // The reference position is taken from the person the player controls.
             EXPECT_EQ(0x10000u, m.reference[0]);
             EXPECT_EQ(77, m.hitPoints);
             EXPECT_EQ(12, m.meter2);
             EXPECT_EQ(-1, m.respawnSeconds);
         }},
        {"0x07 person", 44 + 3, [&](uint8_t* d, int n) { return server_PackPerson(d, n, w.person); },
         [](const uint8_t* s, int n) {
             // The length is 44 fixed bytes, the terminator among them, plus the three letters of
             // the name.
             WirePerson m{};
             ASSERT_EQ(0, wire_ReadPerson(s, n, &m));
             EXPECT_EQ(3, m.index);
             EXPECT_EQ(1, m.kind);
             EXPECT_EQ(120, m.itemId);
             EXPECT_STREQ("kim", m.name);
             EXPECT_EQ(0x40000000u, m.yaw);
             // The class on the wire comes from the person's player_index, which the world set to
             // 6.
             EXPECT_EQ(6, m.charClass);
             EXPECT_EQ(4, m.ownerSlot);
             EXPECT_EQ(9, m.linkGroup);
         }},
        {"0x08 item", 46, [&](uint8_t* d, int n) { return server_PackItem(d, n, w.item); },
         [&](const uint8_t* s, int n) {
             WireItem m{};
             ASSERT_EQ(0, wire_ReadItem(s, n, &m));
             EXPECT_EQ(5, m.slot);
             EXPECT_EQ(4300, m.itemId);
             EXPECT_EQ(0x70000, m.pos[2]);
             EXPECT_EQ(-1, m.pitch);
             EXPECT_EQ(0x81u, m.brokenParts);
             EXPECT_EQ(4, m.parent);  // person 3, 1-based
         }},
        {"0x0b decorations", 4 + 2 * 27 + 6 * 2, [&](uint8_t* d, int n) { return server_PackDecorations(d, n, p); },
         [](const uint8_t* s, int n) {
             // Slots 0 and 2 are filled and take 27 bytes each, while the six empty ones among the
             // first eight send only a 2-byte id of 0. With the 4-byte header that makes 70 bytes.
             WireDecorations m{};
             ASSERT_EQ(0, wire_ReadDecorations(s, n, &m));
             EXPECT_EQ(0, m.first);
             EXPECT_EQ(8, m.count);
             EXPECT_EQ(4300, m.records[0].itemId);
             // An empty slot still takes its place in the batch, so record 2 stays in step with
             // decoration 2.
             EXPECT_EQ(0, m.records[1].itemId);
             EXPECT_EQ(kServerFlagItemIds[1], m.records[2].itemId);
         }},
        {"0x13 object state", 47 + 0, [&](uint8_t* d, int n) { return server_PackObjectState(d, n, w.item, 2); },
         [](const uint8_t* s, int n) {
             WireObjectState m{};
             ASSERT_EQ(0, wire_ReadObjectState(s, n, &m));
             // People and items share one index range here, with the items after the people; item
             // 5 is therefore DCB_PEOPLE + 5.
             EXPECT_EQ(DCB_PEOPLE + 5, m.index);
             EXPECT_EQ(1, m.exists);
             EXPECT_EQ(4, m.parent);
             EXPECT_EQ(0, m.name[0]);
         }},
        {"0x18 game over", 70 + 3 + 3, [&](uint8_t* d, int n) { return server_PackGameOver(d, n, p, 2, 30, -4, -1); },
         [](const uint8_t* s, int n) {
             WireGameOver m{};
             ASSERT_EQ(0, wire_ReadGameOver(s, n, &m));
             EXPECT_EQ(2, m.winner);
             EXPECT_EQ(-4, m.scores[1]);
             // The row was passed as -1 and travels as one byte, so it reads back as 255.
             EXPECT_EQ(255, m.row);
             EXPECT_STREQ("kim", m.name);
             EXPECT_STREQ("[U]", m.secondName);
             EXPECT_EQ(4, m.values[STATS_ENEMY_KILLS]);
             EXPECT_EQ(INT16_MAX, m.values[29]);  // 8 shots x 65536 / 4 kills, clamped
         }},
        {"0x1e new object", 41, [&](uint8_t* d, int n) { return server_PackNewObject(d, n, w.item); },
         [](const uint8_t* s, int n) {
             WireNewObject m{};
             ASSERT_EQ(0, wire_ReadNewObject(s, n, &m));
             for (int i = 0; i < 7; ++i) EXPECT_EQ(100 + i, m.words[i]) << i;
             EXPECT_EQ(101, static_cast<int16_t>(get_u16le(s + 30)));  // w2 leads
             EXPECT_EQ(100, s[32]);                                    // then w1 as a byte
         }},
        {"0x4c statistics", 1 + 4 + 4 + 60 + 1 + 1 + 68, [&](uint8_t* d, int n) { return server_PackStats(d, n, p); },
         [](const uint8_t* s, int n) {
             WirePlayerStats m{};
             ASSERT_EQ(0, wire_ReadPlayerStats(s, n, &m));
             EXPECT_EQ(1, m.present);
             EXPECT_EQ(1, m.player);
             // The values on the wire start with word 1 of the record, so a statistic is found at
             // its index less one. The same holds for the team values below, whose 9 was put into
             // team 2's record above.
             EXPECT_EQ(4, m.personal[STATS_ENEMY_KILLS - 1]);
             EXPECT_EQ(2, m.team);
             EXPECT_EQ(9, m.teamValues[STATS_ENEMY_KILLS - 1]);
         }},
        {"0x4c empty", 0, [](uint8_t* d, int n) { return server_PackStats(d, n, nullptr); },
         [](const uint8_t* s, int n) {
             WirePlayerStats m{};
             ASSERT_EQ(0, wire_ReadPlayerStats(s, n, &m));
             // Without a player the message has no bytes at all, and the reader takes that as a
             // valid answer with nothing in it, not as an error.
             EXPECT_EQ(0, m.present);
         }},
        {"0x53 statistics piece", 4 + 280,
         [&](uint8_t* d, int n) { return server_PackStatsAnswer(d, n, block, 300, 20); },
         [&](const uint8_t* s, int n) {
             WirePiece m{};
             ASSERT_EQ(0, wire_ReadStatsPiece(s, n, &m));
             EXPECT_EQ(300u, m.total);
             EXPECT_EQ(20u, m.offset);
             // From offset 20 of 300 bytes 280 remain, and they fit in one piece.
             ASSERT_EQ(280, m.length);
             EXPECT_EQ(0, std::memcmp(block + 20, m.data, 280));
         }},
        {"0x58 pings", 3, [](uint8_t* d, int n) { return server_PackPingList(d, n); },
         [](const uint8_t* s, int n) {
             WirePings m{};
             ASSERT_EQ(0, wire_ReadPings(s, n, &m));
             // The message is bare 3-byte records, a slot and a 16-bit ping, with no count in
             // front. The host in slot 0 is not listed, so the one joined player is the only
             // record.
             ASSERT_EQ(1, m.count);
             EXPECT_EQ(1, m.records[0].slot);
             EXPECT_EQ(0xFFFF, m.records[0].ping);
         }},
        {"0x5d information piece", 12 + 200,
         [&](uint8_t* d, int n) { return server_PackServerInfoPiece(d, n, 3, block, 300, 0); },
         [&](const uint8_t* s, int n) {
             WirePiece m{};
             ASSERT_EQ(0, wire_ReadRecordPiece(s, n, &m));
             EXPECT_EQ(3u, m.key);
             EXPECT_EQ(300u, m.total);
             // This message carries at most 200 bytes of data a piece, so the total stays 300
             // while the rest is left for a later offset.
             EXPECT_EQ(200, m.length);
         }},
        {"0x61 session piece", 12 + 176 - 170,
         [&](uint8_t* d, int n) { return server_PackSessionInfoPiece(d, n, 9, record, 170); },
         [&](const uint8_t* s, int n) {
             WirePiece m{};
             ASSERT_EQ(0, wire_ReadRecordPiece(s, n, &m));
             EXPECT_EQ(176u, m.total);
             EXPECT_EQ(170u, m.offset);
             // The last piece is short: 176 less the offset of 170 leaves 6 bytes, and the first
             // of them holds 170.
             ASSERT_EQ(6, m.length);
             EXPECT_EQ(170, m.data[0]);
         }},
    };
    // The 16 extra bytes lie beyond the largest capacity a packer is told of, so the fill check
    // below can also see writes past the full buffer size.
    uint8_t b[kServerSendBufferSize + 16];
    for (const Case& k : cases) {
        // Packing decorations moves the player's cursor on. Without setting it back, each further
        // call would pack the next batch and the lengths could not be compared.
        p->decorationCursor = 0;
        const int n = k.pack(b, kServerSendBufferSize);
        if (k.expectedLength >= 0) {
            EXPECT_EQ(k.expectedLength, n) << k.what;
        }
        k.check(b, n);
        // Any smaller capacity: nothing past it is written.
        for (int cap = 0; cap < n; ++cap) {
            p->decorationCursor = 0;
            // The fill is renewed for every capacity, since the last call left its bytes behind.
            // Whatever lies from the capacity onwards must still be 0xEE afterwards.
            std::memset(b, 0xEE, sizeof b);
            EXPECT_LE(k.pack(b, cap), cap) << k.what;
            for (int i = cap; i < int(sizeof b); ++i) ASSERT_EQ(0xEE, b[i]) << k.what << " capacity " << cap;
        }
    }
    // The world frees its arrays when this test returns, while the player lives on until the
    // fixture takes the server down, so the pointer must not outlast them.
    p->person = nullptr;
    // The team records and the game information are globals that this test changed, so they are
    // cleared for the tests that follow.
    server_ClearTeamStats();
    gameinfo_State = GameInfo{};
}

TEST_F(PackTest, DecorationBatchesAdvanceTheCursor) {
    PackWorld w;
    ServerPlayer* p = add(41, "ada");
    uint8_t b[kServerSendBufferSize];
    WireDecorations m{};
    // The packer runs while the reader's arguments are worked out, so the buffer is filled before
    // it is read.
    ASSERT_EQ(0, wire_ReadDecorations(b, server_PackDecorations(b, sizeof b, p), &m));
    EXPECT_EQ(8, p->decorationCursor);
    ASSERT_EQ(0, wire_ReadDecorations(b, server_PackDecorations(b, sizeof b, p), &m));
    EXPECT_EQ(8, m.first);
    EXPECT_EQ(3, m.count);  // 11 decorations in all
    EXPECT_EQ(11, p->decorationCursor);
    // Four bytes are the header alone.
    EXPECT_EQ(4, server_PackDecorations(b, sizeof b, p));  // past the end: an empty batch
}

// The readers are given no place to store a result, so these cases test the refusal alone. Numbers
// are low byte first: FF FF is a count of -1, and the record piece has a total of 10 but starts at
// 8 with 3 bytes, which would end at 11.
TEST(WireReaders, RefuseWhatTheLayoutsForbid) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<int(const uint8_t*, int)> read;
    };
    const Case cases[] = {
        {"9 decorations", {0, 0, 9, 0}, [](const uint8_t* s, int n) { return wire_ReadDecorations(s, n, nullptr); }},
        {"negative decorations",
         {0, 0, 0xFF, 0xFF},
         [](const uint8_t* s, int n) { return wire_ReadDecorations(s, n, nullptr); }},
        {"65 scores", {0, 65}, [](const uint8_t* s, int n) { return wire_ReadScoreList(s, n, nullptr); }},
        {"8 team records", {0, 0, 7}, [](const uint8_t* s, int n) { return wire_ReadScoreList(s, n, nullptr); }},
        {"piece past its total",
         {1, 0, 0, 0, 10, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3},
         [](const uint8_t* s, int n) { return wire_ReadRecordPiece(s, n, nullptr); }},
        {"offset past total", {4, 0, 6, 0}, [](const uint8_t* s, int n) { return wire_ReadStatsPiece(s, n, nullptr); }},
        {"ping record cut", {1, 2, 3, 4}, [](const uint8_t* s, int n) { return wire_ReadPings(s, n, nullptr); }},
        {"unterminated name",
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 'a', 'b'},
         [](const uint8_t* s, int n) { return wire_ReadPerson(s, n, nullptr); }},
        {"short round", std::vector<uint8_t>(27),
         [](const uint8_t* s, int n) { return wire_ReadRound(s, n, nullptr); }},
        {"short stats", {1, 0, 0}, [](const uint8_t* s, int n) { return wire_ReadPlayerStats(s, n, nullptr); }},
    };
    for (const Case& k : cases) EXPECT_EQ(-1, k.read(k.bytes.data(), int(k.bytes.size()))) << k.what;
    // A 2-byte decoration record of id 0 is followed at once by the next.
    const std::vector<uint8_t> twoRecords = {5, 0, 2, 0, 0, 0, 7, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The batch starts at 5 and has two records. Had the reader skipped a full-length record after
    // the id of 0, it would not find the 7, nor the position 1, 2, 3 behind it.
    WireDecorations d{};
    ASSERT_EQ(0, wire_ReadDecorations(twoRecords.data(), int(twoRecords.size()), &d));
    EXPECT_EQ(0, d.records[0].itemId);
    EXPECT_EQ(7, d.records[1].itemId);
    EXPECT_EQ(3, d.records[1].pos[2]);
}

TEST_F(PackTest, ClientReadyPuntsOnTheHeightMapCheckFirst) {
    PackWorld w;
    server_State.settings.keepsMissionWeapons = 1;
    std::strcpy(server_State.missionFile, "sample.bms");
    // The counter is compared with its earlier value, so the test does not depend on it starting
    // from 0.
    const uint32_t before = server_State.puntCounts[0];
    ServerPlayer* p = add(42, "eve");
    p->person = w.person;
    server_SetPlayerState(p, SPS_SYNCHRONISED);
    // The map has no tile data: both checks are 0. Check 1 wrong, check 2 right -> code 9.
    server_ClientReady(p, "sample", 5, 0, 0);
    EXPECT_EQ(1, p->punted);
    EXPECT_TRUE(server_IsParked(p));
    EXPECT_EQ(before + 1, server_State.puntCounts[0]);
    // Stops the test here if nothing was logged, because the checks below index the last line with
    // the count less one.
    ASSERT_GE(server_State.logLineCount, 1);
    EXPECT_NE(nullptr, std::strstr(server_State.logLines[server_State.logLineCount - 1],
                                   "was punted from mission sample.bms for bad height map CRC"));
    EXPECT_NE(nullptr, std::strstr(server_State.logLines[server_State.logLineCount - 1], "Filename = Elev"));
    // A parked player in the game gets nothing but 0x3a.
    server_SendPending(p);
    for (auto& m : drain(42)) EXPECT_EQ(WIRE_PARKED, m.first);
    p->person = nullptr;
}

TEST_F(PackTest, ClientReadySendsThePendingNotice) {
    PackWorld w;
    server_State.settings.keepsMissionWeapons = 1;
    ServerPlayer* p = add(43, "ivo");
    p->person = w.person;
    // The ready step uses up this flag and queues a text message. Its content is the link value
    // set on the next line, written as decimal digits.
    p->pendingNotice = 1;
    p->linkValues[3] = 42;
    server_SetPlayerState(p, SPS_SYNCHRONISED);
    server_ClientReady(p, "sample", 0, 0, 0);
    EXPECT_EQ(0, p->pendingNotice);
    // The ready step only queues the notice; it goes out to the client with this call.
    server_SendPending(p);
    bool found = false;
    for (auto& m : drain(43)) {
        // Other messages may go out along with the notice, so they are passed over, and the flag
        // after the loop makes sure that the notice was among them.
        if (m.first != WIRE_TEXT) continue;
        uint8_t kind = 0;
        char text[64];
        ASSERT_EQ(0, wire_ReadText(m.second.data(), int(m.second.size()), &kind, text, sizeof text));
        EXPECT_EQ(3, kind);
        EXPECT_STREQ("42", text);
        found = true;
    }
    EXPECT_TRUE(found);
    p->person = nullptr;
}

TEST_F(PackTest, ListenHostCountsNetworkTrafficForTheLocalClient) {
    // Running the case with a local player first leaves the global at 0 when the test ends.
    for (int local : {1, 0}) {
        localplayer_State.hasLocalPlayer = local;
        // Each pass joins under an id of its own, 51 and then 50, because the first player is
        // still there during the second pass.
        ServerPlayer* p = add(50 + uint32_t(local), "net");
        // A copy, not a pointer: the counters go on running and only the difference is compared.
        const NetCounters before = *client_NetCounters();
        const auto pkt = packet(1, 0, WIRE_C_SETUP_REQUEST, nullptr, 0);
        mpFake().inbox.push_back({50 + uint32_t(local), pkt});
        frames(1);
        // The first frame's once-a-second block latches the running count into the last second's.
        const NetCounters& c = p->connection.counters;
        // The bytes may sit in the running count or already in the last second's, depending on
        // whether the latch came after the packet, so the sum is what holds either way.
        EXPECT_EQ(int(pkt.size()), c.receivedBytes + c.lastReceivedBytes);
        EXPECT_EQ(local ? int(pkt.size()) : 0, client_NetCounters()->receivedBytes - before.receivedBytes) << local;
        // The host's own loopback traffic is not network traffic.
        ServerPlayer* host = server_GetPlayer(0);
        const int32_t mid = client_NetCounters()->receivedBytes;
        // The same packet is handed over once more, now marked as loopback, and must leave the
        // client's figure alone.
        server_ReceivePacket(host, pkt.data(), int(pkt.size()), MSGP_LOOPBACK);
        EXPECT_EQ(mid, client_NetCounters()->receivedBytes);
    }
}

TEST_F(PackTest, MissionStartCountsFlagsAndObjectivesAndResetClearsTeamRecords) {
    PackWorld w;
    charattr_Reset();
    // Both mute values start at 0.5, so it shows which of them the reset changes.
    charattr_State.table[4] = CharAttr{1, 5, 0, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0x8, {}, 0};
    // The session restricts recoil (its second flag) only.
    server_State.settings.options[1] = 1;
    server_ResetMissionCounters();
    // The reset has already read the option, so it can be put back before the checks.
    server_State.settings.options[1] = 0;
    EXPECT_EQ(0.0f, charattr_State.table[4].recoilMute);
    EXPECT_EQ(0.5f, charattr_State.table[4].xhairMute);
    EXPECT_EQ(0x8u, charattr_GetDisabledMask());  // the word 0x3f carries
    EXPECT_TRUE(charattr_HasFlag(5, 0x8));        // the attribute mask stays on
    charattr_Reset();
    EXPECT_EQ(0, server_State.flagCounts[0]);
    EXPECT_EQ(1, server_State.flagCounts[1]);
    // Objective objects: the item of side 2 and the decoration of side 1.
    EXPECT_EQ(1, server_State.objectiveCounts[0]);
    // The index is the side less one: the item of side 2 is counted here and the decoration of
    // side 1 in entry 0.
    EXPECT_EQ(1, server_State.objectiveCounts[1]);
    // The win test reads them from its limits.
    EXPECT_EQ(1, srvwin_State.limits.flagCounts[1]);
    EXPECT_EQ(1, srvwin_State.limits.objectives[0]);
    server_TeamStats(1)->word(STATS_DEATHS) = 3;
    ServerPlayer* p = add(45, "joy");
    p->decorationCursor = 8;
    // Fills in the end-of-game statistics, so that the zero winner checked after the reset has
    // something to clear.
    server_BuildGameOverStats(1, 1);
    server_ResetPlayers();
    EXPECT_EQ(0, server_TeamStats(1)->word(STATS_DEATHS));
    EXPECT_EQ(0, srvwin_State.stats.winner);
    EXPECT_EQ(0, p->decorationCursor);  // the next mission's download starts over
}

TEST_F(PackTest, RobotsTakeTheLocalLoadout) {
    // The list is a run of names, each closed by a zero byte. The two names with their terminators
    // take 16 bytes, which is why the check below compares memory: a string comparison would stop
    // after the first name.
    char list[kLoadoutListBytes] = "WPN_ONE\0WPN_TWO";
    // The list has to be in place before the robot is added, since the robot takes its loadout as
    // it joins.
    loadout_State.screen.list = list;
    ServerPlayer* robot = server_AddRobot();
    ASSERT_NE(nullptr, robot);
    EXPECT_EQ(0, std::memcmp(robot->loadout, list, 16));
    ServerPlayer* p = add(44, "net");
    EXPECT_EQ(0, p->loadout[0]);  // a network player brings its own
    // The list is a local array, so the global must let go of it before the test returns.
    loadout_State.screen.list = nullptr;
}

}  // namespace
