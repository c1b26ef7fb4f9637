// The multiplayer client: the player's end of every game. On a host (every single-player mission
// too) it talks to the server code of the same process through the loopback queues; on a pure
// client it talks to a remote server through the network front. This header holds the module's
// life (start, connect, join, the two mission-start waits), the per-frame update, the receive side
// of the game packet rules, the net-lag icon and the values the HUD reads.
//
// The client's state is one record, client_State; the send side and its packers are in
// client/client_send.h, the message table in client/client_handlers.h.
#pragma once

#include <cstdint>

#include "net/msg.h"
#include "net/msg_link.h"
#include "server/host_link.h"

struct DCB;

// The player slots of this client (the size of the server's player table).
constexpr int kClientSlots = 51;

// What the client needs of the mission and the front end, which sit above it: the installer is
// the mission loop. Every slot may be null (then: no pump, no key, nothing shown).
struct ClientMissionHooks {
    void (*pump)();                        // window messages
    int32_t (*escapePressed)();            // 1 when Escape waits in the key queue (taken)
    void (*showLoading)(int32_t percent);  // the loading screen's progress
    void (*chat)(const char* text, int32_t colour);
    void (*setExitCode)(int32_t code);    // the mission's exit code
    uint32_t (*wallSeconds)();            // the wall clock of the clock check (null: the system's)
    int32_t (*loadPendingSave)();         // loads the pending save game and clears its flag; 0 loaded
    void (*missionOver)(int32_t winner);  // the server ended the game: the mission is over, won by `winner`
};
void client_SetMissionHooks(const ClientMissionHooks* hooks);
// The server ended the game (its game-over or mission-end message on a joined copy): the mission
// takes it as over, so that its end-of-game pages show.
void client_NoteMissionOver(int32_t winner);
// The mission's load of the pending save game (message 0x59): 0 when it loaded, -1 when it failed
// or no mission is there to load it.
int32_t client_LoadPendingSave();

// Trouble bits of the net-lag icon.
enum : int32_t { CLIENT_ICON_RESEND_ASKED = 1, CLIENT_ICON_GAP = 2 };

class GImage;

struct NetIconState {
    int32_t loaded;  // "neticon1.tga" was read: four cells of a quarter of its height
    int32_t cellWidth, cellHeight;
    GImage* image;      // the picture "ClientNetIcon", null when none was made
    uint32_t colour;    // its colour; the alpha byte is the icon's alpha
    int32_t trouble;    // CLIENT_ICON_*
    int32_t countdown;  // frames the icon stays (155 when a bit is set)
    int32_t alpha;      // 0..255
    int32_t blinkCounter;
    int32_t blinkPhase;
    uint32_t graceDeadline;  // no trouble bit before this millisecond tick
};

// The local player's values of message 0x05 (a pure client's copy).
struct ClientPlayerValues {
    uint32_t reference[3];
    int32_t penaltyTime, startDelay, medicTime, spawnTime, gauge;
    int32_t hitPoints, secondMeter;
    int32_t respawnCountdown;  // frames, -1 none
};

// What a join request carries (message 0x06).
struct JoinRequest {
    uint32_t values[6];  // client kind 0, version 1, sub-version 1, kept 0, protocol 59, build 5
    uint32_t sessionKey;
    char code[8];  // the join code (at most 7 characters)
    uint32_t profileFlag;
    char text[32];  // the player's name (at most 31 characters)
};

// Redundant resends: mode PRE resends before the new bundle, POST after it.
enum : int32_t { CLIENT_REDUNDANT_PRE = 0, CLIENT_REDUNDANT_POST = 1 };

// The mission-start waits give up after this long without their answer.
constexpr uint32_t kClientWaitGiveUpMs = 120000;
// The LAN game port when the settings name none.
constexpr int32_t kClientDefaultPort = 17479;

struct ClientState {
    // Join and mission start.
    int32_t setupDone;
    uint32_t loadTick, syncTick, enterTick;
    int32_t loadStage;
    int32_t admissionCode;
    int32_t difficulty;
    int32_t ownSlot;
    int32_t rosterSize;
    int32_t notInGame;  // 1 until message 0x0a
    int32_t connectionLost;
    int32_t missionOver;
    int32_t exitCode;  // the last exit code the client set (also handed to the hook)
    int32_t endedMissions;
    int32_t leaveRequests;  // game command 3 queued by the client
    JoinRequest join;
    // Receive side.
    int32_t framesWithoutPackets;
    MsgConnection* connection;  // held by client_Start
    PendingStore pending;
    int32_t gap;
    MsgLinkBudget budget;
    int32_t receivedBytes;
    uint32_t lastSendTick, lastReceiveTick;
    uint32_t probeAnswerTick;
    // Send pacing.
    int16_t firstInterval;
    int16_t sendInterval;
    int16_t sendCountdown;
    int32_t pingCountdown;
    int32_t lastRoundTrip;
    int32_t probeRounds;
    // Redundant resends.
    int32_t redundantCount;  // 0..5, 0 off
    int32_t redundantMode;
    int32_t redundancyOff;  // the pre-game step's switch
    // Clock report and clock check.
    uint32_t clockFrame, clockMark;
    uint32_t clockCheckTick;
    uint32_t clockCheckWall;
    int32_t clockCheckStarted;
    uint32_t frameCount;
    // Position base (the last full position sent).
    int32_t base[3];
    uint32_t baseFrame;
    int32_t confirmed[3];  // the last position the server confirmed (0x0a)
    // Values of message 0x05 and the HUD.
    ClientPlayerValues player;
    NetIconState icon;
    // Session values the handlers keep.
    int32_t gameType;
    int32_t rules[10];
    uint8_t ruleBytes[7];
    int32_t netDelay;
    int32_t colourVariant;  // the mission header's model colour variant
    int32_t hidden;         // 0x60
    uint8_t mute[64];
    uint8_t weaponAvailable[60];
    char missionTitle[64];
    char missionFile[64];
    int32_t serverInfoComplete;
    int32_t sessionComplete;
    // Handled messages, by type (tests and the headless tools read them).
    uint32_t handled[256];
    uint32_t refused;  // messages dropped as short or hostile
    // The send side's seeded generator (probe filler), command words and shared text buffer.
    uint32_t randomState;
    uint8_t commandWords[16][10];
    char textBuffer[1024];
    // Message 0x0a: the objectives (co-operative: marker slot and name number) and own bases.
    int32_t objectiveCount;
    int32_t objectives[31];
    int32_t objectiveNames[31];
    int32_t ownBaseCount;
    // Message 0x45: the record list (12-byte records) a server last sent.
    int32_t recordCount;
    uint32_t records[64][3];
    // Message 0x18: the personal result of the game.
    int32_t gameOverWinner;
    int32_t gameOverScores[2];
    int32_t gameOverRow;
    int32_t gameOverSide;
    char gameOverName[16];
    int16_t gameOverValues[30];
    // Weapons of message 0x57 (a NUL-separated list of names) and the class.
    int32_t loadoutClass;
    char loadoutNames[600];
};
extern ClientState client_State;
// Frees what the client holds and restores the start state.
void client_Reset();

// ---- Life ------------------------------------------------------------------------------------

// Clears the pending store and the state, builds the handler index, initialises the connection
// and empties the server-to-client loopback queue. Called at program start and before each join.
void client_Start();
// Frees the handler index, the connection and every stored packet.
void client_Stop();
void client_ResetLists();
void client_ResetMission();
// Each mission start: the client's frame count starts over.
void client_ResetFrameCounters();
// On a networked host: the roster size becomes the session's player count capped at 51.
void client_PrepareRoster(int32_t playerCount);
// Kind 1 online, 2 LAN (port 17479 when 0), 3 IPX, 4 an internet address, 5 modem (the address is
// the phone number), 6 serial cable (the two settings: port and baud rate). 1 when connected, else 0.
int32_t client_Connect(int32_t kind, int32_t setting1, int32_t setting2, const char* address, int32_t gamePort);
// Opens one of the transports 3 to 6 on its driver; 1 when open, 0 when refused or unknown.
int32_t client_OpenTransport(int32_t kind, int32_t setting1, int32_t setting2, const char* address, int32_t gamePort);
// Builds the join request, queues message 0x06 (reliable) and sends at once.
void client_Join(uint32_t sessionKey, const char* code, const char* name, uint32_t profileFlag);
// The admission code once one arrived, else 0 after one pump step.
int32_t client_WaitAdmission();
// Results of the two mission-start waits.
enum : int32_t { CLIENT_WAIT_DONE = 0, CLIENT_WAIT_MISSION_OVER = 1, CLIENT_WAIT_ESCAPE = 3, CLIENT_WAIT_LOST = 4 };
// One call runs the whole wait; the pumping and the clock come from the hooks and msg_Now.
int32_t client_RequestSetup();
int32_t client_RequestSync();
// The wait for a record (session, server information): until `done`, pump, receive, and send
// again every 50 ms. 0 done, 3 Escape, 4 lost or no answer within 120 s.
int32_t client_WaitRecord(bool (*done)());
// On a networked pure client: pump, send the pending messages, pump again.
void client_FlushSend();
// The per-frame update; the result of client_SendPending.
int32_t client_Frame();

// ---- Receive side ----------------------------------------------------------------------------

int32_t client_ReceiveAll();
int32_t client_ReceivePacket(const uint8_t* packet, int32_t length, int32_t flags);
StoredPacket* client_NextPendingPacket(PendingStore* store, uint32_t sequence);

// ---- Net-lag icon ----------------------------------------------------------------------------

void client_LoadNetIcon(NetIconState* icon, uint32_t colour);
void client_FreeNetIcon(NetIconState* icon);
void client_NetIconTick(NetIconState* icon);
// The cell drawn now (0..3), or -1 when nothing is drawn.
int32_t client_NetIconCell(const NetIconState* icon);
void client_DrawNetIcon(NetIconState* icon);
// The frame's connection icon: the client's own net-lag icon.
void client_DrawConnectionIcon();

// ---- HUD values ------------------------------------------------------------------------------

int32_t client_GetHealth();
int32_t client_GetSecondMeter();
int32_t client_GetGaugeValue();
int32_t client_GetPspRespawnTime();
int32_t client_GetPenaltyTime();
int32_t client_GetMedicTime();
int32_t client_GetSilentSeconds();
void client_TakeReceivedBytes(int32_t* out);

// The client sets the mission's exit code (and tells the mission through its hook).
void client_SetExitCode(int32_t code);
// Queues game command 3 (leave the game).
void client_QueueLeave();
