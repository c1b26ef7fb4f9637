// The network front: driver selection and forwarding, the session list, the named allocation
// list, packet routing between the network and the loopback queues, the player data block and
// the counter display.
//
// Player data block (the user data a client attaches to its network player):
//   +0   64  player block built by the menus
//   +64  u16 extra length n (0 when there is no extra data)
//   +66  n   extra data
#include "net/net.h"

#include "engine/bytes.h"
#include "net/msg.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

NetApiState net_State;

// Replaces the whole state, so hooks, ids, counters and the session list head all go. Clear the
// sessions first, as net_SelectDriver does, or their nodes drop out of reach of the list
// functions.
void net_Reset() { net_State = NetApiState{}; }

static const NetApiDriver* g_drivers[3];  // registered tables by kind (1 and 2)
static const NetApiDriver* g_currentDriver;

// ---- Forwarding --------------------------------------------------------------------------------

// Calls a slot of the current driver, or answers the fallback when there is no driver or the
// driver leaves the slot empty.
template <typename R, typename... P, typename... A>
static R net_Call(R (*NetApiDriver::*slot)(P...), R fallback, A... args) {
    if (!g_currentDriver || !(g_currentDriver->*slot)) return fallback;
    return (g_currentDriver->*slot)(args...);
}

// P is deduced from the slot's signature and A from the arguments, separately, so an argument only
// has to convert to the slot's parameter type.
template <typename... P, typename... A>
static void net_CallVoid(void (*NetApiDriver::*slot)(P...), A... args) {
    if (g_currentDriver && g_currentDriver->*slot) (g_currentDriver->*slot)(args...);
}

void net_RegisterDriver(int kind, const NetApiDriver* driver) {
    // Other kinds are ignored, which keeps the index inside g_drivers. Only the pointer is kept,
    // so the table must outlive its use, and a new table takes effect at the next
    // net_SelectDriver.
    if (kind == NET_DRIVER_DIRECTPLAY || kind == NET_DRIVER_SOCKETS) g_drivers[kind] = driver;
}

const NetApiDriver* net_CurrentDriver() { return g_currentDriver; }

// Both drivers answer 1 from a failed initialisation, so any non-zero result is a failure.
int net_SelectDriver(int kind) {
    // The old driver must be shut down while g_currentDriver still points to it and before the
    // reset clears the initialised flag.
    if (net_State.initialised) net_CallVoid(&NetApiDriver::shutdown);
    net_ClearSessions();
    // Hooks and the application id are lost here, so callers set them after selecting a driver.
    net_Reset();
    net_State.previousDriver = g_currentDriver;
    bool known = kind == NET_DRIVER_DIRECTPLAY || kind == NET_DRIVER_SOCKETS;
    g_currentDriver = known ? g_drivers[kind] : nullptr;
    // A known kind without a registered table is a failure, while an unknown kind succeeds and
    // leaves no driver, so forwarded calls then answer their fallbacks.
    if (!g_currentDriver) return known ? 1 : 0;
    // The fallback 0 means a driver with an empty initialise slot counts as started.
    if (net_Call(&NetApiDriver::initialise, 0) != 0) return 1;
    // Set only after success, so shutdown is not called on a driver whose initialisation failed.
    net_State.initialised = 1;
    return 0;
}

void net_SetApplicationGuid(const uint8_t* guid) {
    if (guid) std::memcpy(net_State.applicationId, guid, sizeof net_State.applicationId);
    else std::memset(net_State.applicationId, 0, sizeof net_State.applicationId);
}

void net_SetPumpCallback(NetIdleFn pump) { net_State.idle = pump; }
void net_SetPlayerHooks(NetPlayerAddedFn added, NetPlayerRemovedFn removed) {
    net_State.playerAdded = added;
    net_State.playerRemoved = removed;
}
void net_SetHostHooks(NetHostLostFn lost, NetHostSilentFn silent) {
    net_State.hostLost = lost;
    net_State.hostSilent = silent;
}
void net_NoteUnknownClientPacket() { ++net_State.unknownClientPackets; }

void net_NotePlayerAdded(uint32_t player, const void* userData, int length) {
    // The pointer is stored without a copy, so addedUserData is good only as long as the caller's
    // bytes are. A null pointer forces the length to 0, whatever was passed.
    net_State.addedUserData = userData;
    net_State.addedUserDataLength = userData ? length : 0;
    ++net_State.playersAdded;
    if (net_State.playerAdded) net_State.playerAdded(player, userData, net_State.addedUserDataLength);
}

static void net_FreeAllBlocks();

void net_Shutdown() {
    // The driver stops first, while the sessions and named blocks still exist, and the blocks go
    // last because session nodes are themselves named blocks. Registered tables stay in g_drivers,
    // so net_SelectDriver can start one again.
    if (net_State.initialised) net_CallVoid(&NetApiDriver::shutdown);
    net_ClearSessions();
    net_State.initialised = 0;
    g_currentDriver = nullptr;
    net_FreeAllBlocks();
}

void net_Service() { net_CallVoid(&NetApiDriver::service); }
int net_Open(const char* address) { return net_Call(&NetApiDriver::openTcpip, 1, address); }
int net_OpenModem(const char* phoneNumber) { return net_Call(&NetApiDriver::openModem, 1, phoneNumber); }
int net_OpenSerial(const NetSerialSettings* settings) { return net_Call(&NetApiDriver::openSerial, 1, settings); }
int net_OpenIpx() { return net_Call(&NetApiDriver::openIpx, 1); }
void net_Close() { net_CallVoid(&NetApiDriver::closeKind); }
int net_EnumSessions() { return net_Call(&NetApiDriver::enumSessions, -1); }
void net_StopEnumSessions() { net_CallVoid(&NetApiDriver::stopEnum); }
int net_JoinSession(NetAPISession* session, const char* password) {
    return net_Call(&NetApiDriver::joinSession, -1, session, password);
}
int net_HostSession(const char* name, int unused, int maxPlayers, const char* password, const uint32_t userWords[4]) {
    return net_Call(&NetApiDriver::hostSession, -1, name, unused, maxPlayers, password, userWords);
}
void net_CloseSession() { net_CallVoid(&NetApiDriver::closeSession); }
int net_CreatePlayer(const char* name, int ownPlayer, const void* data, int length) {
    return net_Call(&NetApiDriver::createPlayer, 0, name, ownPlayer, data, length);
}

// Returns the driver's own pointer, not a copy, and records it as the last message. When nothing
// arrives, the out parameters and the recorded message keep their old values. Use net_ReceiveInto
// where the bytes must land in a caller's buffer.
const uint8_t* net_Receive(int* length, uint32_t* sender) {
    int n = 0;
    uint32_t from = 0;
    const uint8_t* data = net_Call(&NetApiDriver::receive, static_cast<const uint8_t*>(nullptr), &n, &from);
    if (!data || n < 0) return nullptr;
    net_State.lastMessage = data;
    net_State.lastMessageLength = n;
    net_State.lastSender = from;
    if (length) *length = n;
    if (sender) *sender = from;
    return data;
}

// With no driver the send functions answer 0, the same value that msg_ClientSend and
// msg_ServerSend read as sent.
int net_SendToHost(const void* data, int length) { return net_Call(&NetApiDriver::sendToHost, 0, data, length); }
int net_SendToPlayer(uint32_t player, const void* data, int length) {
    return net_Call(&NetApiDriver::sendToPlayer, 0, player, data, length);
}
int net_SendToPlayerGuaranteed(uint32_t player, const void* data, int length) {
    return net_Call(&NetApiDriver::sendToPlayerGuaranteed, 0, player, data, length);
}
const char* net_PlayerName(uint32_t player) {
    return net_Call(&NetApiDriver::playerName, static_cast<const char*>(nullptr), player);
}
int net_WaitHostId(int seconds) { return net_Call(&NetApiDriver::waitHostId, 0, seconds); }
int net_SetPorts(int remotePort, int localPort) { return net_Call(&NetApiDriver::setPorts, 0, remotePort, localPort); }
int net_SetOption(int option) { return net_Call(&NetApiDriver::setHostMode, 0, option); }
int net_GetLocalPort(int* port) { return net_Call(&NetApiDriver::getLocalPort, 0, port); }
int net_SetCompression(int option) { return net_Call(&NetApiDriver::setCompression, 0, option); }
int net_SendRaw(const void* data, int length, uint32_t address, int port) {
    return net_Call(&NetApiDriver::sendRaw, 0, data, length, address, port);
}
int net_TickActivity() { return net_Call(&NetApiDriver::tickActivity, 0); }

int net_GetPlayerAddress(uint32_t player, uint32_t* address, int* port) {
    // Cleared before the call so that both read as 0 when there is no driver or the slot is empty.
    if (address) *address = 0;
    if (port) *port = 0;
    return net_Call(&NetApiDriver::playerAddressPort, 0, player, address, port);
}

void net_NetworkFrame() {
    if (net_GameIsNetworked()) net_Service();
}

// ---- The game's answers ------------------------------------------------------------------------

static NetGameHooks g_gameHooks{};

// The table is copied, so the caller's struct may be temporary; null removes every hook. An unset
// hook makes its query answer 0, or null for net_GameFindPlayer, which reads as a local game that
// is not the host.
void net_SetGameHooks(const NetGameHooks* hooks) { g_gameHooks = hooks ? *hooks : NetGameHooks{}; }
int net_GameIsHost() { return g_gameHooks.isHost ? g_gameHooks.isHost() : 0; }
int net_GameIsNetworked() { return g_gameHooks.isNetworked ? g_gameHooks.isNetworked() : 0; }
int net_GameLanMode() { return g_gameHooks.lanMode ? g_gameHooks.lanMode() : 0; }
void* net_GameFindPlayer(uint32_t networkId) {
    return g_gameHooks.findPlayer ? g_gameHooks.findPlayer(networkId) : nullptr;
}

// ---- Named allocation list ---------------------------------------------------------------------

// Block layout: header, data, then a copy of the name. Blocks come from the C library rather
// than the game heaps because the enumeration and connect threads allocate here too.
struct alignas(16) NetBlock {
    // The 16-byte alignment rounds the header size up to a multiple of 16, so the data behind it
    // is aligned as well as the header. With 8-byte pointers the fields take 28 bytes and the
    // header 32.
    NetBlock* prev;
    NetBlock* next;
    const char* name;
    int32_t size;
};

// Guards the links, the count and the byte total together; change them only while holding it.
static std::mutex g_blockLock;
static NetBlock* g_blockFirst;
static NetBlock* g_blockLast;
static int g_blockCount;
static int64_t g_blockBytes;

void* net_Alloc(int size, int flags, const char* name) {
    // Zero and negative sizes become 1, so a successful call still has a data byte of its own, and
    // the recorded size is then 1 as well.
    if (size <= 0) size = 1;
    if (!name || !*name) name = "net_Alloc";
    size_t nameLen = std::strlen(name) + 1;
    // With a 32-byte header, 10 data bytes and the name "abc", the block takes 32 + 10 + 4 = 46
    // bytes. The name is copied, so the caller's string need not last.
    auto* b = static_cast<NetBlock*>(std::malloc(sizeof(NetBlock) + static_cast<size_t>(size) + nameLen));
    if (!b) return nullptr;
    uint8_t* data = reinterpret_cast<uint8_t*>(b + 1);
    if (flags & NET_ALLOC_ZERO) std::memset(data, 0, static_cast<size_t>(size));
    char* nameCopy = reinterpret_cast<char*>(data + size);
    std::memcpy(nameCopy, name, nameLen);
    b->name = nameCopy;
    b->size = size;
    b->next = nullptr;
    // The block is private to this thread until it is linked, so filling it needs no lock and only
    // the list update is held.
    std::lock_guard<std::mutex> hold(g_blockLock);
    b->prev = g_blockLast;
    (g_blockLast ? g_blockLast->next : g_blockFirst) = b;
    g_blockLast = b;
    g_blockCount += 1;
    g_blockBytes += size;
    return data;
}

// Steps back one header, so it is valid only for the exact pointer net_Alloc returned, not for one
// inside the data or from another allocator.
static NetBlock* net_BlockOf(const void* data) { return reinterpret_cast<NetBlock*>(const_cast<void*>(data)) - 1; }

void net_Free(void* data) {
    if (!data) return;
    NetBlock* b = net_BlockOf(data);
    {
        // The inner scope releases the lock before std::free; once unlinked, the block can no
        // longer be reached through the list.
        std::lock_guard<std::mutex> hold(g_blockLock);
        (b->prev ? b->prev->next : g_blockFirst) = b->next;
        (b->next ? b->next->prev : g_blockLast) = b->prev;
        g_blockCount -= 1;
        g_blockBytes -= b->size;
    }
    std::free(b);
}

const char* net_AllocName(const void* data) { return data ? net_BlockOf(data)->name : nullptr; }

int net_AllocCount() {
    std::lock_guard<std::mutex> hold(g_blockLock);
    return g_blockCount;
}

static void net_FreeAllBlocks() {
    // Frees blocks whose owners never did so. Every pointer net_Alloc handed out is dead
    // afterwards and must not go to net_Free.
    std::lock_guard<std::mutex> hold(g_blockLock);
    while (g_blockFirst) {
        NetBlock* b = g_blockFirst;
        // The next link is read before the block holding it is freed.
        g_blockFirst = b->next;
        std::free(b);
    }
    g_blockLast = nullptr;
    g_blockCount = 0;
    g_blockBytes = 0;
}

// ---- Session list ------------------------------------------------------------------------------

// The enumeration thread appends while the menus read: every change and every reader holds
// this lock. It is recursive so a reader may call the list functions while holding it.
static std::recursive_mutex g_sessionLock;

// Hold this for as long as a session pointer is in use, since a removal on another thread frees
// the node. Each lock needs its own unlock on the same thread.
void net_LockSessions() { g_sessionLock.lock(); }
void net_UnlockSessions() { g_sessionLock.unlock(); }

// Call with g_sessionLock held. Indices run from 0 without gaps in list order, so a removal shifts
// those behind it: after dropping index 1 of 0, 1, 2, the old 2 becomes 1. Don't keep an index
// across changes.
static void net_RenumberSessions(NetApiState* net) {
    int i = 0;
    for (NetAPISession* s = net->sessionFirst; s; s = s->next) s->index = i++;
    net->sessionsChanged = 1;
}

NetAPISession* net_AddSession(NetApiState* net, const char* name, const uint8_t instanceId[16],
                              const uint8_t applicationId[16], int passwordRequired, int currentPlayers, int maxPlayers,
                              const uint32_t userWords[4], int* count) {
    // A null name becomes an empty string, so s->name is never null. This function does not look
    // for duplicates; net_ListFoundSession does that before calling it.
    if (!name) name = "";
    size_t nameLen = std::strlen(name) + 1;
    auto* s = static_cast<NetAPISession*>(
        net_Alloc(static_cast<int>(sizeof(NetAPISession) + nameLen), NET_ALLOC_ZERO, "NetAPISession"));
    if (!s) return nullptr;
    // The name sits right behind the struct in the same block, so freeing the session frees its
    // name too.
    char* nameCopy = reinterpret_cast<char*>(s + 1);
    std::memcpy(nameCopy, name, nameLen);
    s->owner = net;
    s->name = nameCopy;
    if (instanceId) std::memcpy(s->instanceId, instanceId, 16);
    if (applicationId) std::memcpy(s->applicationId, applicationId, 16);
    s->passwordRequired = passwordRequired ? 1 : 0;
    s->currentPlayers = currentPlayers;
    s->maxPlayers = maxPlayers;
    if (userWords) std::memcpy(s->userWords, userWords, sizeof s->userWords);

    // The node is filled in before the lock is taken, so readers never meet a half-built session.
    std::lock_guard<std::recursive_mutex> hold(g_sessionLock);
    s->prev = net->sessionLast;
    (net->sessionLast ? net->sessionLast->next : net->sessionFirst) = s;
    net->sessionLast = s;
    net->sessionCount += 1;
    net_RenumberSessions(net);
    // Read while the lock is still held, so the number matches the list that includes this
    // session. It is not written when the allocation fails.
    if (count) *count = net->sessionCount;
    return s;
}

void net_ListFoundSession(NetApiState* net, const char* name, const uint8_t instanceId[16],
                          const uint8_t applicationId[16], int passwordRequired, int currentPlayers, int maxPlayers,
                          const uint32_t userWords[4]) {
    // Sessions of other applications are dropped here. Both id pointers must be valid, as they are
    // compared without a null check.
    if (!net || std::memcmp(applicationId, net->applicationId, 16) != 0) return;
    // Held across both the search and the append, so two threads can't each miss the same id and
    // add it twice. The nested calls lock again, which works because the mutex is recursive. A
    // session already listed keeps its old entry, player counts included.
    std::lock_guard<std::recursive_mutex> hold(g_sessionLock);
    int count = 0;
    if (!net_FindSession(instanceId))
        net_AddSession(net, name, instanceId, applicationId, passwordRequired, currentPlayers, maxPlayers, userWords,
                       &count);
}

void net_RemoveSession(NetAPISession* s) {
    if (!s) return;
    {
        std::lock_guard<std::recursive_mutex> hold(g_sessionLock);
        NetApiState* net = s->owner;
        (s->prev ? s->prev->next : net->sessionFirst) = s->next;
        (s->next ? s->next->prev : net->sessionLast) = s->prev;
        net->sessionCount -= 1;
        net_RenumberSessions(net);
    }
    // The session is unlinked under its own lock first, and net_Free then takes the block lock
    // alone.
    net_Free(s);
}

// The lock is released on return, so a caller that uses the result should hold net_LockSessions
// around both the call and the use.
NetAPISession* net_FindSession(const uint8_t instanceId[16]) {
    std::lock_guard<std::recursive_mutex> hold(g_sessionLock);
    for (NetAPISession* s = net_State.sessionFirst; s; s = s->next)
        if (std::memcmp(s->instanceId, instanceId, 16) == 0) return s;
    return nullptr;
}

void net_ClearSessions() {
    // The outer hold makes the emptying one step for other threads: they see the list before it or
    // the empty list, not one half cleared.
    std::lock_guard<std::recursive_mutex> hold(g_sessionLock);
    while (net_State.sessionFirst) net_RemoveSession(net_State.sessionFirst);
}

// ---- Packet routing ----------------------------------------------------------------------------

int msg_ClientSend(const void* packet, int length) {
    // A host's own client reaches the server through the loopback queue instead of the driver.
    // Both routes answer 0 or -1, so callers need not know which one was taken.
    if (net_GameIsHost()) return msg_LoopbackPut(&msg_State.loopbackToServer, packet, length);
    return net_SendToHost(packet, length) == 0 ? 0 : -1;
}

// The packet goes to the loopback queue when the player is the host's own, and outside a networked
// game whatever id is passed.
int msg_ServerSend(uint32_t player, const void* packet, int length) {
    // Outside a networked game the server's one player is the process's own.
    if (player == net_State.hostPlayerId || !net_GameIsNetworked())
        return msg_LoopbackPut(&msg_State.loopbackToClient, packet, length);
    return net_SendToPlayer(player, packet, length) == 0 ? 0 : -1;
}

// The next network message copied into the caller's buffer: 0, -2 nothing, -1 too long (lost).
static int net_ReceiveInto(void* buffer, int capacity, int* length, uint32_t* sender) {
    int n = 0;
    const uint8_t* data = net_Receive(&n, sender);
    if (!data) return -2;
    *length = n;
    // The length is already stored, so after -1 the caller can still see how large the lost
    // message was.
    if (!buffer || n > capacity) return -1;
    if (n > 0) std::memcpy(buffer, data, static_cast<size_t>(n));
    return 0;
}

// A client that is the host, or plays outside a networked game, reads only the loopback queue, and
// its sender is reported as 0. On -2 no out parameter is written; on -1 they are written although
// the packet is lost.
int msg_ClientReceive(void* buffer, int capacity, int* length, uint32_t* sender, int* source) {
    int n = 0, rc, from = NET_SOURCE_NETWORK;
    uint32_t who = 0;
    if (net_GameIsHost() || !net_GameIsNetworked()) {
        rc = msg_LoopbackGet(&msg_State.loopbackToClient, buffer, capacity, &n);
        from = NET_SOURCE_LOOPBACK;
    } else {
        rc = net_ReceiveInto(buffer, capacity, &n, &who);
    }
    if (rc == -2) return -2;
    if (length) *length = n;
    if (sender) *sender = who;
    if (source) *source = from;
    return rc;
}

int msg_ServerReceive(void** player, void* buffer, int capacity, int* length, int* source) {
    int n = 0, from = NET_SOURCE_LOOPBACK;
    // Loopback packets carry no sender, so they are credited to the local player; net_ReceiveInto
    // replaces the id when the packet comes from the network.
    uint32_t who = net_State.localPlayerId;
    int rc = msg_LoopbackGet(&msg_State.loopbackToServer, buffer, capacity, &n);
    // The network is asked only once the loopback queue is empty. A loopback packet too long for
    // the buffer gives -1, which ends the call without a network read.
    if (rc == -2 && net_GameIsNetworked()) {
        rc = net_ReceiveInto(buffer, capacity, &n, &who);
        from = NET_SOURCE_NETWORK;
    }
    if (rc == -2) return -2;
    if (length) *length = n;
    if (source) *source = from;
    // The sender's id is turned into the game's player record. If no record is found the answer is
    // -1, as for a packet that is too long, and *player is null in both cases.
    void* record = rc == 0 ? net_GameFindPlayer(who) : nullptr;
    if (player) *player = record;
    return record ? 0 : -1;
}

// ---- Player data block -------------------------------------------------------------------------

static uint8_t g_playerData[NET_PLAYER_DATA_HEAD + NET_PLAYER_EXTRA_MAX];
// Stays 0 until msg_SetPlayerData first succeeds, which is how msg_PlayerData knows to answer
// null.
static int g_playerDataLength;

// Extra data travels only with session flag 0x400 and without 0x800.
static const NetExtraData* msg_PickExtra(uint32_t sessionFlags, const NetExtraData extras[3]) {
    // 0x401 picks the first entry, 0x1400 the second and 0x400 alone the third, while 0xC00 picks
    // none. Flag 0x1 is tested before 0x1000, so 0x1401 still picks the first.
    if (!extras || !(sessionFlags & 0x400) || (sessionFlags & 0x800)) return nullptr;
    if (sessionFlags & 0x1) return &extras[0];
    if (sessionFlags & 0x1000) return &extras[1];
    return &extras[2];
}

int msg_SetPlayerData(const uint8_t* playerBlock, uint32_t sessionFlags, const NetExtraData extras[3]) {
    if (!playerBlock) return -1;
    const NetExtraData* extra = msg_PickExtra(sessionFlags, extras);
    int n = extra && extra->data ? extra->length : 0;
    // Checked before the first write, so a refused call leaves the previous block and its length
    // intact.
    if (n < 0 || n > NET_PLAYER_EXTRA_MAX) return -1;
    std::memcpy(g_playerData, playerBlock, NET_PLAYER_BLOCK);
    put_u16le(g_playerData + NET_PLAYER_BLOCK, static_cast<uint16_t>(n));
    if (n > 0) std::memcpy(g_playerData + NET_PLAYER_DATA_HEAD, extra->data, static_cast<size_t>(n));
    // With the 66-byte head, 10 extra bytes give a length of 76. A shorter block leaves old bytes
    // behind it in the array, but they lie outside this length.
    g_playerDataLength = NET_PLAYER_DATA_HEAD + n;
    return 0;
}

// Returns the shared static buffer, whose contents change at the next msg_SetPlayerData.
const uint8_t* msg_PlayerData(int* length) {
    if (length) *length = g_playerDataLength;
    return g_playerDataLength ? g_playerData : nullptr;
}

int msg_ParsePlayerData(const void* data, int length, NetPlayerData* out) {
    if (!data || !out || length < NET_PLAYER_DATA_HEAD) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int n = get_u16le(bytes + NET_PLAYER_BLOCK);
    // The sender's claimed length must fit in what arrived: 76 bytes allow at most 10 extra. Bytes
    // beyond the claimed length are accepted and ignored.
    if (n > length - NET_PLAYER_DATA_HEAD) return -1;
    // The results point into data without copying, so they last only as long as the caller keeps
    // that buffer. With n at 0, extra is null rather than a pointer to the end.
    out->playerBlock = bytes;
    out->extra = n ? bytes + NET_PLAYER_DATA_HEAD : nullptr;
    out->extraLength = n;
    return 0;
}

// ---- Counter display ---------------------------------------------------------------------------

static NetDrawTextFn g_drawText;

void msg_SetDrawTextHook(NetDrawTextFn draw) { g_drawText = draw; }

void msg_FormatNetCounters(char* dst, int capacity) {
    if (!dst || capacity <= 0) return;
    // S shows unknownHostPackets and C shows unknownClientPackets; the casts make the arguments
    // match %ld whatever the width of the fields.
    str_Format(dst, static_cast<size_t>(capacity), "S: %ld    C:%ld", static_cast<long>(net_State.unknownHostPackets),
               static_cast<long>(net_State.unknownClientPackets));
}

void msg_DrawNetCounters() {
    // Nothing is drawn unless the game is networked, the counters are switched on and a text hook
    // has been set.
    if (!net_GameIsNetworked() || !msg_State.showCounters || !g_drawText) return;
    char text[64];
    msg_FormatNetCounters(text, sizeof text);
    g_drawText(128, 384, text);
}
