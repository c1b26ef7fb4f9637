// The world tick and the neighbour lists: one game step of every object in the DCB arrays, and the
// per-object lists of nearby decorations and items that movement and queries walk.
#pragma once

#include <cstddef>
#include <cstdint>

struct DCB;

constexpr int32_t kNeighbourPoolSize = 3000;
constexpr uint32_t kNeighbourRebuildTicks = 32;  // a rebuild on every 33rd tick

// The tick counters are world_State's (world/world_state.h).
// Set on a networked host where a hazard volume only touches; the host removes expired objects
// while server_IsHost() holds.

// The world step's parts that the folders above the world own: the HUD's per-step update, the
// ageing of the navigation links' danger, the rounds' flight and their blasts, the ending's
// epilogue (while it runs the items only keep their last positions and the epilogue steps instead of
// the tick count), and their parts of the state digest. The program fills them at start-up; an
// entry left empty does nothing (a digest part leaves the value as it is).
struct WorldTickHooks {
    void (*hudStep)();
    void (*ageLinkDanger)();
    void (*tickRounds)();
    void (*applyBlasts)();
    int32_t (*epilogRunning)();
    void (*runEpilog)();
    uint32_t (*roundDigest)(uint32_t crc);
    uint32_t (*weaponDigest)(uint32_t crc);
    uint32_t (*pathDigest)(uint32_t crc);
    uint32_t (*brainDigest)(uint32_t crc);
};
struct WorldTickState {
    WorldTickHooks hooks{};
};
extern WorldTickState worldtick_State;

// One world step; step is the game step counter.
void world_Tick(int32_t step);
// Empties the pool, resets the rebuild counter and gathers the lists of all people and items.
void world_RebuildNeighbourLists();
// Builds one object's list at the end of the pool (only inside a rebuild).
void world_GatherNeighbours(DCB* object);
// Resets the pool, the rebuild counter and the counters (mission start).
void world_ResetTick();
// The step counters a saved game carries: the world tick count and the neighbour rebuild's phase.
void world_GetTickCounters(int32_t* ticks, int32_t* rebuildPhase);
// Restores them; false (nothing changed) for a count below 0 or a phase outside the rebuild period.
bool world_SetTickCounters(int32_t ticks, int32_t rebuildPhase);
// Entries in the pool after the last rebuild.
int32_t world_NeighbourPoolFill();

// The audio listener, set once a tick (world/services.h).
void world_UpdateListener();

// Terrain tile data of a networked game, passed through to the terrain's checked codec: the host
// fills join messages with the first, the client hands received ones to the second.
int world_PackTileChunk(int32_t* cursor, uint8_t* message, int32_t room, int32_t* length);
int world_UnpackTileChunk(const uint8_t* message, size_t length);

// CRC-32 of the world state over an explicit layout, in 1-based object index order, for every
// used slot of the four counted arrays: index, item id, position, yaw, pitch, roll, velocity,
// flags, hit points, decide_steps, expire_steps, timer, neighbour count, the neighbours' 1-based
// indices, the carried object's index, and for people their queued action (orders), requested
// action, heading, body yaw, look yaw, last move kind, respawns left, station stage, focus and
// target indices and order value 2 and, when animated, the playing action, the phase bits of both
// tracks and last_bottom; then the door elements (world_DoorDigest), the noise records
// (world_NoiseDigest), the navigation state with the path records (ainav_PathDigest) and the brain
// records as saved (ai_BrainDigest); all as little-endian int32. Network play and saves compare it.
uint32_t world_StateDigest();
// The same digest with the round table's part given by the caller (`rounds` folds it in) and,
// without `neighbours`, no neighbour lists: a saved game keeps only some rounds and no neighbour
// lists (the load gathers them anew), so it compares what it keeps.
uint32_t world_StateDigestWith(uint32_t (*rounds)(uint32_t crc), bool neighbours);
