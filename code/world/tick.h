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

// One world step is these phases, called in this order by the mission frame (program/), which
// runs the folders above the world in between (docs/tick.md):
//   world_TickBegin; then, while the ending's epilogue runs, world_HoldItems, else world_StepItems,
//   the HUD's step, the links' danger, world_StepDownwash, the rounds and their blasts,
//   world_StepScenery; then world_StepPeople; then the epilogue's step or world_CountTick.
// The neighbour lists' periodic rebuild; false when the world stands still this step (paused, or
// no local person outside a networked host). `step` is the game step counter.
bool world_TickBegin(int32_t step);
// The epilogue's step: the items only keep their last positions.
void world_HoldItems();
// The items' countdowns, decisions and thinks, then the debris.
void world_StepItems();
// The rotor downwash's decay.
void world_StepDownwash();
// Every 8th decoration and 64th marker by the step's phase, and the animated elements.
void world_StepScenery(int32_t step);
// The people's thinks, then the audio listener.
void world_StepPeople();
// Counts a world step (not while the epilogue steps instead).
void world_CountTick();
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

// CRC-32 of the world's own state over an explicit layout, in 1-based object index order, for
// every used slot of the four counted arrays: index, item id, position, yaw, pitch, roll,
// velocity, flags, hit points, decide_steps, expire_steps, timer, with `neighbours` the
// neighbour count and the neighbours' 1-based indices, then the carried object's index, and for people their queued action (orders), requested action, heading, body
// yaw, look yaw, last move kind, respawns left, station stage, focus and target indices and order
// value 2 and, when animated, the playing action, the phase bits of both tracks and last_bottom;
// then the door elements (world_DoorDigest) and the noise records (world_NoiseDigest); all as
// little-endian int32. The whole state digest (mission_WorldDigest) continues it with the parts
// the folders above the world own.
uint32_t world_ObjectDigest(bool neighbours);
