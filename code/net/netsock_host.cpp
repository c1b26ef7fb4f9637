// The host side of the session protocol: the session, its connection and player tables, the
// dispatch of client packets, the send queue and the ageing of silent connections.
#include "engine/bytes.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "platform/udp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kNoPlayer = 0xFFFFFFFFu;

// Puts an answer on the send queue.
void sendTo(const uint8_t* packet, int length, uint32_t address, uint16_t port) {
    netsock_QuePut(&netsock_State.send, packet, length, address, port, 0);
}

NetSockConnection* findConnection(uint32_t address, uint16_t port) {
    for (int i = 1; i < netsock_State.maxPlayers; ++i) {
        NetSockConnection& c = netsock_State.connections[i];
        if (c.inUse && c.address == address && c.port == port) return &c;
    }
    return nullptr;
}

// An unproven join leaves the room (its address holds one fewer).
void pendingClear(NetSockConnection* c) {
    if (c->inUse) {
        auto it = netsock_State.pendingPerAddress.find(c->address);
        if (it != netsock_State.pendingPerAddress.end() && --it->second <= 0) netsock_State.pendingPerAddress.erase(it);
    }
    *c = NetSockConnection{};
}

void pendingClearAll() {
    for (NetSockConnection& c : netsock_State.pendingJoins) c = NetSockConnection{};
    netsock_State.pendingPerAddress.clear();
}

NetSockConnection* findPendingJoin(uint32_t address, uint16_t port) {
    for (NetSockConnection& c : netsock_State.pendingJoins)
        if (c.inUse && c.address == address && c.port == port) return &c;
    return nullptr;
}

int connectionIndex(const NetSockConnection* c) { return static_cast<int>(c - netsock_State.connections); }

NetSockPlayer* playerOn(int connection) {
    for (int i = 0; i < netsock_State.maxPlayers; ++i)
        if (netsock_State.players[i].inUse && netsock_State.players[i].connection == connection)
            return &netsock_State.players[i];
    return nullptr;
}

NetSockPlayer* findPlayer(uint32_t id) {
    if (!netsock_State.players || id < kNetSockPlayerIdBase) return nullptr;
    const uint32_t slot = id - kNetSockPlayerIdBase;
    if (slot >= static_cast<uint32_t>(netsock_State.maxPlayers) || !netsock_State.players[slot].inUse) return nullptr;
    return &netsock_State.players[slot];
}

void removePlayer(NetSockPlayer* p) {
    netsock_PutSystem(NSP_PLAYER_REMOVED, 1, p->id, 1);
    net_Free(const_cast<void*>(p->desc.userData));
    if (p->connection >= 0) netsock_State.connections[p->connection].hasPlayer = 0;
    if (netsock_State.ownPlayer == static_cast<int>(p->id - kNetSockPlayerIdBase)) netsock_State.ownPlayer = -1;
    *p = NetSockPlayer{};
    p->connection = -1;
    if (netsock_State.desc.currentPlayers > 0) --netsock_State.desc.currentPlayers;
}

void dropConnection(NetSockConnection* c) {
    const int index = connectionIndex(c);
    for (int i = 0; i < netsock_State.maxPlayers; ++i)
        if (netsock_State.players[i].inUse && netsock_State.players[i].connection == index)
            removePlayer(&netsock_State.players[i]);
    *c = NetSockConnection{};
}

// Creates a player in the first free slot; null when the table is full or memory runs out.
NetSockPlayer* createPlayer(const NetSockPlayerDesc* desc, int connection) {
    for (int i = 0; i < netsock_State.maxPlayers; ++i) {
        NetSockPlayer& p = netsock_State.players[i];
        if (p.inUse) continue;
        void* copy = nullptr;
        if (desc->userLength > 0) {
            if (!desc->userData || desc->userLength > kNetSockBufferSize) return nullptr;
            copy = net_Alloc(static_cast<int>(desc->userLength), 0, "player->Data.UserBuffer");
            if (!copy) return nullptr;
            std::memcpy(copy, desc->userData, desc->userLength);
        }
        p = NetSockPlayer{};
        p.desc = *desc;
        p.desc.name[sizeof p.desc.name - 1] = '\0';
        p.desc.customerId[sizeof p.desc.customerId - 1] = '\0';
        p.desc.userData = copy;
        p.inUse = 1;
        p.id = kNetSockPlayerIdBase + static_cast<uint32_t>(i);
        p.connection = connection;
        if (connection >= 0) {
            NetSockConnection& c = netsock_State.connections[connection];
            c.hasPlayer = 1;
            p.remote = c.remote = 1;
            if (p.desc.customerId[0] == '\0')
                std::snprintf(p.desc.customerId, sizeof p.desc.customerId, "%08x:%04x", c.address, c.port);
        }
        ++netsock_State.desc.currentPlayers;
        return &p;
    }
    return nullptr;
}

void answerConnect(uint32_t address, uint16_t port, uint32_t clientId, int reason, uint32_t key) {
    uint8_t m[20];
    netsock_Header(m, NSP_CONNECT_ANSWER, 20);
    put_u32le(m + 4, clientId);
    put_u16le(m + 8, reason ? 2 : 1);
    put_u16le(m + 10, static_cast<uint16_t>(reason));
    put_u32le(m + 12, reason ? 0 : key);
    put_u32le(m + 16, netsock_State.ownPlayer >= 0 ? netsock_State.players[netsock_State.ownPlayer].id : kNoPlayer);
    sendTo(m, 20, address, port);
}

// Refusals and enumeration answers go to addresses that have not joined: they are rate-limited.
void refuseConnect(uint32_t address, uint16_t port, uint32_t clientId, int reason) {
    if (netsock_ReplyAllowed(address)) answerConnect(address, port, clientId, reason, 0);
}

void answerWord(uint16_t type, uint32_t first, uint32_t second, uint32_t address, uint16_t port) {
    uint8_t m[12];
    netsock_Header(m, type, 12);
    put_u32le(m + 4, first);
    put_u32le(m + 8, second);
    sendTo(m, 12, address, port);
}

// An enumeration request carries nothing that a third party could not forge, so it never drops
// the player of a joined address: a stale connection ends by its time-out or by the client's
// keyed disconnect.
void onEnumRequest(const NetSockPacket& p, uint32_t address, uint16_t port) {
    if (netsock_State.invisible || p.version != kNetSockVersion ||
        std::memcmp(p.applicationId, netsock_State.desc.applicationId, 16) != 0) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    if (!netsock_ReplyAllowed(address)) return;
    uint8_t m[284];
    netsock_Header(m, NSP_ENUM_ANSWER, 284);
    std::memcpy(m + 4, netsock_State.desc.applicationId, 16);
    put_u32le(m + 20, kNetSockVersion);
    NetSockSessionDesc open = netsock_State.desc;
    std::memset(open.password, 0, sizeof open.password);
    netsock_PackDesc(&open, m + 24);
    put_u32le(m + 280, netsock_State.sessionRandom);
    sendTo(m, 284, address, port);
}

// 1 when the address already holds as many players as one address may.
int joinLimitReached(uint32_t address) {
    if (netsock_State.joinsPerAddress <= 0) return 0;
    int n = 0;
    for (int i = 1; i < netsock_State.maxPlayers; ++i) {
        const NetSockConnection& c = netsock_State.connections[i];
        n += c.inUse && c.hasPlayer && c.address == address;
    }
    return n >= netsock_State.joinsPerAddress;
}

NetSockConnection* freeSeat() {
    for (int i = 1; i < netsock_State.maxPlayers; ++i)
        if (!netsock_State.connections[i].inUse) return &netsock_State.connections[i];
    return nullptr;
}

// A place for an unproven join: a free one; else the oldest join of the address that holds the
// most, so that a flood of joins nobody completes from one address (from any number of ports)
// displaces only its own, and a join whose create-player comes back soon keeps its place.
// The room is large enough that a join displaced this way has waited longer than an honest
// create-player takes even at thousands of joins a second. Each address's count is kept as joins
// come and go, so a full room costs a look at the addresses and one pass over the joins.
NetSockConnection* takePendingPlace() {
    NetSockConnection* joins = netsock_State.pendingJoins;
    for (int i = 0; i < kNetSockPendingJoins; ++i)
        if (!joins[i].inUse) return &joins[i];
    int most = 0;
    std::vector<uint32_t> top;
    for (const auto& [address, count] : netsock_State.pendingPerAddress) {
        if (count > most) {
            most = count;
            top.clear();
        }
        if (count == most) top.push_back(address);
    }
    NetSockConnection* victim = nullptr;
    for (int i = 0; i < kNetSockPendingJoins; ++i)
        if (std::find(top.begin(), top.end(), joins[i].address) != top.end() &&
            (!victim || static_cast<int32_t>(joins[i].acceptOrder - victim->acceptOrder) < 0))
            victim = &joins[i];
    pendingClear(victim);
    return victim;
}

// Room for a new join: a free seat; else, for the configured privileged block, slot 1's, whose
// player is told and dropped. 0 when the session is full.
int makeRoom(uint32_t address, uint16_t port) {
    if (freeSeat()) return 1;
    if (netsock_State.maxPlayers < 2 || !netsock_IsPrivileged(address, port)) return 0;
    NetSockConnection* evicted = &netsock_State.connections[1];
    answerWord(NSP_DISCONNECT_ANSWER, evicted->clientId, 0, evicted->address, evicted->port);
    dropConnection(evicted);
    return 1;
}

void onConnect(const NetSockPacket& p, uint32_t address, uint16_t port) {
    if (std::memcmp(p.applicationId, netsock_State.desc.applicationId, 16) != 0)
        return refuseConnect(address, port, p.clientId, NSR_WRONG_APPLICATION);
    if (netsock_State.desc.password[0] && std::strcmp(p.password, netsock_State.desc.password) != 0)
        return refuseConnect(address, port, p.clientId, NSR_WRONG_PASSWORD);
    if (netsock_State.noJoin) return refuseConnect(address, port, p.clientId, NSR_CLOSED);
    NetSockConnection* known = findConnection(address, port);
    if (!known) known = findPendingJoin(address, port);
    if (known) {
        if (known->clientId == p.clientId) answerConnect(address, port, known->clientId, 0, known->key);
        else ++netsock_State.stats.packetsIgnored;
        return;
    }
    if (joinLimitReached(address)) return refuseConnect(address, port, p.clientId, NSR_CLOSED);
    // Anyone can send a join naming any address; only the sender that got the key back can use it,
    // so a join is proven, takes a seat and counts against its address only once its keyed
    // create-player comes back. Until then it waits among the unproven joins.
    if (!makeRoom(address, port)) return refuseConnect(address, port, p.clientId, NSR_CLOSED);
    NetSockConnection* c = takePendingPlace();
    c->inUse = 1;
    c->address = address;
    c->port = port;
    c->clientId = p.clientId;
    c->key = netsock_Random();
    c->acceptedAt = netsock_Now();
    c->acceptOrder = ++netsock_State.acceptCount;
    ++netsock_State.pendingPerAddress[address];
    answerConnect(address, port, c->clientId, 0, c->key);
}

// A keyed packet with another key than its connection's: counted, and logged once the count
// passes the bound (someone who knows the player's address and port may be guessing the key).
void countWrongKey(NetSockConnection* c) {
    ++netsock_State.stats.packetsIgnored;
    if (++c->wrongKeys != kNetSockWrongKeysLogged) return;
    char from[16], line[160];
    plat_UdpFormatAddress(c->address, from, sizeof from);
    str_Format(line, sizeof line, "netsock: %u packets with a wrong key for the connection of %s:%u", c->wrongKeys,
               from, c->port);
    netsock_Log(line);
}

// The connection of a keyed request, or null (counted as ignored).
NetSockConnection* keyedConnection(const NetSockPacket& p, uint32_t address, uint16_t port) {
    NetSockConnection* c = findConnection(address, port);
    if (c && c->key == p.key) return c;
    if (c) countWrongKey(c);
    else ++netsock_State.stats.packetsIgnored;
    return nullptr;
}

void onCreatePlayer(const NetSockPacket& p, uint32_t address, uint16_t port) {
    uint8_t m[16];
    netsock_Header(m, NSP_CREATE_ANSWER, 16);
    put_u32le(m + 4, 1);
    put_u32le(m + 8, kNoPlayer);
    put_u32le(m + 12, 0);
    NetSockConnection* c = findConnection(address, port);
    NetSockConnection* waiting = c ? nullptr : findPendingJoin(address, port);
    if (waiting && waiting->key == p.key) {
        // The join is proven: it takes a free seat, if one is left and the address may hold another.
        NetSockConnection* seat = joinLimitReached(address) ? nullptr : freeSeat();
        if (!seat) return sendTo(m, 16, address, port);
        *seat = *waiting;
        pendingClear(waiting);
        NetSockPlayer* made = createPlayer(&p.player, connectionIndex(seat));
        if (!made) {
            *seat = NetSockConnection{};
            return sendTo(m, 16, address, port);
        }
        netsock_PutSystem(NSP_PLAYER_ADDED, 1, made->id, 0);
        c = seat;
    } else if (waiting) {
        countWrongKey(waiting);
        c = nullptr;
    } else {
        c = keyedConnection(p, address, port);
    }
    if (!c) {
        if (netsock_ReplyAllowed(address)) sendTo(m, 16, address, port);
        return;
    }
    NetSockPlayer* player = playerOn(connectionIndex(c));
    if (!player && !joinLimitReached(address)) {
        player = createPlayer(&p.player, connectionIndex(c));
        if (player) netsock_PutSystem(NSP_PLAYER_ADDED, 1, player->id, 0);
    }
    if (player) {
        put_u32le(m + 4, 0);
        put_u32le(m + 8, player->id);
        put_u32le(m + 12, c->clientId);
    }
    sendTo(m, 16, address, port);
}

void onDestroyPlayer(const NetSockPacket& p, uint32_t address, uint16_t port) {
    NetSockConnection* c = keyedConnection(p, address, port);
    if (!c) return;
    NetSockPlayer* player = playerOn(connectionIndex(c));
    const bool match = player && player->id == p.playerId;
    if (match) removePlayer(player);
    answerWord(NSP_DESTROY_ANSWER, c->clientId, match ? 0 : 1, address, port);
}

void onDisconnect(const NetSockPacket& p, uint32_t address, uint16_t port) {
    NetSockConnection* c = findConnection(address, port);
    NetSockConnection* waiting = c ? nullptr : findPendingJoin(address, port);
    if (!c && !waiting) {
        if (netsock_ReplyAllowed(address)) answerWord(NSP_DISCONNECT_ANSWER, 0, 1, address, port);
        return;
    }
    if (waiting) c = waiting;
    if (c->key != p.key) return countWrongKey(c);
    const uint32_t clientId = c->clientId;
    if (waiting) pendingClear(waiting);
    else dropConnection(c);
    answerWord(NSP_DISCONNECT_ANSWER, clientId, 0, address, port);
}

// Answers the sender, never an address named in the payload.
void onProbe(const NetSockPacket& p, uint32_t address, uint16_t port) {
    if (!net_State.probeAnswering || p.key != net_State.probeKey) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    if (!netsock_ReplyAllowed(address)) return;
    uint8_t m[4];
    sendTo(m, netsock_Header(m, NSP_PROBE_ANSWER, 4), address, port);
}

void onUserData(const NetSockPacket& p, uint32_t address, uint16_t port) {
    NetSockConnection* c = keyedConnection(p, address, port);
    if (!c) return;
    c->silentSeconds = 0;
    NetSockPlayer* player = playerOn(connectionIndex(c));
    if (!player) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    ++player->packetsReceived;
    if (!netsock_QuePut(&netsock_State.receive, p.payload, p.payloadLength, player->id, 0, 1))
        ++netsock_State.stats.queueRefused;
}

void freeTables() {
    if (netsock_State.players)
        for (int i = 0; i < netsock_State.maxPlayers; ++i)
            net_Free(const_cast<void*>(netsock_State.players[i].desc.userData));
    net_Free(netsock_State.players);
    net_Free(netsock_State.connections);
    netsock_State.players = nullptr;
    netsock_State.connections = nullptr;
    netsock_State.maxPlayers = 0;
}

}  // namespace

void netsock_HostDispatch(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    NetSockPacket p;
    const int parsed = netsock_ParsePacket(data, length, &p);
    if (parsed != 0) return netsock_DropPacket(data, length, parsed, address, port, &net_State.unknownHostPackets);
    switch (p.type) {
    case NSP_ENUM_REQUEST: onEnumRequest(p, address, port); break;
    case NSP_CONNECT: onConnect(p, address, port); break;
    case NSP_CREATE_PLAYER: onCreatePlayer(p, address, port); break;
    case NSP_DESTROY_PLAYER: onDestroyPlayer(p, address, port); break;
    case NSP_DISCONNECT: onDisconnect(p, address, port); break;
    case NSP_PROBE: onProbe(p, address, port); break;
    case NSP_TO_HOST: onUserData(p, address, port); break;
    case NSP_LATENCY: break;
    default: netsock_DropPacket(data, length, 0, address, port, &net_State.unknownHostPackets); break;
    }
}

int netsock_HostOpen(const NetSockSessionDesc* desc) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!desc) return NETSOCK_BAD_ARGUMENT;
    if (!socket_IsOpen()) return NETSOCK_SOCKET_NOT_OPEN;
    if (netsock_State.sessionActive) return NETSOCK_SESSION_ACTIVE;
    if (desc->size != kNetSockDescSize) return NETSOCK_BAD_DESCRIPTION;
    if (desc->maxPlayers < 1 || desc->maxPlayers > 1024) return NETSOCK_BAD_ARGUMENT;
    netsock_StopEnum();
    netsock_State.desc = *desc;
    netsock_State.desc.name[sizeof netsock_State.desc.name - 1] = '\0';
    netsock_State.desc.password[sizeof netsock_State.desc.password - 1] = '\0';
    netsock_State.desc.currentPlayers = 0;
    if (netsock_State.desc.password[0]) netsock_State.desc.flags |= kNetSockFlagPassword;
    netsock_State.maxPlayers = static_cast<int>(desc->maxPlayers);
    netsock_State.players =
        static_cast<NetSockPlayer*>(net_Alloc(netsock_State.maxPlayers * static_cast<int>(sizeof(NetSockPlayer)),
                                              NET_ALLOC_ZERO, "NetSock.serverthread.netsockplayerarray"));
    netsock_State.connections = static_cast<NetSockConnection*>(
        net_Alloc(netsock_State.maxPlayers * static_cast<int>(sizeof(NetSockConnection)), NET_ALLOC_ZERO,
                  "NetSock.serverthread.netsockconnectionarray"));
    if (!netsock_State.players || !netsock_State.connections || !netsock_StartSessionQueues()) {
        freeTables();
        return NETSOCK_NO_MEMORY;
    }
    for (int i = 0; i < netsock_State.maxPlayers; ++i) netsock_State.players[i].connection = -1;
    netsock_State.sessionRandom = netsock_Random();
    pendingClearAll();
    netsock_State.connections[0].inUse = 1;
    netsock_State.connections[0].address = kNetSockBroadcast;
    netsock_State.connections[0].port = 0xFFFF;
    netsock_State.ownPlayer = -1;
    netsock_State.mode = NETSOCK_MODE_HOST;
    netsock_State.sessionActive = 1;
    return NETSOCK_OK;
}

void netsock_HostClose() {
    for (int i = 1; i < netsock_State.maxPlayers; ++i) {
        const NetSockConnection& c = netsock_State.connections[i];
        if (c.inUse && c.hasPlayer) {
            uint8_t m[8];
            netsock_Header(m, NSP_SESSION_LOST, 8);
            put_u32le(m + 4, c.key);  // the proof that the host, not a stranger, ends the session
            socket_QueueShortTo(m, 8, c.address, c.port);
        }
    }
    socket_Flush();
    netsock_StopSessionQueues();
    freeTables();
    pendingClearAll();
    netsock_State.ownPlayer = -1;
    netsock_State.sessionActive = 0;
    netsock_State.mode = 0;
}

int netsock_HostCreatePlayer(uint32_t* playerId, const NetSockPlayerDesc* desc, int ownPlayer) {
    NetSockPlayer* p = createPlayer(desc, -1);
    if (!p) return NETSOCK_JOIN_REFUSED;
    if (ownPlayer) netsock_State.ownPlayer = static_cast<int>(p->id - kNetSockPlayerIdBase);
    *playerId = p->id;
    return NETSOCK_OK;
}

int netsock_HostDestroyPlayer(uint32_t playerId) {
    NetSockPlayer* p = findPlayer(playerId);
    if (!p) return NETSOCK_NO_PLAYER;
    removePlayer(p);
    return NETSOCK_OK;
}

void netsock_HostPump() {
    if (!netsock_IsHosting() || !netsock_State.queuesLive) return;
    netsock_ForEachDatagram(netsock_HostDispatch);
    netsock_HostService();
}

void netsock_HostService() {
    if (!netsock_IsHosting() || !netsock_State.queuesLive) return;
    int length = 0;
    uint32_t address = 0, port = 0;
    while (netsock_QueTake(&netsock_State.send, netsock_State.userBuffer, kNetSockBufferSize, &length, &address,
                           &port) != 0) {
        if (length <= 0) continue;
        if (!netsock_State.compression || socket_QueueCompressedTo(netsock_State.userBuffer, length, address,
                                                                   static_cast<uint16_t>(port)) == SOCKET_NO_COMPRESSOR)
            socket_QueueShortTo(netsock_State.userBuffer, length, address, static_cast<uint16_t>(port));
    }
    socket_Flush();
    netsock_HostAge();
}

void netsock_HostAge() {
    if (!netsock_IsHosting()) return;
    const unsigned now = netsock_Now();
    // At most one minute of catching up per call, so a clock jump cannot stall the frame.
    for (int n = 0; now - netsock_State.lastSecond >= 1000 && n < 60; ++n) {
        netsock_State.lastSecond += 1000;
        for (int i = 1; i < netsock_State.maxPlayers; ++i) {
            NetSockConnection& c = netsock_State.connections[i];
            if (!c.inUse) continue;
            ++c.silentSeconds;
            if (netsock_State.timeout != 0 && c.silentSeconds > netsock_State.timeout) dropConnection(&c);
        }
        for (NetSockConnection& c : netsock_State.pendingJoins)
            if (c.inUse && now - c.acceptedAt >= kNetSockPendingMs) pendingClear(&c);
        for (int i = 0; i < netsock_State.maxPlayers; ++i)
            if (netsock_State.players[i].inUse && netsock_State.players[i].remote)
                ++netsock_State.players[i].secondsAlive;
    }
    if (now - netsock_State.lastSecond >= 1000) netsock_State.lastSecond = now;
}

int netsock_SendToPlayer(const void* payload, int length, uint32_t playerId) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode != NETSOCK_MODE_HOST) return NETSOCK_NOT_HOST;
    NetSockPlayer* p = findPlayer(playerId);
    if (!p || p->connection < 0) return NETSOCK_NO_PLAYER;
    const NetSockConnection& c = netsock_State.connections[p->connection];
    // Queued only: the frame's datagrams leave together at the next service (the frame's end, the
    // wait for the next frame or the next pump), in one batch.
    return netsock_QueueUserData(NSP_TO_CLIENT, c.clientId, payload, length, c.address, c.port);
}

int netsock_GetPlayerInfo(uint32_t playerId, NetSockPlayerDesc* out) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode != NETSOCK_MODE_HOST) return NETSOCK_NOT_HOST;
    NetSockPlayer* p = findPlayer(playerId);
    if (!p) return NETSOCK_NO_PLAYER;
    if (out) *out = p->desc;
    return NETSOCK_OK;
}

// "netdump.txt": one line per connection and per player in use (never a password).
static void netsock_WriteDump() {
    std::FILE* f = std::fopen("netdump.txt", "w");
    if (!f) return;
    std::fprintf(f, "NetSock: host %d, players %u of %u, time-out %d\n", netsock_State.mode == NETSOCK_MODE_HOST,
                 netsock_State.desc.currentPlayers, netsock_State.desc.maxPlayers, netsock_State.timeout);
    for (int i = 0; i < netsock_State.maxPlayers; ++i) {
        const NetSockConnection& c = netsock_State.connections[i];
        if (c.inUse)
            std::fprintf(f, "connection %d: address %08x port %u silent %d player %d\n", i, c.address, c.port,
                         c.silentSeconds, c.hasPlayer);
    }
    for (int i = 0; i < netsock_State.maxPlayers; ++i) {
        const NetSockPlayer& p = netsock_State.players[i];
        if (p.inUse)
            std::fprintf(f, "player %08x: \"%s\" connection %d alive %d packets %d activity %d\n", p.id, p.desc.name,
                         p.connection, p.secondsAlive, p.packetsReceived, p.activityTicks);
    }
    std::fclose(f);
}

int netsock_GetPlayerAddress(uint32_t playerId, uint32_t* address, uint16_t* port) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (playerId == kNoPlayer && !address && netsock_IsHosting()) netsock_WriteDump();
    if (!address || !port) return NETSOCK_BAD_ARGUMENT;
    *address = 0;
    *port = 0;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode != NETSOCK_MODE_HOST) return NETSOCK_NOT_HOST;
    NetSockPlayer* p = findPlayer(playerId);
    if (!p || p->connection < 0) return NETSOCK_NO_PLAYER;
    *address = netsock_State.connections[p->connection].address;
    *port = netsock_State.connections[p->connection].port;
    return NETSOCK_OK;
}

int netsock_TickActivity() {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!socket_IsOpen()) return NETSOCK_SOCKET_NOT_OPEN;
    if (!netsock_IsHosting()) return NETSOCK_OK;
    for (int i = 0; i < netsock_State.maxPlayers; ++i) {
        NetSockPlayer& p = netsock_State.players[i];
        if (p.inUse && p.remote && p.connection >= 0 && netsock_State.connections[p.connection].inUse)
            ++p.activityTicks;
    }
    return NETSOCK_OK;
}
