// Transport runs: a mission event sends two soldiers to collect a person and take them away, on
// foot from a landing marker (item 6088) or by a transport helicopter that lands near the person.
// Up to 8 runs; active runs first; a finished run (state 9) is removed on the next update and the
// later runs move down in that same update. Runs hold their objects by handle, so runs that share
// the script's ids 12000, 12001 and 11000 never mix and a deleted object reads as gone.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kHeliRuns = 8;
constexpr int32_t kHeliRunBytes = 52;
constexpr int32_t kHeliRunChunk = kHeliRuns * kHeliRunBytes;  // 416
constexpr int32_t kHeliRunPause = 310;
constexpr int32_t kHeliCrewItem1 = 4529, kHeliCrewItem2 = 4520, kHeliItem = 1281, kHeliMarkerItem = 6088;
constexpr int32_t kHeliCrewId1 = 12000, kHeliCrewId2 = 12001, kHeliId = 11000;

struct HeliRun {
    int32_t subject, crew1, crew2, helicopter;  // object handles (0 none)
    int32_t landing[3];
    int32_t heading;
    int32_t state;  // 0-9, 9 finished
    int32_t started;
    int32_t carrier;  // 0 none, 1 crew 1, 2 crew 2
    int32_t waitUntil;
    int32_t spare;
};

// What the runs reach above the AI: the radio line through the script's wave built-in.
struct HeliRunHooks {
    void (*radioLine)(DCB* speaker, const char* wave, int32_t volume) = nullptr;
};

struct HelievacState {
    HeliRun runs[kHeliRuns] = {};
    int32_t count = 0;
    HeliRunHooks hooks;
    const char* lastRadio = nullptr;
};
extern HelievacState helievac_State;

void helievac_Reset();
void helievac_EnableTypes();
bool helievac_IsActive();
void helievac_StartFootRun(int32_t subjectId, int32_t run);
void helievac_StartHeliRun(int32_t subjectId, int32_t run);
// Event action 39: kind 1 a foot run, 2 a helicopter run.
void helievac_Start(int32_t kind, int32_t subjectId, int32_t run);
void helievac_UpdateAll();
void helievac_UpdateRun(HeliRun* run);
// The save chunk (416 bytes): 1-based people indices for the references, the count in the first
// record's last word. Restore refuses a chunk whose count, indices or states are out of range (0
// returned, nothing changed); a run whose objects are gone ends.
void helievac_Save(uint8_t chunk[kHeliRunChunk]);
int32_t helievac_Restore(const uint8_t* chunk);
// Position record: x, y, z, yaw, pitch, roll.
DCB* helievac_SpawnCrew(const int32_t pos[6], int32_t itemId, int32_t missionId);
DCB* helievac_SpawnHelo(const int32_t pos[6]);
DCB* helievac_FindFriend();
