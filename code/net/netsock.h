// The session protocol over the datagram layer: hosting a session, joining one, network players,
// user data between host and clients, keep-alive and time-outs.
//
// One process is a host (a table of connections and players, plus its own player with no
// connection), a client (one connection to its host) or neither. Pumps and services run on the
// main thread; the enumeration and connect threads (netenum) use the socket only while no session
// is active. Every operation answers one of the NETSOCK_ result codes.
#pragma once

#include <cstdint>

enum {
    NETSOCK_OK = 0,
    NETSOCK_NOT_INITIALISED = 1,
    NETSOCK_BAD_ARGUMENT = 2,
    NETSOCK_NO_MEMORY = 3,
    NETSOCK_NO_SESSION = 4,
    NETSOCK_JOIN_REFUSED = 5,
    NETSOCK_SESSION_ACTIVE = 6,
    NETSOCK_ENUM_RUNNING = 7,
    NETSOCK_NO_ENUM = 8,
    NETSOCK_JOIN_PENDING = 9,
    NETSOCK_NOT_IN_TABLE = 10,
    NETSOCK_NO_PLAYER = 11,
    NETSOCK_NOTHING = 12,
    NETSOCK_NOT_HOST = 13,
    NETSOCK_NOT_CLIENT = 14,
    NETSOCK_WRONG_PASSWORD = 15,
    NETSOCK_SOCKET_FAILED = 256,
    NETSOCK_SOCKET_NOT_OPEN = 512,
    NETSOCK_REFUSED_OTHER = 768,
    NETSOCK_BAD_DESCRIPTION = 4096,
};

// Packet types; 0x1050 to 0x1053 only ever sit in a receive queue.
enum {
    NSP_ENUM_REQUEST = 0x1010,
    NSP_ENUM_ANSWER = 0x1011,
    NSP_LATENCY = 0x1012,
    NSP_CONNECT = 0x1020,
    NSP_CONNECT_ANSWER = 0x1021,
    NSP_CREATE_PLAYER = 0x1030,
    NSP_CREATE_ANSWER = 0x1031,
    NSP_DESTROY_PLAYER = 0x1032,
    NSP_DESTROY_ANSWER = 0x1033,
    NSP_DISCONNECT = 0x1040,
    NSP_DISCONNECT_ANSWER = 0x1041,
    NSP_PLAYER_ADDED = 0x1050,
    NSP_PLAYER_REMOVED = 0x1051,
    NSP_SESSION_LOST = 0x1052,
    NSP_HOST_SILENT = 0x1053,
    NSP_PROBE = 0x1071,
    NSP_PROBE_ANSWER = 0x1072,
    NSP_TO_HOST = 0x1080,
    NSP_TO_CLIENT = 0x1081,
};

// Refusal reasons of a connect answer.
enum { NSR_WRONG_PASSWORD = 1, NSR_WRONG_APPLICATION = 2, NSR_CLOSED = 3 };

constexpr uint32_t kNetSockVersion = 0x10004;
constexpr int kNetSockDescSize = 256;
constexpr int kNetSockPlayerDescSize = 152;
constexpr int kNetSockUserHeader = 12;    // user data packets: header, key/id, 4 reserved
constexpr int kNetSockUserOverhead = 16;  // ... and 4 reserved bytes after the payload
constexpr uint16_t kNetSockDefaultPort = 3874;
constexpr uint16_t kNetSockGamePort = 17479;
constexpr uint32_t kNetSockPlayerIdBase = 0x10000;
constexpr uint32_t kNetSockBroadcast = 0xFFFFFFFFu;
constexpr int kNetSockBufferSize = 65536;

constexpr uint32_t kNetSockFlagsHost = 7;
constexpr uint32_t kNetSockFlagPassword = 8;

// The session description: 256 bytes on the wire.
//   +0 u32 size (256)  +4 u32 flags  +8 u32 maximum players  +12 u32 current players
//   +16 name[128]  +144 password[64]  +208 instance id[16]  +224 application id[16]
//   +240 four u32 user words
struct NetSockSessionDesc {
    uint32_t size;
    uint32_t flags;
    uint32_t maxPlayers;
    uint32_t currentPlayers;
    char name[128];
    char password[64];
    uint8_t instanceId[16];
    uint8_t applicationId[16];
    uint32_t userWords[4];
};

// The player description: 152 bytes on the wire.
//   +0 name[128]  +128 u32 user-data reference (0 on the wire)  +132 u32 user-data length
//   +136 customer id[16]
struct NetSockPlayerDesc {
    char name[128];
    const void* userData;
    uint32_t userLength;
    char customerId[16];
};

void netsock_PackDesc(const NetSockSessionDesc* desc, uint8_t out[kNetSockDescSize]);
// Reads a description; its texts always end inside their fields.
void netsock_UnpackDesc(const uint8_t in[kNetSockDescSize], NetSockSessionDesc* desc);
void netsock_PackPlayerDesc(const NetSockPlayerDesc* desc, uint8_t out[kNetSockPlayerDescSize]);

// One received session packet, checked against its type's layout. Pointers point into the bytes
// parsed.
struct NetSockPacket {
    uint16_t type;
    uint16_t length;
    const uint8_t* applicationId;  // 0x1010, 0x1011, 0x1020
    uint32_t version;              // 0x1010, 0x1011
    const uint8_t* description;    // 0x1011: the 256 description bytes
    uint32_t sessionRandom;        // 0x1011
    uint32_t clientId;             // 0x1020, 0x1021, 0x1031, 0x1033, 0x1041, 0x1081 (destination)
    char password[64];             // 0x1020
    uint32_t result;               // 0x1021 (16-bit), 0x1031, 0x1033, 0x1041
    uint32_t reason;               // 0x1021
    uint32_t key;                  // connection key: 0x1021, 0x1030, 0x1032, 0x1040, 0x1052, 0x1080; probe key 0x1071
    int hasKey;                    // 0x1052: the 8-byte form, which carries the key
    uint32_t playerId;             // 0x1021 host player, 0x1031, 0x1032, 0x1050, 0x1051
    uint32_t requestNumber;        // 0x1030
    NetSockPlayerDesc player;      // 0x1030 (userData points at the packet's user data)
    uint32_t seconds;              // 0x1053
    const uint8_t* payload;        // 0x1080, 0x1081
    int payloadLength;
};

// 0 for a well-formed packet; -1 when it is shorter than its type's layout or its length field
// disagrees with the bytes received; 1 for a type with no layout.
int netsock_ParsePacket(const uint8_t* data, int length, NetSockPacket* out);

// ---- Operations ------------------------------------------------------------------------------

int netsock_Init();
int netsock_Open(const char* address);
int netsock_Close();
int netsock_Shutdown();
// Back to the start state: shuts down what is open and clears the whole state, the counters
// included. The hooks set through the calls below (clock, log, loss rule, limits) stay.
void netsock_Reset();
int netsock_SetPorts(uint16_t localPort, uint16_t remotePort);
int netsock_SetHostMode(int option);
int netsock_GetLocalPort(uint16_t* port);
int netsock_SetCompression(int option);
int netsock_HostOpen(const NetSockSessionDesc* desc);
int netsock_CreatePlayer(uint32_t* playerId, const NetSockPlayerDesc* desc, int ownPlayer);
int netsock_DestroyPlayer(uint32_t playerId);
int netsock_CloseSession();
// Takes the oldest message: *length is the room on entry and the message's length on return.
// A message larger than the room is dropped with NETSOCK_BAD_ARGUMENT.
int netsock_Receive(void* destination, int* length, uint32_t* sender);
int netsock_SendToHost(const void* payload, int length);
int netsock_SendToPlayer(const void* payload, int length, uint32_t playerId);
int netsock_GetHostPlayerId(uint32_t* playerId);
int netsock_GetPlayerInfo(uint32_t playerId, NetSockPlayerDesc* out);
// Asking with playerId -1 and no outputs writes "netdump.txt".
int netsock_GetPlayerAddress(uint32_t playerId, uint32_t* address, uint16_t* port);
int netsock_SendRaw(const void* payload, int length, uint32_t address, uint16_t port);
int netsock_TickActivity();
void netsock_HostPump();
void netsock_HostService();
void netsock_ClientPump();
void netsock_ClientService();
// The once-a-second connection ageing of a host (does nothing when not hosting or within the
// same second).
void netsock_HostAge();

// ---- Enumeration and join (netenum.cpp) ------------------------------------------------------

using NetSockEnumCallback = void (*)(const NetSockSessionDesc* desc, void* context);
int netsock_StartEnum(NetSockEnumCallback callback, void* context, const uint8_t applicationId[16]);
int netsock_StopEnum();
// Non-zero while an enumeration thread exists (running, or finished and not yet joined).
int netsock_EnumThreadLive();
int netsock_ClientConnect(const NetSockSessionDesc* join);
int netsock_StopConnect();

// ---- Settings, state and counters -------------------------------------------------------------

// The millisecond clock of the once-a-second work (null: the system clock).
void netsock_SetClock(unsigned (*clockMs)());
// A block of addresses and a source port whose connect requests may take over connection slot 1
// when the session is full. A mask of 0 (the default) names no block.
void netsock_SetPrivilegedBlock(uint32_t address, uint32_t mask, uint16_t port);
// How many replies to addresses that have not joined (enumeration answers, probe answers,
// refusals) go out per second: overall, per address and per /24 block of addresses. The overall
// cap is many blocks' worth, so a flood from one block (or a few) cannot spend it for everyone.
constexpr int kNetSockRepliesPerSecond = 1024;
constexpr int kNetSockRepliesPerAddress = 4;
constexpr int kNetSockRepliesPerBlock = 16;
void netsock_SetReplyLimits(int overall, int perAddress, int perBlock);

// Bad packets are logged, at most this many lines per second overall and per sender address,
// plus one line a second saying how many went unlogged.
constexpr int kNetSockBadLinesPerSecond = 10;
constexpr int kNetSockBadLinesPerAddress = 2;
// Where those lines go (null: standard error).
void netsock_SetLog(int (*log)(const char* line));
// Logs a bad packet from the address within that budget, the line led by the name of the layer
// that dropped it ("netsock", "dplay").
void netsock_LogBad(const char* layer, uint32_t address, uint16_t port, const char* reason);
// Writes a line where the bad-packet lines go, outside their budget (for notices that come once).
void netsock_Log(const char* line);
// The players one source address may hold at once on a host: a join or a player creation from an
// address that already holds that many is refused. 0 (the default) sets no limit, as a local
// network or players behind one router need.
void netsock_SetJoinsPerAddress(int limit);
// Packets with a wrong connection key for one connection after which the host logs that someone
// may be guessing its key (once per connection; the packets are dropped as ever).
constexpr uint32_t kNetSockWrongKeysLogged = 64;
// The random source of the "LOSEPCKT.NFO" loss rule (null: the built-in generator, seeded with the
// time of day at each session start).
void netsock_SetLossRandom(uint32_t (*random)());

// The session protocol's counters. The enumeration and connect threads count too, so the
// counters are kept atomic and read here as one snapshot.
struct NetSockStats {
    int32_t datagramsBad;    // refused by the datagram layer (checksum, size, compression)
    int32_t packetsBad;      // unknown type or a layout that does not check out
    int32_t packetsIgnored;  // well formed, but wrong key, id, state or source
    int32_t datagramsLost;   // dropped by the "LOSEPCKT.NFO" rule
    int32_t queueRefused;    // messages a full receive queue refused
    int32_t repliesLimited;  // replies held back by the reply limits
};
NetSockStats netsock_Stats();
void netsock_ResetStats();

int netsock_IsHosting();
int netsock_IsClient();
int netsock_SessionActive();
int netsock_Timeout();  // link time-out in seconds, 0 for none
int netsock_CurrentPlayers();
