// The client side of the session protocol: the session with one host, player creation and
// removal with their awaited answers, user data to the host, and the silence watch.
#include "engine/bytes.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"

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
constexpr int kSilentNotice = 15;  // seconds between host-silent notices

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

void sendToHost(const uint8_t* packet, int length) {
    socket_SendShortTo(packet, length, netsock_State.hostAddress, netsock_State.hostPort);
}

// Sends a request and runs pump and service until its answer arrives or the wait runs out.
// The answer's result, or NETSOCK_BAD_ARGUMENT when none came.
int await(const uint8_t* packet, int length, uint16_t answer, int period, int maxCalls, uint32_t* result,
          uint32_t* playerId) {
    NetSockRequest& r = netsock_State.request;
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
    for (int calls = 0; !r.done && calls < maxCalls && netsock_State.sessionActive; ++calls) {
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
    NetSockRequest& r = netsock_State.request;
    if (!r.active || r.done || r.answer != p.type || (p.result == 0 && p.clientId != netsock_State.clientId)) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    r.done = 1;
    r.result = p.result;
    r.playerId = p.playerId;
}

void sessionLost() {
    netsock_PutSystem(NSP_SESSION_LOST, 0, 0, 0);
    netsock_State.lost = 1;
}

}  // namespace

int netsock_StartClient(uint32_t hostAddress, uint16_t hostPort, uint32_t key, uint32_t hostPlayerId) {
    if (!netsock_StartSessionQueues()) return NETSOCK_NO_MEMORY;
    netsock_State.mode = NETSOCK_MODE_CLIENT;
    netsock_State.hostAddress = hostAddress;
    netsock_State.hostPort = hostPort;
    netsock_State.connectionKey = key;
    netsock_State.hostPlayerId = hostPlayerId;
    netsock_State.lost = 0;
    netsock_State.silentSeconds = 0;
    netsock_State.sessionActive = 1;
    return NETSOCK_OK;
}

void netsock_ClientDispatch(const uint8_t* data, int length) {
    NetSockPacket p;
    const int parsed = netsock_ParsePacket(data, length, &p);
    if (parsed != 0)
        return netsock_DropPacket(data, length, parsed, netsock_State.hostAddress, netsock_State.hostPort,
                                  &net_State.unknownClientPackets);
    switch (p.type) {
    case NSP_CREATE_ANSWER:
    case NSP_DESTROY_ANSWER: onAnswer(p); break;
    case NSP_DISCONNECT_ANSWER:
        // Asked for, it ends our disconnect. Unasked, a "done" with our random id means the host
        // dropped our connection (a keyed disconnect, or a slot taken over): the session is gone.
        if (netsock_State.request.active && netsock_State.request.answer == NSP_DISCONNECT_ANSWER) onAnswer(p);
        else if (p.result == 0 && p.clientId == netsock_State.clientId && !netsock_State.lost) sessionLost();
        else ++netsock_State.stats.packetsIgnored;
        break;
    case NSP_SESSION_LOST:
        // Only the host knows our connection key. Without it the notice is a hint that anyone
        // who knows the host's address could forge: the session stays until the host's silence
        // outlasts the time-out.
        if (!p.hasKey || p.key != netsock_State.connectionKey) {
            ++netsock_State.stats.packetsIgnored;
            break;
        }
        if (!netsock_State.lost) sessionLost();
        break;
    case NSP_TO_CLIENT:
        if (p.clientId != netsock_State.clientId) {
            ++netsock_State.stats.packetsIgnored;
            break;
        }
        if (!netsock_QuePut(&netsock_State.receive, p.payload, p.payloadLength, netsock_State.hostPlayerId, 0, 1))
            ++netsock_State.stats.queueRefused;
        break;
    case NSP_LATENCY:
    case NSP_CONNECT_ANSWER:
    case NSP_PROBE:
    case NSP_PROBE_ANSWER: break;
    default:
        netsock_DropPacket(data, length, 0, netsock_State.hostAddress, netsock_State.hostPort,
                           &net_State.unknownClientPackets);
        break;
    }
}

// Datagrams from anyone but the host are ignored; each one from the host restarts the silence count.
static void netsock_ClientTake(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    if (address != netsock_State.hostAddress || port != netsock_State.hostPort) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    netsock_State.silentSeconds = 0;
    netsock_ClientDispatch(data, length);
}

void netsock_ClientPump() {
    if (!netsock_IsClient() || !netsock_State.queuesLive) return;
    netsock_ForEachDatagram(netsock_ClientTake);
    netsock_ClientService();
}

void netsock_ClientService() {
    if (!netsock_IsClient() || !netsock_State.queuesLive) return;
    int length = 0;
    while (netsock_QueTake(&netsock_State.send, netsock_State.userBuffer, kNetSockBufferSize, &length, nullptr,
                           nullptr) != 0)
        if (length > 0)
            socket_QueueShortTo(netsock_State.userBuffer, length, netsock_State.hostAddress, netsock_State.hostPort);
    socket_Flush();
    NetSockRequest& r = netsock_State.request;
    if (r.active && !r.done && ++r.calls % r.period == 0) sendToHost(r.packet, r.length);
    const unsigned now = netsock_Now();
    for (int n = 0; now - netsock_State.lastSecond >= 1000 && n < 60; ++n) {
        netsock_State.lastSecond += 1000;
        if (netsock_State.lost) continue;
        ++netsock_State.silentSeconds;
        const int silent = netsock_State.silentSeconds;
        if (silent > kSilentNotice && (silent - kSilentNotice - 1) % kSilentNotice == 0)
            netsock_PutSystem(NSP_HOST_SILENT, 1, static_cast<uint32_t>(netsock_State.silentSeconds), 0);
        if (netsock_State.timeout != 0 && netsock_State.silentSeconds > netsock_State.timeout) sessionLost();
    }
    if (now - netsock_State.lastSecond >= 1000) netsock_State.lastSecond = now;
}

int netsock_CreatePlayer(uint32_t* playerId, const NetSockPlayerDesc* desc, int ownPlayer) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!playerId || !desc || (desc->userLength && !desc->userData) ||
        desc->userLength > static_cast<uint32_t>(kNetSockBufferSize - 1024))
        return NETSOCK_BAD_ARGUMENT;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode == NETSOCK_MODE_HOST) return netsock_HostCreatePlayer(playerId, desc, ownPlayer);
    NetSockPlayerDesc mine = *desc;
    readCustomerId(mine.customerId, sizeof mine.customerId);
    const int length = 12 + kNetSockPlayerDescSize + static_cast<int>(mine.userLength);
    uint8_t* m = static_cast<uint8_t*>(net_Alloc(length, 0, "NetSock.request"));
    if (!m) return NETSOCK_NO_MEMORY;
    netsock_Header(m, NSP_CREATE_PLAYER, length);
    put_u32le(m + 4, netsock_State.connectionKey);
    put_u32le(m + 8, ++netsock_State.requestNumber);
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
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode == NETSOCK_MODE_HOST) return netsock_HostDestroyPlayer(playerId);
    uint8_t m[12];
    netsock_Header(m, NSP_DESTROY_PLAYER, 12);
    put_u32le(m + 4, netsock_State.connectionKey);
    put_u32le(m + 8, playerId);
    uint32_t result = 0;
    int rc = await(m, 12, NSP_DESTROY_ANSWER, kDestroyResend, kAnswerWaitCalls, &result, nullptr);
    if (rc != NETSOCK_OK) return rc;
    return result == 0 ? NETSOCK_OK : NETSOCK_NO_PLAYER;
}

void netsock_ClientClose() {
    uint8_t m[8];
    netsock_Header(m, NSP_DISCONNECT, 8);
    put_u32le(m + 4, netsock_State.connectionKey);
    uint32_t result = 0;
    await(m, 8, NSP_DISCONNECT_ANSWER, kDisconnectResend, kDisconnectWaitCalls, &result, nullptr);
    netsock_StopSessionQueues();
    netsock_State.sessionActive = 0;
    netsock_State.mode = 0;
    netsock_State.connectionKey = 0;
}

int netsock_SendToHost(const void* payload, int length) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode != NETSOCK_MODE_CLIENT) return NETSOCK_NOT_CLIENT;
    const int rc = netsock_QueueUserData(NSP_TO_HOST, netsock_State.connectionKey, payload, length, 0, 0);
    netsock_ClientService();
    return rc;
}
