// Debris pieces and periodic object sounds. When an object breaks, each model part that flies off
// becomes a piece in a fixed ring of 128 records: it falls, bounces by its class, splashes and
// sinks in water, leaves a trail and finally rests or vanishes (the ring overwrites the oldest
// piece). Sinking and burning wrecks keep their creaks and alarms in 128 periodic sound slots.
// Both tables are cleared at every mission start and never allocate during play.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;
struct ModelNode;
struct ModelPoint;
struct SndTrigSet;
struct EffectSpawn;
struct SegmentQuery;
class ParticleSystem;

constexpr int32_t kDebrisClassCount = 12;
constexpr int32_t kDebrisPieceCount = 128;
constexpr int32_t kObjSoundSlots = 128;
constexpr uint8_t kDebrisRests = 0x1;  // the piece stays where it landed instead of vanishing

struct DebrisClass {
    char name[16];
    float speed;             // scales the launch velocity
    float inherit;           // share of the object's push direction
    float spinMin, spinMax;  // degrees per step
    float chance;            // of a part flying off at all
    int32_t bounces;
    float restitution;  // share of the upward speed kept at a bounce
    // Stock effect indices (PfxStock), -1 none, and stock sound set names, null none.
    int32_t trail, bounceEffect, waterEffect, finalEffect;
    const char* bounceSound;
    const char* waterSound;
    const char* finalSound;
    uint8_t flags;
};

struct DebrisPiece;
struct DebrisDrawEntry;
using DebrisUpdateFn = void (*)(DebrisPiece* piece);
using DebrisDrawFn = void (*)(const DebrisDrawEntry* entry, int32_t level);

struct DebrisPiece {
    ModelNode* model;  // null: free
    int32_t pos[3];
    int32_t angles[3];
    int32_t vel[3];
    int32_t spin[3];
    FixMatrix matrix;  // placement of a model piece (translation in the last column)
    uint8_t part;
    uint8_t bouncesLeft;
    uint8_t classFlags;
    uint32_t hiddenParts;
    int32_t radius;
    float scale;
    ParticleSystem* trail;
    const DebrisClass* cls;
    DebrisUpdateFn update;  // null: resting
    DebrisDrawFn draw;      // null: the default piece drawing
    uint32_t generation;    // counts the record's reuses, so a stale trail callback is ignored
};

struct ObjectSoundSlot {
    int32_t minSeconds;
    int32_t maxSeconds;  // at least 1
    int32_t countdown;   // steps
    DCB* object;         // null: free
    SndTrigSet* set;
};

struct DebrisDrawEntry {
    DebrisPiece* piece;
    float lod;
    int32_t planeFlags;
    int16_t viewX, viewY;  // whole units
    int32_t depth;
};

// What the pieces, the sound slots and the wreck code send out.
struct DebrisOutputs {
    int (*playSet)(SndTrigSet* set, const int32_t* pos, const DCB* source);
    // A stock or item sound set by name at a point (the world banks look it up).
    void (*playNamed)(const char* name, const int32_t* pos, const DCB* source);
    ParticleSystem* (*spawn)(const EffectSpawn* request, const SegmentQuery* segment);
    void (*scorch)(int32_t x, int32_t y, int32_t kind);
    void (*stop)(ParticleSystem* effect);
    void (*move)(ParticleSystem* effect, const int32_t position[3], int32_t unused);
};
struct DebrisState {
    // Tests replace the entries to watch them. At start the real ones (world sound, the particle
    // effects and the terrain's scorches), which live in debris.cpp and so have no initialiser here.
    DebrisOutputs outputs;
};
extern DebrisState debris_State;
// Restores the start state of the record: the real outputs.
void debris_Reset();

// The class index of a name (case-insensitive); 0 ("HULL") when unknown.
int32_t debris_FindClass(const char* name);
// The record of an index; class 0 outside the table.
const DebrisClass* debris_GetClass(int32_t index);

// Zeroes the pieces, the sound slots and the ring index (mission start).
void debris_Clear();
// The next ring record, zeroed, scale 1.0 (overwriting the oldest piece once the ring is full).
DebrisPiece* debris_AllocPiece();
// Record i of the ring (tests, tools, drawing).
DebrisPiece* debris_Piece(int32_t index);
// Pieces with a model.
int32_t debris_LiveCount();
// Every piece's update, then objsnd_Update (world tick, every step).
void debris_Update();
// A destruction piece's step: motion, ground + 1024, water entry, bounces and its end.
void debris_UpdatePiece(DebrisPiece* piece);
// One step of a piece: under water its horizontal speed is halved and it sinks 1/16 unit a step,
// above it falls with gravity (334 raw units a step); position and tumble angles move.
void debris_MovePiece(DebrisPiece* piece);
// The release callback of a wreck's point effect: clears the handle it was given as value.
void debris_EffectEnded(ParticleSystem* effect, void* value);
// The release callback of a piece's trail: clears the handle unless the record was reused.
void debris_TrailEnded(ParticleSystem* effect, void* value);
// Starts the class trail on a piece, bound to the record's current use.
void debris_StartTrail(DebrisPiece* piece);
// Starts a stock effect (PfxStock index, -1 none) at a point, with a direction or none.
ParticleSystem* debris_SpawnStock(int32_t stock, const int32_t pos[3], const int32_t* dir, DCB* owner);
// A tumbling model piece thrown off a vehicle (no class, bounces or effects).
DebrisPiece* debris_SpawnModelPiece(ModelNode* model, int32_t part, const int32_t vel[3], const int32_t posAngles[6]);
// Random binary angle between low and high degrees (the C-library generator).
int32_t debris_RandAngle(float low, float high);

// Builds the frame's draw list of the pieces the current view sees (everything when no view was
// set up); its length.
int32_t debris_CullForFrame();
const DebrisDrawEntry* debris_DrawList(int32_t* count);
// Draws the listed pieces at their level of detail (the object detail setting 0..2).
void debris_DrawPlacedModels();
// The level a piece of the model draws at for the value v (detail factor x the entry's apparent
// size, in units): 0 above the model's first switch value or with one level, 1 above the second
// with two levels or more, 2 above the third with three or more, else 3; never past the last.
int32_t debris_ChooseLevel(const ModelNode* model, float v);
void debris_DrawPiece(const DebrisDrawEntry* entry, int32_t level);
// The draw palette of the last piece drawn (tests and tools): one matrix per part, a hidden part's
// fourth row ending in 0.
const struct MatrixF* debris_LastPose(int32_t* count);

// Periodic sounds of an object: first free slot (nothing when all 128 are used).
void objsnd_Add(int32_t minSeconds, int32_t maxSeconds, SndTrigSet* set, DCB* object);
void objsnd_RemoveAll(const DCB* object);
void objsnd_Remove(const DCB* object, const SndTrigSet* set);
void objsnd_Update();
const ObjectSoundSlot* objsnd_Slot(int32_t index);
int32_t objsnd_Count(const DCB* object);

// 1 and the world position of the n-th (0-based) model point of that name (any case), through
// the object's matrix (rebuilt first unless static); 0 when there are not n + 1 such points.
int32_t dcb_GetNamedPoint(DCB* object, const ModelNode* model, const char* name, int32_t out[3], int32_t n);
// True when a model point's name is `name` (any case, within the point's 16 characters).
bool dcb_PointNamed(const ModelPoint* point, const char* name);
// The world position of a model point through the object's matrix (rebuilt first unless static).
void dcb_PointToWorld(DCB* object, const ModelPoint* point, int32_t out[3]);

// Folds every piece in use and every sound slot into a digest.
uint32_t debris_Digest(uint32_t crc);
