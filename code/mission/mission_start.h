// What the mission start reaches in the folders beside and above the mission flow (server and
// client, HUD, profiles) and the start's own record. The program installs the real calls; until
// then each hook is single play's: nothing to do, joins succeed, nothing is sent.
#pragma once

#include <cstdint>

struct MissionStartHooks {
    void (*serverLoading)();                    // host: status "loading", the mission counter and words
    void (*resetSessionLists)();                // the client's mission lists, the server's game-over data
    void (*serverMissionState)(int32_t state);  // 0 loading, 1 running
    void (*flush)();                            // the server's connections, then the client's sending
    void (*serverInformation)();                // host: rebuild and count; local player: fetch
    void (*beginGameInfo)();  // the record's first filling: the game's start time, name and title noted
    void (*buildGameInfo)();
    void (*sessionInformation)();  // the session record, the pings and the roster's size
    void (*resetGameState)();      // the game-state block and the client's start-delay copy
    int32_t (*requestSetup)();     // the client's two join steps: 0 done, 1 mission over, 3 Esc, 4 lost
    int32_t (*requestSync)();
    void (*applyProfile)();        // first start: the profile's settings, the HUD shown
    void (*copyWeaponNames)();     // restart: the local player's weapon names and loadout limits
    void (*hudLoadDefs)();         // the HUD's definitions
    void (*sendWeaponNames)();     // networked with a local player: the loadout to the server
    void (*resetClientMission)();  // host: the server's mission words; the client's mission values
    void (*loadTextures)();        // the HUD's textures and the network-lag icon
    // Message 0x09: the mission's short name, the terrain's two tile values and the version word.
    void (*sendMissionLoaded)(const char* name, uint32_t tileA, uint32_t tileB, uint32_t version);
    void (*resetMissionCounters)();                  // host: the server's per-mission counters and start delay
    void (*resetClientFrame)();                      // the client's frame flags and counters
    void (*hudMissionReset)();                       // the HUD's and the command map's mission reset
    void (*readyRobots)();                           // host
    void (*tallyMissionPeople)();                    // the per-mission statistics' teams and people
    void (*serverRunning)();                         // host: status "waiting" during a start delay, else "playing"
    void (*resetFrameTimers)();                      // host
    void (*tileValues)(uint32_t out[2]);             // the terrain's multiplayer tile values
    void (*requestObjectState)(struct DCB* object);  // a networked client's server-owned object
    // The front end's chosen load slot, set back to -1 as it is taken; -1 none.
    int32_t (*takeLoadSlot)();
    // Single play's load request (message 0x30) to its own server: 1 sent, 0 no server to ask.
    int32_t (*requestLoad)();
    // After the start: the server's answer performed the load (1), or it never came (-1).
    int32_t (*awaitLoadAnswer)();
    // First start: the device features the settings switch off for models (model_InitSystem: bit 1
    // vertex programs, bit 2 pixel programs).
    uint32_t (*modelSwitches)();
    // The end: the HUD lets go of the models it took (the model cache frees them).
    void (*hudRelease)();
};
MissionStartHooks mstart_DefaultHooks();

struct MissionStartState {
    MissionStartHooks hooks = mstart_DefaultHooks();
    int32_t windSetting = 0;          // single play: 0 the mission's wind, 1 none, 2 random
    int32_t netWindSetting = 0;       // the same for networked games
    int32_t detailSetting = 2;        // 1 low, 2 high
    int32_t configuredCharacter = 0;  // single play's character setting (1, 2, else)
    uint32_t startMs = 0;             // the mission's start time (ms since program start)
    int32_t progress[4] = {};         // the loading-progress words
    char musicBase[64] = {};          // the pack file the mission came from; empty: the default music
    char title[64] = {};              // the mission title
    int64_t heapFree = 0;             // free bytes of the main heap at the last snapshot
    int32_t keyWaits = 0;             // key waits shown
};
extern MissionStartState mstart_State;
void mstart_Reset();
// The wind the settings choose (0 the mission's, 1 none, 2 random), for single play and for
// networked games; another value reads as 0.
void mstart_SetWindSettings(int32_t singlePlay, int32_t networked);

// The wait for a key over the mission's own loading picture: "LT_Continue" blinking under it and
// the arrow at the mouse, until a key or a mouse button is pressed (or the program quits: exit
// code 2).
void mission_KeyWait();

// The program version word of message 0x09.
constexpr uint32_t kMissionVersionWord = 0x01050005;

// Makes every object type of the loaded mission usable: the camouflage types of the characters,
// the fixed types, each used object's type (a networked client's server-owned objects ask the
// server for their state) and, when an action runs the transport helicopter, its types.
void mission_EnableObjectTypes(int32_t showProgress);
// The neighbour lists of the start are built with the local player's object standing free and
// outside every building, no medic on the way; the object is held again afterwards, as a spawned
// person is. A null object: the lists alone.
void mission_RebuildNeighboursWithPlayer(struct DCB* player);
// Calls the mission-start callback of every used item whose definition has one (not the empty
// function), in index order.
void mission_RunItemStartCallbacks();
// Registers the building parts of every used building decoration in its part words, then the
// indoor state of every other object. The part word of group j of decoration `index` is
// (((index & 0xFFF) << 8) + (j & 0x1F)) << 12.
void mission_RegisterBuildingParts();
uint32_t mission_BuildingPartWord(int32_t index, int32_t group);

// The score file's two table lookups: the entry whose key matches (the table ends at a null
// pointer) and the entry whose name matches without regard to case (it ends at a null name).
// None for a missing table or no match.
struct MissionKeyedEntry {
    int32_t key;
    const void* pointer;
};
struct MissionNamedEntry {
    int32_t value;
    const char* name;
};
const MissionKeyedEntry* mission_FindKeyed(const MissionKeyedEntry* table, int32_t key);
const MissionNamedEntry* mission_FindNamed(const MissionNamedEntry* table, const char* name);
