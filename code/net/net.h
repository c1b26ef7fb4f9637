// The network front: the one door through which the game reaches the network. It keeps the
// state shared by the drivers, the list of sessions found by enumeration and the named
// allocation list, forwards every call to the selected driver table, and routes game packets
// either to the network or to the in-process loopback queues.
#pragma once

#include <cstdint>

struct NetApiState;
struct NetAPISession;

// ---- Driver table ----------------------------------------------------------------------------

struct NetSerialSettings {
    uint32_t port;
    uint32_t baudRate;
    uint32_t stopBits;
    uint32_t parity;
    uint32_t flowControl;
};

// The 34 operations of a network driver, in slot order. A null slot answers the front's default.
struct NetApiDriver {
    int (*initialise)();                                               // 0
    void (*shutdown)();                                                // 1
    int (*openTcpip)(const char* address);                             // 2
    int (*openModem)(const char* phoneNumber);                         // 3
    int (*openSerial)(const NetSerialSettings* settings);              // 4
    int (*openIpx)();                                                  // 5
    void (*closeKind)();                                               // 6
    int (*enumSessions)();                                             // 7
    void (*stopEnum)();                                                // 8
    int (*joinSession)(NetAPISession* session, const char* password);  // 9
    int (*hostSession)(const char* name, int unused, int maxPlayers, const char* password,
                       const uint32_t userWords[4]);                                     // 10
    void (*closeSession)();                                                              // 11
    int (*createPlayer)(const char* name, int ownPlayer, const void* data, int length);  // 12
    void (*destroyPlayer)();                                                             // 13
    int (*countMessages)();                                                              // 14
    // Next message from a player: its bytes (held by the driver until the next receive), its
    // length and sender; null when nothing waits.
    const uint8_t* (*receive)(int* length, uint32_t* sender);                      // 15
    int (*sendToHost)(const void* data, int length);                               // 16
    int (*sendToHostGuaranteed)(const void* data, int length);                     // 17
    int (*sendToPlayer)(uint32_t player, const void* data, int length);            // 18
    int (*sendToPlayerGuaranteed)(uint32_t player, const void* data, int length);  // 19
    int (*sendToAll)(const void* data, int length);                                // 20
    const char* (*playerName)(uint32_t player);                                    // 21
    int (*setPlayerName)(const char* name);                                        // 22
    int (*waitHostId)(int seconds);                                                // 23
    void (*cancelJoin)();                                                          // 24
    int (*setPorts)(int remotePort, int localPort);                                // 25
    int (*setHostMode)(int option);                                                // 26
    int (*getLocalPort)(int* port);                                                // 27
    int (*setCompression)(int option);                                             // 28
    int (*playerAddress)(uint32_t player, uint32_t* address);                      // 29
    int (*sendRaw)(const void* data, int length, uint32_t address, int port);      // 30
    int (*tickActivity)();                                                         // 31
    int (*playerAddressPort)(uint32_t player, uint32_t* address, int* port);       // 32
    void (*service)();                                                             // 33
};

enum { NET_DRIVER_DIRECTPLAY = 1, NET_DRIVER_SOCKETS = 2 };
enum { NET_KIND_NONE = 0, NET_KIND_IPX = 1, NET_KIND_TCPIP = 2, NET_KIND_MODEM = 3, NET_KIND_SERIAL = 4 };

// Makes a driver table available under a kind (the socket and DirectPlay drivers register
// themselves; tests register their own). A null table withdraws it.
void net_RegisterDriver(int kind, const NetApiDriver* driver);
// 0, or 1 when the driver's initialisation fails or no table is registered for the kind.
// Any other kind than the two selects no driver and answers 0.
int net_SelectDriver(int kind);
const NetApiDriver* net_CurrentDriver();

// ---- Shared state ----------------------------------------------------------------------------

// What the front asks of the multiplayer game: whether this program hosts, whether the game runs
// over the network, the host's "lanmode" setting and the server's record of a player. The
// multiplayer layer installs it at start-up; until then every answer is "nothing" (not hosting,
// not networked, LAN mode 0, no record). Null removes it; the record is copied.
struct NetGameHooks {
    int (*isHost)();
    int (*isNetworked)();
    int (*lanMode)();
    void* (*findPlayer)(uint32_t networkId);
};
void net_SetGameHooks(const NetGameHooks* hooks);
// The installed answers, or "nothing".
int net_GameIsHost();
int net_GameIsNetworked();
int net_GameLanMode();
void* net_GameFindPlayer(uint32_t networkId);
// The message pump the drivers call between send retries; its result is not used.
using NetIdleFn = int (*)();
using NetPlayerAddedFn = void (*)(uint32_t player, const void* userData, int length);
using NetPlayerRemovedFn = void (*)(uint32_t player, const void* message, int length);
using NetSessionLostFn = void (*)(int code);
using NetHostLostFn = void (*)(const void* message, int length);
using NetHostSilentFn = void (*)(int seconds);

struct NetAPISession {
    NetApiState* owner;
    NetAPISession* prev;
    NetAPISession* next;
    int32_t index;     // position in the list, renumbered after every change
    const char* name;  // held in the same allocation, after the record
    uint8_t instanceId[16];
    uint8_t applicationId[16];
    int32_t passwordRequired;
    int32_t currentPlayers;
    int32_t maxPlayers;
    uint32_t userWords[4];
    uint32_t reserved[2];
};

struct NetApiState {
    int32_t initialised;
    int32_t connectionKind;
    uint8_t applicationId[16];
    NetIdleFn idle;
    NetPlayerAddedFn playerAdded;
    NetPlayerRemovedFn playerRemoved;
    NetSessionLostFn sessionLostEvent;
    NetHostLostFn hostLost;
    NetHostSilentFn hostSilent;
    // Session list: read it between net_LockSessions and net_UnlockSessions, because the
    // enumeration thread appends to it while the menus read it.
    NetAPISession* sessionFirst;
    NetAPISession* sessionLast;
    int32_t sessionCount;
    int32_t sessionsChanged;
    int32_t unknownHostPackets;
    int32_t unknownClientPackets;
    int32_t playersAdded;
    int32_t probeAnswering;
    uint32_t probeKey;
    int32_t relayEnabled;
    uint32_t relayKey;
    uint32_t relayAddress;
    int32_t relayPort;
    uint32_t gameServerAddress;
    int32_t gameServerPort;
    const NetApiDriver* previousDriver;
    // The front's own: the last received message, the newest player's user data, the ids.
    const uint8_t* lastMessage;
    int32_t lastMessageLength;
    uint32_t lastSender;
    const void* addedUserData;
    int32_t addedUserDataLength;
    uint32_t localPlayerId;
    uint32_t hostPlayerId;
};

// The one network object of the process: the front's record, all zero at start.
extern NetApiState net_State;
// Back to the start state: every field zero. The session list's records stay on the named
// allocation list until net_Shutdown frees it; the registered drivers and hooks stay.
void net_Reset();

// Stores the 16-byte id of the program's network games (null clears it). Every driver
// selection clears it again, so sessions of every copy of the game match.
void net_SetApplicationGuid(const uint8_t* guid);
// The message pump the drivers call between send retries (cleared by every driver selection).
void net_SetPumpCallback(NetIdleFn pump);
// The host's callbacks for a player joining and leaving (null for none; cleared by every driver
// selection).
void net_SetPlayerHooks(NetPlayerAddedFn added, NetPlayerRemovedFn removed);
// A client's callbacks for the host lost and the host silent for a while (null for none).
void net_SetHostHooks(NetHostLostFn lost, NetHostSilentFn silent);
// Counts a packet a client dropped because it came from someone other than its host.
void net_NoteUnknownClientPacket();
// A driver's record of a player joining: the user data becomes the newest player's (null when
// there is none), the added-player count grows and the player-added callback runs.
void net_NotePlayerAdded(uint32_t player, const void* userData, int length);
// Shuts the current driver down, clears the session list and frees every remaining block of
// the named allocation list.
void net_Shutdown();

// ---- Front calls -----------------------------------------------------------------------------
// Each answers the driver's result; with no driver (or an empty slot) the default named here,
// 0 where none is named.

void net_Service();
int net_Open(const char* address);                      // default 1
int net_OpenModem(const char* phoneNumber);             // default 1
int net_OpenSerial(const NetSerialSettings* settings);  // default 1
int net_OpenIpx();                                      // default 1
void net_Close();
int net_EnumSessions();                                             // default -1
int net_JoinSession(NetAPISession* session, const char* password);  // default -1
int net_HostSession(const char* name, int unused, int maxPlayers, const char* password,
                    const uint32_t userWords[4]);  // default -1
void net_CloseSession();
// Stops the driver's session enumeration: its thread has ended when this returns.
void net_StopEnumSessions();
int net_CreatePlayer(const char* name, int ownPlayer, const void* data, int length);
// The next message from a player (also kept as the front's last message), or null.
const uint8_t* net_Receive(int* length, uint32_t* sender);
int net_SendToHost(const void* data, int length);
int net_SendToPlayer(uint32_t player, const void* data, int length);
int net_SendToPlayerGuaranteed(uint32_t player, const void* data, int length);
const char* net_PlayerName(uint32_t player);  // default null
int net_WaitHostId(int seconds);
int net_SetPorts(int remotePort, int localPort);
int net_SetOption(int option);
int net_GetLocalPort(int* port);
int net_SetCompression(int option);
int net_SendRaw(const void* data, int length, uint32_t address, int port);
int net_TickActivity();
int net_GetPlayerAddress(uint32_t player, uint32_t* address, int* port);  // default 0, outputs 0
// Once per frame of a running mission: the driver's service when the game is networked.
void net_NetworkFrame();

// ---- Session list ----------------------------------------------------------------------------

void net_LockSessions();
void net_UnlockSessions();
// Appends a record (null when memory runs out); *count gets the new count.
NetAPISession* net_AddSession(NetApiState* net, const char* name, const uint8_t instanceId[16],
                              const uint8_t applicationId[16], int passwordRequired, int currentPlayers, int maxPlayers,
                              const uint32_t userWords[4], int* count);
// A session found by enumeration, as both drivers list it: ignored when its application id is not
// the state's or its instance id is listed already (a listed session keeps its first counts).
void net_ListFoundSession(NetApiState* net, const char* name, const uint8_t instanceId[16],
                          const uint8_t applicationId[16], int passwordRequired, int currentPlayers, int maxPlayers,
                          const uint32_t userWords[4]);
void net_RemoveSession(NetAPISession* session);
// The record with that instance id, or null; hold the session lock while using it.
NetAPISession* net_FindSession(const uint8_t instanceId[16]);
void net_ClearSessions();

// ---- Named allocation list (safe from every thread) ------------------------------------------

enum { NET_ALLOC_ZERO = 1 };
void* net_Alloc(int size, int flags, const char* name);
void net_Free(void* data);
// The name a block was allocated under.
const char* net_AllocName(const void* data);
int net_AllocCount();

// ---- Packet routing --------------------------------------------------------------------------

enum { NET_SOURCE_NETWORK = 1, NET_SOURCE_LOOPBACK = 2 };

int msg_ClientSend(const void* packet, int length);
int msg_ServerSend(uint32_t player, const void* packet, int length);
// 0 with a packet; -2 when nothing came; -1 when it was longer than the capacity (it is lost).
int msg_ClientReceive(void* buffer, int capacity, int* length, uint32_t* sender, int* source);
// As msg_ClientReceive; -1 also when the sender is not a player of the server's table.
int msg_ServerReceive(void** player, void* buffer, int capacity, int* length, int* source);

// ---- Player data block -----------------------------------------------------------------------

constexpr int NET_PLAYER_BLOCK = 64;
constexpr int NET_PLAYER_DATA_HEAD = 66;
constexpr int NET_PLAYER_EXTRA_MAX = 4096;

struct NetExtraData {
    const void* data;
    int length;
};

// Builds the block a client attaches to its network player: the 64-byte player block, then the
// extra data chosen by the session flags (only with 0x400 and not 0x800: extras[0] with bit 0,
// else extras[1] with bit 0x1000, else extras[2]). 0, or -1 for a missing block or extra data
// longer than NET_PLAYER_EXTRA_MAX.
int msg_SetPlayerData(const uint8_t* playerBlock, uint32_t sessionFlags, const NetExtraData extras[3]);
// The block last built (valid until the next build) and its length.
const uint8_t* msg_PlayerData(int* length);

struct NetPlayerData {
    const uint8_t* playerBlock;  // 64 bytes
    const uint8_t* extra;
    int extraLength;
};
// Reads a received block; -1 when it is shorter than its head or its extra length runs past
// the bytes received.
int msg_ParsePlayerData(const void* data, int length, NetPlayerData* out);

// ---- Counter display -------------------------------------------------------------------------

// The counter text "S: %ld    C:%ld" of the host and client unknown-packet counters.
void msg_FormatNetCounters(char* dst, int capacity);
// The 2D text call of the graphics layer (virtual 1024x768 screen).
using NetDrawTextFn = void (*)(int x, int y, const char* text);
void msg_SetDrawTextHook(NetDrawTextFn draw);
// Draws the counters at (128, 384) when networked and the display is on (msg_State.showCounters,
// net/msg.h).
void msg_DrawNetCounters();
