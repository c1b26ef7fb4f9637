// State shared by the session protocol's files (netsock*.cpp, netenum.cpp).
#pragma once

#include "net/netsock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

constexpr int kNetQueSize = 4096;
constexpr int kNetQueLowLimit = 2048;  // low-priority puts refused from here
constexpr int kNetQueLimit = 4086;     // every put refused from here

struct NetQueEntry {
    uint8_t* data;
    int length;
    uint32_t value;   // address when sending; sender player id when receiving (0 system)
    uint32_t value2;  // port when sending
};

// A ring of copied messages, safe between the main thread and the worker threads.
struct NetQue {
    NetQueEntry* ring;
    int read;
    int write;
    int count;
    std::mutex lock;
};

struct NetSockPlayer {
    NetSockPlayerDesc desc;  // userData points at the entry's own copy
    int remote;
    int inUse;
    uint32_t id;
    int connection;  // index in the connection table, -1 for none
    int secondsAlive;
    int packetsReceived;
    int activityTicks;
};

struct NetSockConnection {
    int inUse;
    uint32_t address;  // 0xFFFFFFFF for the host's own pseudo-connection
    int silentSeconds;
    int hasPlayer;
    int remote;
    uint16_t port;
    uint32_t clientId;
    uint32_t key;
    unsigned acceptedAt;   // when the join was accepted (ms)
    uint32_t acceptOrder;  // joins accepted before it, so the oldest is known within a millisecond
    uint32_t wrongKeys;    // keyed packets from its address and port with another key
};

// Unproven joins: an accepted join whose keyed create-player has not come back. They wait in a
// table of their own, apart from the connections, so they never hold a seat a proven join needs; one
// that has created no player within this time leaves it, and a join that finds it full takes the
// place of the oldest join of the address that holds the most. The room holds five seconds of 800
// joins a second, so a flood from a player's own address fills it only above that rate, and then a
// join of that player keeps its place for room / rate seconds (two seconds at 2000 a second).
constexpr unsigned kNetSockPendingMs = 5000;
constexpr int kNetSockPendingJoins = 4096;

enum { NETSOCK_MODE_HOST = 1, NETSOCK_MODE_CLIENT = 2 };

// A client request awaiting its answer: resent by the client service, given up after a bound.
struct NetSockRequest {
    int active;
    uint16_t answer;  // the packet type that ends it
    uint8_t* packet;
    int length;
    int period;  // service calls between resends
    int calls;
    int done;
    uint32_t result;
    uint32_t playerId;
};

// The counters behind netsock_Stats, written by the main thread and the worker threads.
struct NetSockCounters {
    std::atomic<int32_t> datagramsBad{0};
    std::atomic<int32_t> packetsBad{0};
    std::atomic<int32_t> packetsIgnored{0};
    std::atomic<int32_t> datagramsLost{0};
    std::atomic<int32_t> queueRefused{0};
    std::atomic<int32_t> repliesLimited{0};
};

// The protocol's state, shared by its files. All zero at start; holds locks and atomics, so
// netsock_Reset rebuilds it in place rather than assigning it.
struct NetSockState {
    int initialised;
    char addressText[32];
    uint32_t address;
    int sessionActive;
    NetSockSessionDesc desc;
    int mode;
    uint32_t hostAddress;
    uint16_t hostPort;
    uint8_t* sysBuffer;
    uint8_t* userBuffer;
    uint16_t localPort;
    uint16_t remotePort;
    int hostMode;
    int compression;
    uint32_t clientId;
    uint32_t connectionKey;
    uint32_t hostPlayerId;
    int ownPlayer;  // host: index of its own player, -1 for none
    uint32_t sessionRandom;
    int joinsPerAddress;                                   // host: players one address may hold, 0 for no limit
    uint32_t acceptCount;                                  // host: joins accepted so far (the order of unproven joins)
    NetSockConnection pendingJoins[kNetSockPendingJoins];  // host: unproven joins, no seat yet
    std::unordered_map<uint32_t, int> pendingPerAddress;   // host: unproven joins each address holds
    // option files
    int timeout;
    int invisible;
    int noJoin;
    uint32_t lossMask;
    uint32_t lossSeed;
    // host tables
    NetSockPlayer* players;
    NetSockConnection* connections;
    int maxPlayers;
    // queues (host and client alike)
    NetQue receive;
    NetQue send;
    int queuesLive;
    unsigned lastSecond;
    // client
    int lost;
    int silentSeconds;
    uint32_t requestNumber;
    NetSockRequest request;
    NetSockCounters stats;
};
extern NetSockState netsock_State;

unsigned netsock_Now();
uint32_t netsock_Random();
int netsock_QueOpen(NetQue* q);
void netsock_QueClose(NetQue* q);
// 1 when stored; 0 when refused (empty message or the queue is full for its priority).
int netsock_QuePut(NetQue* q, const void* data, int length, uint32_t value, uint32_t value2, int lowPriority);
// 1 when no message waits.
int netsock_QueEmpty(NetQue* q);
// 1 with a message, 0 when empty, -1 when the message was larger than the room (dropped).
int netsock_QueTake(NetQue* q, void* dst, int room, int* length, uint32_t* value, uint32_t* value2);
// Starts the queues, the loss rule and the clock of a new session.
int netsock_StartSessionQueues();
void netsock_StopSessionQueues();
// Puts a 4- or 8-byte system message (type and an optional word) into the receive queue.
void netsock_PutSystem(uint16_t type, int withWord, uint32_t word, int lowPriority);
// Writes the 4-byte header of a packet and answers the buffer's length.
int netsock_Header(uint8_t* out, uint16_t type, int length);
// Takes one datagram into the system buffer: its length (0 when none waits, -1 for a dropped
// one, counted), sender and port.
int netsock_TakeDatagram(uint32_t* address, uint16_t* port);
// Takes every waiting datagram (at most 4096, so a flood cannot hold the caller) and hands each
// readable one to the handler; stops early once *stop is set.
using NetSockDatagramFn = void (*)(const uint8_t* data, int length, uint32_t address, uint16_t port);
void netsock_ForEachDatagram(NetSockDatagramFn handle, const std::atomic<int>* stop = nullptr);
// Builds a user-data packet (0x1080 or 0x1081) around the payload and puts it on the send queue.
int netsock_QueueUserData(uint16_t type, uint32_t word, const void* payload, int length, uint32_t address,
                          uint16_t port);
// Counts (packetsBad and the front's unknown-packet counter) and logs a session packet the
// dispatcher cannot take; `parsed` is netsock_ParsePacket's answer.
void netsock_DropPacket(const uint8_t* data, int length, int parsed, uint32_t address, uint16_t port,
                        int32_t* unknownCounter);
// 1 when a reply to an address that has not joined may go out now.
int netsock_ReplyAllowed(uint32_t address);
// Starts the client session after an accepted join (called by the connect thread).
int netsock_StartClient(uint32_t hostAddress, uint16_t hostPort, uint32_t key, uint32_t hostPlayerId);
// 1 when the address and port belong to the configured privileged block.
int netsock_IsPrivileged(uint32_t address, uint16_t port);
int netsock_HostCreatePlayer(uint32_t* playerId, const NetSockPlayerDesc* desc, int ownPlayer);
int netsock_HostDestroyPlayer(uint32_t playerId);
void netsock_HostDispatch(const uint8_t* data, int length, uint32_t address, uint16_t port);
void netsock_ClientDispatch(const uint8_t* data, int length);
void netsock_HostClose();
void netsock_ClientClose();
void netsock_EnumInit();
void netsock_EnumFree();
// Test seams of the worker threads' answer handlers (while neither thread runs): one datagram to
// the enumeration's collector under the given filter, then every collected session to the
// callback; and one datagram to the connect thread's handler for a join of the given id and host,
// answering the join's result (NETSOCK_OK for an accepted join, whose session is not started).
void netsock_EnumFeed(const uint8_t applicationId[16], NetSockEnumCallback callback, void* context, const uint8_t* data,
                      int length, uint32_t address, uint16_t port);
int netsock_ConnectFeed(uint32_t clientId, uint32_t hostAddress, uint16_t hostPort, const uint8_t* data, int length,
                        uint32_t address, uint16_t port);
