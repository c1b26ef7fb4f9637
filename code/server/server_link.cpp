// The server's end of the game packet rules (net/msg_link.h) for each player record, the receive
// pass over all records and the send pacing.
#include "server/host_link.h"
#include "server/server_player.h"

#include "server/server_frame.h"

#include "net/net.h"
#include "net/netmode.h"

namespace {

// Packets one receive pass takes at most; the rest wait for the next frame.
constexpr int kReceivePassLimit = 4096;
// A denied record leaves once its answer is acknowledged, or after this long.
constexpr uint32_t kDeniedLingerMs = 10000;

// The record as the packet rules see it.
struct ServerEnd {
    ServerPlayer* p;
    MsgConnection* conn;
    PendingStore* store;
    int32_t* gap;
    MsgLinkBudget* budget;

    explicit ServerEnd(ServerPlayer* player)
        : p(player),
          conn(&player->connection),
          store(&player->pending),
          gap(&player->gap),
          budget(&player->resendBudget) {}

    int send(const uint8_t* packet, int length) { return msg_ServerSend(p->networkId, packet, length); }
    void dispatch(const uint8_t* messages, int length, int flags) {
        // A denied or parked record's packets are acknowledged; its messages are not handled.
        const bool handles = p->state != SPS_DENIED && !server_IsParked(p);
        msg_Dispatch(conn, handles ? server_State.handlerIndex : nullptr, handles ? server_State.handlerIndexLength : 0,
                     nullptr, p, messages, length, flags);
    }
    bool parked() const { return server_IsParked(p) && (p->state == SPS_IN_GAME || p->state == SPS_STATISTICS); }
    uint32_t parkedValue() const { return p->parkedValue; }
    void accepted(int length, bool loopback) {
        p->secondsSinceLastPacket = 0;
        // On a listen host the local client's figures include the network traffic of the whole server.
        if (!loopback && client_HasLocalPlayer) msg_CountReceived(client_HostLink().netCounters(), length);
    }
    void countResendRequest() { ++p->resendRequests; }
    bool freeRunOut() const { return true; }
    unsigned silenceMs() const { return MSG_RECEIVE_TIMEOUT_MS; }
};

// A denied record goes once its answer is acknowledged (or it waited too long): it sends nothing
// after that, not even an acknowledgement. True when it went.
bool server_DropDenied(ServerPlayer* p) {
    if (p->state != SPS_DENIED) return false;
    if (p->connection.queue.count != 0 && msg_Now() - p->stateStartTick <= kDeniedLingerMs) return false;
    server_RemovePlayer(p);
    return true;
}

}  // namespace

int server_ReceivePacket(ServerPlayer* player, const uint8_t* packet, int length, int flags) {
    if (!player || !player->inUse) return 0;
    ServerEnd e(player);
    return msg_LinkReceivePacket(e, packet, length, flags);
}

StoredPacket* server_NextPendingPacket(ServerPlayer* player, uint32_t sequence) {
    if (!player) return nullptr;
    ServerEnd e(player);
    return msg_LinkNextPending(e, sequence);
}

void server_SendPending(ServerPlayer* player) {
    if (!player || !player->inUse || player->robot) return;
    ServerEnd e(player);
    msg_LinkSendPending(e);
}

void server_SendResendRequest(ServerPlayer* player, int mode) {
    if (!player || !player->inUse) return;
    ServerEnd e(player);
    msg_LinkSendResendRequest(e, mode);
}

namespace {

void server_EndReceivePass(ServerPlayer* p) {
    MsgConnection* c = &p->connection;
    while (StoredPacket* stored = server_NextPendingPacket(p, c->lastInOrder + 1)) {
        server_ReceivePacket(p, stored->data, stored->length, MSGP_FROM_STORE | 0x20);
        msg_DropPending(&stored);
    }
    if (p->hostOwn) return;
    const unsigned now = msg_Now();
    if (p->gap) {
        if (p->pending.count > 0) server_SendResendRequest(p, 1);
    } else if (static_cast<int32_t>(now - c->receiveDeadline) > 0) {
        server_SendResendRequest(p, 2);
        c->receiveDeadline = now + MSG_RECEIVE_TIMEOUT_MS;
    }
}

// One receive pass: each packet waiting for the server (at most kReceivePassLimit) handed to
// take(result, sender's record, packet, length, source) until the queues are empty.
template <class Take>
void receivePass(Take take) {
    static uint8_t buffer[MSG_PACKET_MAX];
    for (int taken = 0; taken < kReceivePassLimit; ++taken) {
        void* record = nullptr;
        int length = 0, source = 0;
        const int rc = msg_ServerReceive(&record, buffer, sizeof buffer, &length, &source);
        if (rc == -2) break;
        if (length < 0 || length > int(sizeof buffer)) length = 0;
        take(rc, record, buffer, length, source);
    }
}

}  // namespace

void server_ReceiveAll() {
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) p->gap = 0;
    receivePass([](int rc, void* record, const uint8_t* packet, int length, int source) {
        // A packet too long, or from a sender in no in-use record, is skipped; the pass goes on.
        if (rc != 0 || !record) {
            ++server_State.unknownPackets;
            return;
        }
        auto* p = static_cast<ServerPlayer*>(record);
        if (!p->robot) server_ReceivePacket(p, packet, length, source | MSGP_FRESH);
    });
    // The stored packets now in order (a gap that cannot close is given up), then a request for
    // what is missing after a gap or a silence; the host's own record never asks.
    for (ServerPlayer* p = t->inUse.first; p;) {
        ServerPlayer* next = p->next;
        if (!p->robot) server_EndReceivePass(p);
        p = next;
    }
}

void server_PaceSends() {
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    for (int32_t i = 0; i < t->count; ++i) {
        ServerPlayer* p = &t->players[i];
        if (!p->inUse) {
            if (p->framesFree < 2147483647) ++p->framesFree;
            continue;
        }
        if (p->sendCountdown > 0) --p->sendCountdown;
        if (p->sendCountdown > 0) continue;
        p->sendCountdown = p->sendInterval > 0 ? p->sendInterval : 1;
        server_UpdatePlayer(p);
        if (!p->inUse || p->robot || server_DropDenied(p)) continue;
        // A kicked player gets its removal notice with whatever waits before it, then the server
        // leaves it rather than keep a parked link until the transport notices.
        const bool leaving = p->punted && server_IsParked(p);
        if (leaving) p->parked[0] = p->parked[1] = 0;
        ServerEnd e(p);
        msg_LinkSendAndCountDown(e, p->sendCountdown);
        if (leaving) server_RemovePlayer(p);
    }
}
