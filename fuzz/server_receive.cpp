// The server's receive pass against a live player table: records in every state from -1 to 9 and a
// robot; the input's packets arrive from three senders through server_ReceiveAll, then 8 server
// frames run. After each input the table must be consistent and no record that started unadmitted
// may be past state 2 without having echoed its probe.
#include "client/client.h"
#include "mp_peer.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_player.h"

#include "engine/bytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::deque<std::pair<uint32_t, std::vector<uint8_t>>> g_inbox;
std::vector<uint8_t> g_current;
unsigned g_now = 1;
unsigned fuzzClock() { return g_now; }

const uint8_t* fuzzReceive(int* length, uint32_t* sender) {
    if (g_inbox.empty()) return nullptr;
    *sender = g_inbox.front().first;
    g_current = std::move(g_inbox.front().second);
    g_inbox.pop_front();
    *length = static_cast<int>(g_current.size());
    return g_current.data();
}

// Every packet the server sends is a well-formed game packet.
int fuzzSend(uint32_t, const void* data, int n) {
    const auto* p = static_cast<const uint8_t*>(data);
    check(n >= 8 && n <= MSG_PACKET_MAX);
    if (get_u32le(p) == 0) check((n - 8) % 4 == 0 && n <= MSG_RESEND_REQUEST_MAX);
    else check(msg_Dispatch(nullptr, nullptr, 0, nullptr, nullptr, p + 8, n - 8, 0) == 0);
    return 0;
}

const char* fuzzName(uint32_t) { return "fuzz"; }

void setUpServer() {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = fuzzReceive;
    driver.sendToPlayer = fuzzSend;
    driver.playerName = fuzzName;
    msg_SetClock(fuzzClock);
    fixtures::mppeer_StartHost(&driver, 14);
    server_State.randomState = 1;
    // Senders 1..3 are network players in states 1 (joining), 2 (probed) and 8 (in game); the
    // others fill the states from -1 to 9.
    for (uint32_t id = 1; id <= 13; ++id) {
        ServerAddRecord add{};
        add.networkId = id;
        ServerPlayer* p = server_PlayerAdd(&add);
        check(p != nullptr);
        const int32_t state = id == 1 ? 1 : id == 2 ? 2 : id == 3 ? 8 : static_cast<int32_t>(id) - 5;
        server_SetPlayerState(p, state);
    }
    server_AddRobot();
}

void checkTable(uint32_t joiningEchoes) {
    ServerPlayerTable* t = server_Table();
    check(t && t->inUse.count + t->free.count == t->count);
    int32_t inUse = 0;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) check(p->inUse), ++inUse;
    check(inUse == t->inUse.count);
    ServerPlayer* joining = server_FindPlayerByNetId(1);
    if (joining) check(joining->state <= SPS_ADMITTED || (joining->state == SPS_MEASURED && joiningEchoes > 0));
}

}  // namespace

// Input: records {u8 sender (mod 3, + 1), u16 length, packet bytes}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpServer();
    ByteReader r(data, size);
    while (r.remaining() >= 3) {
        const uint32_t sender = r.u8() % 3 + 1;
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        g_inbox.push_back({sender, std::vector<uint8_t>(bytes, bytes + n)});
    }
    server_ReceiveAll();
    ServerPlayer* joining = server_FindPlayerByNetId(1);
    const uint32_t echoes = joining ? joining->probe.probesReceived : 0;
    for (int i = 0; i < 8; ++i) {
        g_now += 16;
        server_Frame();
    }
    checkTable(echoes);
    g_inbox.clear();
    server_Stop();
    server_Reset();
    return 0;
}
