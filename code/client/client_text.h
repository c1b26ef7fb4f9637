// The client's words from the server: chat and notice lines with their colours and sound cues, the
// canned team messages, player notices, the roster of the other players and its timers and pings,
// one player's statistics, the score list with the team records, the game-over statistics table
// and the capture progress. Every reader is bounded by its payload; a bad message is refused.
#pragma once

#include <cstdint>

#include "client/client_roster.h"
#include "client/gameover.h"
#include "wire/sound_escape.h"

struct DCB;

constexpr int32_t kTextShowTicks = 930;
constexpr int32_t kChatHistory = 16;
constexpr int32_t kScoreListMax = 64;
constexpr int32_t kStatsRecordBytes = 204;
constexpr int32_t kGameOverBuffer = 8192;
constexpr int32_t kVoiceCooldown = 3720;
constexpr int32_t kVoiceDelay = 62;

// The mission's text palette.
constexpr uint32_t kTextPalette[10] = {0xFFFFFFFF, 0xFF010101, 0xFF00FF00, 0xFFA0C0FF, 0xFFFFFF00,
                                       0xFFFF0101, 0xFFFF40FF, 0xFFFF6000, 0xFF6F6F6F, 0xFF4040FF};

struct ChatHistoryEntry {
    uint32_t tick;
    uint32_t serial;
    char text[128];
};

struct ScoreListEntry {
    char name[32];
    int32_t valueA, valueB, personIndex, slot;
};

struct ScoreTeamRecord {
    int32_t a, b, d, c;
};

struct PlayerStatsRecord {
    int32_t number;
    char name[32];
    char rank[32];
    int32_t values[15];
    int32_t hasTeam;
    int32_t team;
    int32_t teamValues[17];
};

// What was last shown and played, so the displays and tools can read it back.
struct ClitextShown {
    char text[256];
    uint32_t colour;
    int32_t chat;  // 1 chat area, 0 message area
    char sound[32];
    char voice[32];
    int32_t lines;
};

struct ClitextState {
    ChatHistoryEntry history[kChatHistory];
    int32_t historyCount;
    uint32_t historySerial;
    int32_t historyShown = 1;
    int32_t rosterCursor = 255;
    uint8_t mute[64];
    int32_t scoreCount;
    ScoreListEntry scores[kScoreListMax];
    uint8_t listFlags;
    int32_t teamCount = -1;  // m; -1 none
    ScoreTeamRecord teams[5];
    int32_t hasStats;
    PlayerStatsRecord stats;
    uint8_t gameOverBuffer[kGameOverBuffer];
    int32_t gameOverTotal;
    int32_t statsComplete;
    int32_t statsFileWritten;
    GameOverTable gameOver;  // what the overlay shows once the statistics are complete
    // Capture progress shown for one object.
    DCB* progressObject;
    int32_t progressSide, progressCapturing, progressCount, progressMark, progressEnd;
    ClitextShown shown;
};
extern ClitextState clitext_State;
void clitext_Reset();
// Mission start: the statistics record and the game-over table go (client_ResetLists); the kill
// list empties, the statistics file may be written again and no roster walk runs
// (client_ResetMission).
void clitext_ClearLists();
void clitext_ResetMission();

// Message handlers (client_handlers.cpp's table): payload and length, bounded.
void client_OnTextLine(void* ctx, const uint8_t* p, int n);         // 0x0f
void client_OnCanned(void* ctx, const uint8_t* p, int n);           // 0x19
void client_OnPlayerNotice(void* ctx, const uint8_t* p, int n);     // 0x2f
void client_OnFireAnswer(void* ctx, const uint8_t* p, int n);       // 0x1f
void client_OnScoreList(void* ctx, const uint8_t* p, int n);        // 0x11
void client_OnRosterEntry(void* ctx, const uint8_t* p, int n);      // 0x43
void client_OnRosterClear(void* ctx, const uint8_t* p, int n);      // 0x4a
void client_OnRosterTimer(void* ctx, const uint8_t* p, int n);      // 0x51
void client_OnRosterPings(void* ctx, const uint8_t* p, int n);      // 0x58
void client_OnPlayerStats(void* ctx, const uint8_t* p, int n);      // 0x4c
void client_OnStatsPiece(void* ctx, const uint8_t* p, int n);       // 0x53
void client_OnCaptureProgress(void* ctx, const uint8_t* p, int n);  // 0x50

// The text key of a canned code (section "Canned Msg"); null for a code without text. `sideA` is
// person A's side, `count` the value of codes 46 and 47.
const char* client_CannedKey(int32_t code, int32_t sideA, int32_t gameType, int32_t count);
