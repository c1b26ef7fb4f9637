// Server-to-client packets into a live client: joined and waiting for admission, waiting for the
// set-up, or in the game (the input's first byte chooses); the packets arrive from the server's
// link, then 8 client frames run. Every packet the client sends must be a well-formed game packet,
// and the client's state must stay within its bounds.
#include "character/player.h"
#include "client/client.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "net/msg_link.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/mpnet.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr uint32_t kFuzzServerId = 3;

void check(bool ok) {
    if (!ok) std::abort();
}

std::deque<std::vector<uint8_t>> g_inbox;
std::vector<uint8_t> g_current;
unsigned g_now = 1;

const uint8_t* fuzzReceive(int* length, uint32_t* sender) {
    if (g_inbox.empty()) return nullptr;
    *sender = kFuzzServerId;
    g_current = std::move(g_inbox.front());
    g_inbox.pop_front();
    *length = static_cast<int>(g_current.size());
    return g_current.data();
}

int fuzzSendToHost(const void* data, int n) {
    const auto* p = static_cast<const uint8_t*>(data);
    check(n >= 8 && n <= MSG_PACKET_MAX);
    if (get_u32le(p) == 0) check((n - 8) % 4 == 0 && n <= MSG_RESEND_REQUEST_MAX);
    else check(msg_Dispatch(nullptr, nullptr, 0, nullptr, nullptr, p + 8, n - 8, 0) == 0);
    return 0;
}

void setUpClient(int phase) {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = fuzzReceive;
    driver.sendToHost = fuzzSendToHost;
    net_RegisterDriver(NET_DRIVER_SOCKETS, &driver);
    net_SelectDriver(NET_DRIVER_SOCKETS);
    net_State.hostPlayerId = kFuzzServerId;
    msg_SetClock([] { return g_now; });
    server_SetNetworked(1);
    server_SetHost(0);
    mpnet_InstallNetHooks();
    client_Start();
    session_Reset();
    if (phase >= 1) client_State.admissionCode = 1;
    if (phase >= 2) {
        client_State.notInGame = 0;
        localperson_State.object = &dcb_Arrays.people[0];
        dcb_Arrays.people[0].def_index = 1;
        dcb_Arrays.people[0].hit_points = 100;
        dcb_Arrays.peopleCount = 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dcb_AllocArrays();
    return 0;
}

// Input: u8 phase (0 waiting for admission, 1 waiting for the set-up, 2 in game), then records
// {u16 length, packet bytes}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    setUpClient(data[0] % 3);
    ByteReader r(data + 1, size - 1);
    while (r.remaining() >= 2) {
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        g_inbox.emplace_back(bytes, bytes + n);
    }
    client_ReceiveAll();
    for (int i = 0; i < 8; ++i) {
        g_now += 16;
        client_Frame();
    }
    check(client_State.sendInterval >= 1);
    check(client_State.recordCount >= 0 && client_State.recordCount <= 64);
    check(client_State.objectiveCount >= 0 && client_State.objectiveCount <= 31);
    check(client_State.rosterSize >= 0 && client_State.rosterSize <= kClientSlots);
    check(session_State.blockLength >= 0 && session_State.blockLength <= kServerInfoMax);
    g_inbox.clear();
    localperson_State.object = nullptr;
    dcb_Arrays.people[0] = DCB{};
    client_Stop();
    return 0;
}
