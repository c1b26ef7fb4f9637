// The server frame's periodic messages: the score table's ranking and team part by game type, the
// link probe repeated to a player that stays unmeasured (and held off at the mission's start), and
// the flag states resent one flag a second in turn.
#include "server_fixture.h"

#include <cstring>

#include "net/msg.h"
#include "server/game_info.h"
#include "server/objnet.h"
#include "server/server_frame.h"
#include "server/server_kill.h"
#include "server/server_relay.h"
#include "server/server_scores.h"
#include "server/team_stats.h"
#include "wire/mpwire.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"

namespace {

enum SpDef { kSpUnused, kSpSoldier, kSpRedFlag, kSpBlueFlag, kSpDefs };

struct SpServer : MpServer {
    void SetUp() override {
        MpServer::SetUp();
        itemdef_FreeAll();
        const int32_t ids[kSpDefs] = {0, 10, 4091, 4093};
        for (int32_t id : ids) {
            ItemDef* d = itemdef_Grow();
            d->id = id;
            d->category = id == 10 ? ITEM_PERSON : 6;
            d->hp = 10;
        }
        itemdef_Get(kSpSoldier)->netstate = objnet_PlayerState;
        ASSERT_EQ(1, dcb_AllocArrays());
        world_ClearAll();
        server_State.gameOn = 1;
        server_ResetFrameTimers();
    }
    void TearDown() override {
        server_State.settings.gameType = 0;
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
        srvframe_Reset();
        MpServer::TearDown();
    }
    static DCB* place(DCB* o, int32_t def) {
        o->def_index = def;
        o->def = itemdef_Get(def);
        return o;
    }
    ServerPlayer* inGame(uint32_t id, int32_t person, int32_t kills, uint8_t team) {
        ServerPlayer* p = add(id, ("p" + std::to_string(id)).c_str());
        p->person = place(&dcb_Arrays.people[person], kSpSoldier);
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, person + 1);
        p->team = team;
        p->stats.word(STATS_ENEMY_KILLS) = kills;
        server_SetPlayerState(p, SPS_IN_GAME);
        return p;
    }
    static WireScoreList table() {
        uint8_t b[1024];
        const int32_t n = server_BuildScoreTable(b, sizeof b);
        WireScoreList m{};
        EXPECT_EQ(0, wire_ReadScoreList(b, n, &m));
        return m;
    }
    static int count(ServerPlayer* p, int type) {
        int n = 0;
        for (MsgNode* node = p->connection.queue.first; node; node = node->next) n += node->type == type;
        return n;
    }
};

TEST_F(SpServer, ScoreTableRanksByTheGameTypeAndCarriesItsTeamPart) {
    inGame(11, 1, 3, 1);
    inGame(12, 2, 7, 2);
    ServerPlayer* idle = add(13, "loading");  // not in the game: not listed
    ASSERT_NE(nullptr, idle);
    server_TeamStats(1)->word(STATS_ENEMY_KILLS) = 3;
    server_TeamStats(2)->word(STATS_ENEMY_KILLS) = 7;
    server_TeamStats(1)->word(STATS_FLAGS_CAPTURED) = 2;
    const struct {
        int32_t type;
        uint8_t flags;
        int8_t teams;
        int16_t firstScore;  // the best player's score by the type's rule
        uint8_t teamByte;    // team 1's byte
    } cases[] = {
        {0, 0, -1, 7, 0},  // deathmatch: kills, no team part
        {1, 1, 2, 7, 0},   // team deathmatch: records 0..2, team n in record n
        {4, 2, -1, 0, 0},  // king of the hill: hold time (none yet), no team part
        {7, 1, 2, 0, 2},   // capture the flag: flags captured, team 1's flag byte
    };
    for (const auto& c : cases) {
        server_State.settings.gameType = c.type;
        const WireScoreList m = table();
        EXPECT_EQ(c.flags, m.listFlags) << c.type;
        ASSERT_EQ(2, m.count) << c.type;
        EXPECT_EQ(c.firstScore, m.entries[0].a) << c.type;
        if (c.type == 0 || c.type == 1) {
            EXPECT_EQ(2, m.entries[0].person) << "the player with more kills ranks first";
            EXPECT_EQ(1, m.entries[1].person);
        }
        EXPECT_EQ(c.teams, m.teams) << c.type;
        if (c.teams >= 0) {
            EXPECT_EQ(c.teamByte, m.teamRecords[1].c) << c.type;
            EXPECT_EQ(0, m.teamRecords[0].a) << "record 0 holds no team";
            if (c.type == 1) {
                EXPECT_EQ(3, m.teamRecords[1].a);
                EXPECT_EQ(7, m.teamRecords[2].a);
            }
        }
    }
}

TEST_F(SpServer, AnUnmeasuredPlayerGetsItsProbeAgainAfterTheHoldOff) {
    server_SetNetworked(1);
    ServerPlayer* waiting = add(21, "waiting");
    ServerPlayer* measured = add(22, "measured");
    server_SetPlayerState(waiting, SPS_ADMITTED);
    server_SetPlayerState(measured, SPS_MEASURED);
    const int before = count(waiting, WIRE_PROBE);
    // The first block falls inside the mission's hold-off, the next one finds the probe unanswered
    // and marks it pending, the one after sends it.
    frames(62 + 1);
    EXPECT_EQ(before, count(waiting, WIRE_PROBE)) << "held off, then pending";
    frames(62);
    EXPECT_EQ(before + 1, count(waiting, WIRE_PROBE));
    EXPECT_EQ(uint32_t(WIRE_PROBE_SIZE), waiting->probe.bytesSent);
    EXPECT_NE(nullptr, waiting->probe.samples);
    EXPECT_EQ(0, count(measured, WIRE_PROBE));
}

TEST_F(SpServer, FlagStatesGoOutOneFlagASecondInTurn) {
    server_SetNetworked(1);
    ServerPlayer* p = inGame(31, 1, 0, 1);
    place(&dcb_Arrays.items[1], kSpRedFlag);
    place(&dcb_Arrays.items[2], kSpSoldier);  // not a flag
    place(&dcb_Arrays.items[4], kSpBlueFlag);
    dcb_Arrays.itemCount = 6;
    std::vector<int32_t> sent;
    for (int i = 0; i < 3; ++i) {
        server_RefreshFlagState();
        for (MsgNode* n = p->connection.queue.first; n; n = n->next)
            if (n->type == 0x2b) sent.push_back(get_i16le(n->payload) - DCB_PEOPLE);
        for (MsgNode* n = p->connection.queue.first; n;) {
            MsgNode* next = n->next;
            msg_ReleaseNode(&n);
            n = next;
        }
    }
    EXPECT_EQ((std::vector<int32_t>{1, 4, 1}), sent);
    server_SetNetworked(0);
    server_RefreshFlagState();
    EXPECT_EQ(nullptr, p->connection.queue.first) << "single play sends nothing";
}

// The relay packs the other players' positions against the receiving player's person, the
// reference its player state message carries: a client far from the origin rebuilds them where
// they are.
TEST_F(SpServer, RelayedPositionsAreCompactedAgainstTheReceiversReference) {
    server_SetNetworked(1);
    constexpr int32_t kU = 0x10000;
    ServerPlayer* p = inGame(41, 1, 0, 1);
    ServerPlayer* q = inGame(42, 2, 0, 2);
    p->person->pos[0] = 3000 * kU;
    p->person->pos[1] = -2000 * kU;
    q->person->pos[0] = 3010 * kU + 0x4000;
    q->person->pos[1] = -1995 * kU;
    for (MsgNode* n = p->connection.queue.first; n;) {
        MsgNode* next = n->next;
        msg_ReleaseNode(&n);
        n = next;
    }
    ASSERT_GT(server_SendPlayerStates(p), 1);
    WirePlayerState state{};
    const MsgNode* event = nullptr;
    for (const MsgNode* n = p->connection.queue.first; n; n = n->next) {
        if (n->type == WIRE_PLAYER_STATE) {
            ASSERT_EQ(0, wire_ReadPlayerState(n->payload, n->length, &state));
        }
        if (n->type == 0x12) event = n;
    }
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(uint32_t(p->person->pos[0]), state.reference[0]);
    // {s16 index; u16 id; u8 code 11} then the parented block: s16 parent 0, three compact values.
    ASSERT_GE(event->length, 5 + 2 + 6);
    EXPECT_EQ(2, get_i16le(event->payload));
    EXPECT_EQ(0, get_i16le(event->payload + 5));
    for (int a = 0; a < 2; ++a) {
        const int64_t rebuilt = int64_t(net_UnpackCompact16(get_u16le(event->payload + 7 + 2 * a))) +
                                static_cast<int32_t>(state.reference[a]);
        EXPECT_NEAR(double(q->person->pos[a]), double(rebuilt), double(kU) / 16) << "axis " << a;
    }
}

// The flag-return notices (0x19, codes 35 to 37) in a player's queue, the queue emptied.
int flagReturnNotices(ServerPlayer* p) {
    int n = 0;
    for (MsgNode* node = p->connection.queue.first; node;) {
        MsgNode* next = node->next;
        n += node->type == 0x19 && node->length >= 1 && node->payload[0] >= NOTICE_FLAG_RETURNED &&
             node->payload[0] <= NOTICE_FLAG_RETURNED + 2;
        msg_ReleaseNode(&node);
        node = next;
    }
    return n;
}

// A deathmatch on a map that holds a flag nobody touches: a flag without a kept base counts as at
// base, so no decision ever announces a return.
TEST_F(SpServer, AFlagWithoutABaseNeverAnnouncesAReturn) {
    server_SetNetworked(1);
    ServerPlayer* p = inGame(51, 1, 0, 0);
    DCB* flag = place(&dcb_Arrays.items[1], kSpRedFlag);
    flag->person_ext = nullptr;
    flag->pos[0] = flag->pos[1] = 40 << 16;
    dcb_Arrays.itemCount = 2;
    flagReturnNotices(p);
    int notices = 0;
    for (int decision = 0; decision < 3 * 210; ++decision) {
        class_flag_event(flag, 0, 0);
        notices += flagReturnNotices(p);
    }
    EXPECT_EQ(0, notices);
    EXPECT_EQ(40 << 16, flag->pos[0]) << "it stays where it lies";
}

// A flag dropped away from its base lies still until the host's flag-return setting has run out:
// then it is back at its base and its return is announced once, its countdown starting again.
TEST_F(SpServer, ADroppedFlagsReturnIsAnnouncedOnce) {
    server_SetNetworked(1);
    ServerPlayer* p = inGame(52, 1, 0, 0);
    gameinfo_State.flagReturnTime = 20;
    DCB* flag = place(&dcb_Arrays.items[1], kSpRedFlag);
    dcb_State.personExts[0] = PersonExt{};
    flag->person_ext = &dcb_State.personExts[0];
    flag->person_ext->owner = flag;
    flag->pos[0] = flag->pos[1] = 40 << 16;
    std::memcpy(flag->person_ext->sync_pos, flag->pos, sizeof flag->pos);
    dcb_Arrays.itemCount = 2;
    flag->pos[0] += 20 << 16;  // dropped twenty units off
    flagReturnNotices(p);
    int notices = 0, returnedAt = -1;
    for (int decision = 1; decision <= 5 * 20; ++decision) {
        class_flag_event(flag, 0, 0);
        const int n = flagReturnNotices(p);
        if (n && returnedAt < 0) returnedAt = decision;
        notices += n;
    }
    EXPECT_EQ(1, notices);
    EXPECT_EQ(21, returnedAt) << "the first decision finds it moved, twenty more count down";
    EXPECT_EQ(40 << 16, flag->pos[0]) << "back at its base";
    EXPECT_EQ(20, flag->goal_ref) << "at base its countdown starts again";
    gameinfo_State.flagReturnTime = 0;
}

}  // namespace
