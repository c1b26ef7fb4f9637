// The server's player table: one ServerPlayer record for each client slot, record 0 the host's
// own client (reached through the loopback queues), robots records without a connection.
#pragma once

#include "engine/containers.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "server/server_air.h"
#include "server/session_settings.h"
#include "weapons/ammopool.h"
#include "weapons/wpnslots.h"

#include <cstdint>

struct DCB;
#include "server/stats.h"

struct ServerPlayerTable;
struct ServerUnit;

constexpr int32_t kServerProbeSamples = 512;
constexpr int32_t kServerStatsWords = 38;

enum ServerPlayerState : int32_t {
    SPS_DENIED = -1,
    SPS_FREE = 0,
    SPS_CONNECTED = 1,
    SPS_ADMITTED = 2,
    SPS_MEASURED = 3,
    SPS_SETUP_REQUESTED = 4,
    SPS_SETUP_SENT = 5,
    SPS_LOADED = 6,
    SPS_SYNCHRONISED = 7,
    SPS_IN_GAME = 8,
    SPS_STATISTICS = 9,
};

enum ServerConnectionKind : int32_t {
    SCK_HOST = 1,        // the host's own record on a dedicated server
    SCK_HOST_LOCAL = 2,  // the host's own record with a local player
    SCK_NETWORK = 4,
    SCK_ROBOT = 8,
};

// One link-probe sample: the round trip of an echo.
struct ServerProbeSample {
    uint32_t roundTrip;
    uint32_t zero;
    uint32_t frame;
    uint32_t value;
};

struct ServerLinkProbe {
    uint32_t startTick;
    uint32_t bytesSent;
    uint32_t probesSent;
    uint32_t bytesReceived;
    uint32_t probesReceived;
    uint32_t minRoundTrip;
    uint32_t maxRoundTrip;
    uint32_t bytesPerSecond;
    uint32_t probesPerSecond;
    uint32_t averageRoundTrip;
    int32_t sampleCount;
    ServerProbeSample* samples;  // 512 entries once allocated (8192 bytes)
};

struct ServerFireWatch {
    uint32_t startTick;
    uint32_t stopTick;
    uint32_t key;
    uint32_t nextAllowed;
    uint32_t keyCopies[2];
    uint8_t on;
};

struct ServerMovementCheck {
    int32_t position[3];
    int32_t orientation[3];
    int32_t frame;
    uint8_t resetMarker;
    int32_t fastCount;
};

struct ServerHistoryEntry {
    int32_t x, y, z, frame;
};

// When the player's (or the server's) time went where, for the status reports; millisecond ticks.
struct StatusTimes {
    int32_t kind;  // 0 none, 1 loading, 2 waiting to begin, 3 playing, 4 game-over statistics
    uint32_t beginTick;
    uint32_t startTick;  // when the current kind began
    uint32_t loading, waiting, playing, statistics;
    uint32_t missionsCompleted;
    uint32_t cycles;  // statistics followed by loading: a new mission after a finished one
    // Closes the running total and starts kind k (nothing when k is the current kind).
    void SetKind(int32_t k, uint32_t now);
};

struct ServerPlayer {
    ServerPlayerTable* table;
    ServerPlayer* prev;
    ServerPlayer* next;
    int32_t slot;
    uint32_t networkId;
    DCB* person;
    char name[16];
    char onlineId[16];
    char teamPassword[17];
    int32_t joinValue;
    int32_t framesFree;
    int32_t secondsSinceLastPacket;
    int32_t woundCountdown;
    int32_t cueCooldown;
    uint8_t team;
    int32_t loginResult;
    int32_t spawnChoice[2];
    int32_t admissionNote;
    char joinCode[8];
    char joinText[32];
    WeaponBlock weapons;
    WeaponListEntry weaponNames[kWeaponListEntries];
    int32_t charClass;
    uint8_t inUse;
    uint8_t hostOwn;
    uint32_t stateStartTick;
    uint32_t timeBetweenMissions;
    uint32_t timeInGame;
    uint32_t timeInStatistics;
    int32_t state;
    uint8_t mute[kServerMaxPlayers];
    uint8_t byteListCount;
    uint8_t byteList[kServerMaxPlayers];
    MsgConnection connection;
    int32_t eventHook;
    uint8_t parked[2];
    uint32_t parkedValue;
    char secondName[16];
    uint32_t clockProbe[8];
    uint32_t checkKeys[2];
    uint32_t linkValues[4];
    uint8_t punted;
    uint8_t playFlags;
    PlayerStats stats;  // kServerStatsWords words
    uint8_t zoneBits;   // bit 0 inside a hill zone, bit n inside side n's zone
    uint32_t lastPing;
    uint32_t pingRing[10];
    uint32_t pingIndex;
    int16_t pingLimitCounts[2];
    ServerMovementCheck movement;
    uint32_t joinTick;
    PendingStore pending;
    int32_t gap;
    uint8_t loadout[600];
    uint32_t joinFields[6];
    ServerUnit* unit;
    ServerFireWatch fireWatch;
    char tagText[32];
    uint8_t robot;
    int16_t sendInterval;
    int16_t secondInterval;
    int16_t sendCountdown;
    uint8_t firstEntry;
    int32_t entryFrame;
    int32_t connectionKind;
    ServerLinkProbe probe;
    ServerHistoryEntry history[64];
    StatusTimes statusTimes;
    uint32_t lastTextTick;
    uint32_t resendRequests;
    // Kept beside the record's fields: the ammunition of its person, the resend budget of its
    // link, the air steps of the movement check, check value 3 and a pending notice.
    PoolSet pools;
    MsgLinkBudget resendBudget;
    ServerPlayerAir air;
    uint32_t checkValue3;
    uint8_t pendingNotice;
    int32_t decorationCursor;  // the next decoration slot message 0x0b sends this player
    // The person's previous and last reported heights, and the server frame of the last report.
    int32_t objnetHeights[2];
    int32_t objnetReportFrame;
    // The player-flags word beside the play flags: bit 1 is set by every respawn the server gives.
    uint32_t playerFlags;
};

struct ServerPlayerList {
    ServerPlayer* first;
    ServerPlayer* last;
    int32_t count;
};

struct ServerPlayerTable {
    int32_t count;
    ServerPlayer* players;
    ServerPlayerList inUse;
    ServerPlayerList free;
};

// What the network layer's player-added callback (or a robot's creation) hands server_PlayerAdd.
struct ServerAddRecord {
    uint8_t robot;
    uint32_t networkId;
    char teamPassword[17];
    uint8_t spawnChoice;
    uint8_t team;
    uint16_t charClass;
    char modName[32];
    const uint8_t* extra;
    int32_t extraLength;
};

// ---- Table -----------------------------------------------------------------------------------

// A table of n records (1..51), all free; null for any other n or when memory runs out.
ServerPlayerTable* server_AllocPlayerTable(int32_t count);
void server_FreePlayerTable(ServerPlayerTable** table);
// The table of the running server, or null.
ServerPlayerTable* server_Table();
ServerPlayer* server_GetPlayer(int32_t slot);
ServerPlayer* server_FindPlayerByNetId(uint32_t networkId);

// ---- Records ---------------------------------------------------------------------------------

// -1..9; anything else, a null record or the current state again changes nothing.
void server_SetPlayerState(ServerPlayer* player, int32_t state);
ServerPlayer* server_PlayerAdd(const ServerAddRecord* add);
void server_RemovePlayer(ServerPlayer* player);
// A fresh link measurement: the probe record cleared (its sample buffer kept, or allocated when
// the player has none) and started now.
void server_ResetLinkProbe(ServerPlayer* player);
void PlayerAddedCB(uint32_t player, const void* userData, int length);
void PlayerRemovedCB(uint32_t player, const void* message, int length);
// Adds a robot player (a record with no connection); null when the table is full of players.
ServerPlayer* server_AddRobot();

// ---- Server lifetime -------------------------------------------------------------------------

void server_Stop();
void server_ResetPlayers();
void server_SpawnPlayers();
void server_ResetMissionCounters();
// Counts the mission's flag items and the objective objects of teams 1 and 2.
void server_CountMissionObjects();
// Reloads the weapon slots from the weapon-name list.
void server_ReloadWeapons(ServerPlayer* player);
// Gives the player's person its weapons' first clips, the start ammunition and loaded clips.
void server_ArmPlayer(ServerPlayer* player);

// ---- Packets ---------------------------------------------------------------------------------

void server_ReceiveAll();
int server_ReceivePacket(ServerPlayer* player, const uint8_t* packet, int length, int flags);
StoredPacket* server_NextPendingPacket(ServerPlayer* player, uint32_t sequence);
void server_SendPending(ServerPlayer* player);
// A player's resend requests are answered inside server_ReceivePacket (the link's own answer).
void server_SendResendRequest(ServerPlayer* player, int mode);
// The send ticks of one server frame: each in-use record's countdown; at 0 the per-player update
// runs and its packet goes out. A free record counts its frames free.
void server_PaceSends();
// The whole server frame: server/server_frame.h.
void server_Frame();
// Whether a record is parked (both parked flags set).
inline bool server_IsParked(const ServerPlayer* p) { return p->parked[0] && p->parked[1]; }

// ---- Admission -------------------------------------------------------------------------------

// The handlers of the server's message table for messages 0x06 and 0x3c.
void server_AdmitClient(void* player, const uint8_t* payload, int length);
void server_MeasureLink(void* player, const uint8_t* payload, int length);

// ---- The server's state ----------------------------------------------------------------------

constexpr int32_t kServerBanEntries = 512;
constexpr int32_t kServerLogLines = 64;
constexpr int32_t kServerLogLineSize = 256;
// The item ids of the two kinds of flag the mission start counts.
constexpr int32_t kServerFlagItemIds[2] = {4091, 4093};

struct ServerState {
    ServerSettings settings{};
    ServerPlayerTable* table = nullptr;
    const MsgHandler** handlerIndex = nullptr;
    int32_t handlerIndexLength = 0;
    uint32_t startTick = 0;
    int32_t frameCount = 0;
    uint32_t probeCounter = 0;
    int32_t appId = 0;
    int32_t gameServerBaffleKey = 0;
    int32_t pcidKeys[6] = {};
    int32_t startDelay = 0;  // seconds
    int32_t secondTimer = 0;
    int32_t gameClosed = 0;
    int32_t gameOn = 0;  // the mission's game runs: persons are spawned as players arrive
    int32_t playersHighWater = 0;
    // "banned.txt": addresses (u32, network order as the driver reports it) and names.
    uint32_t bannedAddresses[kServerBanEntries] = {};
    int32_t bannedAddressCount = 0;
    char bannedNames[kServerBanEntries][16] = {};
    int32_t bannedNameCount = 0;
    // Lines queued for "_svrlog.txt", written by server_Stop.
    char logLines[kServerLogLines][kServerLogLineSize] = {};
    int32_t logLineCount = 0;
    // The last red line the host's console got (its text).
    char lastDenialLine[160] = {};
    // Packets from senders in no in-use record, skipped by the receive pass.
    uint32_t unknownPackets = 0;
    uint32_t randomState = 0;  // the filler and key draws, seeded at start from the OS source
    // Flag items of the two kinds and objective objects of teams 1 and 2 in the mission.
    int32_t flagCounts[2] = {};
    int32_t objectiveCounts[2] = {};
    // Punts with code 9 and with code 10 since program start.
    uint32_t puntCounts[2] = {};
    // The running mission's file name, for the punt lines.
    char missionFile[40] = {};
};
extern ServerState server_State;
// Back to the start state: no table, no handler index, default settings. Frees what it holds.
void server_Reset();
// Queues a line for "_svrlog.txt".
void server_QueueLog(const char* line);
// The server's seeded draw (filler bytes, fire-watch keys).
uint32_t server_Random();
// A check rejected the player in `slot`: counts codes 9 and 10 and, except for code 7, queues the
// punt line. Nothing for a slot outside the table, a free record or the host's own.
void server_PuntPlayer(int32_t slot, int32_t code, uint32_t playerValue, uint32_t serverValue);
// Removes a player from the game without closing its link: 0x2a {1}, a chat line, and unless it
// is a robot the punted flag and both parked flags.
void server_KickPlayer(int32_t slot);
