// The two worker threads of the session protocol that run while no session is active: the
// enumeration thread, which asks for sessions and collects the answers, and the connect thread,
// which repeats a connect request until the chosen host answers.
//
// Relay request (48-byte payload, short header), sent to the relay before enumerating when the
// network front has set its relay fields:
//   +0 u32 0  +4 u16 0x40  +6 u16 game server port  +8 u32 game server address  +12 u32 key
//   +16 32 bytes 0
#include "engine/bytes.h"
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "platform/crash.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int kEnumEntries = 32;
constexpr int kEnumPorts = 16;
constexpr int kEnumRepeatRounds = 101;
constexpr int kEnumRoundMs = 20;
constexpr int kConnectRoundMs = 1000;

struct EnumEntry {
    uint32_t address;
    uint16_t port;
    NetSockSessionDesc desc;
    int inUse;
    int reported;
};

// Where the enumeration asks: copied from the main thread's state when it starts, so the thread
// never reads what the main thread may change meanwhile.
struct EnumTarget {
    uint32_t address = 0;
    uint16_t remotePort = 0;
    int32_t relayEnabled = 0;
    uint32_t relayAddress = 0, gameServerAddress = 0, relayKey = 0;
    int32_t relayPort = 0, gameServerPort = 0;
};

struct EnumState {
    EnumEntry* table = nullptr;
    EnumTarget target;
    std::mutex lock;  // the table, between the thread and StartEnum/ClientConnect
    NetSockEnumCallback callback = nullptr;
    void* context = nullptr;
    uint8_t filter[16] = {};
    std::thread thread;
    std::atomic<int> running{0};
    std::atomic<int> stop{0};
    int exitHook = 0;  // 1 once the exit handler that stops both threads is registered
    // A process that ends while the thread lives (an exit on a fatal error, a path that never
    // shut the network down) stops and joins it here rather than abort on a joinable thread.
    ~EnumState() {
        stop = 1;
        if (thread.joinable()) thread.join();
    }
} g_enum;

// The connect thread only reads the answer: the client session is started by the main thread
// when it polls the result, so the thread never writes the session state the main thread reads.
struct ConnectState {
    NetSockSessionDesc join{};
    uint32_t clientId = 0;
    uint32_t hostAddress = 0;
    uint16_t hostPort = 0;
    uint32_t key = 0;  // of an accepted join, published by `result`
    uint32_t hostPlayerId = 0;
    std::thread thread;
    std::atomic<int> started{0};
    std::atomic<int> stop{0};
    std::atomic<int> result{NETSOCK_JOIN_PENDING};
    ~ConnectState() {
        stop = 1;
        if (thread.joinable()) thread.join();
    }
} g_connect;

void sleepWhileRunning(const std::atomic<int>& stop, int ms) {
    for (int waited = 0; waited < ms && !stop.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - waited < 10 ? ms - waited : 10));
}

bool validPort(int32_t port) { return port > 0 && port <= 0xFFFF; }

void stopThreadsAtExit() {
    g_enum.stop = 1;
    if (g_enum.thread.joinable()) g_enum.thread.join();
    g_connect.stop = 1;
    if (g_connect.thread.joinable()) g_connect.thread.join();
}

// The records' destructors run after every static made later is gone, and the threads use some
// of those (the socket layer's replaceable send and receive among them): an exit handler
// registered when a thread first starts runs before them and stops both threads first.
void stopThreadsBeforeStatics() {
    if (g_enum.exitHook) return;
    g_enum.exitHook = 1;
    std::atexit(stopThreadsAtExit);
}

// The relay fields come from the online service: a request goes out only when they name a real
// relay and a real game server (never a broadcast, never port 0).
void sendRelayRequest() {
    const EnumTarget& t = g_enum.target;
    if (!t.relayEnabled || t.relayAddress == 0 || t.relayAddress == kNetSockBroadcast || !validPort(t.relayPort) ||
        t.gameServerAddress == 0 || !validPort(t.gameServerPort))
        return;
    uint8_t m[48] = {};
    put_u16le(m + 4, 0x40);
    put_u16le(m + 6, static_cast<uint16_t>(t.gameServerPort));
    put_u32le(m + 8, t.gameServerAddress);
    put_u32le(m + 12, t.relayKey);
    socket_SendShortTo(m, 48, t.relayAddress, static_cast<uint16_t>(t.relayPort));
}

void sendEnumRequests() {
    sendRelayRequest();
    uint8_t m[24];
    netsock_Header(m, NSP_ENUM_REQUEST, 24);
    std::memcpy(m + 4, g_enum.filter, 16);
    put_u32le(m + 20, kNetSockVersion);
    const EnumTarget& t = g_enum.target;
    const int ports = t.address == kNetSockBroadcast ? kEnumPorts : 1;
    uint16_t port = t.remotePort;
    for (int i = 0; i < ports; ++i, port = static_cast<uint16_t>(port + kSocketPortStep))
        socket_SendShortTo(m, 24, t.address, port);
}

void collectAnswer(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    NetSockPacket p;
    if (netsock_ParsePacket(data, length, &p) != 0 || p.type != NSP_ENUM_ANSWER ||
        std::memcmp(p.applicationId, g_enum.filter, 16) != 0) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    std::lock_guard<std::mutex> hold(g_enum.lock);
    EnumEntry* slot = nullptr;
    for (int i = 0; i < kEnumEntries && !slot; ++i) {
        EnumEntry& e = g_enum.table[i];
        if (e.inUse && e.address == address && e.port == port) slot = &e;
    }
    for (int i = 0; i < kEnumEntries && !slot; ++i)
        if (!g_enum.table[i].inUse) slot = &g_enum.table[i];
    if (!slot) return;  // a 33rd session is not collected
    slot->address = address;
    slot->port = port;
    netsock_UnpackDesc(p.description, &slot->desc);
    static const uint8_t zero[16] = {};
    if (std::memcmp(slot->desc.instanceId, zero, 16) == 0) {
        put_u32le(slot->desc.instanceId, address);
        put_u32le(slot->desc.instanceId + 4, port);
    }
    slot->inUse = 1;
    slot->reported = 0;
}

void reportEntries() {
    std::lock_guard<std::mutex> hold(g_enum.lock);
    for (int i = 0; i < kEnumEntries; ++i) {
        EnumEntry& e = g_enum.table[i];
        if (!e.inUse) continue;
        g_enum.callback(&e.desc, g_enum.context);
        e.reported = 1;
    }
}

void enumThread() {
    plat_CrashThreadStart();
    sendEnumRequests();
    for (int round = 1; !g_enum.stop.load(); ++round) {
        netsock_ForEachDatagram(collectAnswer);
        if (round % kEnumRepeatRounds == 0) sendEnumRequests();
        sleepWhileRunning(g_enum.stop, kEnumRoundMs);
        if (!g_enum.stop.load()) reportEntries();
    }
    g_enum.running = 0;
}

void sendConnectRequest() {
    uint8_t m[88];
    netsock_Header(m, NSP_CONNECT, 88);
    std::memcpy(m + 4, g_connect.join.applicationId, 16);
    put_u32le(m + 20, g_connect.clientId);
    std::memset(m + 24, 0, 64);
    std::memcpy(m + 24, g_connect.join.password, strnlen(g_connect.join.password, 63));
    socket_SendShortTo(m, 88, g_connect.hostAddress, g_connect.hostPort);
}

// Handles one datagram: a connect answer from the chosen host that echoes our id ends the join.
void takeConnectAnswer(const uint8_t* data, int length, uint32_t address, uint16_t port) {
    NetSockPacket p;
    if (address != g_connect.hostAddress || port != g_connect.hostPort || netsock_ParsePacket(data, length, &p) != 0 ||
        p.type != NSP_CONNECT_ANSWER || p.clientId != g_connect.clientId) {
        ++netsock_State.stats.packetsIgnored;
        return;
    }
    int result = NETSOCK_REFUSED_OTHER;
    if (p.result == 1) {
        g_connect.key = p.key;
        g_connect.hostPlayerId = p.playerId;
        result = NETSOCK_OK;
    } else if (p.result == 2) {
        result = p.reason == NSR_WRONG_PASSWORD ? NETSOCK_WRONG_PASSWORD
                 : p.reason == NSR_CLOSED       ? NETSOCK_JOIN_REFUSED
                                                : NETSOCK_REFUSED_OTHER;
    }
    g_connect.result = result;
    g_connect.stop = 1;
}

void connectThread() {
    plat_CrashThreadStart();
    while (!g_connect.stop.load()) {
        netsock_ForEachDatagram(takeConnectAnswer, &g_connect.stop);
        if (g_connect.stop.load()) break;
        sendConnectRequest();
        sleepWhileRunning(g_connect.stop, kConnectRoundMs);
    }
}

void joinConnectThread() {
    if (g_connect.thread.joinable()) g_connect.thread.join();
    g_connect.started = 0;
}

}  // namespace

void netsock_EnumInit() {
    if (!g_enum.table)
        g_enum.table = static_cast<EnumEntry*>(net_Alloc(kEnumEntries * static_cast<int>(sizeof(EnumEntry)),
                                                         NET_ALLOC_ZERO, "NetSock.enumthread.SessionBuffer"));
}

void netsock_EnumFree() {
    netsock_StopEnum();
    netsock_StopConnect();
    net_Free(g_enum.table);
    g_enum.table = nullptr;
}

int netsock_StartEnum(NetSockEnumCallback callback, void* context, const uint8_t applicationId[16]) {
    if (!netsock_State.initialised || !g_enum.table) return NETSOCK_NOT_INITIALISED;
    if (!socket_IsOpen()) return NETSOCK_SOCKET_NOT_OPEN;
    if (!callback) return NETSOCK_BAD_ARGUMENT;
    if (netsock_State.sessionActive) return NETSOCK_SESSION_ACTIVE;
    if (g_enum.running.load()) {
        reportEntries();
        return NETSOCK_ENUM_RUNNING;
    }
    netsock_StopConnect();
    if (g_enum.thread.joinable()) g_enum.thread.join();
    g_enum.callback = callback;
    g_enum.context = context;
    g_enum.target = EnumTarget{netsock_State.address,  netsock_State.remotePort,    net_State.relayEnabled,
                               net_State.relayAddress, net_State.gameServerAddress, net_State.relayKey,
                               net_State.relayPort,    net_State.gameServerPort};
    if (applicationId) std::memcpy(g_enum.filter, applicationId, 16);
    else std::memset(g_enum.filter, 0, 16);
    {
        std::lock_guard<std::mutex> hold(g_enum.lock);
        std::memset(static_cast<void*>(g_enum.table), 0, kEnumEntries * sizeof(EnumEntry));
    }
    g_enum.stop = 0;
    g_enum.running = 1;
    stopThreadsBeforeStatics();
    g_enum.thread = std::thread(enumThread);
    return NETSOCK_OK;
}

int netsock_StopEnum() {
    if (!g_enum.thread.joinable()) return NETSOCK_NO_ENUM;
    g_enum.stop = 1;
    g_enum.thread.join();
    g_enum.running = 0;
    return NETSOCK_OK;
}

int netsock_EnumThreadLive() { return g_enum.thread.joinable() ? 1 : 0; }

int netsock_ClientConnect(const NetSockSessionDesc* join) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!socket_IsOpen()) return NETSOCK_SOCKET_NOT_OPEN;
    if (!join) return NETSOCK_BAD_ARGUMENT;
    if (join->size != kNetSockDescSize) return NETSOCK_BAD_DESCRIPTION;
    if (g_connect.started.load()) {
        const int result = g_connect.result.load();
        if (result == NETSOCK_JOIN_PENDING) return result;
        joinConnectThread();
        if (result != NETSOCK_OK) return result;
        netsock_State.clientId = g_connect.clientId;
        return netsock_StartClient(g_connect.hostAddress, g_connect.hostPort, g_connect.key, g_connect.hostPlayerId);
    }
    if (netsock_State.sessionActive) return NETSOCK_SESSION_ACTIVE;
    netsock_StopEnum();
    g_connect.join = *join;
    g_connect.join.password[sizeof g_connect.join.password - 1] = '\0';
    {
        std::lock_guard<std::mutex> hold(g_enum.lock);
        const EnumEntry* found = nullptr;
        for (int i = 0; i < kEnumEntries && !found; ++i) {
            const EnumEntry& e = g_enum.table[i];
            if (e.inUse && std::memcmp(e.desc.instanceId, join->instanceId, 16) == 0) found = &e;
        }
        if (!found) return NETSOCK_NOT_IN_TABLE;
        g_connect.hostAddress = found->address;
        g_connect.hostPort = found->port;
    }
    g_connect.clientId = netsock_Random();
    if (socket_Reopen() != 0) return NETSOCK_SOCKET_FAILED;
    g_connect.stop = 0;
    g_connect.result = NETSOCK_JOIN_PENDING;
    g_connect.started = 1;
    stopThreadsBeforeStatics();
    g_connect.thread = std::thread(connectThread);
    return NETSOCK_JOIN_PENDING;
}

void netsock_EnumFeed(const uint8_t applicationId[16], NetSockEnumCallback callback, void* context, const uint8_t* data,
                      int length, uint32_t address, uint16_t port) {
    if (!g_enum.table || g_enum.thread.joinable() || !callback) return;
    std::memcpy(g_enum.filter, applicationId, 16);
    g_enum.callback = callback;
    g_enum.context = context;
    collectAnswer(data, length, address, port);
    reportEntries();
}

int netsock_ConnectFeed(uint32_t clientId, uint32_t hostAddress, uint16_t hostPort, const uint8_t* data, int length,
                        uint32_t address, uint16_t port) {
    if (g_connect.started.load()) return NETSOCK_JOIN_PENDING;
    g_connect.clientId = clientId;
    g_connect.hostAddress = hostAddress;
    g_connect.hostPort = hostPort;
    g_connect.result = NETSOCK_JOIN_PENDING;
    takeConnectAnswer(data, length, address, port);
    return g_connect.result.load();
}

int netsock_StopConnect() {
    if (!g_connect.started.load()) return NETSOCK_OK;
    g_connect.stop = 1;
    joinConnectThread();
    return NETSOCK_OK;
}
