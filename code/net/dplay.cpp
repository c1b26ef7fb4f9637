// The peer-session driver (network front kind 1).
//
// Every layer failure becomes the slot's result code; nothing is shown to the user. The host
// greeting and the layer's system messages are read with their lengths checked, since a network
// backend passes peer bytes through.
#include "net/dplay.h"

#include "engine/bytes.h"
#include "engine/sys.h"
#include "net/netsock.h"
#include "net/peerlink.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNameBufferMax = 4096;  // a longer player name is refused
constexpr int kReceiveRounds = 4096;  // system messages handled per receive call at most

// State of the one driver instance. The lobby, the session and the buffer are owned here, so they
// must be released before the struct is overwritten, as releaseAll does; the counters and the
// names are reset with them.
struct DplayState {
    PeerLobby* lobby = nullptr;
    PeerSession* session = nullptr;
    uint8_t* buffer = nullptr;
    char modem[128] = {};
    // Set when dpHostSession succeeds and cleared on close; it decides whether joining players are
    // greeted and which removal hook runs.
    int hosting = 0;
    int currentPlayers = 0;
    uint32_t removedPlayer = 0;
    char playerName[128] = {};
    int messagesSent = 0;  // user messages, for the server's status display
    int messagesReceived = 0;
} g_dp;

// Kept outside g_dp so that the reset in releaseAll does not lose the chosen backend.
const PeerLinkBackend* g_peerBackend = nullptr;

// Picks the UDP backend on first use unless dplay_SetBackend has set another one.
const PeerLinkBackend* layer() {
    if (!g_peerBackend) g_peerBackend = peer_LinkUdp();
    return g_peerBackend;
}

// The session goes before the lobby. Either may be null, so this also undoes a dpInit that stopped
// halfway.
void releaseAll() {
    if (g_dp.session) layer()->releaseSession(g_dp.session);
    if (g_dp.lobby) layer()->releaseLobby(g_dp.lobby);
    net_Free(g_dp.buffer);
    g_dp = DplayState{};
}

void logBadDatagram(uint32_t address, uint16_t port, const char* reason) {
    netsock_LogBad("dplay", address, port, reason);
}

// Returns 0, or 1 with everything released. It starts with releaseAll so that a second call does
// not leak the objects of the first.
int dpInit() {
    releaseAll();
    peer_UdpOnBadDatagram(logBadDatagram);
    // The || chain stops at the first failure, so the session is only created once a lobby exists,
    // and the buffer once both do.
    if (layer()->createLobby(&g_dp.lobby) != PEER_OK || !g_dp.lobby ||
        layer()->createSession(&g_dp.session) != PEER_OK || !g_dp.session ||
        !(g_dp.buffer = static_cast<uint8_t*>(net_Alloc(kDplayBufferSize, NET_ALLOC_ZERO, "MessageBuffer")))) {
        releaseAll();
        return 1;
    }
    return 0;
}

void dpShutdown() { releaseAll(); }

// Replaces the session object, which drops the connection kind; a failure releases everything.
void dpCloseKind() {
    // With no kind open the session object is still unused and is kept; the first open after
    // dpInit therefore works on the session made there.
    if (net_State.connectionKind != NET_KIND_NONE && g_dp.session) {
        layer()->releaseSession(g_dp.session);
        g_dp.session = nullptr;
        g_dp.hosting = 0;
        // A fresh session is made at once so that another kind can be opened. If that fails,
        // g_dp.session is null and later calls return their failure values.
        if (layer()->createSession(&g_dp.session) != PEER_OK || !g_dp.session) releaseAll();
    }
    net_State.connectionKind = NET_KIND_NONE;
}

// Opens a connection kind at the address: 0, or 1 when the layer refuses it.
int openKind(const PeerAddress& address, int kind) {
    // The old kind is closed before the new one is tried, so a refused open leaves no kind open
    // instead of the previous one. The session is tested afterwards because closing may have
    // released it.
    dpCloseKind();
    if (!g_dp.session || layer()->initializeConnection(g_dp.session, &address) != PEER_OK) return 1;
    net_State.connectionKind = kind;
    return 0;
}

int dpOpenTcpip(const char* text) {
    PeerAddress a{};
    a.provider = PEER_TCPIP;
    str_Copy(a.inet, sizeof a.inet, text ? text : "");
    return openKind(a, NET_KIND_TCPIP);
}

int dpOpenModem(const char* phone) {
    PeerAddress a{};
    a.provider = PEER_MODEM;
    // A failed modem lookup does not end the open: the modem name is emptied and
    // initializeConnection decides.
    if (g_dp.lobby && layer()->firstModem(g_dp.lobby, g_dp.modem, sizeof g_dp.modem) != PEER_OK) g_dp.modem[0] = 0;
    str_Copy(a.modem, sizeof a.modem, g_dp.modem);
    str_Copy(a.phone, sizeof a.phone, phone ? phone : "");
    return openKind(a, NET_KIND_MODEM);
}

int dpOpenSerial(const NetSerialSettings* settings) {
    if (!settings) return 1;
    PeerAddress a{};
    a.provider = PEER_SERIAL;
    // The slots of comPort are positional: port, baud rate, stop bits, parity, flow control.
    a.comPort[0] = settings->port;
    a.comPort[1] = settings->baudRate;
    a.comPort[2] = settings->stopBits;
    a.comPort[3] = settings->parity;
    a.comPort[4] = settings->flowControl;
    return openKind(a, NET_KIND_SERIAL);
}

int dpOpenIpx() {
    PeerAddress a{};
    a.provider = PEER_IPX;
    return openKind(a, NET_KIND_IPX);
}

// Every session found is offered to the front's list; enumeration goes on.
int enumCallback(const PeerSessionDesc* d, void* context) {
    if (!d) return 1;
    char name[sizeof d->name + 1];
    std::memcpy(name, d->name, sizeof d->name);
    name[sizeof d->name] = '\0';  // a peer's name need not be terminated
    net_ListFoundSession(static_cast<NetApiState*>(context), name, d->instanceId, d->applicationId,
                         (d->flags & PEER_SESSION_PASSWORD_REQUIRED) ? 1 : 0, static_cast<int>(d->currentPlayers),
                         static_cast<int>(d->maxPlayers), d->user);
    return 1;
}

// Returns 0 when the layer accepts the request, 1 while it is still connecting and -1 on failure.
// The filter carries our application id, and &net_State reaches enumCallback as its context.
int enumerate(uint32_t extraFlags) {
    if (!g_dp.session) return -1;
    PeerSessionDesc filter{};
    std::memcpy(filter.applicationId, net_State.applicationId, 16);
    const uint32_t flags =
        PEER_ENUM_AVAILABLE | PEER_ENUM_ASYNC | PEER_ENUM_PASSWORD_REQUIRED | PEER_ENUM_RETURN_STATUS | extraFlags;
    switch (layer()->enumSessions(g_dp.session, &filter, 0, flags, enumCallback, &net_State)) {
    case PEER_OK: return 0;
    case PEER_CONNECTING: return 1;
    default: return -1;
    }
}

int dpEnumSessions() { return enumerate(0); }
// Stopping is the same request with one more flag; its result is dropped.
void dpStopEnum() { enumerate(PEER_ENUM_STOP_ASYNC); }

// The session is identified by its instance id, not its name. Returns 0 when joined, 1 while
// connecting, -2 for a wrong password, -3 when no new players are taken and -1 for other failures.
int dpJoinSession(NetAPISession* session, const char* password) {
    if (!session || !g_dp.session) return -1;
    PeerSessionDesc d{};
    std::memcpy(d.instanceId, session->instanceId, 16);
    std::memcpy(d.applicationId, net_State.applicationId, 16);
    if (password && *password) str_Copy(d.password, sizeof d.password, password);
    switch (layer()->open(g_dp.session, &d, PEER_OPEN_JOIN | PEER_OPEN_RETURN_STATUS)) {
    case PEER_OK: return 0;
    case PEER_CONNECTING: return 1;
    case PEER_INVALID_PASSWORD: return -2;
    case PEER_NO_NEW_PLAYERS: return -3;
    default: return -1;
    }
}

int dpHostSession(const char* name, int, int maxPlayers, const char* password, const uint32_t userWords[4]) {
    // The limit is checked before the cast to unsigned below, where -1 would turn into 4294967295
    // players.
    if (!g_dp.session || maxPlayers < 1) return -1;
    PeerSessionDesc d{};
    d.flags = PEER_SESSION_KEEPALIVE | PEER_SESSION_CLIENT_SERVER;
    std::memcpy(d.applicationId, net_State.applicationId, 16);
    str_Copy(d.name, sizeof d.name, name ? name : "");
    if (password && *password) str_Copy(d.password, sizeof d.password, password);
    d.maxPlayers = static_cast<uint32_t>(maxPlayers);
    if (userWords) std::memcpy(d.user, userWords, sizeof d.user);
    switch (layer()->open(g_dp.session, &d, PEER_OPEN_CREATE)) {
    case PEER_OK:
        g_dp.hosting = 1;
        // Starts at 0 because each player-added message raises it in dplayHandleSystem.
        g_dp.currentPlayers = 0;
        return 0;
    case PEER_INVALID_PASSWORD: return -2;
    case PEER_CONNECTING: return 1;
    default: return -1;
    }
}

// Keeps the session object and the connection kind, unlike dpCloseKind, so another session can be
// hosted or joined without opening the kind again.
void dpCloseSession() {
    if (g_dp.session) layer()->close(g_dp.session);
    g_dp.hosting = 0;
}

int dpCreatePlayer(const char* name, int ownPlayer, const void* data, int length) {
    if (!g_dp.session || length < 0 || (length > 0 && !data)) return 1;
    uint32_t id = 0;
    const int32_t rc = layer()->createPlayer(g_dp.session, &id, name ? name : "", data, length,
                                             ownPlayer ? uint32_t{PEER_PLAYER_SERVER} : 0u);
    // PEER_ACCESS_DENIED is let through as success; the id is then whatever the layer wrote, or 0.
    if (rc != PEER_OK && rc != PEER_ACCESS_DENIED) return 1;
    net_State.localPlayerId = id;
    // This id goes out in the host greeting, so the host has to create its own player before
    // others join.
    if (ownPlayer) net_State.hostPlayerId = id;
    return 0;
}

void dpDestroyPlayer() {
    if (g_dp.session) layer()->destroyPlayer(g_dp.session, net_State.localPlayerId);
}

// Failure counts as 0 messages, which also ends the loop in dpReceive.
int dpCountMessages() {
    int32_t count = 0;
    if (!g_dp.session || layer()->messageCount(g_dp.session, net_State.localPlayerId, &count) != PEER_OK) return 0;
    return count > 0 ? count : 0;
}

// Sends from the local player, retrying while the layer is busy: 0, 1 failure, 2 still busy.
int sendFromLocal(uint32_t to, uint32_t flags, const void* data, int length) {
    if (!g_dp.session || length < 0 || (length > 0 && !data)) return 1;
    // The first try is not a retry: with a limit of 3 the layer is asked four times and idle runs
    // three times before 2 is returned.
    for (int retry = 0;; ++retry) {
        const int32_t rc = layer()->send(g_dp.session, net_State.localPlayerId, to, flags, data, length);
        if (rc == PEER_OK) {
            // The host greeting passes through here too and is counted.
            ++g_dp.messagesSent;
            return 0;
        }
        if (rc != PEER_BUSY) return 1;
        if (retry == kDplaySendRetries) return 2;
        if (net_State.idle) net_State.idle();
    }
}

int dpSendToHost(const void* d, int n) { return sendFromLocal(net_State.hostPlayerId, 0, d, n); }
int dpSendToHostGuaranteed(const void* d, int n) {
    return sendFromLocal(net_State.hostPlayerId, PEER_SEND_GUARANTEED, d, n);
}
int dpSendToPlayer(uint32_t p, const void* d, int n) { return sendFromLocal(p, 0, d, n); }
int dpSendToPlayerGuaranteed(uint32_t p, const void* d, int n) { return sendFromLocal(p, PEER_SEND_GUARANTEED, d, n); }
int dpSendToAll(const void* d, int n) { return sendFromLocal(PEER_ID_ALL_PLAYERS, 0, d, n); }

// Asks the size first, then fetches the name into a buffer of that size.
const char* dpPlayerName(uint32_t player) {
    // The null buffer makes "too small" the expected answer; any other result means there is no
    // name to fetch.
    int32_t size = 0;
    if (!g_dp.session || layer()->playerName(g_dp.session, player, nullptr, &size) != PEER_BUFFER_TOO_SMALL ||
        size <= 0 || size > kNameBufferMax)
        return nullptr;
    auto* name = static_cast<char*>(net_Alloc(size + 1, NET_ALLOC_ZERO, "DPNAME"));
    if (!name) return nullptr;
    int32_t got = size;
    const bool ok = layer()->playerName(g_dp.session, player, name, &got) == PEER_OK;
    if (ok) str_Copy(g_dp.playerName, sizeof g_dp.playerName, name);  // the extra byte keeps it terminated
    net_Free(name);
    // The result points into g_dp, so the next call overwrites it and releaseAll clears it;
    // callers that keep a name must copy it.
    return ok ? g_dp.playerName : nullptr;
}

int dpSetPlayerName(const char* name) {
    if (!g_dp.session) return 1;
    return layer()->setPlayerName(g_dp.session, net_State.localPlayerId, name ? name : "") == PEER_OK ? 0 : 1;
}

void dplayHandleSystem(const uint8_t* bytes, int length) {
    DplaySystemMessage m;
    if (!dplay_ParseSystem(bytes, length, &m)) return;
    switch (m.type) {
    case PEER_SYS_PLAYER_ADDED:
        // Noted first: the user data lies in the receive buffer, which a send that waits for
        // room (and pumps messages meanwhile) may refill.
        ++g_dp.currentPlayers;
        net_NotePlayerAdded(m.player, m.data, m.dataLength);
        if (g_dp.hosting) {
            uint8_t greeting[kDplayGreetingSize];
            // The greeting is a tag followed by the host's player id, both little-endian: id
            // 0x01020304 is sent as 04 03 02 01. dplay_ParseGreeting reads the same layout.
            put_u32le(greeting, kDplayGreeting);
            put_u32le(greeting + 4, net_State.hostPlayerId);
            sendFromLocal(m.player, PEER_SEND_GUARANTEED, greeting, kDplayGreetingSize);
        }
        break;
    case PEER_SYS_PLAYER_REMOVED:
        // The host reports each departure, while a client reacts only when the host's own player
        // leaves.
        if (g_dp.hosting) {
            g_dp.removedPlayer = m.player;
            if (g_dp.currentPlayers > 0) --g_dp.currentPlayers;
            if (net_State.playerRemoved) net_State.playerRemoved(m.player, bytes, length);
        } else if (m.player == net_State.hostPlayerId && net_State.hostLost) {
            net_State.hostLost(bytes, length);
        }
        break;
    case PEER_SYS_SESSION_LOST:
        if (net_State.sessionLostEvent) net_State.sessionLostEvent(0);
        break;
    default: break;
    }
}

// Returns the next user message, or null when there is none. The pointer is the shared receive
// buffer, valid only until the next receive or releaseAll.
const uint8_t* dpReceive(int* length, uint32_t* sender) {
    *length = 0;
    *sender = 0;
    if (!g_dp.session || !g_dp.buffer) return nullptr;
    // System messages are handled on the way to a user message. The round limit keeps a steady
    // stream of them from holding the caller; the rest wait for the next call.
    for (int round = 0; round < kReceiveRounds && dpCountMessages() > 0; ++round) {
        // Set anew each round, because receive replaces the capacity with the message's length.
        int32_t n = kDplayBufferSize;
        uint32_t from = 0;
        if (layer()->receive(g_dp.session, net_State.localPlayerId, PEER_RECEIVE_TO_PLAYER, &from, g_dp.buffer, &n) !=
                PEER_OK ||
            n < 0 || n > kDplayBufferSize)
            return nullptr;
        if (from != PEER_ID_SYSTEM) {
            ++g_dp.messagesReceived;
            *length = n;
            *sender = from;
            return g_dp.buffer;
        }
        dplayHandleSystem(g_dp.buffer, n);
    }
    return nullptr;
}

// Waits for the host greeting. The greeting only counts from the player it names, so another
// player cannot pose as the host.
int dpWaitHostId(int seconds) {
    net_State.hostPlayerId = 0;
    const unsigned start = sys_TickCount();
    // Seconds become milliseconds: 5 gives 5000, and a negative value gives 0, which returns -2
    // without reading anything. The upper clamp keeps the product, at most 86400000, within 32
    // bits.
    const unsigned limit = static_cast<unsigned>(std::clamp(seconds, 0, 86400)) * 1000u;
    while (sys_TickCount() - start < limit) {
        if (net_State.idle) net_State.idle();
        int n = 0;
        uint32_t from = 0, host = 0;
        // Reading consumes messages, so user messages that arrive before the greeting are dropped.
        const uint8_t* m = net_Receive(&n, &from);
        if (m && dplay_ParseGreeting(m, n, &host) && host != 0 && host == from) {
            net_State.hostPlayerId = host;
            return 0;
        }
        // Sleeps only when nothing was read, so a backlog is worked through without pauses.
        if (!m) sys_Sleep(1);
    }
    return -2;
}

// These fill the driver entries for which this driver has nothing to do; their parameters differ
// only to fit the table's function types.
void dpNothing() {}
int dpZero() { return 0; }
int dpZeroInt(int) { return 0; }
int dpZeroPorts(int, int) { return 0; }
int dpZeroLocalPort(int*) { return 0; }
int dpZeroRaw(const void*, int, uint32_t, int) { return 0; }

// Peer sessions report no address; 0 is written so that the caller's variable is defined.
int dpPlayerAddress(uint32_t, uint32_t* address) {
    if (address) *address = 0;
    return 0;
}

int dpPlayerAddressPort(uint32_t, uint32_t* address, int* port) {
    if (address) *address = 0;
    if (port) *port = 0;
    return 0;
}

}  // namespace

// Lengths are checked in stages, as each type needs more: 4 bytes for the type, 8 with a player,
// the full head plus data for an added player. Unknown types of 8 bytes or more also parse and are
// ignored by dplayHandleSystem.
bool dplay_ParseSystem(const uint8_t* bytes, int32_t length, DplaySystemMessage* out) {
    if (!bytes || !out || length < 4) return false;
    *out = DplaySystemMessage{get_u32le(bytes), 0, nullptr, 0};
    if (out->type == PEER_SYS_SESSION_LOST) return true;
    if (length < 8) return false;
    out->player = get_u32le(bytes + 4);
    if (out->type != PEER_SYS_PLAYER_ADDED) return true;
    if (length < kPeerSysHead) return false;
    const uint32_t n = get_u32le(bytes + 8);
    // The length is known to cover the head, so the subtraction cannot go negative. With 5 bytes
    // after the head a claimed size of 5 passes and 6 is refused.
    if (n > static_cast<uint32_t>(length - kPeerSysHead)) return false;
    out->dataLength = static_cast<int32_t>(n);
    // Points into the caller's bytes and is not a copy, so it lives only as long as they do.
    out->data = n ? bytes + kPeerSysHead : nullptr;
    return true;
}

// Extra bytes after the greeting are accepted. The id itself is not judged here; dpWaitHostId
// refuses 0 and an id that differs from the sender.
bool dplay_ParseGreeting(const uint8_t* bytes, int32_t length, uint32_t* hostId) {
    if (!bytes || length < kDplayGreetingSize || get_u32le(bytes) != kDplayGreeting) return false;
    if (hostId) *hostId = get_u32le(bytes + 4);
    return true;
}

// Change the backend only while no lobby or session is held, since releaseAll hands them to
// whichever backend is current. Null brings back the UDP default at the next use.
void dplay_SetBackend(const PeerLinkBackend* backend) { g_peerBackend = backend; }
int dplay_CurrentPlayers() { return g_dp.currentPlayers; }

void dplay_MessageCounts(int* sent, int* received) {
    if (sent) *sent = g_dp.messagesSent;
    if (received) *received = g_dp.messagesReceived;
}

const NetApiDriver* dplay_Driver() {
    // The entries are matched by position, and several neighbours share a signature, so swapping
    // dpSendToHost with its guaranteed twin would still compile. Keep the order of NetApiDriver's
    // fields.
    static const NetApiDriver driver = {dpInit,
                                        dpShutdown,
                                        dpOpenTcpip,
                                        dpOpenModem,
                                        dpOpenSerial,
                                        dpOpenIpx,
                                        dpCloseKind,
                                        dpEnumSessions,
                                        dpStopEnum,
                                        dpJoinSession,
                                        dpHostSession,
                                        dpCloseSession,
                                        dpCreatePlayer,
                                        dpDestroyPlayer,
                                        dpCountMessages,
                                        dpReceive,
                                        dpSendToHost,
                                        dpSendToHostGuaranteed,
                                        dpSendToPlayer,
                                        dpSendToPlayerGuaranteed,
                                        dpSendToAll,
                                        dpPlayerName,
                                        dpSetPlayerName,
                                        dpWaitHostId,
                                        dpNothing,
                                        dpZeroPorts,
                                        dpZeroInt,
                                        dpZeroLocalPort,
                                        dpZeroInt,
                                        dpPlayerAddress,
                                        dpZeroRaw,
                                        dpZero,
                                        dpPlayerAddressPort,
                                        dpNothing};
    return &driver;
}
