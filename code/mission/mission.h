// Mission flow: the "Game Loop" loop state. Its init starts the mission, its frame runs every
// frame's work in a fixed order and then acts on the mission exit code (the same mission again in
// place or through the loop state, another mission, "Post Menu" or the end of the program), its tick
// steps the characters and its draw draws the mission's picture. The same state serves single play,
// a networked client, a listen host and a dedicated server.
#pragma once

#include <cstdint>

#include "engine/mission_clock.h"

struct LoopState;

// Exit codes: whoever ends a mission sets one; the frame acts on it at its end.
enum : int32_t {
    MISSION_RUNNING = 0,
    MISSION_TO_MENUS = 1,
    MISSION_QUIT = 2,
    MISSION_GAME_OVER = 3,
    MISSION_OVER = 4,  // next mission, or a single-player restart in place
    MISSION_CLOCK_CHECK = 6,
    MISSION_LINK = 8,  // the mission file name is already replaced
    MISSION_PING_LOW = 9,
    MISSION_PING_HIGH = 10,
    MISSION_BROADBAND_ONLY = 11,
};

// What the mission's start, end and commands reach in the folders above or beside the mission flow
// (server, client, HUD, menus, profiles). The program installs the real ones; until then they do
// nothing (no start delay, no tally; the mission file is the record's own). The frame itself is the
// program's (program/mission_frame.cpp), which calls those folders by name.
struct MissionStats;

struct MissionHooks {
    // The command map's mode and its opening: the client and the HUD rank beside and above the mission.
    int32_t (*clientStartDelay)();  // the client's copy of the start delay
    void (*toggleMapScreen)(int32_t open, int32_t mode);
    // The mission's end adds its figures to the pilot's profile, which the front end above keeps.
    void (*missionStatsToProfile)();
    // The mission file name the menus chose (the default reads missionFile below; tests name one).
    const char* (*missionFile)();
    // The start's server steps (the multiplayer folder ranks beside the mission).
    void (*startServer)();
    void (*initHostPlayer)();
    void (*spawnPlayers)();
    // The host's end of a mission: the server's players leave the game for the next mission, their
    // per-mission state (people, scores, statistics) cleared.
    void (*resetServerPlayers)();
    // The overlay windows' mission start and end (the HUD ranks above the mission).
    void (*overlayStart)();
    void (*overlayEnd)();
    // The host's tally into the statistics (the server ranks beside the mission; none: all 0).
    void (*tallyStats)(MissionStats* out);
};
MissionHooks mission_DefaultHooks();
// The name of the first entry the program fills at start-up (every one but the mission file's)
// that still holds its default, or null: start-up refuses to go on with one left empty.
const char* mission_UnfilledHook();

// The loop's record. The shutdown flag keeps its own name; the clock, the flag words and the exit
// code are missionclock_State's (engine/mission_clock.h), which the mission flow moves.
struct MissionState {
    int32_t localPlayer = 1;  // a local player is present (not on a dedicated server)
    int32_t cinematic = 0;    // set by the endings' picture part
    int32_t timeLimit = -1;   // frames; -1 none
    int32_t drawnSinceFrame = 0;
    int32_t share[2] = {}, lastShare[2] = {}, previousShare[2] = {};
    int32_t statsCounter = 0;
    int32_t drawnInPeriod = 0;
    int32_t restartCounter = 0;
    int32_t followValue = 0, followTarget = 0;  // the player's value that follows its target
    int32_t mapOpen = 0, mapMode = 0;
    int32_t opticsActive = 0, opticsSetting = 0, viewSetting = 0, viewFlag = 0;
    int32_t keepHostPlayer = 0;
    int32_t abort = 0, starting = 0, errorsShown = 0, running = 0;
    int32_t firstFrame = 0;     // set at mission start, cleared by the first presented frame
    int32_t loadPending = 0;    // a mission or save-game load is pending: no frame is drawn
    uint32_t seed = 0;          // XORed into the mission's generator seeds (0 in the program)
    char missionFile[36] = {};  // the default hook's mission file name (tools name it here)
    int32_t missionOnDisk = 0;  // the file is read from disk, not through the packs
    int32_t gameType = 2, timeLimitMinutes = 0;
    int32_t attackDefendRole = 0;
    int32_t savesAllowed = 0, savesLeft = 0;
    int32_t hudColour = 0;
    uint32_t colours[15] = {};                          // the colour table of the messages for the player
    int32_t shakeScale = 0x10000, shakeOffset[2] = {};  // the view shake
    int32_t winner = -1;                                // the last mission end's winning team (single play)
    MissionHooks hooks = mission_DefaultHooks();
};
extern MissionState mission_State;
void mission_Reset();

// The pause command and the escape key: pauses (1) or resumes (0) the game.
void mission_SetPaused(int32_t paused);

// What the other folders set in the loop's record. The exit code ends the mission (the frame acts
// on it at its end); the command map's mode (0 none, 1 in the view, 2 the full screen); the first
// presented frame clears the first-frame flag; the menus' choices: the mission file (cut to the
// record's 35 characters) and whether it is read from disk, the game type and the restart counter;
// whether a local player takes part (0 on a dedicated server).
void mission_SetExitCode(int32_t code);
void mission_SetMapMode(int32_t mode);
void mission_FirstFramePresented();
void mission_SetMissionFile(const char* file);
void mission_SetMissionOnDisk(int32_t onDisk);
void mission_SetGameType(int32_t type);
// The player's HUD colour (palette entries 0 to 5; another value reads as 0).
void mission_SetHudColour(int32_t index);
void mission_SetRestartCounter(int32_t counter);
void mission_SetLocalPlayer(int32_t present);
// The loop state named next is "Post Menu" (the reload screen is shown only then).
bool mission_PostMenuPending();
// Names "Post Menu" as the next loop state.
void mission_ToPostMenu();
// Set to 1 by main_Shutdown; the mission frame tests it.
extern int32_t mission_ShutdownFlag;
// 1 after "/LOADBAR": the loading screen draws its progress bar.
extern int32_t loadscr_ShowBar;

// Resets the mission and game counters and starts the server module as host.
void mission_StartServer();

// "Game Loop"'s start (program/mission_frame.cpp holds the loop state and its frame) and its tick,
// which steps the characters.
void mission_InitLoop();
void mission_Tick();
// The mission's own steps of the frame, in the frame's order: the mouse read on a batch's first
// frame and spread over its frames (mission_ShareMouse), the game holding the mouse unless an
// in-game menu is open (the pointer is then the menu's: not read, and the shares are 0); the frame
// count (the dialogs' update and the mission tick unless paused, and the restart counter); the
// host's time limit, which runs down
// unless paused, in a cinematic or in the server's start delay; the player's value that follows
// its target in steps of 10; the statistics period of 62 frames (true at its end, with the frames
// drawn in it, which start again from 0).
void mission_SplitMouse(bool menuOpen);
void mission_CountFrame();
void mission_CountDownTimeLimit(bool startDelay);
void mission_FollowTarget();
bool mission_TakeStatsPeriod(int32_t* drawn);
// The mission's steps around the picture: the music's update (unless paused) and the started
// sounds' notes before it; after it the objects' per-frame draw marks are cleared and the drawn
// frame, animation and statistics counters advance.
void mission_DrawBegin();
void mission_DrawEnd();
// The frame's mouse split: on a batch's first frame (window focused) the movement times 4 is spread
// over its n frames, the last frame taking the remainder (nothing while the in-game menu is open);
// the value handed on is this frame's share plus the previous frame's.
void mission_ShareMouse(const int32_t moved[2], int32_t n, bool first, bool last, bool focus, bool menu,
                        int32_t handed[2]);
// The frame's last step: acts on the exit code; non-zero ends the loop state.
int mission_EndOfMissionCheck();
// The command helpers of the in-game commands.
void mission_ToggleMapScreen();
void mission_CycleMapMode();
void mission_CycleViewSetting();
int32_t mission_ResetViewShake();
int32_t mission_RouteMenuCommand(int32_t command, int32_t a, int32_t b, int32_t c, int32_t d);
// The cinematic forwarders: per-step update, 3D frame, end check, 2D pass, running test.
void mission_CineUpdate();
void mission_CineRender();
void mission_CineEndCheck();
void mission_CineDrawOverlay();
int32_t mission_CineIsRunning();
// Resets the target camera onto the local player and the view shake.
void util_ResetViewShake();
// The attack-and-defend role of the local player: 0, 1 defender, 2 attacker.
void mission_SetAttackDefendRole();
// The end of a mission in single play without the server's frame: remembers the winner, sets the
// game-over flag and starts the victory (winner 1) or defeat ending.
void mission_MissionOver(int32_t winner);
// Once a second in single play: the end when the local player's person is dead (winner 2). The
// server frame's company when the program runs the real server frame.
void mission_CheckLocalDeath();
// The world's whole state digest: the world's objects (world_ObjectDigest), then the rounds, the
// weapons, the debris, the navigation state with the path records and the brain records as saved,
// each part continuing the CRC. Network play and saves compare it. `asSaved` digests what a saved
// game keeps: only the rounds it saves and no neighbour lists (the load gathers them anew).
uint32_t mission_WorldDigest(bool asSaved = false);
// The mission's state digest: the world's objects, the AI vehicles (their drawn altitude offsets
// among them, so the run's seed reaches it), the events, the frame counter and the exit code.
uint32_t mission_Digest();
// The same without the exit code: what a saved game holds, so a save and its load compare. With
// `parts`, also each part alone: objects, AI vehicles, events, script, frame counter.
constexpr int32_t kMissionDigestParts = 5;
uint32_t mission_StateDigest(uint32_t parts[kMissionDigestParts] = nullptr);
// Mission start (restart 0 first start, 1 single-player restart in place) and tear-down.
void Vudavo_Start(int32_t restart);
void Vudavo_Clear();
struct DCB;
// Mission start's passes over the loaded objects. Labels: items, decorations and markers with a
// definition get their map label (objectives "VIRAVIV71"/"VIRAVIV72" by team, else by item id)
// and marker kind. Lights: the model lights of every used item and decoration. Effects: the
// definition's standing effect at each model point named for it (else on the object itself),
// then the live flag.
void mission_SetObjectLabels();
void mission_AttachAllLights();
void mission_StartObjectEffects(DCB* object);
void mission_StartAllObjectEffects();
// Shows the mission text bank's "ID%03i" of section "Triggered Text" in the message console.
void mission_ShowTriggeredText(int32_t id);
// The four mission fonts by screen width (regular, bold, "Impac22b.fnt", "Impac38b.fnt" into
// font_State.shared): their files and 16.16 scales; loading frees the old ones first.
void mission_FontPlan(int32_t width, const char* names[4], int32_t scales[4]);
void mission_LoadFonts(int32_t screenWidth);
void mission_FreeFonts();
// The seed the particle definition files are scrambled with.
extern const uint32_t mission_ParticleSeed;
