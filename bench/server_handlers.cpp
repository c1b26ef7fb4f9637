// Server handler figures, each timed in batches against a reference in the same run (min and
// median of the batches; messages or events a second from the fastest and the median batch):
//  - BM_ValidClientMessages: 1,024 valid client messages of the kinds a playing client sends most
//    (clock reports, pings, checksum answers, byte lists, clock echoes), framed as they arrive, walked
//    by msg_Dispatch through the server's handler index for an in-game player of a dedicated host
//    with a full table (goal: at least 2 million a second), against msg_Dispatch walking the same
//    bytes into a handler that does nothing;
//  - BM_ScoreEvent: score_Event on the host over persons of a full player table (shots fired, hits,
//    kills with head-shot and knife bonuses, deaths; goal: at least 10 million a second), against
//    score_EventParties, the scoring core, over the same parties resolved once.
#include "server/server_handlers.h"
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "paired.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/team_stats.h"
#include "wire/mpwire_client.h"
#include "world/dcb.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t kBenchhdPlayers = 51;
constexpr int32_t kBenchhdMessages = 1024;
constexpr int32_t kBenchhdEventsPerBatch = 100000;

const uint8_t* benchhd_Receive(int*, uint32_t*) { return nullptr; }
int benchhd_Send(uint32_t, const void*, int) { return 0; }
const char* benchhd_Name(uint32_t) { return "bench"; }

std::vector<uint8_t> benchhd_Message(int type, std::vector<int32_t> values) {
    values.resize(kWireClientValues, 0);
    const char* texts[kWireClientTexts] = {"", ""};
    std::vector<uint8_t> b(64);
    b.resize(static_cast<size_t>(wire_WriteClient(b.data(), 64, type, values.data(), texts)));
    return b;
}

// A dedicated host with a full table of in-game players (network ids 1..50 beside the host's own
// record); stopped and reset when it goes.
struct BenchhdHost {
    std::vector<ServerPlayer*> players;
    BenchhdHost() {
        static NetApiDriver driver{};
        driver.initialise = [] { return 0; };
        driver.receive = benchhd_Receive;
        driver.sendToPlayer = benchhd_Send;
        driver.playerName = benchhd_Name;
        fixtures::mppeer_StartHost(&driver, kBenchhdPlayers);
        for (uint32_t id = 1; id < kBenchhdPlayers; ++id) {
            ServerAddRecord add{};
            add.networkId = id;
            ServerPlayer* p = server_PlayerAdd(&add);
            if (!p) break;
            server_SetPlayerState(p, SPS_IN_GAME);
            p->fireWatch.on = 1;
            p->fireWatch.key = 1;
            players.push_back(p);
        }
    }
    ~BenchhdHost() {
        server_Stop();
        server_Reset();
        srvmsg_Reset();
        net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
        net_Reset();
        netmode_Reset();
        localplayer_State.hasLocalPlayer = 1;
    }
    BenchhdHost(const BenchhdHost&) = delete;
    BenchhdHost& operator=(const BenchhdHost&) = delete;
};

// What a player's handlers queued in answer goes, as the send step would take it.
void benchhd_Drain(ServerPlayer* p) {
    while (MsgNode* n = p->connection.queue.first) msg_ReleaseNode(&n);
    p->connection.hasQueued = 0;
}

void benchhd_Rates(benchmark::State& state, double perBatch) {
    const double best = state.counters["measured_min"], median = state.counters["measured_med"];
    state.counters["per_s_best"] = best > 0 ? perBatch * 1000.0 / best : 0;
    state.counters["per_s_med"] = median > 0 ? perBatch * 1000.0 / median : 0;
}

int g_benchhdWalked = 0;
void benchhd_Nothing(void*, const uint8_t*, int) { ++g_benchhdWalked; }

void BM_ValidClientMessages(benchmark::State& state) {
    BenchhdHost host;
    if (host.players.size() != kBenchhdPlayers - 1) return state.SkipWithError("no full player table");
    // The last record added: a lookup by record walks past every other.
    ServerPlayer* p = host.players.back();
    const std::vector<uint8_t> mix[] = {
        benchhd_Message(0x34, {5000}),    benchhd_Message(0x2c, {100, 0}),
        benchhd_Message(0x1c, {1234}),    {1, 2, 3, 4, 5, 6},
        benchhd_Message(0x05, {0, 1000}), benchhd_Message(0x37, {6000}),
        benchhd_Message(0x2c, {200, 0}),  benchhd_Message(0x34, {7000}),
    };
    const int types[] = {0x34, 0x2c, 0x1c, 0x35, 0x05, 0x37, 0x2c, 0x34};
    std::vector<uint8_t> bytes(size_t(kBenchhdMessages) * (MSG_MAX_HEADER + 64));
    size_t at = 0;
    for (int32_t i = 0; i < kBenchhdMessages; ++i) {
        const std::vector<uint8_t>& m = mix[i % 8];
        at += size_t(msg_PackHeader(bytes.data() + at, MSGF_DEFAULT, types[i % 8], m.data(), int(m.size())));
    }
    bytes.resize(at);
    const int length = static_cast<int>(bytes.size());
    bench::runPairedTimes(
        state,
        [&] {
            benchhd_Drain(p);
            return bench::timeMs([&] {
                msg_Dispatch(&p->connection, server_State.handlerIndex, server_State.handlerIndexLength, nullptr, p,
                             bytes.data(), length, 0);
            });
        },
        [&] {
            return bench::timeMs(
                [&] { msg_Dispatch(nullptr, nullptr, 0, benchhd_Nothing, nullptr, bytes.data(), length, 0); });
        });
    benchmark::DoNotOptimize(g_benchhdWalked);
    benchhd_Rates(state, kBenchhdMessages);
}
BENCHMARK(BM_ValidClientMessages)->Iterations(400)->Unit(benchmark::kMillisecond);

// The events of one batch step, in turn: the common ones of a fight.
struct BenchhdEvent {
    int32_t event;
    bool withOther;
};
constexpr BenchhdEvent kBenchhdEvents[] = {
    {SCORE_EV_SHOT_FIRED, false}, {SCORE_EV_SHOT_FIRED, false}, {SCORE_EV_DAMAGED, true},
    {SCORE_EV_SHOT_FIRED, false}, {SCORE_EV_KILL, true},        {SCORE_EV_DIED, false},
};
constexpr int32_t kBenchhdEventKinds = int32_t(sizeof kBenchhdEvents / sizeof kBenchhdEvents[0]);

void BM_ScoreEvent(benchmark::State& state) {
    BenchhdHost host;
    if (host.players.size() != kBenchhdPlayers - 1) return state.SkipWithError("no full player table");
    ScoreRule table[kScoreRuleCount];
    score_BuildTable(table);
    ScoreRule* const kept = score_State.table;
    score_State.table = table;
    if (!dcb_Arrays.people) dcb_AllocArrays();
    dcb_ClearAll();
    // Every player has a person on side 1 or 2; the two parties are the last two records (a lookup
    // walks the whole table), on opposite sides, 500 units apart.
    for (size_t i = 0; i < host.players.size(); ++i) {
        DCB* person = &dcb_Arrays.people[i];
        person->flags |= DCB_PLAYER_SLOT;
        person->owner_slot = static_cast<uint8_t>(host.players[i]->slot);
        person->side = 1 + int32_t(i % 2);
        host.players[i]->person = person;
    }
    dcb_Arrays.peopleCount = int32_t(host.players.size());
    DCB* killer = host.players[host.players.size() - 2]->person;
    DCB* victim = host.players.back()->person;
    victim->pos[0] = killer->pos[0] + (500 << 16);
    victim->flags |= 0x8000u | 0x10000u;
    const int32_t gameType = 1;
    auto clearStats = [&] {
        for (ServerPlayer* p : host.players) p->stats = PlayerStats{};
        server_ClearTeamStats();
    };
    // The reference's parties, resolved once as score_Event resolves them.
    ScoreParty a{}, b{};
    a.player = &host.players[host.players.size() - 2]->stats;
    a.team = server_TeamStats(killer->side);
    a.side = killer->side;
    a.personIndex = dcb_PersonIndex(killer);
    a.flags = killer->flags;
    b.player = &host.players.back()->stats;
    b.team = server_TeamStats(victim->side);
    b.side = victim->side;
    b.personIndex = dcb_PersonIndex(victim);
    b.flags = victim->flags;
    for (int k = 0; k < 3; ++k) a.pos[k] = killer->pos[k], b.pos[k] = victim->pos[k];
    const ScoreRule* rule = &table[gameType];
    int64_t failed = 0;
    bench::runPairedTimes(
        state,
        [&] {
            clearStats();
            return bench::timeMs([&] {
                for (int32_t i = 0; i < kBenchhdEventsPerBatch; ++i) {
                    const BenchhdEvent& e = kBenchhdEvents[i % kBenchhdEventKinds];
                    failed += score_Event(gameType, killer, e.event, e.withOther ? victim : nullptr) != 0;
                }
            });
        },
        [&] {
            clearStats();
            return bench::timeMs([&] {
                int32_t bonus = 0;
                for (int32_t i = 0; i < kBenchhdEventsPerBatch; ++i) {
                    const BenchhdEvent& e = kBenchhdEvents[i % kBenchhdEventKinds];
                    failed += score_EventParties(rule, gameType, &a, e.event, e.withOther ? &b : nullptr,
                                                 server_TeamStats, &bonus) != 0;
                }
            });
        });
    if (failed) state.SkipWithError("an event was refused");
    benchhd_Rates(state, kBenchhdEventsPerBatch);
    score_State.table = kept;
    dcb_ClearAll();
}
BENCHMARK(BM_ScoreEvent)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
