// Hosting and joining ("PreMenu") and the copies of the settings and the current pilot into the
// running session that every game start makes.
#pragma once

#include <cstdint>

struct NetAPISession;

// Session flags a host announces (the low 16 bits of its fourth user word).
enum : uint32_t {
    FE_SESSION_SERVICE = 0x400,
    FE_SESSION_LAN = 0x100,
    FE_SESSION_INTERNET = 0x200,
    FE_SESSION_NO_LOGIN = 0x800,
    FE_SESSION_TEAM_GAME = 0x004,
    FE_SESSION_PASSWORD = 0x008,
    FE_SESSION_TEAM_PASSWORDS = 0x0F0,
};

// The session values a game start copies from the settings and the pilot.
struct FeSessionOptions {
    int32_t connectionType;
    int32_t altLock, altLockType;
    int32_t mouseOn, joystickOn, forceFeedback, flipMouse, flipJoystick, throttleOn, rudderOn;
    int32_t slots;
    int32_t maxTeamLives, useAltPort, killLimit, teamReq, numTeams, startDelay, destroyBuild, requiresLogin;
    int32_t oneShotOneKill, fatBullets, hostOption, lanMode, customSkins;
    char serverMessage[128];
    int32_t minPingCheck, minPing, maxPing, maxPingCheck, dirtyUpstream, dirtyUpstreamPost, friendlyKills;
    int32_t deathMessages, timeLimit, replay, flagReturnTime, timeout, kothLimit, verbose, teamChangeTime, ping;
    int32_t sendPlayerList;
    int32_t difficulty;
    int32_t characterClass;
    char loadout[600];
    char playerName[32];
    char gameName[32], gameTitle[32], missionTitle[64];
    char hostPassword[17], country[4], message[32], teamPassword[17];
    char teamPasswords[4][17];
    int32_t viewMode, weaponView, targeting, friendlyTargeting;
    // The lobby's login cookies of an online-service game: the lengths of the "LK*" and the two
    // "PUB*" buffers (0 for the other connection types).
    char lobbyLogin[3][2048];
    int32_t lobbyLoginLength[3];
};

struct PreGameState {
    int32_t preGameState;  // 0 none, 1 back with restart, 4 game loop, 7 "PreMenu", 8 back keeping the net
    int32_t step;          // 0 start, 1 host, 2 join, 4 waiting for the answer, 5 connected
    int32_t error;         // 0 none, 1 password missing, 2 joining failed, 3 hosting failed
    int32_t passwordWindow, teamPrefWindow, teamPasswordWindow;
    int32_t joinIndex;
    uint32_t serverFlags;
    int32_t screenInitialised;
    int32_t joining;  // published: step 4
    char statusLabel[128];
    char statusText[128];
    // Lobby join parameters: address, port, join key and three more values.
    char lobby[6][32];
    // The session record values the front end owns until the session module takes them.
    int32_t hosting;  // this process hosts the game it starts
    int32_t slots, connectionRate, savedGame, menuBackground, replay;
    int32_t waitFrames;      // frames spent in the current waiting step
    int32_t joinStarted;     // the session join of step 2 is under way (the client module started)
    int32_t teamPreference;  // the team the player asks for (0 none)
    FeSessionOptions options;
    // The server's answer to the join request: 0 none yet, 1 accepted, negative refused.
    int32_t (*joinAnswer)();
    // Counts of the network calls made (tests and tools read them).
    int32_t networkCalls;
};
extern PreGameState premenu_State;
void premenu_Reset();

// Enumeration gives up after 120 s and the join answer after 30 s (frames of 16 ms).
constexpr int32_t kPremenuEnumFrames = 7500;
constexpr int32_t kPremenuAnswerFrames = 1875;

void fe_PrepareSession();
void fe_ApplySessionOptions();
// The hosted game the server starts with, from the settings: its type (which decides the teams and
// the win test), two teams unless four are asked for, and the limits that end it (kills or score,
// 500 meaning none; hill minutes; its length in minutes, 0 unlimited).
void fe_SetHostedGame(int32_t gameType);
int32_t fe_HostSession();
int32_t fe_JoinSession();
int32_t fe_OpenNetSession();
void fe_SetJoinIndex(int32_t index);
// The session flags a host announces for the current settings.
uint32_t fe_HostSessionFlags();
// True when a listed game of these flags matches the connection type.
bool fe_SessionMatchesType(uint32_t flags, int32_t connectionType);
// The "MP Errors" key of a server answer (-2..-22; any other: "CVUNKNOWN").
const char* fe_ServerAnswerKey(int32_t answer);
// The 64-byte player data (team password, team preference, class) handed to the network layer with
// the session flags; the layer's copy and its length.
const uint8_t* premenu_BuildPlayerData(uint32_t sessionFlags, int* length);
// The host's session record and server information, which joining clients fetch before loading.
void premenu_PublishSession();
// A joined client asks the host for the session record and takes its mission file and game type:
// 0, 1 when no record came, 2 when the record names no plain mission file or no game type 0..9.
int32_t premenu_LearnJoinedGame();
// The checks and the copy of premenu_LearnJoinedGame for a record's two values (same results).
int32_t premenu_TakeJoinedGame(const char* missionFile, int32_t gameType);
// The next entry of the server's mission rotation (wrapping) becomes the mission to start, its file
// and whether it is loose; nothing while the rotation is empty.
void premenu_NextRotation();
// The network modules back to menu use.
void premenu_ResetNetwork();

int32_t initPreGame(void* element, int32_t value);
int32_t pumpPreGame(void* element, int32_t value);
int32_t preAccept(void* element, int32_t value);
