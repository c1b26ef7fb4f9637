// The socket driver (network front kind 2).
#include "net/inet.h"

#include "engine/bytes.h"
#include "net/netsock_local.h"
#include "net/socket.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Adapts the netsock session layer to the driver table that the network front calls, turning its
// result codes into the small integers the front expects. inet_Init has to succeed first, because
// it starts netsock and allocates the one message buffer. After that a connection is opened, and a
// session is either hosted or found by enumeration and joined. Incoming traffic is pulled through
// inet_Receive, which handles system messages itself and hands player messages to the caller. Ids
// and the connection kind are kept in net_State, shared with the front, while the buffer, player
// count and last looked-up name live in g_inet.
constexpr int kMessageBufferSize = 32 * 1024;

struct InetState {
    uint8_t* buffer = nullptr;
    int currentPlayers = 0;
    uint32_t removedPlayer = 0;
    char playerName[128] = {};
} g_inet;

// A failed open returns 1 and leaves connectionKind as it was. The kind is set only on success
// because inetCloseKind uses it to decide whether there is a socket to close.
int inetOpenTcpip(const char* address) {
    if (netsock_Open(address) != NETSOCK_OK) return 1;
    net_State.connectionKind = NET_KIND_TCPIP;
    return 0;
}

void inetCloseKind() {
    if (net_State.connectionKind != NET_KIND_NONE) netsock_Close();
    net_State.connectionKind = NET_KIND_NONE;
}

int inetEnumSessions() {
    // &net_State is the context that inet_EnumCallback casts back to NetApiState, so the two must
    // change together.
    netsock_StartEnum(inet_EnumCallback, &net_State, net_State.applicationId);
    return 0;
}

void inetStopEnum() { netsock_StopEnum(); }
void inetCloseSession() { netsock_CloseSession(); }

int inetCreatePlayer(const char* name, int ownPlayer, const void* data, int length) {
    // A zero length is accepted with or without a data pointer; a positive length needs one.
    if (length < 0 || (length > 0 && !data)) return 1;
    NetSockPlayerDesc desc{};
    str_Copy(desc.name, sizeof desc.name, name ? name : "");
    desc.userData = data;
    desc.userLength = static_cast<uint32_t>(length);
    uint32_t id = 0;
    if (netsock_CreatePlayer(&id, &desc, ownPlayer) != NETSOCK_OK) return 1;
    net_State.localPlayerId = id;
    // A client's own player is never the host's: the host's id came with the join's answer, and
    // the client's receive side keys on it.
    if (ownPlayer && netsock_IsHosting()) net_State.hostPlayerId = id;
    return 0;
}

void inetDestroyPlayer() { netsock_DestroyPlayer(net_State.localPlayerId); }
int inetCountMessages() { return 0; }
int inetSendToAll(const void*, int) { return 0; }
int inetSetPlayerName(const char*) { return 0; }

// The result points into g_inet.playerName, which the next successful lookup overwrites, so a
// caller that needs two names must copy the first. Null means the lookup failed.
const char* inetPlayerName(uint32_t player) {
    NetSockPlayerDesc desc;
    if (netsock_GetPlayerInfo(player, &desc) != NETSOCK_OK) return nullptr;
    str_Copy(g_inet.playerName, sizeof g_inet.playerName, desc.name);
    return g_inet.playerName;
}

// Ignores its argument and does not wait: it asks once and returns -2 if the host id cannot be
// had, leaving hostPlayerId unchanged.
int inetWaitHostId(int) {
    uint32_t id = 0;
    if (netsock_GetHostPlayerId(&id) != NETSOCK_OK) return -2;
    net_State.hostPlayerId = id;
    return 0;
}

void inetCancelJoin() { netsock_StopConnect(); }

int inetSetPorts(int remotePort, int localPort) {
    // netsock_SetPorts takes the local port first, the reverse of this function's own order.
    return netsock_SetPorts(static_cast<uint16_t>(localPort), static_cast<uint16_t>(remotePort)) == NETSOCK_OK ? 0 : 1;
}

int inetSetHostMode(int option) { return netsock_SetHostMode(option) == NETSOCK_OK ? 0 : 1; }

int inetGetLocalPort(int* port) {
    if (!netsock_State.initialised) return 1;
    if (!port) return 2;
    uint16_t p = 0;
    netsock_GetLocalPort(&p);
    *port = p;
    return 0;
}

int inetSetCompression(int option) { return netsock_SetCompression(option); }

// Either output may be null, and the null is passed on so that only the wanted values are asked
// for. Outputs are written on failure too, from locals that start at 0. An unknown player gives 4,
// any other failure 1.
int inetPlayerAddressPort(uint32_t player, uint32_t* address, int* port) {
    uint32_t a = 0;
    uint16_t p = 0;
    const int rc = netsock_GetPlayerAddress(player, address ? &a : nullptr, port ? &p : nullptr);
    if (address) *address = a;
    if (port) *port = p;
    if (rc == NETSOCK_OK) return 0;
    return rc == NETSOCK_NO_PLAYER ? 4 : 1;
}

int inetPlayerAddress(uint32_t player, uint32_t* address) {
    int port = 0;
    return inetPlayerAddressPort(player, address, &port);
}

int inetSendRaw(const void* data, int length, uint32_t address, int port) {
    return netsock_SendRaw(data, length, address, static_cast<uint16_t>(port));
}

int inetTickActivity() { return netsock_TickActivity(); }

void inetService() {
    if (netsock_IsHosting()) netsock_HostAge();
}

// Handles a system message (sender 0) of the session protocol.
void inetHandleSystem(const uint8_t* m, int length) {
    // The type is a little-endian 16-bit value at offset 0, and most types use a 32-bit word at
    // offset 4. A message of 4 to 7 bytes is still handled, with that word taken as 0.
    if (length < 4) return;
    const uint16_t type = get_u16le(m);
    const uint32_t word = length >= 8 ? get_u32le(m + 4) : 0;
    switch (type) {
    case NSP_PLAYER_ADDED: {
        ++g_inet.currentPlayers;
        // Zeroed first so that the user data and length passed on below are defined even if the
        // lookup fills in nothing.
        NetSockPlayerDesc desc{};
        netsock_GetPlayerInfo(word, &desc);
        net_NotePlayerAdded(word, desc.userData, static_cast<int>(desc.userLength));
        break;
    }
    case NSP_PLAYER_REMOVED:
        if (!netsock_IsHosting()) break;
        g_inet.removedPlayer = word;
        // The test keeps the count from going negative if a removal arrives after inet_HostSession
        // has reset it to 0.
        if (g_inet.currentPlayers > 0) --g_inet.currentPlayers;
        // m points into the shared receive buffer, so the callback's data lasts only until the
        // next netsock_Receive.
        if (net_State.playerRemoved) net_State.playerRemoved(word, m, length);
        break;
    case NSP_SESSION_LOST:
        if (net_State.hostLost) net_State.hostLost(m, length);
        break;
    case NSP_HOST_SILENT:
        if (net_State.hostSilent) net_State.hostSilent(static_cast<int>(word));
        break;
    default: break;
    }
}

}  // namespace

int inet_Init() {
    if (netsock_Init() != NETSOCK_OK) {
        netsock_Shutdown();
        return 1;
    }
    // Frees the buffer of an earlier inet_Init; the reset on the next line would otherwise lose
    // its pointer.
    net_Free(g_inet.buffer);
    g_inet = InetState{};
    g_inet.buffer = static_cast<uint8_t*>(net_Alloc(kMessageBufferSize, NET_ALLOC_ZERO, "MessageBuffer (inet_Init)"));
    if (!g_inet.buffer) {
        netsock_Shutdown();
        return 1;
    }
    return 0;
}

void inet_Shutdown() {
    netsock_Shutdown();
    net_Free(g_inet.buffer);
    // Cleared so that inet_Receive returns null from now on and a later inet_Init does not free
    // the same block again.
    g_inet.buffer = nullptr;
}

// Returns 0 when joined, 1 while the join is pending, -2 for a wrong password, -3 when refused and
// -1 for anything else, including a join whose host id cannot be read. The application id comes
// from net_State, not from the session passed in.
int inet_JoinSession(NetAPISession* session, const char* password) {
    if (!netsock_State.initialised || !session) return -1;
    netsock_StopEnum();
    NetSockSessionDesc join{};
    join.size = kNetSockDescSize;
    std::memcpy(join.instanceId, session->instanceId, 16);
    std::memcpy(join.applicationId, net_State.applicationId, 16);
    str_Copy(join.password, sizeof join.password, password ? password : "");
    switch (netsock_ClientConnect(&join)) {
    case NETSOCK_OK:
        // Every packet of the session's host reaches us under the id its answer named (a
        // dedicated server that has no player of its own names none): the id the client takes
        // packets from.
        return inetWaitHostId(0) == 0 ? 0 : -1;
    case NETSOCK_JOIN_PENDING: return 1;
    case NETSOCK_WRONG_PASSWORD: return -2;
    case NETSOCK_JOIN_REFUSED: return -3;
    default: return -1;
    }
}

int inet_HostSession(const char* name, int, int maxPlayers, const char* password, const uint32_t userWords[4]) {
    if (maxPlayers < 1) return -1;
    NetSockSessionDesc desc{};
    desc.size = kNetSockDescSize;
    desc.flags = kNetSockFlagsHost;
    desc.maxPlayers = static_cast<uint32_t>(maxPlayers);
    str_Copy(desc.name, sizeof desc.name, name ? name : "");
    str_Copy(desc.password, sizeof desc.password, password ? password : "");
    std::memcpy(desc.applicationId, net_State.applicationId, 16);
    // The size is taken from the destination because userWords, as an array parameter, is really a
    // pointer.
    if (userWords) std::memcpy(desc.userWords, userWords, sizeof desc.userWords);
    if (netsock_HostOpen(&desc) != NETSOCK_OK) return -1;
    // Reset only once the session is open, so a failed attempt leaves the count alone.
    g_inet.currentPlayers = 0;
    return 0;
}

void inet_EnumCallback(const NetSockSessionDesc* desc, void* context) {
    if (!desc) return;
    net_ListFoundSession(static_cast<NetApiState*>(context), desc->name, desc->instanceId, desc->applicationId,
                         (desc->flags & kNetSockFlagPassword) ? 1 : 0, static_cast<int>(desc->currentPlayers),
                         static_cast<int>(desc->maxPlayers), desc->userWords);
}

// Returns the next player message, or null when there is none. System messages met on the way are
// handled and skipped: with two of them queued ahead of 20 bytes from player 7, one call handles
// both and returns with length 20 and sender 7. The pointer is the shared buffer, valid until the
// next call.
const uint8_t* inet_Receive(int* length, uint32_t* sender) {
    *length = 0;
    *sender = 0;
    if (!g_inet.buffer) return nullptr;
    // Bounded: the receive queue holds at most 4096 messages.
    for (int i = 0; i <= 4096; ++i) {
        // Set again on each pass, since netsock_Receive takes the capacity in n and leaves the
        // message length there.
        int n = kMessageBufferSize;
        uint32_t from = 0;
        const int rc = netsock_Receive(g_inet.buffer, &n, &from);
        if (rc == NETSOCK_BAD_ARGUMENT) continue;  // too large for the buffer: dropped
        if (rc != NETSOCK_OK) return nullptr;
        if (from == 0) {
            inetHandleSystem(g_inet.buffer, n);
            continue;
        }
        *length = n;
        *sender = from;
        return g_inet.buffer;
    }
    return nullptr;
}

// Services the host, sleeps the full timeout, then pumps. When not hosting on an open socket it
// returns 0 at once without sleeping, so a caller cannot rely on it to pace a loop.
int inet_HostWait(int timeoutMs) {
    if (!netsock_State.initialised || !netsock_IsHosting() || !socket_IsOpen()) return 0;
    netsock_HostService();
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    netsock_HostPump();
    return 1;
}

void inet_HostFlush() {
    if (netsock_State.initialised && netsock_IsHosting()) netsock_HostService();
}

int inet_SendToHost(const void* data, int length) {
    // 0 is also the success value, so it does not prove that anything was sent.
    if (!netsock_State.initialised) return 0;
    return netsock_SendToHost(data, length) == NETSOCK_OK ? 0 : 1;
}

int inet_SendToPlayer(uint32_t player, const void* data, int length) {
    if (!netsock_State.initialised) return 0;
    return netsock_SendToPlayer(data, length, player) == NETSOCK_OK ? 0 : 1;
}

const NetApiDriver* inet_Driver() {
    // Entries are matched to the table by position. Several share a signature, such as
    // inetStopEnum and inetCloseSession, so swapping them would still compile. The three nulls are
    // operations this driver lacks, and each of the two send functions fills two neighbouring
    // slots.
    static const NetApiDriver driver = {inet_Init,
                                        inet_Shutdown,
                                        inetOpenTcpip,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        inetCloseKind,
                                        inetEnumSessions,
                                        inetStopEnum,
                                        inet_JoinSession,
                                        inet_HostSession,
                                        inetCloseSession,
                                        inetCreatePlayer,
                                        inetDestroyPlayer,
                                        inetCountMessages,
                                        inet_Receive,
                                        inet_SendToHost,
                                        inet_SendToHost,
                                        inet_SendToPlayer,
                                        inet_SendToPlayer,
                                        inetSendToAll,
                                        inetPlayerName,
                                        inetSetPlayerName,
                                        inetWaitHostId,
                                        inetCancelJoin,
                                        inetSetPorts,
                                        inetSetHostMode,
                                        inetGetLocalPort,
                                        inetSetCompression,
                                        inetPlayerAddress,
                                        inetSendRaw,
                                        inetTickActivity,
                                        inetPlayerAddressPort,
                                        inetService};
    return &driver;
}
