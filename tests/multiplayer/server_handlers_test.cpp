// The server's handlers of client messages: the table, the checked payloads, the sender checks and
// the rules of texts, mutes, fire rate, classes, parts, pings and the answers' bounds.
#include "server_fixture.h"

#include "cfg_writer.h"
#include "scratch.h"
#include "textbank_writer.h"

#include "ai/seat.h"
#include "character/charattr.h"
#include "character/cmdact.h"
#include "client/mp_controls.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "frontend/cfg.h"
#include "frontend/fe_premenu.h"
#include "server/seat_net.h"
#include "server/server_fire.h"
#include "server/server_frame.h"
#include "server/server_handlers.h"
#include "server/server_ident.h"
#include "server/server_tally.h"
#include "server/server_win.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "wire/mpwire_client.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/objpart.h"
#include "world/world_state.h"

namespace {

class HandlerTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        ASSERT_EQ(1, dcb_AllocArrays());
        srvmsg_Reset();
        srvwin_Reset();
        srvfire_Reset();
        objpart_ClearAll();
        ammodef_FreeAll();
        ASSERT_EQ(1, ammodef_AllocTable(2));
        ammodef_NewDef("default");
        ammodef_NewDef("rifle");
        def_ = ItemDef{};
    }
    void TearDown() override {
        ammodef_FreeAll();
        dcb_FreeArrays();
        srvmsg_Reset();
        srvwin_Reset();
        MpServer::TearDown();
    }

    // An in-game network player with a live person at people slot `index` on `team`.
    ServerPlayer* player(uint32_t id, int32_t index, uint8_t team) {
        ServerPlayer* p = add(id, ("p" + std::to_string(id)).c_str());
        p->team = team;
        server_SetPlayerState(p, SPS_IN_GAME);
        p->person = object(index);
        p->person->side = team;
        p->lastTextTick = mpFake().now - 1000;
        return p;
    }
    DCB* object(int32_t index) {
        DCB* o = dcb_PersonFromIndex(index + 1);
        o->def_index = 1;
        o->def = &def_;
        if (index < DCB_PEOPLE && dcb_Arrays.peopleCount <= index) dcb_Arrays.peopleCount = index + 1;
        return o;
    }
    static std::vector<uint8_t> msg(int type, std::vector<int32_t> values, std::vector<const char*> texts = {}) {
        values.resize(kWireClientValues, 0);
        texts.resize(kWireClientTexts, "");
        std::vector<uint8_t> b(600);
        b.resize(wire_WriteClient(b.data(), int(b.size()), type, values.data(), texts.data()));
        return b;
    }
    // Handles one message from a player through the server's handler index.
    void handle(ServerPlayer* p, int type, const std::vector<uint8_t>& b) {
        ASSERT_LT(type, server_State.handlerIndexLength);
        const MsgHandler* h = server_State.handlerIndex[type];
        ASSERT_NE(nullptr, h);
        h->handler(p, b.data(), int(b.size()));
    }
    // The messages of one type queued for a player so far, oldest first.
    static std::vector<std::vector<uint8_t>> sent(const ServerPlayer* p, int type) {
        std::vector<std::vector<uint8_t>> out;
        for (const MsgNode* n = p->connection.queue.first; n; n = n->next)
            if (n->type == type) out.emplace_back(n->payload, n->payload + n->length);
        return out;
    }
    ItemDef def_{};
};

// The check the message tables run on themselves at compile time: a table in the list's own types
// passes; a missing, doubled or foreign row, or a missing end row, fails.
struct WireRows {
    MsgHandler rows[kServerHandlerEntries + 1];
};
constexpr WireRows wireRowsWith(int at, int type, bool ended = true) {
    WireRows t{};
    for (int i = 0; i < kServerHandlerEntries; ++i) t.rows[i] = {kWireToServer[i], "", nullptr};
    t.rows[kServerHandlerEntries] = {0, ended ? nullptr : "", nullptr};
    if (at >= 0) t.rows[at].type = type;
    return t;
}
constexpr WireRows kRowsWhole = wireRowsWith(-1, 0);
constexpr WireRows kRowsDoubled = wireRowsWith(5, WIRE_C_FIRED);
constexpr WireRows kRowsForeign = wireRowsWith(5, 0x12);
constexpr WireRows kRowsToClient = wireRowsWith(59, WIRE_PERSON_KILLED);
constexpr WireRows kRowsUnended = wireRowsWith(-1, 0, false);
static_assert(wire_TableMatches(kRowsWhole.rows, kWireToServer));
static_assert(!wire_TableMatches(kRowsDoubled.rows, kWireToServer));
static_assert(!wire_TableMatches(kRowsForeign.rows, kWireToServer));
static_assert(!wire_TableMatches(kRowsToClient.rows, kWireToServer));
static_assert(!wire_TableMatches(kRowsUnended.rows, kWireToServer));
static_assert(!wire_TableMatches(kRowsWhole.rows, kWireToClient));

TEST_F(HandlerTest, TableOrderAndEmptyTypes) {
    const MsgHandler* t = server_MessageTable();
    int n = 0;
    // Each row is named by its line of the wire header's list.
    for (const MsgHandler* h = t; h->name; ++h, ++n)
        EXPECT_STREQ(wire_ToServerText(static_cast<WireToServer>(h->type)), h->name) << h->type;
    EXPECT_STREQ("fired round", t[0].name);
    EXPECT_STREQ("no handler", t[1].name);
    EXPECT_EQ(kServerHandlerEntries, n);
    EXPECT_EQ(0x03, t[0].type);
    EXPECT_EQ(0x41, t[59].type);
    EXPECT_EQ(0x42, server_State.handlerIndexLength);
    for (int type : {0, 1, 2, 0x0e, 0x12, 0x3f}) EXPECT_EQ(nullptr, server_State.handlerIndex[type]) << type;
    for (int type : {0x04, 0x1e, 0x31, 0x36, 0x38, 0x3a, 0x3b, 0x41}) {
        ASSERT_NE(nullptr, server_State.handlerIndex[type]) << type;
        EXPECT_EQ(nullptr, server_State.handlerIndex[type]->handler) << type;
    }
    EXPECT_EQ(server_AdmitClient, server_State.handlerIndex[0x06]->handler);
    EXPECT_EQ(server_OnPing, server_State.handlerIndex[0x2c]->handler);
}

// Every laid-out type, cut at every length short of its layout, is dropped and counted.
TEST_F(HandlerTest, TruncatedPayloadsAreDropped) {
    ServerPlayer* p = player(5, 3, 1);
    for (int type = 3; type <= 0x41; ++type) {
        const char* layout = wire_ClientLayout(type);
        if (!layout || type == 0x09) continue;
        std::vector<int32_t> values(kWireClientValues, 0);
        const char* texts[2] = {"hello", "x"};
        std::vector<uint8_t> full(600);
        full.resize(wire_WriteClient(full.data(), 600, type, values.data(), texts));
        for (size_t n = 0; n < full.size(); ++n) {
            const uint32_t before = srvmsg_State.dropped;
            handle(p, type, std::vector<uint8_t>(full.begin(), full.begin() + long(n)));
            EXPECT_EQ(before + 1, srvmsg_State.dropped) << "type " << type << " length " << n;
        }
    }
    EXPECT_NE(nullptr, std::strstr(srvmsg_State.lastDrop, "shorter than its layout"));
}

TEST_F(HandlerTest, SetupStepsOnlyFromTheirStates) {
    ServerPlayer* p = add(9, "late");
    struct Case {
        int32_t from;
        int type;
        int32_t to;
    };
    const Case cases[] = {{SPS_CONNECTED, 0x07, SPS_CONNECTED},      {SPS_ADMITTED, 0x07, SPS_ADMITTED},
                          {SPS_MEASURED, 0x07, SPS_SETUP_REQUESTED}, {SPS_CONNECTED, 0x08, SPS_CONNECTED},
                          {SPS_MEASURED, 0x08, SPS_MEASURED},        {SPS_SETUP_SENT, 0x08, SPS_LOADED}};
    for (const Case& c : cases) {
        p->state = c.from;
        handle(p, c.type, {});
        EXPECT_EQ(c.to, p->state) << c.type << " from " << c.from;
    }
    p->state = SPS_ADMITTED;
    p->person = object(4);
    WireMissionLoaded m{};
    std::vector<uint8_t> b(64);
    b.resize(wire_WriteMissionLoaded(b.data(), 64, m));
    handle(p, 0x09, b);
    EXPECT_EQ(SPS_ADMITTED, p->state);
    // The loaded mission enters the game only after the set-up was asked for; the networked host's
    // own player never asks for one and enters from wherever the last mission left it.
    ServerPlayer* own = server_GetPlayer(0);
    ASSERT_NE(nullptr, own);
    ASSERT_TRUE(own->hostOwn);
    own->person = object(5);
    struct LoadedCase {
        ServerPlayer* who;
        int32_t from;
        int32_t to;
    };
    const LoadedCase loaded[] = {{p, SPS_MEASURED, SPS_MEASURED},
                                 {p, SPS_LOADED, SPS_IN_GAME},
                                 {own, SPS_FREE, SPS_IN_GAME},
                                 {own, SPS_MEASURED, SPS_IN_GAME},
                                 {own, SPS_STATISTICS, SPS_STATISTICS}};
    for (const LoadedCase& c : loaded) {
        c.who->state = c.from;
        handle(c.who, 0x09, b);
        EXPECT_EQ(c.to, c.who->state) << "slot " << c.who->slot << " from " << c.from;
    }
}

TEST_F(HandlerTest, TextGapAndTeamKinds) {
    ServerPlayer* a = player(11, 1, 1);
    ServerPlayer* b = player(12, 2, 1);
    ServerPlayer* c = player(13, 3, 2);
    handle(a, 0x0b, msg(0x0b, {0}, {"all: hi"}));
    mpFake().now += 999;
    handle(a, 0x0b, msg(0x0b, {0}, {"all: again"}));
    auto got = sent(c, WIRE_TEXT);
    ASSERT_EQ(1u, got.size());
    EXPECT_STREQ("p11: hi", reinterpret_cast<const char*>(got[0].data() + 1));
    mpFake().now += 1;
    handle(a, 0x0b, msg(0x0b, {0}, {"again"}));
    EXPECT_EQ(2u, sent(c, WIRE_TEXT).size());

    // A kind-4 text from team 1 is sent to team 1 only, as kind 1; sound escapes are stripped.
    mpFake().now += 1000;
    handle(a, 0x0b,
           msg(0x0b, {4},
               {"\x07"
                "0Ago"}));
    EXPECT_EQ(2u, sent(c, WIRE_TEXT).size());
    got = sent(b, WIRE_TEXT);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(1, got[2][0]);
    EXPECT_STREQ("p11: go", reinterpret_cast<const char*>(got[2].data() + 1));

    // A hundred texts within one second: one relayed.
    mpFake().now += 1000;
    for (int i = 0; i < 100; ++i) handle(a, 0x0b, msg(0x0b, {0}, {"spam"}));
    EXPECT_EQ(3u, sent(c, WIRE_TEXT).size());
}

// A player's sound escapes never reach the others: the relay drops what the receiving client's
// reading drops, the code's digits included, and a cut escape ends the text.
TEST_F(HandlerTest, RelayedTextLosesWholeSoundEscapes) {
    ServerPlayer* a = player(11, 1, 1);
    ServerPlayer* c = player(13, 3, 2);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\x07"
                  "01b",
                  "p11: ab"},
                 {"x\x07"
                  "fFy\x07"
                  "00z",
                  "p11: xyz"},
                 {"a\x07", "p11: a"},
                 {"a\x07"
                  "1",
                  "p11: a"},
                 {"a\x07"
                  "1zb",
                  "p11: a"},
                 {"plain", "p11: plain"}};
    size_t seen = 0;
    for (const auto& t : cases) {
        mpFake().now += 1000;
        handle(a, 0x0b, msg(0x0b, {0}, {t.in}));
        const auto got = sent(c, WIRE_TEXT);
        ASSERT_EQ(++seen, got.size()) << t.out;
        EXPECT_STREQ(t.out, reinterpret_cast<const char*>(got.back().data() + 1));
    }
}

TEST_F(HandlerTest, TextKindRule) {
    struct Case {
        int32_t kind, team;
        bool host;
        int32_t want;
    };
    const Case cases[] = {{0, 1, false, 0}, {3, 1, false, 0}, {7, 1, false, 0}, {7, 1, true, 7}, {2, 3, false, 2},
                          {4, 1, false, 5}, {5, 2, false, 4}, {4, 3, false, 2}, {9, 2, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.want, server_TextKind(c.kind, c.team, c.host)) << c.kind << "/" << c.team;
}

TEST_F(HandlerTest, MuteAnswers) {
    ServerPlayer* a = player(21, 1, 1);
    ServerPlayer* b = player(22, 2, 1);
    ASSERT_EQ(2, b->slot);
    ServerPlayer* c = player(23, 3, 1);
    ASSERT_EQ(3, c->slot);
    handle(a, 0x14, msg(0x14, {3, 1}));
    handle(a, 0x14, msg(0x14, {3, 1}));
    handle(a, 0x14, msg(0x14, {3, 2}));
    handle(a, 0x14, msg(0x14, {0, 1}));
    handle(a, 0x14, msg(0x14, {40, 1}));  // no player there: no answer
    auto got = sent(a, 0x19);
    ASSERT_EQ(4u, got.size());
    const int want[] = {27, 28, 29, 31};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(want[i], got[size_t(i)][0]);
    EXPECT_EQ(2, a->mute[3]);
    EXPECT_EQ(0, a->mute[0]);
}

TEST_F(HandlerTest, FireRateLimitRule) {
    const std::pair<uint32_t, int32_t> limits[] = {{0, 150},    {620, 150},  {621, 150},   {2480, 127},
                                                   {4340, 103}, {4341, 103}, {100000, 103}};
    for (auto [frames, limit] : limits) EXPECT_EQ(limit, server_FireRateLimit(frames)) << frames;
    EXPECT_EQ(0, server_FireRatePercent(620, 930));
    EXPECT_EQ(104, server_FireRatePercent(5000, 5200));
}

TEST_F(HandlerTest, FireRatePuntsOnlyAfterTheWatchWarmsUp) {
    server_State.gameOn = 1;
    struct Case {
        uint32_t watchedMs;  // since the watch started
        int percent;
        bool punted;
    };
    // 620 frames are 10000 ms; 4340 frames 70000 ms.
    const Case cases[] = {{10000, 149, false}, {80000, 102, false}, {80000, 104, true}};
    uint32_t id = 30;
    for (const Case& c : cases) {
        ++id;
        ServerPlayer* p = player(id, int32_t(id), 1);
        server_SetFireWatch(p, 1);
        mpFake().now += c.watchedMs;
        const uint32_t serverFrames = c.watchedMs * 62 / 1000;
        const uint32_t fireTime = p->fireWatch.key + (serverFrames * uint32_t(c.percent) + 99) / 100;
        handle(p, 0x03, msg(0x03, {int32_t(fireTime), int32_t(id), 1, 1}));
        EXPECT_EQ(c.punted, p->punted != 0) << c.percent;
        EXPECT_EQ(c.punted, server_IsParked(p)) << c.percent;
    }
    ASSERT_GT(server_State.logLineCount, 0);
    EXPECT_NE(nullptr, std::strstr(server_State.logLines[server_State.logLineCount - 1], "bad weapon fire rate"));
    EXPECT_EQ(3, srvfire_State.requests);
}

TEST_F(HandlerTest, OthersPersonsAreRefused) {
    server_State.gameOn = 1;
    ServerPlayer* a = player(41, 1, 1);
    ServerPlayer* b = player(42, 2, 1);
    server_SetFireWatch(a, 1);
    mpFake().now += 600;
    handle(a, 0x03, msg(0x03, {int32_t(a->fireWatch.key + 1), 2}));
    EXPECT_EQ(0, srvfire_State.requests);
    std::vector<int32_t> drop(18, 0);
    drop[8] = 2;  // owner: the other player's person
    drop[9] = 5;  // a reply is asked for
    a->person->flags |= DCB_DESTROYED;
    handle(a, 0x18, msg(0x18, drop));
    EXPECT_EQ(0u, sent(a, 0x35).size());
    handle(a, 0x25, msg(0x25, {2, 1}));
    EXPECT_EQ(0u, sent(b, 0x46).size());
    const uint8_t event[4] = {2, 0, 1, 0};
    handle(a, 0x0a, std::vector<uint8_t>(event, event + 4));
    EXPECT_EQ(4u, srvmsg_State.refused);
}

TEST_F(HandlerTest, DroppedObjectsNeedAnEnabledItemNearby) {
    ServerPlayer* a = player(51, 1, 1);
    // Item 65535 does not exist; an item placed 1 km away is out of reach.
    handle(a, 0x0f, msg(0x0f, {65535, 0, 0, 0}));
    handle(a, 0x0f, msg(0x0f, {0, 1000 << 16, 0, 0}));
    EXPECT_EQ(0, dcb_Arrays.itemCount);
    EXPECT_EQ(2u, srvmsg_State.refused);
}

TEST_F(HandlerTest, ReloadRelayIsCapped) {
    ServerPlayer* a = player(61, 1, 1);
    ServerPlayer* b = player(62, 2, 1);
    std::vector<uint8_t> big(2000, 0);
    big[0] = 1;  // own person
    handle(a, 0x25, big);
    auto got = sent(b, 0x46);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(64u, got[0].size());
}

TEST_F(HandlerTest, ClassesOutsideTheRangeBecomeFive) {
    ServerPlayer* a = player(71, 1, 1);
    a->person->flags |= 0x1000000;  // in the set-up condition
    handle(a, 0x1b, msg(0x1b, {1000}));
    EXPECT_EQ(5, a->charClass);
    handle(a, 0x1b, msg(0x1b, {8}));
    EXPECT_EQ(8, a->charClass);
    handle(a, 0x2f, msg(0x2f, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(5, a->charClass);
    auto got = sent(a, 0x57);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(5, got[0][0]);
    EXPECT_STREQ("WPN_KNIFE", a->weaponNames[0].name);
}

TEST_F(HandlerTest, PartStateRules) {
    ServerPlayer* a = player(81, 1, 1);
    ServerPlayer* b = player(82, 2, 1);
    DCB* o = object(300);
    def_.category = ITEM_BUILDING;  // a building with three doors: parts 1 to 3
    def_.attributes |= ITEMATTR_DOOR;
    def_.kind.doors.numDoors = 3;
    ASSERT_EQ(3, objpart_AttachDoors(o, &def_));
    struct Case {
        int32_t stored, wanted, part, after;
    };
    const Case cases[] = {{0, 2, 1, 0}, {0, 1, 1, 1}, {3, 1, 2, 1}, {1, 2, 1, 1}, {1, 2, 3, 2}};
    size_t n = 0;
    for (const Case& c : cases) {
        objpart_SetState(o, c.part, c.stored);
        handle(a, 0x1a, msg(0x1a, {300, c.wanted, c.part}));
        EXPECT_EQ(c.after, objpart_GetState(o, c.part));
        auto got = sent(b, 0x34);
        ASSERT_EQ(++n, got.size());
        EXPECT_EQ(uint16_t(c.after), get_u16le(got.back().data() + 2));
    }
    handle(a, 0x1a, msg(0x1a, {300, 1, 0}));
    handle(a, 0x1a, msg(0x1a, {3000, 1, 1}));
    EXPECT_EQ(n, sent(b, 0x34).size());
}

TEST_F(HandlerTest, AnswersStayInBounds) {
    ServerPlayer* a = player(91, 1, 1);
    server_BuildGameOverStats(1, 0);
    int32_t size = 0;
    server_GameOverBuffer(&size);
    handle(a, 0x2b, msg(0x2b, {65535}));
    handle(a, 0x20, msg(0x20, {127, 0}));
    handle(a, 0x21, msg(0x21, {-5, 0}));
    handle(a, 0x28, msg(0x28, {0, -1, 9999}));
    auto got = sent(a, 0x53);
    ASSERT_EQ(1u, got.size());
    // An offset past the record is clamped to its end: an empty piece.
    WirePiece piece{};
    ASSERT_EQ(0, wire_ReadStatsPiece(got[0].data(), int(got[0].size()), &piece));
    EXPECT_EQ(uint32_t(size), piece.total);
    EXPECT_EQ(uint32_t(size), piece.offset);
    EXPECT_EQ(0, piece.length);
    EXPECT_FALSE(a->punted);
    EXPECT_EQ(3u, srvmsg_State.refused);
}

TEST_F(HandlerTest, PingLimitsFromTheTwentyFirst) {
    ServerPlayer* a = player(95, 1, 1);
    // The operator's low-ping limit of 50 ms, as "kqv.cfg" holds it, taken up as the game starts.
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::writeSettings("kqv.cfg", fixtures::settingsLines({"version = 8", "dominpingcheck = 1",
                                                                            "minping = 50", "domaxpingcheck = 0"})));
    cfg_Read();
    fe_ApplySessionOptions();
    for (int i = 0; i < 20; ++i) handle(a, 0x2c, msg(0x2c, {int32_t(mpFake().now), 0}));
    EXPECT_EQ(0u, sent(a, 0x2a).size());
    handle(a, 0x2c, msg(0x2c, {int32_t(mpFake().now), 0}));
    auto got = sent(a, 0x2a);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(4, got[0][0]);
    handle(a, 0x2c, msg(0x2c, {int32_t(mpFake().now - 80), 0}));
    EXPECT_EQ(0, a->pingLimitCounts[0]);
    EXPECT_EQ(80u, a->lastPing);
    handle(a, 0x2c, msg(0x2c, {1234, 1}));
    got = sent(a, 0x54);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(1234u, get_u32le(got[0].data()));
    cfg_SetDefaults();
    fe_ApplySessionOptions();
}

// A flood of relayed messages from one client reaches the others at a bounded rate.
TEST_F(HandlerTest, RelaysPerSecondAreBounded) {
    ServerPlayer* a = player(111, 1, 1);
    ServerPlayer* b = player(112, 2, 1);
    for (int i = 0; i < 100; ++i) handle(a, 0x1d, msg(0x1d, {i}));
    EXPECT_EQ(size_t(kServerRelaysPerSecond), sent(b, 0x39).size());
    EXPECT_EQ(0, b->connection.overflowed);
    mpFake().now += 1000;
    handle(a, 0x1d, msg(0x1d, {7}));
    EXPECT_EQ(size_t(kServerRelaysPerSecond) + 1, sent(b, 0x39).size());
}

TEST_F(HandlerTest, FireMissionsAndTheirMarkedPoints) {
    ServerPlayer* a = player(101, 1, 1);
    ServerPlayer* b = player(102, 2, 2);
    server_FireMissions = 1;
    handle(a, 0x10, {});
    handle(b, 0x10, {});
    ASSERT_EQ(1u, sent(a, 0x1f).size());
    EXPECT_EQ(1, sent(a, 0x1f)[0][0]);
    ASSERT_EQ(1u, sent(b, 0x1f).size());
    EXPECT_EQ(0, sent(b, 0x1f)[0][0]);
    EXPECT_EQ(0, server_FireMissions);
    // Only the player whose request is pending moves the strike.
    handle(b, 0x11, msg(0x11, {10, 20}));
    EXPECT_EQ(0, srvmsg_State.markedCountdown);
    handle(a, 0x11, msg(0x11, {10, -20}));
    EXPECT_EQ(64, srvmsg_State.markedCountdown);
    EXPECT_EQ(10 << 16, srvmsg_State.markedPoint[0]);
    EXPECT_EQ(-20 * 65536, srvmsg_State.markedPoint[1]);
    for (int i = 0; i < 1280; ++i) server_TickFireMissions();
    handle(a, 0x11, msg(0x11, {1, 1}));
    EXPECT_EQ(10 << 16, srvmsg_State.markedPoint[0]);
}

// A seat request from a client is performed on the host and told to the in-game clients; a refusal
// is undone on all of them; a link query is answered to the asker alone.
TEST_F(HandlerTest, SeatMessagesTravelThroughTheTable) {
    seat_Reset();
    seatnet_Install();
    ServerPlayer* a = player(111, 1, 1);
    ServerPlayer* b = player(112, 2, 2);
    ItemDef gunDef{};
    gunDef.attributes = ITEMATTR_PLAYERCONTROL;
    DCB* gun = object(DCB_PEOPLE);
    gun->def = &gunDef;
    dcb_Arrays.itemCount = 1;
    const std::vector<uint8_t> enterA = {0x01, 0x00, 0x00, 0x01, 0x01, 0x01};
    handle(a, 0x26, {enterA.begin(), enterA.begin() + 5});  // cut short: nothing
    EXPECT_EQ(nullptr, gun->rider.get());
    handle(a, 0x26, enterA);
    EXPECT_EQ(a->person, gun->rider.get());
    for (ServerPlayer* p : {a, b}) EXPECT_EQ(std::vector<std::vector<uint8_t>>{enterA}, sent(p, 71));
    const std::vector<uint8_t> enterB = {0x02, 0x00, 0x00, 0x01, 0x01, 0x01};
    handle(b, 0x26, enterB);
    EXPECT_EQ(a->person, gun->rider.get());
    for (ServerPlayer* p : {a, b}) EXPECT_EQ(std::vector<std::vector<uint8_t>>{enterB}, sent(p, 72));
    handle(b, 0x2a, {0x00, 0x01});
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}}), sent(b, 82));
    EXPECT_TRUE(sent(a, 82).empty());
    handle(b, 0x27, {0x01, 0x00, 0x00, 0x01, 0x00, 0x01});  // another's person: refused
    EXPECT_EQ(a->person, gun->rider.get());
    handle(a, 0x27, {0x01, 0x00, 0x00, 0x01, 0x00, 0x01});
    EXPECT_EQ(nullptr, gun->rider.get());
    EXPECT_EQ(2u, sent(b, 72).size());
    seat_Reset();
}

}  // namespace

namespace {

// Weapon records set up for one test and put back afterwards.
class WeaponRecords {
public:
    WeaponDef* set(int32_t index, const char* name, int32_t category, int32_t rank, uint32_t classFilter) {
        WeaponDef* d = wpn_GetRecord(index);
        kept_.emplace_back(index, *d);
        *d = WeaponDef{};
        std::strcpy(d->name, name);
        d->category = category;
        d->rank = rank;
        d->classFilter = classFilter;
        d->clipSize = -1;
        d->roundType = -1;
        return d;
    }
    ~WeaponRecords() {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) *wpn_GetRecord(it->first) = it->second;
    }

private:
    std::vector<std::pair<int32_t, WeaponDef>> kept_;
};

// Item definitions for one test: index 0 empty, then the ones added.
struct ItemDefs {
    ItemDefs() {
        itemdef_FreeAll();
        itemdef_Grow();
    }
    ~ItemDefs() { itemdef_FreeAll(); }
    ItemDef* add(int32_t id) {
        ItemDef* d = itemdef_Grow();
        d->id = id;
        std::snprintf(d->name, sizeof d->name, "item%d", int(id));
        return d;
    }
};

TEST_F(HandlerTest, NextRoundWaitsTheWeaponsCycleAndDrawsTheClientsSpread) {
    server_State.gameOn = 1;
    WeaponRecords weapons;
    WeaponDef* rifle = weapons.set(9, "WPN_TEST_RIFLE", 1, 0, 0xF);
    rifle->fireCycle = 20;
    rifle->roundType = 1;
    // Fire flags bit 0: the index names ammunition; the shot waits the cycle of the weapon held.
    struct Case {
        int32_t flags, index, held;
        uint32_t delay;
    };
    const Case cases[] = {{0, 9, 0, 20}, {1, 1, 0, 0}, {1, 1, 9, 20}};
    int32_t id = 90;
    for (const Case& c : cases) {
        ++id;
        ServerPlayer* p = player(uint32_t(id), id, 1);
        wpn_InitSlot(&p->weapons.slots[25], rifle, p->person);
        p->person->weapon_index = c.held;
        server_SetFireWatch(p, 1);
        const uint32_t fireTime = p->fireWatch.key + 1;
        handle(p, 0x03, msg(0x03, {int32_t(fireTime), id, c.flags, c.index, 0x12345}));
        EXPECT_EQ(fireTime + c.delay, p->fireWatch.nextAllowed) << c.flags << " " << c.held;
        // The round made remembers the client's seed for the relay.
        EXPECT_EQ(0x12345u, srvfire_State.ring[srvfire_State.writeIndex - 1].seed) << c.flags;
    }
    // The shot by weapon ran the weapon's fire action, which came back as the server's own request.
    EXPECT_EQ(4, srvfire_State.requests);
    EXPECT_EQ(3, srvfire_State.fillCount);
}

TEST_F(HandlerTest, DroppedWeaponCarriesItsAmmunitionAndArmsItsPickup) {
    static int spawned;
    spawned = 0;
    ItemDefs items;
    ItemDef* pickup = items.add(700);
    pickup->spawn = [](DCB*) { ++spawned; };
    WeaponRecords weapons;
    weapons.set(12, "WPN_TEST_PISTOL", 2, 0, 0xF);
    ServerPlayer* a = player(111, 1, 1);
    a->person->flags |= DCB_DESTROYED;
    // item 700, weapon 12, six amounts (one negative), owner: own person, no reply, at the person.
    handle(a, 0x18, msg(0x18, {700, 12, 7, -3, 0, 2, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 44}));
    ASSERT_EQ(1, dcb_Arrays.itemCount);
    const DCB& dropped = dcb_Arrays.items[0];
    EXPECT_EQ(12, dropped.weapon_index);
    EXPECT_EQ(44, dropped.goal_ref);
    EXPECT_EQ((std::vector<int32_t>{7, 0, 0, 2, 0, 0, 12}),
              std::vector<int32_t>(dropped.net_words, dropped.net_words + 7));
    EXPECT_EQ(1, spawned);
    // A thrown object carries none of it.
    a->person->flags &= ~uint32_t(DCB_DESTROYED);
    handle(a, 0x0f, msg(0x0f, {700, 0, 0, 0}));
    ASSERT_EQ(2, dcb_Arrays.itemCount);
    EXPECT_EQ(0, dcb_Arrays.items[1].weapon_index);
    EXPECT_EQ(0, dcb_Arrays.items[1].net_words[6]);
    EXPECT_EQ(2, spawned);
}

// A weapon picked up leaves every other player's world with one removal message, not two.
TEST_F(HandlerTest, APickedUpWeaponIsRemovedOnceForEveryone) {
    ItemDefs items;
    items.add(700);
    WeaponRecords weapons;
    weapons.set(12, "WPN_TEST_PISTOL", 2, 0, 0xF);
    ServerPlayer* a = player(111, 1, 1);
    ServerPlayer* b = player(112, 2, 2);
    a->person->flags |= DCB_DESTROYED;
    handle(a, 0x18, msg(0x18, {700, 12, 7, 0, 0, 2, 0, 0, 1, -1}));
    ASSERT_EQ(1, dcb_Arrays.itemCount);
    a->person->flags &= ~uint32_t(DCB_DESTROYED);
    handle(a, WIRE_C_PICK_UP, msg(WIRE_C_PICK_UP, {DCB_PEOPLE}));
    EXPECT_EQ(0, dcb_Arrays.items[0].def_index) << "the weapon is taken";
    EXPECT_EQ(1u, sent(b, WIRE_OBJECT_REMOVED).size());
}

TEST_F(HandlerTest, LoadoutFollowsClassAvailabilityAndTheWeaponsThatTravelWithIt) {
    ItemDefs items;
    items.add(4200);  // class 5's desert camouflage
    charattr_Reset();
    charattr_State.table[4] = CharAttr{1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 4200, 0}, 0};
    WeaponRecords weapons;
    WeaponDef* rifle = weapons.set(20, "WPN_TEST_RIFLE", 1, 0, 0xF);
    rifle->loadoutSubclasses = 1;  // its launcher travels with it
    weapons.set(21, "WPN_TEST_LAUNCHER", 1, 1, 0xF);
    weapons.set(22, "WPN_TEST_SMG", 2, 0, 0x2);  // medics only
    weapons.set(24, "WPN_TEST_SCOPE", 4, 0, 0xF);
    WeaponDef* grenade = weapons.set(23, "WPN_TEST_GRENADE", 3, 0, 0xF);
    grenade->ammoClass = 7;
    grenade->startRounds = 4;
    int32_t availability[60];
    std::fill(std::begin(availability), std::end(availability), 1);
    availability[24] = 2;  // only in the set-up condition
    server_SetWeaponAvailability(availability);

    ServerPlayer* a = player(121, 1, 1);
    a->playFlags |= 2;  // entered during the start delay: the choice is still open
    handle(a, 0x2f, msg(0x2f, {5, 20, 22, 24, 23, 0, 0, 10, 1, 1}));
    EXPECT_EQ(5, a->charClass);
    EXPECT_EQ(5, a->person->player_index);
    EXPECT_EQ(itemdef_FindById(4200), a->person->def_index);
    const char expected[] = "WPN_KNIFE\0WPN_TEST_RIFLE\0WPN_TEST_LAUNCHER\0WPN_TEST_GRENADE\0";
    EXPECT_EQ(0, std::memcmp(expected, a->loadout, sizeof expected));
    EXPECT_EQ(0, a->loadout[sizeof expected]);
    EXPECT_EQ(4, a->pools.pools[7]);  // 10 asked, the class starts with 4
    auto got = sent(a, 0x57);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ((std::vector<uint8_t>{5, 20, 0, 0, 4, 1, 1, 23, 0, 0}), got[0]);

    // Now in the game with the choice closed: only the summary goes out, nothing changes.
    handle(a, 0x2f, msg(0x2f, {8, 22, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(5, a->charClass);
    EXPECT_EQ(2u, sent(a, 0x57).size());
    server_SetWeaponAvailability(nullptr);
    charattr_Reset();
}

// A player who joins the running mission gets a person, which the single-play tally counts as it
// counts the mission's own: an enemy by its side. Without a running game nobody is spawned.
TEST_F(HandlerTest, APersonAddedDuringTheMissionCountsInTheTally) {
    ItemDefs items;
    items.add(4200);  // class 5's desert camouflage
    charattr_Reset();
    charattr_State.table[4] = CharAttr{1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 4200, 0}, 0};
    srvtally_Reset();
    const struct {
        int32_t gameOn;
        uint8_t team;
        int32_t enemies;
    } cases[] = {{0, 2, 0}, {1, 1, 0}, {1, 2, 1}};
    uint32_t id = 140;
    for (const auto& c : cases) {
        server_State.gameOn = c.gameOn;
        ServerPlayer* p = add(++id, "late");
        p->team = c.team;
        p->charClass = 5;
        const int32_t before = srvtally_State.enemyTotal;
        server_AnnouncePlayer(p);
        EXPECT_EQ(c.gameOn != 0, p->person != nullptr) << int(id);
        EXPECT_EQ(before + c.enemies, srvtally_State.enemyTotal) << int(id);
    }
    // The objective list the tally counts is the loaded mission's win list.
    world_State.missionHeader.raw[188] = 4;
    world_State.missionHeader.raw[189] = 9;
    world_State.missionHeader.raw[190] = 255;
    server_TallyMissionPeople(server_MissionObjectiveList(), kTallyObjectiveSlots);
    EXPECT_EQ(2, srvtally_State.objectiveSlots);
    world_State.missionHeader = MissionHeader{};
    srvtally_Reset();
    charattr_Reset();
}

TEST_F(HandlerTest, MedicCallPlaysTheMedicSoundAtTheCaller) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::writeTextBank("medtext.bin", {{"Server", {{"STRSRV_MEDREQ", "%s needs a medic"}}}}));
    TextBank* kept = text_State.gameBank;
    text_State.gameBank = text_LoadBank("medtext.bin", 4096);
    ASSERT_NE(nullptr, text_State.gameBank);
    ServerPlayer* a = player(131, 1, 1);
    ServerPlayer* b = player(132, 2, 2);
    a->woundCountdown = 5;
    a->person->pos[0] = 3 << 16;
    handle(a, 0x2e, {});
    EXPECT_TRUE(sent(b, 0x31).empty());  // no medic sound defined
    std::strcpy(srvmsg_State.medicSound, "MEDIC_CALL");
    handle(a, 0x2e, {});
    auto got = sent(b, 0x31);
    ASSERT_EQ(1u, got.size());
    uint8_t expected[32];
    const int32_t at[3] = {3 << 16, 0, 0};
    const int n = server_PackSound(expected, sizeof expected, 1, "MEDIC_CALL", at);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + n), got[0]);
    mem_Free(text_State.gameBank);
    text_State.gameBank = kept;
}

// An emote key of the open emote menu sends message 19 with the number as a 16-bit value, and the
// server plays that number to the players in the game as the sender's voice cue.
TEST_F(HandlerTest, EmoteKeySendsItsNumberAsASixteenBitValueThatTheServerRelays) {
    ServerPlayer* a = player(141, 4, 1);
    ServerPlayer* b = player(142, 5, 2);
    client_ClearOutgoing();
    cmdact_State.emoteMenu = 1;
    EXPECT_TRUE(cmd_PromptKey('7'));
    EXPECT_EQ(0, cmdact_State.emoteMenu);
    ASSERT_EQ(1, client_OutgoingCount);
    const ClientMessage& m = client_Outgoing[0];
    EXPECT_EQ(19, m.type);
    ASSERT_EQ(2, m.size);
    EXPECT_EQ(7, m.data[0]);
    EXPECT_EQ(0, m.data[1]);
    handle(a, m.type, std::vector<uint8_t>(m.data, m.data + m.size));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{7, 4}}), sent(b, 0x29));
    client_ClearOutgoing();
}

}  // namespace
