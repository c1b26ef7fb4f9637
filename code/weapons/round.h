// Rounds in flight: every bullet, pellet, fragment and ballistic projectile is one record of a
// table of 512 slots of its own. Firing builds a round (or a pellet fan) from a fire record; the
// world tick moves every round once (gravity, drag, ageing), traces the segment it flies this tick
// against terrain, water, decorations, items and people's bones, and hands the nearest hit to the
// hit handlers (round_hit.h); area effects queued during the step are applied after the rounds.
//
// Round ids are 16 bits: the local client's player number << 9 | a 9-bit counter, unless the
// caller stores a known id in the preset word first (a relayed or validated round).
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "weapons/round_tracked.h"
#include "world/dcb.h"
#include "world/hit_info.h"

class ParticleSystem;
struct WeaponDef;

constexpr int32_t kRoundSlots = 512;
constexpr uint16_t kRoundIdGenerate = 0xFFFF;
constexpr int32_t kRoundCounterMask = 0x1FF;
constexpr int32_t kRoundGravity = 167;       // 16.16 units per tick squared
constexpr int32_t kRoundSinkGravity = 20;    // a thrown grenade under water
constexpr int32_t kTracerResetFrames = 248;  // a longer pause restarts the tracer count

// The marks a shot leaves on its shooter's object flags while its muzzle flashes show.
constexpr uint32_t kShotMuzzleFlash1 = 0x800, kShotMuzzleFlash2 = 0x1000;

// Run-time bits the round code adds to the ammunition flag word it copies.
enum : uint32_t {
    kRoundWaterHit = 0x1,
    kRoundRest = 0x402,  // ignore + no gravity: a bouncing round came to rest
    kRoundEndNow = 0x4000,
    kRoundWhizzed = 0x800000,
};

// Object flag of a round fired from inside a building (no terrain, no height limit).
constexpr uint32_t kRoundIndoors = 0x10;

// The tracer visual's values for a round with a body: streak (from the distance moved last tick
// and the speed) and camera distance, 0..0xFFFF; the distance value is quartered through optics.
struct TracerValues {
    int32_t streak;
    int32_t distance;
};

// One round. The object record carries what the drawing and the shared object code read: the
// tracer item (def_index, def, model), position, heading (yaw) and pitch, the previous position,
// velocity, object flags, the shooter's inventory link, building hits and side, and the think
// function of ordnance that flies itself.
struct Round {
    DCB obj;
    uint16_t id;
    uint16_t weaponId;     // the weapon's statistic id (0 none); never an index
    uint32_t ammoFlags;    // the ammunition's flag word plus the run-time bits above
    uint32_t hiddenParts;  // 3 at firing, halved each tick
    DCB* shooter;
    DCB* ignored;
    uint16_t light;       // 0 none
    TrackedRound* decoy;  // decoy ring entry, or null
    int32_t radius;       // 16.16
    int32_t initialAge;   // ticks
    int32_t ammoIndex;
    int32_t mass;  // 16.16
    int32_t lethalHits;
    int32_t remainingAge;   // ticks; 0 or less ends the round
    ParticleSystem* trail;  // live move effect, or null
    TracerValues tracer;    // the drawing's streak and distance values, set each frame
};

// What a fire record says about the weapon behind the shot.
enum class FireWeapon : uint8_t {
    kNone,        // no weapon: the ammunition's own spread, always applied
    kDefinition,  // `weapon` holds the definition: its hip or aimed spread, when the game allows
    kNoSpread,    // no weapon and no spread
};

// A request to fire one round (or one pellet fan).
struct FireRecord {
    PosRecord* origin;  // heading and pitch are changed in place by the spread
    DCB* shooter;       // or null
    int32_t ammo;       // ammunition index
    FireWeapon weaponKind;
    const WeaponDef* weapon;  // with kDefinition
    int32_t aim;              // bits 0-5 sight range step, bit 7 aimed
    uint8_t speedScale;       // 0 and 255 full speed, else speed x value / 256
    int32_t weaponId;         // low 16 bits stored in the round
    int32_t blastOffset[3];   // 16.16, instant kill zones
    DCB* ignored;
};

// Settings the rounds obey besides the running game's option word (server_GameInfo.mpattrib). The
// sight's range compensation has no switch: no game setting carries one, so it always applies.
struct RoundOptions {
    int32_t tracersOff;         // the session's option bit 0x1: tracers switched off (forced ones show)
    int32_t localPlayerNumber;  // the local client's player number (its slot), the high bits of ids
};

// The frame number tracer counts compare (frames since the mission started); the world step.
int32_t round_MissionFrame();
// The listener position near misses are heard at; null without a local player.
const int32_t* round_ListenerPosition();

// Launches one round (or a pellet fan); the table index of the last round taken, 0 when none.
int32_t round_Fire(FireRecord* fire);
// Takes and clears a slot (evicting the oldest round that is not `Priority` when the table is
// full); never null.
Round* round_AllocSlot();
// The removal sequence: trail effect stopped, decoy entry unlinked, light freed, slot free.
void round_Remove(Round* round);
void round_TickAll();
void round_Tick(Round* round);
void round_ApplyDrag(Round* round);
// The table and its in-use bytes.
Round* round_GetRounds();
const uint8_t* round_InUse();
// The in-use round with the id, or null (a free slot never answers).
Round* round_FindById(int32_t id);
// Index of a record of the table, -1 for anything else.
int32_t round_IndexOf(const Round* round);
// Zeroes the table, in-use bytes, hit record, decoy ring and blast queue (mission start).
void round_ClearAll();
// The spread cone alone: heading and pitch offsets for a 16.16-degree spread (0 offsets for 0).
void round_RandomSpread(int32_t* outHeading, int32_t* outPitch, int32_t spread);
// The spread cone for a spread already in angle units (the shotgun's pie slice).
void round_SpreadAngle(int32_t* outHeading, int32_t* outPitch, int64_t angle);
// True when the object's think function is the flare think.
bool round_IsFlare(const DCB* object);
// Registers or refreshes a decoy; the entry, or null for an entry held by another object.
TrackedRound* round_UpdateDecoy(DCB* object, TrackedRound* entry, int32_t lifetime);
// Fragment launch of object explosions with the preset fragment ammunition (round_State); index 0
// fires nothing.
int32_t round_LaunchPreset(const PosRecord* origin, DCB* shooter, int32_t speed);

TracerValues round_TracerValues(const Round* round, int32_t cameraDistance, bool optics);
// The tracer visual's per-frame callback on a round's object record.
void round_TracerDrawPrep(DCB* object);
// The round whose object record this is, or null.
Round* round_FromObject(const DCB* object);
// The muzzle speed of an ammunition in 16.16 units per tick (velocity x 65536 / 62, 64-bit).
int32_t round_MuzzleSpeed(int32_t velocity);
// Direction (16.16) of a heading and pitch, low 16 bits of each cleared first.
void round_Direction(int32_t out[3], int32_t heading, int32_t pitch);

// What a trace of the flight reports: a hit of a class (0 ground, 1 decoration, 2 item, 3 person,
// 4 water) with the object, material and damage; a blast applied; a near miss heard.
enum class RoundEventKind : uint8_t { kHit, kBlast, kNearMiss };
struct RoundEvent {
    RoundEventKind kind;
    uint16_t roundId;
    int32_t hitClass;   // kHit
    DCB* object;        // kHit: the object hit, or null
    int32_t material;   // kHit
    int32_t damage;     // kHit: the damage the hit record holds; kBlast: the radius (16.16)
    int32_t blastKind;  // kBlast
    int32_t position[3];
};

// Folds the round table, decoy ring, blast queue, hit record and tracer counters into a digest.
uint32_t round_Digest(uint32_t crc);
// The rounds a saved game keeps (those with a think function: flares and other ordnance), each by
// what its record holds (shooter, side, body, flags, weapon id, position and angles, velocity and
// spin, remaining age, ammunition), in an order that does not depend on the slots they fly in.
uint32_t round_SavedDigest(uint32_t crc);

// The hit record of the last hit (declared in round_hit.h) and the blast pass.
void round_ApplyBlasts();

// What the rest of the game, the tools and the tests set or read between the round calls.
struct RoundState {
    RoundOptions options{};
    // Stored by a caller that knows the round's id (a relayed or validated round); kRoundIdGenerate
    // lets firing make one. A state change of a weapon slot and round_ClearAll put it back.
    uint16_t presetId = kRoundIdGenerate;
    int32_t presetFragmentAmmo = 0;                        // round_LaunchPreset's ammunition index
    TrackedRound tracked[kTrackedRounds] = {};             // the decoy ring
    int32_t trackedCount = 0;                              // entries used so far, at most kTrackedRounds
    void (*eventHook)(const RoundEvent* event) = nullptr;  // null unless a tool or test listens
};
extern RoundState round_State;
// Puts round_State back to its start: default options, no preset id or fragment ammunition, an
// empty decoy ring and no listener. The table itself is round_ClearAll's.
void round_Reset();
// The id the next fired round takes (kRoundIdGenerate: firing makes one).
void round_SetPresetId(uint16_t id);
// The local client's player number, set when the server admits it (0 again when it leaves), so
// that the ids two clients generate never meet.
void round_SetLocalPlayerNumber(int32_t number);
// The running session's option bits as the client learns them (bit 0x1: tracers switched off).
void round_SetSessionOptions(uint32_t options);
