// Small services on game objects that the classes, characters, weapons, server and save games
// share: noise records for hearing, carrying and dropping, the position resynchronisation of
// carried flags, targeting resets, the claymore's enemy scan, the audio listener, the underwater
// test, the spawn-point list, per-object drawer lighting and the save fix-ups of five object kinds.
#pragma once

#include <cstdint>

struct DCB;

// ---- noise ----

// A noise box around a source point (16.16), kept for hearing.
struct NoiseEvent {
    uint32_t flags;
    int32_t kind;
    int32_t box[6];  // minimum x, maximum x, minimum y, maximum y, minimum z, maximum z
    DCB* source;
    int32_t lifetime;  // area records only: steps left, 0 = free
};
constexpr int32_t kNoiseRecords = 255;
constexpr int32_t kNoiseAreaLifetime = 31;
constexpr uint32_t kNoiseToArea = 0x4;  // world_MakeNoise flag: record in the area list instead

struct NoiseList {
    NoiseEvent records[kNoiseRecords];
    int32_t count;
};
// The two lists and the area records are world_State's (world/world_state.h).

// Records a noise box of the radius around (x, y, z): on the host only; with flag 0x4 as an area
// record of lifetime 31, else in list B (list non-zero) or A; a full list ignores it.
void world_MakeNoise(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t kind, uint32_t flags, int32_t list,
                     DCB* source);
// The first free area record filled with the noise box; null when not hosting or none is free.
NoiseEvent* world_AddNoiseArea(const int32_t point[3], int32_t radius, int32_t kind, uint32_t flags, DCB* source,
                               int32_t lifetime);
void world_ClearNoiseList();
void world_ClearSecondNoiseList();
void world_ClearNoiseAreas();
// One server frame: every live area record loses a step.
void world_AgeNoiseAreas();
// Folds both noise lists and the live area records into a digest: counts, then every record's
// flags, kind, box, source index (and the lifetime of an area record), as little-endian int32.
uint32_t world_NoiseDigest(uint32_t crc);

// ---- carrying ----

// The flag items of the flag games: their pick-up resets them and starts the return countdown.
constexpr int32_t kFlagItemIds[3] = {4091, 4093, 4095};
// Return countdown of a picked-up flag when the game's setting is below 5.
constexpr int32_t kDefaultFlagReturn = 210;

bool world_IsFlagItem(const DCB* item);
// The carrier takes the item (nothing when the item has no definition).
void dcb_PickUp(DCB* carrier, DCB* item);
// dcb_PickUp when the item has a definition, nobody carries it, and this process may decide
// (not networked, or hosting).
void dcb_PickUpIfFree(DCB* carrier, DCB* item);
// (dcb_Drop is declared with the class functions: the carrier drops what it carries, falling from
// a quarter unit above it; returns 0.)
// Keeps a carried item near its synchronised position: 1 when it had moved 2 units or more away
// (horizontally or vertically) and was put back, else 0.
int32_t dcb_SyncPosition(DCB* object);
// New goal, cleared orders; people targeting the object forget it; the neighbour lists are rebuilt.
void dcb_ResetTargeting(DCB* object, int32_t goalId);
// Removes the scars on the object.
void dcb_DetachScars(DCB* object);

// ---- scans and tests ----

// 1 when an enemy person (or an active vehicle) is within the distance, inside the cone of the
// half-angle around the object's yaw and in sight of its eye 0.3 above it; else 0.
int32_t world_EnemyInCone(DCB* object, int32_t distance, int32_t halfAngle);
// Sets the audio listener: cinematic camera, override, or the local player's view object.
void world_UpdateListener();
// True when the height is at least 0.5 below the water level.
bool world_IsUnderwater(int32_t height);

// ---- spawn points ----

constexpr int32_t kStaticListMax = 65;
// Collects the decorations and items with "SpawnPoint" (the first 65) and their x-y bounds.
void world_BuildStaticList();
bool world_HasStaticList();
int32_t world_GetStaticListCount();
// The n-th spawn point; null outside 0..count-1.
DCB* world_GetStaticListObject(int32_t n);
// Bounds of the spawn points (16.16; z always 0).
void world_GetStaticBounds(int32_t minimum[3], int32_t maximum[3]);

// ---- drawing ----

// Sets the object drawers' light values for this object (and a vehicle's own light levels).
void util_ApplyObjectLighting(DCB* object);

// ---- save fix-ups ----
//
// The kind-specific part of an object's save record that the fix-ups read and write, all
// little-endian int32:
//   bytes 0..139    the copy of the class state; the object references at class-state bytes 32,
//                   80, 84, 88 and 96 are written there as 1-based object indices (0 none)
//   bytes 140..143  EMPLACE: the gun's weapon slot number (category x 25 + rank)
//   bytes 144..147  MARKER: 1 when the marker had a live effect
constexpr int32_t kSaveClassStateBytes = 140;
constexpr int32_t kSaveGunSlotOffset = 140;
constexpr int32_t kSaveMarkerWordOffset = 144;
constexpr int32_t kSaveRecordBytes = 148;
// Save modes: 1 before the record is written, 0 after it was read and applied.
constexpr int32_t kSaveBeforeWrite = 1;
constexpr int32_t kSaveAfterRead = 0;
