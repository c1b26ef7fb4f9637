// The server frame and the per-player update: every server timer, the once-a-second block, the
// small services the frame drives (robots, drowning, fire-mission strikes, the score table), and
// the send-tick work of each player record (the mission set-up stream in states 4 and 6, the state
// relay in state 8).
//
// Marker batch (message 0x1c, 284 bytes, little-endian):
//   0 u16 index of the first marker of the batch; 2 u16 entries filled (at most 5);
//   4 ten 28-byte entries, only the first `count` filled, the rest 0:
//     0 u16 item-definition id (0 for an empty marker slot); 2 s32 x; 6 s32 y; 10 s32 z;
//     14 u32 yaw (top 16 bits of the angle word); 18 u8 side; 19 s32 bounding radius;
//     23 u8 the marker's link-group byte; 24 s32 mission object id
// Weapon availability (message 0x63): u8 count; count x {u8 weapon index; u8 value} for each weapon
// whose availability is 0 or 2, in index order.
#pragma once

#include <cstdint>

struct DCB;
struct RankedList;
struct ServerPlayer;

constexpr int32_t kSrvframeFlagClearFrames = 744;
constexpr int32_t kSrvframeRobotFrames = 3;
constexpr int32_t kSrvframeEventFrames = 16;
constexpr int32_t kSrvframePeriodicFrames = 311;
constexpr int32_t kSrvframeNoiseFrames = 435;
constexpr int32_t kSrvframeListingFrames = 1860;
constexpr int32_t kSrvframeSecondFrames = 62;
constexpr int32_t kSrvframeReportFrames = 310;
constexpr int32_t kSrvframePostGameFrames = 2790;
constexpr int32_t kSrvframeDeadPuntSeconds = 360;
constexpr int32_t kSrvframeDrownFrames = 2880;
constexpr int32_t kSrvframeStrikeSoundAt = 107;
constexpr int32_t kSrvframeDefaultPort = 17479;

constexpr int32_t kSetupFirstStep = 8;
constexpr int32_t kSetupLastStep = 16;
constexpr int32_t kSetupItemsPerTick = 8;
constexpr int32_t kSetupPeoplePerTick = 6;
constexpr int32_t kMarkerBatchEntries = 5;
constexpr int32_t kMarkerBatchSlots = 10;
constexpr int32_t kMarkerEntrySize = 28;
constexpr int32_t kMarkerBatchSize = 4 + kMarkerBatchSlots * kMarkerEntrySize;  // 284
constexpr int32_t kTileChunkMax = 200;
constexpr int32_t kRelayedPlayers = 10;
constexpr int32_t kRelayedObjects = 8;
constexpr int32_t kObjectWindow = 5;
constexpr int32_t kInterestForced = 0x7ffffff;
constexpr int32_t kInterestRange = 0x3e90000;  // 1001 units
constexpr int32_t kWeaponCount = 60;

// The lowest player level each of the six command-word records (0x26) is sent to.
constexpr int32_t kCommandWordMinimumLevels[6] = {0, 0, 0, 0, 0, 0};

// What the frame keeps per player record beyond the record itself (cleared whenever the slot is
// found holding another connection).
struct ServerPlayerFrame {
    uint32_t networkId;
    uint32_t joinTick;
    int32_t lastState;
    int16_t setupStep;
    int16_t loadStep;
    int16_t loadCursor;
    uint8_t level;
    uint8_t robinCursor;
    int32_t interest;
    int32_t objectWindow;
    int32_t framesInGame;
    int32_t deadSeconds;
    int32_t underwater;
    int32_t respawnDelay;
    int32_t spawnLock;
    uint8_t probePending;  // admitted and unmeasured through one once-a-second block: the probe repeats
};

// What the frame reaches of the mission flow and of the settings (installed by the program; each
// may be null, then the answer is 0 and the call does nothing).
struct ServerFrameHooks {
    void (*evaluateEvents)();   // the mission's event evaluation
    int32_t (*cinematic)();     // the mission endings' cinematic runs
    int32_t (*missionCycle)();  // the mission-cycle setting is on
    void (*gaspSpeech)(int32_t longLine);
};

struct SrvframeState {
    int32_t flagClear;
    int32_t robotCountdown;
    int32_t eventCounter;
    int32_t periodicCounter;
    int32_t noiseCounter;
    int32_t listingCountdown;
    int32_t secondCountdown;
    int32_t reportCountdown;
    int32_t checkKeyCountdown;  // frames to the next check keys
    int32_t timeEchoCountdown;
    int32_t state58Countdown;
    int32_t deadListCountdown;
    int32_t probeHoldOff;
    uint32_t probeGeneration;
    int32_t postGame;       // frames left after the game ended; 0 idle
    int32_t wasGameOver;    // the game-over flag the last frame saw
    int32_t exitCode;       // the last exit code the post-game countdown set (0 none)
    int32_t robotMode = 1;  // 1 turn, 2 face the nearest enemy, 3 the same, running
    int32_t stopCycle;      // console: the mission cycle stops after this mission
    int32_t secondBlocks;   // once-a-second blocks run since the reset
    int32_t listingKeyIndex;
    int32_t listingKeyCount;
    int32_t livingPlayers;
    int32_t sessionNumber;
    int32_t gamePort;    // the game-port setting; 0 the default port
    int32_t strikes;     // fire-mission strikes that fell
    int32_t flagCursor;  // the item slot whose flag state went out last
    int32_t ownLoaded;   // single play: the start's loaded report waits for the next frame
    ServerPlayerFrame slots[51];
    RankedList* ranked;
    ServerFrameHooks hooks;
};
extern SrvframeState srvframe_State;
// Start state (robot mode 1, timers 0); frees the scratch list; keeps the hooks.
void srvframe_Reset();
// The game-port setting the server's session opens on (0 the default port).
void srvframe_SetGamePort(int32_t port);
// The per-record extras of a player (cleared when the slot now holds another connection, and the
// set-up and load steps started when the record's state changed); null outside the table.
ServerPlayerFrame* srvframe_Slot(const ServerPlayer* player);

// ---- The frame -------------------------------------------------------------------------------
void server_Frame();
void server_ResetFrameTimers();
// Single play's host answers its own player here: the mission start's report that the mission is
// loaded is taken here, and the next frame answers it as the report's handler would (the local
// person enters the game and is no longer held), whether or not the client also sent it over its
// loopback link (whose handler takes no such report outside a networked game). Nothing for a
// networked game.
void server_NoteOwnMissionLoaded();
// The mission's game runs (0 no mission: the per-player update does nothing).
void server_SetMissionState(int32_t state);
// Opens the network session (kind 1 host, 2/4 join over sockets; 3/5/6 the second driver); 1 or 0.
int32_t server_OpenSession(int32_t kind, const void* session, const char* address, const char* connection);
// At mission start and end on a networked host: every packet in, every packet out.
void server_FlushConnections();
void server_ReadyRobots();
void server_TickRobots();
ServerPlayer* server_FindNearestEnemy(ServerPlayer* player);
void server_CheckDrowning();
void server_TickFireMissions();
void server_SendScoreTable();
// Once a second: the state of the next flag item in turn goes out again (message 0x2b), so a client
// that missed a carry or a return catches up (server_flagstate.cpp).
void server_RefreshFlagState();

// ---- Per-player update -----------------------------------------------------------------------
void server_UpdatePlayer(ServerPlayer* player);
void server_RankPlayerInterest(ServerPlayer* player);
int32_t server_SendObjectStates(ServerPlayer* player);
int32_t server_PackWeaponAvailability(uint8_t* buffer, int32_t size);
// One marker batch from `first`: the bytes written (284) and the markers taken; 0 when it does not fit.
int32_t server_PackMarkerBatch(uint8_t* buffer, int32_t size, int32_t first, int32_t* taken);
