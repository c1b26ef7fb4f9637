// Single-play saved games: one ".bmx" file a slot with a 1064-byte header, a directory of 37
// sections and the sections (object snapshots, the event tables, the script, music, environment
// and AI blocks), and the load that restarts the mission in place and restores the file at the end
// of that start. Networked games neither save nor load.
#pragma once

#include <cstdint>
#include <vector>

#include "mission/savecheck.h"

struct DCB;

enum : int32_t {
    SAVE_HEADER_BYTES = 1064,
    SAVE_SNAPSHOT_BYTES = 1460,
    SAVE_PLAYER_BYTES = 3656,
    SAVE_COUNTS_BYTES = 1360,
    SAVE_ROUND_BYTES = 76,
    SAVE_SLOT_BYTES = 96,
    SAVE_STATS_BYTES = 132,
    SAVE_MISSION_NAME = 24,
    SAVE_FILE_NAME = 32,
    SAVE_HOST_TIMERS = 9,
};

// save_Write's answers.
enum : int32_t { SAVE_OK = 0, SAVE_NO_SAVES_LEFT = 1, SAVE_NO_MISSION = 2, SAVE_NO_FILE = 3, SAVE_WRITE_FAILED = 4 };
// The failure the next start reports.
enum : int32_t { SAVE_FAIL_NONE = 0, SAVE_FAIL_READ = 1, SAVE_FAIL_MISSING = 2 };

struct SaveHooks {
    int32_t (*profileNumber)();  // the current profile's save number (0 until the profiles hook in)
    // The HUD's 16-byte state chunk out and back in (its section is zeros and restores nothing
    // while no HUD is installed); the load answers 0 for a chunk it refuses.
    void (*hudSave)(uint8_t* chunk);
    int32_t (*hudLoad)(const uint8_t* chunk, int32_t count, int32_t size);
    // The host frame's timers (SAVE_HOST_TIMERS words) out and back in; none kept without a host.
    void (*hostTimersSave)(int32_t* words);
    void (*hostTimersLoad)(const int32_t* words);
};

struct SaveState {
    int32_t elapsedSteps = 0;  // the player's world steps, kept beside the header
    int32_t pending = 0;       // a load was requested: the restart reads `pendingFile`
    char pendingFile[SAVE_FILE_NAME] = {};
    int32_t failure = SAVE_FAIL_NONE;
    int32_t loads = 0;  // the loads counter of the statistics block
    char lastError[128] = {};
    // Saves written and loads restored in this run, and while `noteDigests` is on (a scripted run
    // prints them) each one's save_StateDigest at that moment: a load's digest equals its save's
    // when the file kept everything. Off, no digest is made (play stays fast) and they stay 0.
    int32_t written = 0, restored = 0;
    int32_t noteDigests = 0;
    uint32_t writtenDigest = 0, restoredDigest = 0;
    uint32_t writtenParts[5] = {}, restoredParts[5] = {};  // save_StateDigest's parts
    SaveHooks hooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
extern SaveState save_State;
void save_Reset();

// Whether each save and load notes the state digest (save_State.noteDigests).
void save_NoteDigests(bool on);
// The mission's state digest as a saved game keeps it: mission_StateDigest's, with the rounds a
// save holds in place of the whole round table (plain bullets in flight are not saved) and without
// the neighbour lists (the load gathers them anew from the restored places), and with the local
// player's route (its current entry and the entries' events and flags) folded into the events.
// Parts as mission_StateDigest's: objects, AI vehicles, events with the route, script, frame counter.
uint32_t save_StateDigest(uint32_t parts[5] = nullptr);

// The elapsed-steps word of the header's neighbour.
void save_SetElapsedSteps(int32_t steps);
int32_t save_ElapsedSteps();
// Once a frame, after the player's: the elapsed time follows the world's step count while a
// single-player mission with a local player runs (not once it is over or being left).
void save_FollowElapsedSteps();

// "<n><mission up to its first '.'><slot>.bmx" into out; false when it does not fit.
bool save_MakeSlotName(int32_t saveNumber, const char* missionFile, int32_t slot, char* out, int32_t capacity);
// The picture's name beside it: lower-cased, ".pcx".
bool save_MakePictureName(const char* saveName, char* out, int32_t capacity);

// Writes the running mission to the file (a temporary beside it renamed over it, so a failure
// leaves the old file whole and gives the spent save back). Codes above.
int32_t save_Write(const char* fileName, const char* title);
// The whole game from the file: 1 restored; 0 when the file is missing, short, foreign or names
// anything the running mission does not have (then nothing changed; save_State.lastError says why).
int32_t save_Read(const char* fileName);
// The same image checks and restore for a file already in memory.
int32_t save_ReadImage(const std::vector<uint8_t>& file);
// The checks alone: 1 when save_ReadImage would restore the image (nothing changes either way).
int32_t save_CheckImage(const std::vector<uint8_t>& file);
int32_t save_ReadHeader(const char* fileName, SaveHeader* header);
// The 1460-byte snapshot of an object (mode 1) or its restore into the slot it names (mode 0).
int32_t save_ObjectRecord(DCB* object, uint8_t* snapshot, int32_t mode);
int32_t save_CountSlots(int32_t saveNumber, const char* missionFile);
int32_t save_DeleteSlots(int32_t saveNumber, const char* missionFile);
// The in-mission save; slot -1 is the next one (saves allowed - saves left + 1). 1 when saved.
int32_t world_QuickSave(int32_t slot, const char* title);
// A load of a file / a slot: the mission restarts in place (exit code 4) and reads it at the end
// of that start. 0 when refused (networked, missing file).
int32_t save_RequestFileLoad(const char* fileName);
int32_t save_RequestSlotLoad(int32_t slot);
// Performs the requested load; 1 on success.
int32_t save_LoadPending();
void save_ReportLoadFailure();
// Mission start's saves: both slot counters from the mission header's save count limited to 1..9.
void save_SetSlotCounters(int32_t headerSaves);
// The front end's chosen slot (-1 none) requested at the end of a start; the start is the restart
// the load needs, so the exit code stays "running". 1 when a load is now pending.
int32_t save_TakeSlotRequest(int32_t slot);
// The client's part of the server's answer to the load request: the pending load is performed and
// its flag cleared either way; 1 when the game was loaded, 0 when it failed (or none was pending).
int32_t save_AnswerLoad();
// Without a server to ask (no host record to answer): the answer at once; a failed load
// restarts the mission clean (exit code 4).
void save_AnswerLoadAtOnce();
// The server never answered: nothing is loaded, the next start reports the failure and the mission
// restarts clean.
void save_AbandonLoad();
