// The host's mission tally of single play (what the end-of-mission statistics show, and the
// berserk rule that ends a mission whose player keeps shooting civilians or friends), the dialog
// cues the dialog manager sends to the clients, and two player lookups by person.
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;

constexpr int32_t kTallyKinds = 3;             // enemy kinds: item kind byte 3 or 4; 9; any other
constexpr int32_t kTallyCivilianBerserk = 10;  // the tenth hit on civilians
constexpr int32_t kTallyFriendlyBerserk = 2;   // the second hit on friends
constexpr int32_t kTallyObjectiveSlots = 8;

// Who an AI hit: objective persons, civilians, friends, enemies.
enum : int32_t { TALLY_AI_OBJECTIVE, TALLY_AI_CIVILIAN, TALLY_AI_FRIENDLY, TALLY_AI_ENEMY, TALLY_AI_KINDS };

// The warnings and the end of a berserk mission reach the mission and the overlays above through
// these (installed by the program; each may be null).
struct ServerTallyHooks {
    void (*showMessage)(const char* text);
    void (*setEndReason)(const char* text);
    void (*setEndMessage)(const char* text, int32_t won);
};

// Sound sets of the warnings: the first warning, and the one that comes with berserk.
struct ServerTallySounds {
    const char* civilian[2] = {"CIV_WARNING", "CIV_WARNING2"};
    const char* friendly[2] = {"FRIENDLY_WARNING", "FRIENDLY_WARNING2"};
};

struct SrvtallyState {
    int32_t objectivePersons;
    int32_t objectiveSlots;  // leading entries of the mission's objective list that name an objective
    int32_t enemyPersons[kTallyKinds];
    int32_t enemyTotal;
    int32_t enemyHits[kTallyKinds];
    int32_t enemyHighest[kTallyKinds];  // the most hits on one kind's counter so far
    int32_t enemyPoints[kTallyKinds];
    int32_t objectiveHits, objectivePoints;
    int32_t civilianHits, civilianPoints;  // points taken away: negative
    int32_t friendlyHits, friendlyPoints;
    int32_t aiHits[TALLY_AI_KINDS];
    int32_t aiPoints[TALLY_AI_KINDS];
    int32_t scriptAwards, scriptPoints;
    int32_t berserk;
    ServerTallyHooks hooks;
    ServerTallySounds sounds;
};
extern SrvtallyState srvtally_State;
// Clears the counts (mission start); keeps the hooks and the sound names.
void srvtally_Reset();

// Mission start: counts the objective persons and the enemies by kind among the people, and the
// leading entries of the objective list (up to 8, may be null) that are neither 0 nor 255.
void server_TallyMissionPeople(const uint8_t* objectiveList, int32_t count);
// A person added during the mission is counted as at mission start.
void server_TallySpawnedPerson(const DCB* person);
// The mission's objective list the tally counts: positions 1..8 of the win list of the loaded
// mission's header (kTallyObjectiveSlots bytes).
const uint8_t* server_MissionObjectiveList();
// A script award on a host of single play: one more award and the amount scaled by difficulty.
void server_TallyScriptPoints(int32_t amount);
// The local player's round hit the target with that factor (single play).
void server_TallyPlayerHit(const DCB* shooter, const DCB* target, float factor);
// Another shooter's round hit the target (single play).
void server_TallyAiHit(const DCB* shooter, const DCB* target);

// The mission record a finished single-play mission gives the pilot's statistics, 33 words built
// from the tally. Counts and points go in pairs (count, then points); the pilot's mission score is
// the sum of words 7, 9, ..., 29.
//    0  the result: 1 won, 2 lost, 0 not decided      1  objectives met (script awards)
//    2  objectives of the mission                      3  enemies in the mission
//    4  the mission's play time, seconds               5  the difficulty: -1 easy, 0, 1 hard
//    6  objective persons in the mission               7  script points
//    8- 17  the player's hits and points on enemies of kind 0 (item kind 3 or 4), kind 1 (9) and
//           the other kinds, then on civilians and on friends
//   18, 19  the player's hits and points on objective persons
//   20- 29  the AI's hits and points in the same five pairs; its enemy hits are not told apart by
//           kind and all count as kind 0 (words 22 to 25 stay 0)
//   30, 31  the AI's hits and points on objective persons
//   32      1 when the player went berserk
constexpr int32_t kTallyRecordWords = 33;
enum : int32_t {
    TALLY_REC_RESULT = 0,
    TALLY_REC_OBJECTIVES_MET = 1,
    TALLY_REC_OBJECTIVES = 2,
    TALLY_REC_ENEMIES = 3,
    TALLY_REC_SECONDS = 4,
    TALLY_REC_DIFFICULTY = 5,
    TALLY_REC_OBJECTIVE_PERSONS = 6,
    TALLY_REC_SCRIPT_POINTS = 7,
    TALLY_REC_PLAYER = 8,  // five (hits, points) pairs: enemy kinds 0..2, civilians, friends
    TALLY_REC_PLAYER_OBJECTIVE = 18,
    TALLY_REC_AI = 20,  // the same five pairs
    TALLY_REC_AI_OBJECTIVE = 30,
    TALLY_REC_BERSERK = 32,
};
// Fills `words` (room for `count`) with the record of the tally, the mission's result and its
// play time; 0 and nothing written when the room is missing or short of the 33 words.
int32_t server_TallyRecord(int32_t* words, int32_t count, int32_t result, int32_t seconds);

// On the host: message 0x24 {text, NUL, u16 value} to the in-game players but the host's own,
// reliably (a dialog line the clients play).
void server_SendDialogCue(const char* text, int32_t value);
// Non-zero when an in-use player has this person.
int32_t server_IsPlayerPerson(const DCB* person);
// On a networked host: the player records of the two objects (null where none); the number found.
// Changes nothing.
int32_t server_FindPlayerPair(const DCB* a, const DCB* b, ServerPlayer* found[2]);
