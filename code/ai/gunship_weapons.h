// The gunship's weapons: the fourteen stations (type | count << 4), the cannon, flares and the
// artillery call as pseudo-stations 16, 15 and 14, the built-in and ".ldo" loadouts, the server's
// weapon rules P0-P4, the choice of the next station (launches alternate sides), firing through the
// action functions tvrk_fire and tvrk_fireflare, target designation and the missile warning.
#pragma once

#include <cstdint>

#include "weapons/wpnslots.h"

struct DCB;
struct TokenLine;
struct PosRecord;

enum : int32_t {
    GSW_STINGER = 1,
    GSW_HYDRA = 3,
    GSW_HELLFIRE = 5,
    GSW_CANNON = 6,
    GSW_ARTILLERY = 7,
    GSW_DESIGNATOR = 8,
    GSW_FLARES = 9,
};
enum : int32_t { GSW_STATION_ARTILLERY = 14, GSW_STATION_FLARES = 15, GSW_STATION_CANNON = 16 };
// The rules' order: P0 cannon, P1 Hydra, P2 Stinger, P3 Hellfire, P4 external stores.
enum : int32_t { GSW_P_CANNON, GSW_P_HYDRA, GSW_P_STINGER, GSW_P_HELLFIRE, GSW_P_STORES };
// Cheat bits: unlimited munitions (station counts never drop), and the spare bit 0x800.
enum : uint32_t { GSW_CHEAT_UNLIMITED = 0x1, GSW_CHEAT_800 = 0x800 };

constexpr int32_t kGunshipFlaresFull = 200;
// Frames the closed bay doors take to open fully (0xFFFF at 2114 a frame).
constexpr int32_t kGunshipHellfireBayFrames = 32;

struct GunshipWeaponsState {
    char loadoutName[32] = "";          // the mission's loadout name (".ldo" appended); empty: default
    uint32_t loadoutSeed = 0x1D0C0DE5;  // descrambling seed of a scrambled ".ldo"
    uint8_t rules[5] = {1, 1, 1, 1, 1};
    uint8_t designation = 1;  // the server lets players designate targets
    uint32_t cheats = 0;
    int32_t targetMode = 0;  // 0, then 4 or 6 (pilot command 232)
    int32_t allTargets = 0;  // pilot command 233
    int32_t recent[3] = {};  // handles of the three most recently designated targets
    int32_t fireMissions = 0;
    int32_t warningLevel = 0;  // the missile warning, lowered by 8 a decision
    int32_t firstWarningTick = -1, lastWarningNote = -1000;
    InventorySlot weaponSlot{};  // the local gunship's weapon and flare slots
    InventorySlot flareSlot{};
    // Counters for the tools and tests.
    int32_t rounds = 0, lastStation = -1, lastFlags = 0, lastWeaponIndex = -1, requeued = 0;
    int32_t lastTargetHandle = 0;
    // Sends a round (the network's client_FireRound); null: nothing leaves, the counters still count.
    void (*fireRound)(const PosRecord* launch, DCB* shooter, DCB* target, int32_t flags, int32_t weaponIndex) = nullptr;
    // Queues a command for the next frame (the fire command's re-queue); null: recorded only.
    void (*queueNext)(int32_t command) = nullptr;
};
extern GunshipWeaponsState gunshipwpn_State;
void gunshipwpn_Reset();
// The network's call that sends a round (see GunshipWeaponsState::fireRound).
void gunshipwpn_SetFireRound(decltype(GunshipWeaponsState::fireRound) fireRound);

// Station bytes and their helpers.
inline int32_t gunship_StationType(uint8_t b) { return b & 0x0F; }
inline int32_t gunship_StationCount(uint8_t b) { return b >> 4; }
// The full station byte of a weapon type (0x21, 0x43, 0x15), 0 for any other type.
uint8_t gunship_FullStation(int32_t type);
// The index of a station by its name ("BAY_L1" .. "EFAM_R4", any case); -1 when none.
int32_t gunship_StationByName(const char* name);

// The server's weapon rules: stores, cannon and the stations they allow.
void gunship_ClearHardpoints(DCB* gunship);
void gunship_FillEmpty(DCB* gunship);
int32_t gunship_LoadStation(DCB* gunship, int32_t type, int32_t station);
void gunship_DefaultLoadout(DCB* gunship, int32_t variant);
void gunship_RefillStations(DCB* gunship);
void gunship_ToggleStores(DCB* gunship, int32_t keepTypes);
void gunship_CopyStationTypes(DCB* gunship, uint8_t types[14]);
void gunship_ApplyStationTypes(DCB* gunship, const uint8_t types[14]);
void gunship_ClearStations(DCB* gunship);
int32_t gunship_FindFreeStation(DCB* gunship);
void gunship_EmptyStation(DCB* gunship, int32_t station);
int32_t gunship_FindLastStationOfType(DCB* gunship, int32_t type);
void gunship_SelectWeapon(DCB* gunship, int32_t choice);
void gunship_CycleWeapon(DCB* gunship, int32_t direction);
int32_t gunship_ChooseStation(DCB* gunship, int32_t type);
// The aim record: launch position and angles (6 words) and the point 750.0 along the line.
struct GunshipAim {
    int32_t launch[6];
    int32_t point[3];
};
GunshipAim gunship_Aim(DCB* gunship, int32_t keepTarget, int32_t useLook);
void gunship_LaunchGeometry(DCB* gunship, int32_t station, PosRecord* launch, int32_t useLook, DCB** target);
void gunship_FireFromStation(DCB* gunship, int32_t station, struct ActionDef* action);
// The gunship's action functions, bound by name in the action table ("tvrk_fire",
// "tvrk_fireflare"): fire the chosen station's weapon, launch a flare.
int32_t tvrk_fire(struct ActionDef* action, InventorySlot* slot, DCB* object);
int32_t tvrk_fireflare(struct ActionDef* action, InventorySlot* slot, DCB* object);
// The world position of a model point on the gunship's animated bone `bone` (the part controls of
// the gunship as it stands pose the bones).
void gunship_ModelPoint(DCB* gunship, int32_t out[3], int32_t bone, int32_t point);
// Where rounds from `station` fired from `from` should go to meet `target`: its aim point, plus
// its velocity times the round's flight time for the cannon and the rockets.
void gunship_TargetLead(DCB* gunship, DCB* target, int32_t station, const int32_t from[3], int32_t out[3]);
void gunship_DesignateTarget(DCB* gunship);
void gunship_ClearTarget(DCB* gunship);
// The ".ldo" line callback; non-zero stops the file (an unknown station or weapon name).
int32_t gunship_ReadLoadoutLine(const TokenLine* line, int32_t lineNumber);
// Reads a loadout file onto the gunship; 0 when read whole, else the default loadout was applied.
int32_t gunship_ReadLoadoutFile(DCB* gunship, const char* path);
// The local gunship's weapon slot and flare slot (the pilot's fire and flare commands pull them).
// What the pilot's HUD counts for the current weapon: the cannon's rounds (the designator's too),
// the flares, the fire missions left, or the rounds left on every station of the chosen type; -1
// for no gunship.
int32_t gunship_CurrentWeaponRounds(DCB* gunship);
InventorySlot* gunship_WeaponSlot();
InventorySlot* gunship_FlareSlot();

// The local gunship's own words a saved game keeps beside its object and its two slots: the fire
// missions left, the target mode, the all-targets switch, and the pilot's collective steps and
// analog collective target (the control record's inputs that outlive a command frame).
constexpr int32_t kGunshipSaveWords = 5;
void gunship_SaveWords(int32_t out[kGunshipSaveWords]);
// Whether the words are ones the game makes (the fire missions 0..255, a target mode 0, 4 or 6, the
// switch 0 or 1, the collective words -1023..1023).
bool gunship_SaveWordsOk(const int32_t in[kGunshipSaveWords]);
void gunship_LoadWords(const int32_t in[kGunshipSaveWords]);
