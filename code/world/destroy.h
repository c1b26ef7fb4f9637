// Destruction and wrecks. An object destroyed by its class (or from a saved game or the network)
// breaks by its definition's unit type: every kind throws its model parts off as debris and starts
// its death effects; vehicles fall to the floor, boats and ships heel over and sink with bubbles,
// fires, alarms and creaks, a bridge drops into the water. Also the explosion, the debris spray and
// the part-break sound that weapons and the network use at a point.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "world/classes.h"

struct DCB;
struct AmmoDef;
struct ItemDef;
struct ModelNode;
struct EffectSpawn;
struct SegmentQuery;
class ParticleSystem;

constexpr int32_t kDestroySilent = 0x1;  // from a saved game or a network state: no sounds or effects

using DestroyStartFn = void (*)(DCB* object, ThinkFn perStep, int32_t mode);
struct DestroyRule {
    int32_t unitType;  // 0: the default row that ends the table
    uint32_t flags;
    ThinkFn perStep;
    DestroyStartFn start;
};

// What a wreck looks up by name once, for the model and definition it found them in: the model
// points of each kind ("DEAD", "FIRE", "OTHER"; at most four each, as point numbers) and the stock
// effect of each of the definition's death, fire, other and finale effect names (-1: not stock).
enum WreckPointKind : int32_t { kWreckDeadPoints, kWreckFirePoints, kWreckOtherPoints, kWreckPointKinds };
enum WreckEffect : int32_t {
    kWreckDeathEffect,
    kWreckFireEffect,
    kWreckOtherEffect,
    kWreckFinaleEffect,
    kWreckEffects
};
struct WreckLookups {
    bool ready;
    const ModelNode* model;
    const ItemDef* def;
    int32_t pointCount[kWreckPointKinds];
    int32_t points[kWreckPointKinds][4];
    int32_t stock[kWreckEffects];
};

// The effect handles a wreck keeps while it burns and sinks (beside the object, by its slot).
struct WreckState {
    ParticleSystem* dead[4];
    ParticleSystem* fire[4];
    ParticleSystem* other[4];
    ParticleSystem* bubbles[4];
    ParticleSystem* smoke[8];
    int32_t oilFire;
    WreckLookups lookups;
};
// The wreck state of a person, item or decoration; null for anything else.
WreckState* destroy_Wreck(const DCB* object);
void destroy_ClearStates();

// What destruction hands to the round simulation.
struct DestroyOutputs {
    void (*queueBlast)(const AmmoDef* ammo, const int32_t pos[3], DCB* source, int32_t weaponId, float radius);
    int32_t (*launchPreset)(const PosRecord* at, DCB* source, int32_t speed);
    int32_t (*effectAtUserPoint)(const AmmoDef* ammo, DCB* object, ModelNode* model, const char* pointName,
                                 int32_t weaponId);
};
struct DestroyState {
    // Tests replace the entries to watch them. At start the round simulation's own functions, set
    // in destroy.cpp.
    DestroyOutputs outputs;
};
extern DestroyState destroy_State;
// Restores the start state of the record: the round simulation's outputs.
void destroy_Reset();

void destroy_Object(DCB* object, int32_t mode);
void destroy_Generic(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_SpawnWreck(DCB* object, int32_t mode);
void destroy_StartPointEffects(DCB* object);
void destroy_StopWreck(DCB* object);

void destroy_StartBlast(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_StartType5(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_StartType6(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_StartType7(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_StartType8(DCB* object, ThinkFn perStep, int32_t mode);
void destroy_StartBridge(DCB* object, ThinkFn perStep, int32_t mode);

void destroy_WreckFall(DCB* object);
void destroy_SinkType5(DCB* object);
void destroy_SinkType6(DCB* object);
void destroy_SinkType7(DCB* object);
void destroy_SinkType8(DCB* object);

// Explosion at a point: effect, blast, dirt sound, noise and (not networked) up to 8 debris rounds.
void dcb_Explode(DCB* owner, const PosRecord* at, int32_t count);
// Debris spray at a point (networked games too).
void dcb_SprayDebris(DCB* owner, const PosRecord* at, int32_t count);
// "GLASS_SMASH" for a model part not broken yet; the caller then marks the part.
void dcb_BreakPart(DCB* object, int32_t part, const int32_t hitPoint[3]);
