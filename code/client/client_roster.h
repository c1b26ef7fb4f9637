// The roster of a networked game's players as the client knows them: one entry per player slot
// (slot, name, second string such as a unit tag, the online service's player id, side, person,
// ping, timer), filled by the server's roster messages. One process-wide list, made in one
// allocation, none until created (admission, or a networked host's mission start); its entries sit
// on an in-use list or a free list, both kept in slot order.
#pragma once

#include <cstdint>

struct DCB;
struct Roster;

constexpr int32_t kRosterMax = 51;
constexpr int32_t kRosterStringSize = 16;  // at most 15 characters

struct RosterList;

struct RosterEntry {
    RosterList* owner;
    RosterEntry* previous;
    RosterEntry* next;
    int32_t slot;
    uint8_t inUse;
    uint8_t side;
    uint8_t personIndex;  // 255 none
    uint8_t timer;        // seven bits
    char* name;
    char* second;  // a name prefix (a unit tag), shown before the name
    char* id;      // the online service's player id
    DCB* person;
    int32_t ping;  // ms
    uint8_t timerFlag;
    uint8_t extra;
};

struct RosterList {
    RosterEntry* first;
    RosterEntry* last;
    int32_t count;
};

struct Roster {
    int32_t count;
    int32_t nameSize, secondSize, thirdSize;
    RosterList inUse, free;
    RosterEntry* entries;  // `count` of them, in the same allocation
};

struct ClrosterState {
    Roster* list;  // null until created
};
extern ClrosterState clroster_State;
// Frees the list.
void clroster_Reset();

// A list of n entries (n limited to 0..51) with string fields of the given sizes (below 1 -> 1);
// null when out of memory.
Roster* client_RosterCreate(int32_t n, int32_t nameSize, int32_t secondSize, int32_t thirdSize);
// Frees the current list and makes one of the roster size (client_State.rosterSize) with 16-byte
// strings: 0, or -1 when out of memory (then there is no roster).
int32_t client_RosterReset();
void client_RosterFree();
// The process's list (null when none).
Roster* client_Roster();

// The in-use entry of a slot; null for a free one or a slot outside 0 .. n - 1.
RosterEntry* client_RosterGet(Roster* list, int32_t slot);
// The slot's entry marked in use with its fields cleared (person index 0, no person, ping 0); an
// entry already in use comes back unchanged. Null for a slot outside the list.
RosterEntry* client_RosterAdd(Roster* list, int32_t slot);
void client_RosterRelease(RosterEntry* entry);
RosterEntry* client_RosterFindByPerson(Roster* list, const DCB* person);
RosterEntry* client_RosterFindByIndex(Roster* list, int32_t personIndex);
// Texts are cut to their field; a null text clears it.
void client_RosterSetName(RosterEntry* entry, const char* text);
void client_RosterSetSecond(RosterEntry* entry, const char* text);
void client_RosterSetId(RosterEntry* entry, const char* text);
void client_RosterSetPerson(RosterEntry* entry, DCB* person);
void client_RosterSetPersonIndex(RosterEntry* entry, int32_t index);
void client_RosterSetSide(RosterEntry* entry, int32_t side);
void client_RosterSetTimer(RosterEntry* entry, int32_t timer, int32_t flag);
void client_RosterSetPing(RosterEntry* entry, int32_t ping);
void client_RosterSetExtra(RosterEntry* entry, int32_t extra);
// Both lists emptied and refilled in slot order.
void client_RosterRebuild(Roster* list);
// A person copy that arrived (or was made again) after its player's roster entry: the in-use entry
// holding that person index (0-based) takes it as its person and gives it the player's name when
// the entry has one. Nothing without a roster or such an entry.
void client_RosterPersonArrived(DCB* person, int32_t personIndex);

// The per-player mute bytes (bit 0 chat, bit 1 map markers) of a person's owning player slot; 0
// for no person and a person without the player flag.
int32_t client_IsChatMuted(const DCB* person);
int32_t client_IsMarkerMuted(const DCB* person);
// Clears the mute byte of a player's person (an object being deleted).
void client_ClearMute(const DCB* person);
