// The front end's mission table: the campaign list "MisList.txt", the 128 playable missions the
// single-player and host screens list and start, and the campaign progress rules that lock,
// unlock and complete campaign missions from the current pilot's record.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextBank;
struct TokenLine;
struct PilotRecord;

constexpr int32_t kMisListEntries = 128;
constexpr int32_t kMissionEntries = 128;

// "MisList.txt" FLAGS words.
constexpr uint32_t MIS_INSTANT_ACTION = 1;
constexpr uint32_t MIS_FINAL_MISSION = 4;
constexpr uint32_t MIS_FINAL_CAMPAIGN = 12;
constexpr uint32_t MIS_ALWAYS_AVAILABLE = 16;
constexpr uint32_t MIS_CHECKPOINT = 32;
constexpr uint32_t MIS_PLAY_BINK = 64;
// List bits of a mission entry beside the MisList flags.
constexpr uint32_t MIS_LIST_INSTANT = 1;
constexpr uint32_t MIS_LIST_CAMPAIGN = 2;
constexpr uint32_t MIS_LIST_LOCKED = 0x80000000u;
// Mission-type bits of a header that keep a loose file out of the single-player lists.
constexpr uint32_t kSpExcludeMask = 0xfe800000u;

// One block of "MisList.txt".
struct MisListEntry {
    char fileName[32];
    int32_t campaign;
    int32_t mission;
    uint32_t flags;
    char param[256];
};

// One playable mission (a native record; the pointer fields only mean something in memory).
struct MissionEntry {
    char fileName[260];
    int32_t campaign;
    int32_t mission;
    uint32_t listBits;
    char param[255];
    char fallbackName[255];
    char headerBriefing[258];
    TextBank* bank;
    char title[256];
    const char* briefing;
    int32_t defaultLoadoutLength;
    char defaultLoadout[256];
    int32_t limits[61];
    int32_t loose;
    int32_t savedGame;
    int32_t reserved[4];
    int32_t headerByte554;
    int32_t maxSaves;
};

struct MissionTableState {
    MisListEntry misList[kMisListEntries] = {};
    int32_t misListCount = 0;
    int32_t misListDropped = 0;  // blocks beyond the table, reported once per read
    int32_t misListOpen = -1;    // the block being read, -1 outside one
    MissionEntry missions[kMissionEntries] = {};
    int32_t count = 0;
};
extern MissionTableState mtable_State;
// Releases the banks and empties both tables.
void mtable_Reset();

// The per-line reader of "MisList.txt" (the util_ReadTextFile callback).
int32_t spmenu_ParseMisList(const TokenLine* line, int32_t lineNumber);
// Empties the MisList table and reads the file; the number of blocks read.
int32_t spmenu_ReadMisList(const char* path);
// Builds the single-player table: loose "*.bms" files whose header mission type shares no bit
// with `mask`, then the "MisList.txt" missions found in the pack files, marked from the pilot.
int32_t spmenu_LoadMisList(uint32_t mask);
// Builds the host table: every ".bms" of the pack files and the folder whose mission type shares
// a bit with `mask`.
int32_t spmenu_ScanMissions(uint32_t mask);
// Non-zero when the current pilot has reached every campaign's final mission.
int32_t spmenu_AllCampaignsDone();
// True when the pilot record counts the campaign mission as completed (attempts > failed).
bool spmenu_MissionCompleted(const PilotRecord* pilot, int32_t campaign, int32_t mission);
// Releases every mission's text bank and clears its bank and briefing pointers.
void spmenu_ReleaseBanks();
// The name shown for an entry in a list row: its title, else its fallback name.
const char* spmenu_DisplayName(const MissionEntry* entry);
// The briefing shown for an entry: the header briefing when not empty, else the briefing pointer.
const char* spmenu_Briefing(const MissionEntry* entry);
