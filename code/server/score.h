// The score table (one rule per game type: name, score-page columns and 29 point values), the
// scoring dispatcher, the score file "score.ini" and the game information record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/stats.h"

struct DCB;
struct GameInfo;

constexpr int32_t kScoreRuleCount = 9;  // game types 0..8
constexpr int32_t kScoreMaxColumns = 24;
constexpr int32_t kScorePointCount = 29;
constexpr int32_t kScoreLimitMax = 8;

// Point value indices (the VAR names of "score.ini").
enum : int32_t {
    SCORE_CAPTUREDFLAG = 0,
    SCORE_SAVEDFLAG,
    SCORE_DESTROYEDTARGET,
    SCORE_DIED,
    SCORE_SUICIDE,
    SCORE_FRATRICIDE,
    SCORE_ENEMYKILL,
    SCORE_INTHEZONEBONUS,
    SCORE_ZONEQUANTUM,
    SCORE_SHOTFIRED,
    SCORE_MEDICSAVE,
    SCORE_REVIVE,
    SCORE_PSPATTEMPT,
    SCORE_PSPTAKEOVER,
    SCORE_FLAGCARRIERKILLBONUS,
    SCORE_DOUBLEKILLBONUS,
    SCORE_HEADSHOTKILLBONUS,
    SCORE_KNIFEKILLBONUS,
    SCORE_THEMINZONEKILLBONUS,
    SCORE_MEINZONEKILLBONUS,
    SCORE_THEMINMYZONEKILLBONUS,
    SCORE_MEINMYZONEKILLBONUS,
    SCORE_THEMINTHEIRZONEKILLBONUS,
    SCORE_MEINTHEIRZONEKILLBONUS,
    SCORE_VUDAVOBONUSMIN,
    SCORE_VUDAVOBONUSMAX,
    SCORE_VUDAVODISTANCEMIN,
    SCORE_VUDAVODISTANCEMAX,
    SCORE_VUDAVOENEMYKILLBONUS,
};

// Scoring events of score_Event.
enum : int32_t {
    SCORE_EV_FLAG_CAPTURED = 1,
    SCORE_EV_FLAG_SAVED,
    SCORE_EV_TARGET_DESTROYED,
    SCORE_EV_SHOT_FIRED,
    SCORE_EV_MEDIC_SAVE,
    SCORE_EV_REVIVE,
    SCORE_EV_PSP_ATTEMPT,
    SCORE_EV_PSP_TAKEOVER,
    SCORE_EV_DAMAGED,
    SCORE_EV_DIED,
    SCORE_EV_KILL,
    SCORE_EV_UNUSED,
    SCORE_EV_ZONE_TICK,
};

struct ScoreColumn {
    int32_t field;  // a field id of stats_FieldTable()
    uint8_t shown;  // stored and written back with the column
};

struct ScoreRule {
    char name[16];
    int32_t columnCount;  // 0..24
    ScoreColumn columns[kScoreMaxColumns];
    int32_t points[kScorePointCount];
};

// Name of point value 0..28 ("CAPTUREDFLAG" ...), null outside; 1 for the version-2 values 24..27.
const char* score_PointName(int32_t index);
int32_t score_PointIsVersion2(int32_t index);
// The game type name of 0..8 ("DM" ... "FB"), null outside.
const char* score_TypeName(int32_t type);

// Frees any old table, builds the defaults, then reads "score.ini" over them (or writes the
// defaults to it when it is missing). 0, or -1 when the table cannot be allocated.
int32_t score_LoadTable();
// Frees the table; safe when it was never loaded.
void score_FreeTable();
// The loaded table (kScoreRuleCount rules) or null.
ScoreRule* score_Table();
// Fills a caller's table of kScoreRuleCount rules with the defaults.
void score_BuildTable(ScoreRule* table);
// The rule of game type 0..8 in a table, null outside or without a table.
ScoreRule* score_GetRule(ScoreRule* table, int32_t type);
// Appends a column; -1 when the rule already has 24.
int32_t score_AddColumn(ScoreRule* rule, int32_t field, uint8_t shown);

// The scoring dispatcher (host only): counts event 1..13 of actor A (and B) in the statistics of
// their players and teams and adds the points of game type g. -1 for a type outside 0..8, without
// table, or for an unknown event.
int32_t score_Event(int32_t gameType, DCB* actor, int32_t event, DCB* other);

// What score_Event knows of one party; the dispatcher's core works on these, so it does not
// depend on how objects, players and teams are stored.
struct ScoreParty {
    PlayerStats* player;  // null when not player-controlled
    PlayerStats* team;    // null in free-for-all types or without a team record
    int32_t side;
    uint8_t zoneBits;     // bit 0 inside a hill zone, bit n inside side n's zone
    int32_t carriesFlag;  // carries an object with item id 4091, 4093 or 4095
    uint32_t flags;       // object flags (0x10000000 double kill, 0x8000 head, 0x10000 knife, 0x100 vudavo)
    int32_t charClass;
    int32_t personIndex;
    int32_t pos[3];
    int32_t itemScore;   // the definition's score (event 9)
    int32_t flagItemId;  // item id of the object (event 1's flag)
};
// The core of score_Event over resolved parties. Returns 0 or -1 as score_Event; the vudavo bonus
// given (0 when none) goes to *vudavoBonus when asked for.
int32_t score_EventParties(const ScoreRule* rule, int32_t gameType, ScoreParty* a, int32_t event, ScoreParty* b,
                           PlayerStats* (*teamOfSide)(int32_t side), int32_t* vudavoBonus);
// The vudavo bonus for distance d (units) under a rule's points.
int32_t score_VudavoBonus(const ScoreRule* rule, int32_t distance);

// The point value of index 0..28 for the running game type; 0 when out of range.
int32_t score_GetRuleValue(int32_t index);
// Copies the columns of game type g into count/columns (capacity kScoreMaxColumns); count 0 when
// the type has no rule.
void score_SelectColumns(int32_t gameType, int32_t* count, ScoreColumn* columns);
// The value that ranks a player in game type g.
int32_t score_RankValue(const PlayerStats* stats, int32_t gameType, int32_t holdValue);

// Game information: the running game for clients and the loading screen.
void score_BuildGameInfo(GameInfo* info);
// -1 when the record is not valid; *length = every byte walked (fields are written only while
// they fit).
int32_t score_PackGameInfo(const GameInfo* info, uint8_t* buffer, int32_t capacity, int32_t* length);
// Reads a packed record of `size` bytes; -1 when it is cut short (the record is then cleared).
int32_t score_UnpackGameInfo(GameInfo* info, const uint8_t* buffer, int32_t size);
void score_ClearGameInfo(GameInfo* info);
int32_t score_GameInfoValue(const GameInfo* info, int32_t index);
int32_t score_GameInfoElapsed(const GameInfo* info);
struct GameInfoLimit;
const GameInfoLimit* score_GameInfoLimit(const GameInfo* info, int32_t index);

// "score.ini": see score_ini.cpp for the written form.
int32_t score_ReadIni(ScoreRule* table, const char* fileName);
int32_t score_WriteIni(const ScoreRule* table, const char* fileName);
// One line of text without its end (CR, LF or CR LF); a longer line continues at the next call.
// >= 0 when a line was read, -2 at the end of the text, -1 for a bad argument.
int32_t score_ReadLine(const char* text, const char** next, char* line, int32_t capacity);
// The written form of a table (CR LF lines) into out; returns the byte count needed.
size_t score_FormatIni(const ScoreRule* table, char* out, size_t capacity);

// The hosted game's values the game information record reports (the host fills them at mission
// start; the limits that are 0 are left out).
struct ScoreGameSource {
    char gameName[32];
    char missionTitle[64];
    int32_t scoreLimit;        // kills (DM, TDM) or score (FB, type 9)
    int32_t hillTime;          // TKOTH, KOTH
    int32_t objectives[2];     // SD, AD
    int32_t flagCounts[2];     // CTF
    int32_t timeLimitMinutes;  // networked games
    uint32_t startTick;        // millisecond clock when the game started
};

// The module's state: the table and the game's values.
struct ScoreState {
    ScoreRule* table;
    ScoreGameSource source;
};
extern ScoreState score_State;
void score_Reset();
