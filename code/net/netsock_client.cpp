// The client side of the session protocol: the session with one host, player creation and
// removal with their awaited answers, user data to the host, and the silence watch.
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "engine/bytes.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kCreateResend = 1000;      // service calls between resends of 0x1030
constexpr int kDestroyResend = 500;      // ... of 0x1032
constexpr int kDisconnectResend = 250;   // ... of 0x1040
constexpr int kAnswerWaitCalls = 15000;  // about 15 s of 1 ms waits for a create or destroy answer
constexpr int kDisconnectWaitCalls = 750;
constexpr int kSilentNotice = 15;        // seconds between host-silent notices

// "CUST_ID.DAT": the first line, at most 15 characters; empty when the file is missing.
void readCustomerId(char* out, size_t cap) {
    out[0] = '\0';
    std::FILE* f = std::fopen("CUST_ID.DAT", "rb");
    if (!f) return;
    char line[64] = {};
    if (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        str_Copy(out, cap, line);
    }
    std::fclose(f);
}

void sendToHost(const uint8_t* packet, int length) { socket_SendShortTo(packet, length, g_ns.hostAddress, g_ns.hostPort); }

// Sends a request and runs pump and service until its answer arrives or the wait runs out.
// The answer's result, or NETSOCK_BAD_ARGUMENT when none came.
int await(const uint8_t* packet, int length, uint16_t answer, int period, int maxCalls, uint32_t* result,
          uint32_t* playerId) {
    NetSockRequest& r = g_ns.request;
    net_Free(r.packet);
    r = NetSockRequest{};
    r.packet = static_cast<uint8_t*>(net_Alloc(length, 0, "NetSock.request"));
    if (!r.packet) return NETSOCK_NO_MEMORY;
    std::memcpy(r.packet, packet, static_cast<size_t>(length));
    r.length = length;
    r.answer = answer;
    r.period = period;
    r.active = 1;
    sendToHost(packet, length);
    for (int calls = 0; !r.done && calls < maxCalls && g_ns.sessionActive; ++calls) {
        netsock_ClientPump();
        if (!r.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int done = r.done;
    *result = r.result;
    if (playerId) *playerId = r.playerId;
    net_Free(r.packet);
    r = NetSockRequest{};
    return done ? NETSOCK_OK : NETSOCK_BAD_ARGUMENT;
}

// A success counts only when it echoes this client's random id; a refusal carries none (the
// source, already checked to be the host, is enough to end the wait).
void onAnswer(const NetSockPacket& p) {
    NetSockRequest& r = g_ns.request;
    if (!r.active || r.done || r.answer != p.type || (p.result == 0 && p.clientId != g_ns.clientId)) {
        ++g_nsStats.packetsIgnored;
        return;
    }
    r.done = 1;
    r.result = p.result;
    r.playerId = p.playerId;
}

void sessionLost() {
    netsock_PutSystem(NSP_SESSION_LOST, 0, 0, 0);
    g_ns.lost = 1;
}

}  // namespace

int netsock_StartClient(uint32_t hostAddress, uint16_t hostPort, uint32_t key, uint32_t hostPlayerId) {
    if (!netsock_StartSessionQueues()) return NETSOCK_NO_MEMORY;
    g_ns.mode = NETSOCK_MODE_CLIENT;
    g_ns.hostAddress = hostAddress;
    g_ns.hostPort = hostPort;
    g_ns.connectionKey = key;
    g_ns.hostPlayerId = hostPlayerId;
    g_ns.lost = 0;
    g_ns.silentSeconds = 0;
    g_ns.sessionActive = 1;
    return NETSOCK_OK;
}

void netsock_ClientDispatch(const uint8_t* data, int length) {
    NetSockPacket p;
    const int parsed = netsock_ParsePacket(data, length, &p);
    if (parsed != 0)
        return netsock_DropPacket(data, length, parsed, g_ns.hostAddress, g_ns.hostPort, &g_netApi.unknownClientPackets);
    switch (p.type) {
    case NSP_CREATE_ANSWER:
    case NSP_DESTROY_ANSWER:
    case NSP_DISCONNECT_ANSWER: onAnswer(p); break;
    case NSP_SESSION_LOST:
        // Only the host knows our connection key. Without it the notice is a hint that anyone
        // who knows the host's address could forge: the session stays until the host's silence
        // outlasts the time-out.
        if (!p.hasKey || p.key != g_ns.connectionKey) {
            ++g_nsStats.packetsIgnored;
            break;
        }
        if (!g_ns.lost) sessionLost();
        break;
    case NSP_TO_CLIENT:
        if (p.clientId != g_ns.clientId) {
            ++g_nsStats.packetsIgnored;
            break;
        }
        if (!netsock_QuePut(&g_ns.receive, p.payload, p.payloadLength, g_ns.hostPlayerId, 0, 1))
            ++g_nsStats.queueRefused;
        break;
    case NSP_LATENCY:
    case NSP_CONNECT_ANSWER:
    case NSP_PROBE:
    case NSP_PROBE_ANSWER: break;
    default: netsock_DropPacket(data, length, 0, g_ns.hostAddress, g_ns.hostPort, &g_netApi.unknownClientPackets); break;
    }
}

// Datagrams from anyone but the host are ignored; each one from the host restarts the silence count.
static void netsock_ClientTake(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    if (address != g_ns.hostAddress || port != g_ns.hostPort) {
        ++g_nsStats.packetsIgnored;
        return;
    }
    g_ns.silentSeconds = 0;
    netsock_ClientDispatch(data, length);
}

void netsock_ClientPump() {
    if (!netsock_IsClient() || !g_ns.queuesLive) return;
    netsock_ForEachDatagram(netsock_ClientTake);
    netsock_ClientService();
}

void netsock_ClientService() {
    if (!netsock_IsClient() || !g_ns.queuesLive) return;
    int length = 0;
    while (netsock_QueTake(&g_ns.send, g_ns.userBuffer, kNetSockBufferSize, &length, nullptr, nullptr) != 0)
        if (length > 0) socket_QueueShortTo(g_ns.userBuffer, length, g_ns.hostAddress, g_ns.hostPort);
    socket_Flush();
    NetSockRequest& r = g_ns.request;
    if (r.active && !r.done && ++r.calls % r.period == 0) sendToHost(r.packet, r.length);
    const unsigned now = netsock_Now();
    for (int n = 0; now - g_ns.lastSecond >= 1000 && n < 60; ++n) {
        g_ns.lastSecond += 1000;
        if (g_ns.lost) continue;
        ++g_ns.silentSeconds;
        if (g_ns.silentSeconds > kSilentNotice && (g_ns.silentSeconds - kSilentNotice - 1) % kSilentNotice == 0)
            netsock_PutSystem(NSP_HOST_SILENT, 1, static_cast<uint32_t>(g_ns.silentSeconds), 0);
        if (g_ns.timeout != 0 && g_ns.silentSeconds > g_ns.timeout) sessionLost();
    }
    if (now - g_ns.lastSecond >= 1000) g_ns.lastSecond = now;
}

int netsock_CreatePlayer(uint32_t* playerId, const NetSockPlayerDesc* desc, int ownPlayer) {
    if (!g_ns.initialised) return NETSOCK_NOT_INITIALISED;
    if (!playerId || !desc || (desc->userLength && !desc->userData) ||
        desc->userLength > static_cast<uint32_t>(kNetSockBufferSize - 1024))
        return NETSOCK_BAD_ARGUMENT;
    if (!g_ns.sessionActive) return NETSOCK_NO_SESSION;
    if (g_ns.mode == NETSOCK_MODE_HOST) return netsock_HostCreatePlayer(playerId, desc, ownPlayer);
    NetSockPlayerDesc mine = *desc;
    readCustomerId(mine.customerId, sizeof mine.customerId);
    const int length = 12 + kNetSockPlayerDescSize + static_cast<int>(mine.userLength);
    uint8_t* m = static_cast<uint8_t*>(net_Alloc(length, 0, "NetSock.request"));
    if (!m) return NETSOCK_NO_MEMORY;
    netsock_Header(m, NSP_CREATE_PLAYER, length);
    put_u32le(m + 4, g_ns.connectionKey);
    put_u32le(m + 8, ++g_ns.requestNumber);
    netsock_PackPlayerDesc(&mine, m + 12);
    if (mine.userLength) std::memcpy(m + 12 + kNetSockPlayerDescSize, mine.userData, mine.userLength);
    uint32_t result = 0, id = 0;
    int rc = await(m, length, NSP_CREATE_ANSWER, kCreateResend, kAnswerWaitCalls, &result, &id);
    net_Free(m);
    if (rc != NETSOCK_OK) return rc;
    if (result != 0) return NETSOCK_JOIN_REFUSED;
    *playerId = id;
    return NETSOCK_OK;
}

int netsock_DestroyPlayer(uint32_t playerId) {
    if (!g_ns.initialised) return NETSOCK_NOT_INITIALISED;
    if (!g_ns.sessionActive) return NETSOCK_NO_SESSION;
    if (g_ns.mode == NETSOCK_MODE_HOST) return netsock_HostDestroyPlayer(playerId);
    uint8_t m[12];
    netsock_Header(m, NSP_DESTROY_PLAYER, 12);
    put_u32le(m + 4, g_ns.connectionKey);
    put_u32le(m + 8, playerId);
    uint32_t result = 0;
    int rc = await(m, 12, NSP_DESTROY_ANSWER, kDestroyResend, kAnswerWaitCalls, &result, nullptr);
    if (rc != NETSOCK_OK) return rc;
    return result == 0 ? NETSOCK_OK : NETSOCK_NO_PLAYER;
}

void netsock_ClientClose() {
    uint8_t m[8];
    netsock_Header(m, NSP_DISCONNECT, 8);
    put_u32le(m + 4, g_ns.connectionKey);
    uint32_t result = 0;
    await(m, 8, NSP_DISCONNECT_ANSWER, kDisconnectResend, kDisconnectWaitCalls, &result, nullptr);
    netsock_StopSessionQueues();
    g_ns.sessionActive = 0;
    g_ns.mode = 0;
    g_ns.connectionKey = 0;
}

int netsock_SendToHost(const void* payload, int length) {
    if (!g_ns.initialised) return NETSOCK_NOT_INITIALISED;
    if (!g_ns.sessionActive) return NETSOCK_NO_SESSION;
    if (g_ns.mode != NETSOCK_MODE_CLIENT) return NETSOCK_NOT_CLIENT;
    const int rc = netsock_QueueUserData(NSP_TO_HOST, g_ns.connectionKey, payload, length, 0, 0);
    netsock_ClientService();
    return rc;
}
