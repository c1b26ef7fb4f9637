// Server handler figures: valid client messages of the kinds a playing client sends most (clock
// reports, pings, checksum answers, byte lists, clock echoes) decoded and handled through the
// server's handler index for an in-game player of a dedicated host.
#include "multiplayer/server_handlers.h"
#include "mp_peer.h"
#include "multiplayer/client.h"
#include "multiplayer/mpwire_client.h"
#include "multiplayer/score.h"
#include "multiplayer/server.h"
#include "multiplayer/server_player.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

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

void BM_ValidClientMessages(benchmark::State& state) {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = benchhd_Receive;
    driver.sendToPlayer = benchhd_Send;
    driver.playerName = benchhd_Name;
    fixtures::mppeer_StartHost(&driver, 8);
    ServerAddRecord add{};
    add.networkId = 5;
    ServerPlayer* p = server_PlayerAdd(&add);
    server_SetPlayerState(p, SPS_IN_GAME);
    p->fireWatch.on = 1;
    p->fireWatch.key = 1;
    const struct {
        int type;
        std::vector<uint8_t> payload;
    } messages[] = {
        {0x34, benchhd_Message(0x34, {5000})},    {0x2c, benchhd_Message(0x2c, {100, 0})},
        {0x1c, benchhd_Message(0x1c, {1234})},    {0x35, {1, 2, 3, 4, 5, 6}},
        {0x05, benchhd_Message(0x05, {0, 1000})}, {0x37, benchhd_Message(0x37, {6000})},
        {0x2c, benchhd_Message(0x2c, {200, 0})},  {0x34, benchhd_Message(0x34, {7000})},
    };
    const MsgHandler* const* index = server_State.handlerIndex;
    for (auto _ : state) {
        for (const auto& m : messages) index[m.type]->handler(p, m.payload.data(), static_cast<int>(m.payload.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 8);
    server_Stop();
    server_Reset();
    srvmsg_Reset();
    net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
    net_Reset();
    netmode_Reset();
    client_HasLocalPlayer = 1;
}
BENCHMARK(BM_ValidClientMessages);

PlayerStats g_benchTeams[3];
PlayerStats* benchhd_Team(int32_t side) { return side >= 0 && side < 3 ? &g_benchTeams[side] : nullptr; }

// The scoring core: a team kill with the vudavo bonus at 500 units, counted for both parties.
void BM_ScoreEvent(benchmark::State& state) {
    static ScoreRule table[kScoreRuleCount];
    score_BuildTable(table);
    PlayerStats killer{}, victim{};
    ScoreParty a{}, b{};
    a.player = &killer;
    a.team = &g_benchTeams[1];
    a.side = 1;
    a.flags = 0x100;
    b.player = &victim;
    b.team = &g_benchTeams[2];
    b.side = 2;
    b.pos[0] = 500 << 16;
    int32_t bonus = 0, n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(score_EventParties(&table[1], 1, &a, SCORE_EV_KILL, &b, benchhd_Team, &bonus));
        // The counters start again long before a word could overflow.
        if (++n == 1 << 20) n = 0, killer = victim = PlayerStats{}, g_benchTeams[1] = g_benchTeams[2] = PlayerStats{};
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreEvent);

}  // namespace
