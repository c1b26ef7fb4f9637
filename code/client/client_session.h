// The session messages that change the local player's game as a whole: the mission header (0x06),
// entering the game (0x0a, declared with the table in client_handlers.h), the personal game-over
// result (0x18) and the class and loadout the server granted (0x57). Each reads its payload through
// bounds-checked offsets: a short payload, an index past its list or a marker slot outside the
// markers is refused before anything changes.
#pragma once

#include <cstdint>

constexpr int32_t kClientObjectives = 31;
constexpr int32_t kClientOwnBases = 32;
constexpr int32_t kClientObjectiveName = 16;  // at most 15 characters
constexpr int32_t kClientLoadoutWeapons = 60;

struct ClisessState {
    // 0x0a: each objective's object index (0-based over the whole object block) and, in a
    // co-operative game, its name; the bases of the local person's side.
    char objectiveNames[kClientObjectives][kClientObjectiveName];
    int32_t ownBases[kClientOwnBases];
    int32_t ownBaseCount;
    // 0x18: the personal result of the game (the first seventeen values, the next twelve and the
    // last are the three groups the score pages read).
    int32_t gameOver;  // a result arrived this mission
    uint32_t gameOverTick;
    char gameOverSecond[16];
    int32_t gameOverGroupA[17], gameOverGroupB[12], gameOverLast;
    // 0x57: the weapon list the local block was loaded from.
    int32_t loadoutCount;
    char loadoutList[kClientLoadoutWeapons][32];
};
extern ClisessState clisess_State;
void clisess_Reset();

void client_OnMissionHeader(void* context, const uint8_t* payload, int length);  // 0x06
void client_OnGameOver(void* context, const uint8_t* payload, int length);       // 0x18
void client_OnLoadout(void* context, const uint8_t* payload, int length);        // 0x57

// The weapon names 0x57 grants, in order: the knife, each chosen weapon (index above 0 with a
// definition) followed by the `loadout_subclasses` weapons after it, the medic pack for classes 6
// and 10; at most 60. `picks` holds the primary, second, third weapon and A, B, C.
int32_t client_BuildLoadoutList(int32_t charClass, const int32_t picks[6], char out[][32], int32_t capacity);

// The loadout the mission start asks for: from the NUL-separated weapon names (ended by an empty
// name or the capacity), the first selectable weapon of classes 0, 1 and 2 and up to three of class
// 3 whose class filter shares a bit with the session class's mask (any weapon when not networked),
// sent as message 0x2f with the counts 5, 5, 5. Returns the number of weapons chosen.
int32_t client_RequestLoadout(int32_t classCode, const char* names, int32_t capacity);
// The mission's kill of an object (0-based index over the whole object block): hit points 0 and,
// unless it is already destroyed, its event 4 with `param` after the kill-zone type is noted in the
// hit information. 0 when done, -1 for an index that names no object.
int32_t client_KillObject(int32_t objectIndex, int32_t killZoneType, int32_t param);
// The weapon-class bit of a character class in the loadout lists: classes 5-8 and 9-12 (the two
// teams' four classes) give bits 1, 2, 4, 8; any other class 0.
uint32_t client_LoadoutClassMask(int32_t charClass);
