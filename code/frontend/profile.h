// Player profiles ("pilots"): five records kept raw in "kqvplr.sav", their defaults, the reader
// with the key-binding merge, the statistics added after every mission and the pilot screen.
// The current pilot's values feed the records the game reads (controls, macros, pilot options,
// weapon settings, camera mode).
#pragma once

#include <cstddef>
#include <cstdint>

#include "character/control_settings.h"
#include "frontend/keymap.h"
#include "weapons/wpnslots.h"

constexpr int32_t kPilotCount = 5;
constexpr int32_t kPilotMissionRecords = 128;
constexpr int32_t kPilotLoadoutSize = 600;
constexpr int32_t kPilotTotals = 29;

// One mission's record: a record is used when its campaign byte is not 0.
struct PilotMission {
    uint8_t campaign, mission, attempts, failed;
    int32_t bestScore;
    int16_t c8, c10, c12, c14, c16, c18;  // values stored with the best score, by offset
    uint8_t b20, b21;
    int16_t c22, c24;
    uint8_t unused[38];
};
static_assert(sizeof(PilotMission) == 64 && offsetof(PilotMission, b20) == 20 && offsetof(PilotMission, c24) == 24);

// One pilot, 25,948 bytes, stored raw. Areas named `unusedN` stay zero.
struct PilotRecord {
    char version[4];  // "0133"
    char name[16];
    int32_t characterClass;  // 5..12
    uint8_t unused0[24];
    int32_t campaign;
    int32_t progress[32];        // per campaign 1..32
    uint8_t highestMission[32];  // per campaign 1..32
    PilotMission missions[kPilotMissionRecords];
    char macros[10][40];
    int32_t face;
    uint8_t unused1[8];
    int32_t mpTotals[kPilotTotals];
    uint8_t unused2[36];
    int32_t mpWon, mpLost;
    int32_t spTotals[kPilotTotals];
    uint8_t unused3[32];
    int32_t spWon;
    uint8_t unused4[8];
    int32_t noCharAbilities, noRecoil, noScopeDrift, noCrosshairSpread, wind, gpsIcons, noDroppedWeapons;
    int32_t game_difficulty;  // -1..1
    uint8_t unused5[28];
    int32_t play_intro;  // -1 never played, 0 off, else on
    int32_t play_credits, mouse_on, mouse_sensitivity, flip_mouse, joystick_on, flip_joystick, throttle_on;
    int32_t force_feedback, rudder_reversed, throttle_reversed, rudder_on;
    int32_t sessionValue;  // copied into the session at game start, stored back after every mission
    int32_t constantOne, constant127;
    int32_t sessionValue2, sessionValue3;
    int32_t scope_sensitivity;
    int32_t view_mode;  // 0..2
    int32_t targeting_mode, flight_setting, friendly_targeting, targeting_device, control_scheme;
    int32_t fantail_mixed, hat_switch_on, slip_control_on, cyclic_limited, autoReload, rotor_damage_on;
    char loadouts[5][kPilotLoadoutSize];  // zero-ended names, the list ended by an empty name
    uint8_t unused6[1200];
    int32_t highestCampaign;
    uint8_t unused7[116];
    int32_t campaignCompleted;
    int32_t autoCry;
    uint8_t unused8[140];
    int32_t bindingCount;
    KeyBinding bindings[kKeyBindings];
};
static_assert(sizeof(PilotRecord) == 25948);
static_assert(offsetof(PilotRecord, characterClass) == 20 && offsetof(PilotRecord, campaign) == 48);
static_assert(offsetof(PilotRecord, progress) == 52 && offsetof(PilotRecord, highestMission) == 180);
static_assert(offsetof(PilotRecord, missions) == 212 && offsetof(PilotRecord, macros) == 8404);
static_assert(offsetof(PilotRecord, face) == 8804 && offsetof(PilotRecord, mpTotals) == 8816);
static_assert(offsetof(PilotRecord, mpWon) == 8968 && offsetof(PilotRecord, mpLost) == 8972);
static_assert(offsetof(PilotRecord, spTotals) == 8976 && offsetof(PilotRecord, spWon) == 9124);
static_assert(offsetof(PilotRecord, noCharAbilities) == 9136 && offsetof(PilotRecord, gpsIcons) == 9156);
static_assert(offsetof(PilotRecord, noDroppedWeapons) == 9160 && offsetof(PilotRecord, game_difficulty) == 9164);
static_assert(offsetof(PilotRecord, play_intro) == 9196 && offsetof(PilotRecord, mouse_sensitivity) == 9208);
static_assert(offsetof(PilotRecord, rudder_on) == 9240 && offsetof(PilotRecord, sessionValue) == 9244);
static_assert(offsetof(PilotRecord, constantOne) == 9248 && offsetof(PilotRecord, constant127) == 9252);
static_assert(offsetof(PilotRecord, scope_sensitivity) == 9264 && offsetof(PilotRecord, view_mode) == 9268);
static_assert(offsetof(PilotRecord, control_scheme) == 9288 && offsetof(PilotRecord, autoReload) == 9308);
static_assert(offsetof(PilotRecord, rotor_damage_on) == 9312 && offsetof(PilotRecord, loadouts) == 9316);
static_assert(offsetof(PilotRecord, highestCampaign) == 13516 && offsetof(PilotRecord, campaignCompleted) == 13636);
static_assert(offsetof(PilotRecord, autoCry) == 13640 && offsetof(PilotRecord, bindingCount) == 13784);
static_assert(offsetof(PilotRecord, bindings) == 13788);

constexpr size_t kProfileFileSize = 16 + kPilotCount * sizeof(PilotRecord) + 8;
static_assert(kProfileFileSize == 129764);

struct ProfileState {
    PilotRecord pilots[kPilotCount] = {};
    PilotRecord* current = nullptr;
    int32_t pilotSetup = 0;  // header bit 0: a pilot was accepted on the pilot screen
    // The pilot screen's backup of the five records and the index it was taken with.
    PilotRecord backup[kPilotCount] = {};
    int32_t backupIndex = 0;
    int32_t fromLoadout = 0;          // the screen is re-entered from the loadout screen
    int32_t extendedClasses = 1;      // classes 9..12 are available
    char statFields[2][11][16] = {};  // "tPilotsStat%d" and "tPilotsStat%dmp", 1..11
};
extern ProfileState profile_State;
void profile_Reset();

// The current record's index.
extern int32_t profile_Current;

// A text of the menu text bank ("game.bin"), else of the game bank, else the key between "??"
// marks; valid until the next call.
const char* profile_MenuText(const char* section, const char* key);

void profile_SetDefaults(PilotRecord* record);
// Five default records overlaid by "kqvplr.sav"; the current pilot from `player_index`.
void profile_Read();
// The same from a file path; false when the file is missing, wrongly sized or not of this
// version (the defaults stand then).
bool profile_ReadFrom(const char* path);
// The same over the file's bytes.
bool profile_ReadBuffer(const uint8_t* data, size_t size);
// Merges stored bindings into the default list (matching id and description key); the count of
// bindings merged.
int32_t profile_MergeKeyBindings(KeyBinding* defaults, int32_t defaultCount, const KeyBinding* stored,
                                 int32_t storedCount);
// The file's bytes (kProfileFileSize) of the current table.
void profile_Format(uint8_t* out);
// Through a temporary file and a rename; false when it cannot be written.
bool profile_WriteTo(const char* path);
void profile_Write();
// Points the current pilot at record `player_index` (0 when outside 0..4) and copies its values
// into the records the game reads.
void profile_SelectCurrent();
void profile_Publish();
// A mission's first start: the current pilot's values published; "/noreload" keeps the automatic
// reload off.
void profile_SetFromBrowser();
// A restart in place: the session's weapon table from the pilot's single-player list, else the
// chosen mission entry's default list, else "WPN_CAR15AUTO" alone; the loadout availability from
// the chosen entry's limits (every weapon without one).
void profile_CopyRestartWeapons();

// The built-in weapon list `list` (0 to 4: single play, then the four kinds of class) as zero-ended
// names ended by an empty name, cut to `size` bytes; nothing written for another number.
void profile_CopyBuiltInLoadout(int32_t list, char* out, int32_t size);
// The weapon table from a zero-separated list: zeroed, then an entry {1, name (32 characters at
// most)} per name, at most 60.
void profile_UnpackWeaponNames(WeaponListEntry* table, const char* list, int32_t listSize);
// The session's weapon table (filled from the current pilot or by the loadout screen), copied out.
extern WeaponListEntry profile_WeaponList[kWeaponListEntries];
void profile_UnpackWeaponNames(WeaponListEntry* out);

// The end-of-game record of the local player, 55 words: a header, then the player's statistics
// counters 1 to 38 (word 16 + n holds counter n). The pilot's totals take words 17 to 45 but 22
// and 33 (counter 6 is never used, counter 17 never counted).
//    0  the game type                  1  1 in a networked game, else 0
//    2  the winning team; in single play 1 won, 2 lost; 0 none
//    3  the blue team's score          4  the red team's score
//    5  the player's team (the side of its person in single play)
//    6  the mission's play time, seconds
//    7-16 0
constexpr int32_t kEndGameWords = 55;
constexpr int32_t kEndGameStatsWord = 17;    // counter 1
constexpr int32_t kMissionRecordWords = 33;  // the single-play record, built by the host's tally
enum : int32_t {
    ENDGAME_GAME_TYPE = 0,
    ENDGAME_NETWORKED = 1,
    ENDGAME_WINNER = 2,
    ENDGAME_BLUE_SCORE = 3,
    ENDGAME_RED_SCORE = 4,
    ENDGAME_TEAM = 5,
    ENDGAME_SECONDS = 6,
};

// What the mission that just ended gives the statistics.
struct ProfileMissionStats {
    int32_t networked;
    int32_t gameType;
    int32_t missionFinished;                // single player: the mission state reports a finished mission
    int32_t campaign, mission;              // the current mission entry (campaign 0: none)
    int32_t progress;                       // the session's per-campaign progress value
    int32_t sessionValue;                   // stored back at offset 9244
    int32_t endGame[kEndGameWords];         // end-of-game record words
    int32_t spRecord[kMissionRecordWords];  // single-player mission record words
};
// Adds the statistics to the current pilot and writes the file; 0 without a finished mission, and
// 0 with nothing changed for a record that cannot be a game's: a winner or team outside 0 to 4 or
// a negative counter. Totals stop at the largest int instead of wrapping.
int32_t profile_AddMissionStats(const ProfileMissionStats& stats);
int32_t profile_AddMissionStatsTo(PilotRecord* pilot, const ProfileMissionStats& stats);

// "%d%s " parts of days, hours, minutes and seconds with the STRING texts.
void profile_FormatDuration(int32_t seconds, char* text, int32_t size);
void profile_FillPilotStats();
void profile_BindPilotStatFields();

// Pilot screen callbacks (bound by name).
int32_t initChangePlayer(void* element, int32_t value);
int32_t change_player(void* element, int32_t value);
int32_t delete_player(void* element, int32_t value);
int32_t changeface(void* element, int32_t value);
int32_t changecharacter(void* element, int32_t value);
// The current pilot's next character class (5 to 8, or to 12 with the extended classes, wrapping),
// published; -1 when there is no pilot to select.
int32_t profile_NextCharacterClass();
int32_t autoreload(void* element, int32_t value);
int32_t autocry(void* element, int32_t value);
int32_t changeloadout(void* element, int32_t value);
int32_t pchange_screen(void* element, int32_t value);
