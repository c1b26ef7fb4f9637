// What a round's hit does: impact effects by surface, energy lost through soft or thin material,
// damage to the object hit, near misses at the listener, and area effects (explosions, knife and
// slash attacks, medic healing, instant kill zones) queued as blast records during a world step
// and applied by one pass after the rounds have moved.
//
// Damage is decided where the game is hosted (the host and single play); a networked client flies
// the same rounds and plays the same effects with zero damage.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "world/hit_info.h"

struct AmmoDef;
struct DCB;
struct ModelNode;
struct Round;
struct RoundTrace;

constexpr int32_t kBlastQueueMax = 30;

// One pending area effect.
struct BlastRecord {
    int32_t position[3];  // 16.16
    int32_t angles[3];    // heading (orients the pie slice), pitch, roll
    int32_t kind;         // the ammunition's kill-zone type
    const AmmoDef* ammo;  // null: an empty record, skipped
    DCB* source;
    DCB* objectHit;
    uint16_t weaponId;
    float radiusOverride;  // units; 0 = the ammunition's
    // A round's blast (round_QueueImpactBlast): its source is the shooter, thrower or placer, whose
    // size says nothing about the blast, so a radius blast takes the ammunition's radius. Otherwise
    // the source is the object that explodes and a radius blast is as wide as its bounding radius.
    bool roundBlast;
};

// Penetration resistances (16.16 energy units).
constexpr int32_t kResistFlesh = 20 << 16;
constexpr int32_t kResistSoft = 4 << 16;

void round_HitGround(Round* round, int32_t x, int32_t y, int32_t z);
void round_HitObject(Round* round, int32_t x, int32_t y, int32_t z, int32_t cls, RoundTrace* trace,
                     const int32_t direction[3]);
void round_HitPerson(Round* round, int32_t x, int32_t y, int32_t z, RoundTrace* trace);
void round_HitWater(Round* round, int32_t x, int32_t y, int32_t z, const int32_t direction[3]);
void round_Penetrate(int32_t resistance, Round* round);
// 1 when the hit stops the round.
int32_t round_ApplyHit(Round* round, DCB* target, const RoundTrace* trace);
void round_NearMiss(const RoundTrace* trace, Round* round);
// The resistance of a surface material, 0 when rounds pass it unslowed.
int32_t round_Resistance(int32_t material);

void round_RecordHit(Round* round, HitRecord* record);

// Plain area effect; does nothing when 30 are queued (a null ammunition still takes a record).
// The source, when given, is the object that explodes (or bites): a radius blast takes its size.
void round_QueueBlast(const AmmoDef* ammo, const int32_t point[3], DCB* source, int32_t weaponId, float radiusOverride);
// A round's area effect at its impact (or an instant kill zone at the muzzle): the source is the
// round's shooter, and a radius blast takes the ammunition's radius.
void round_QueueImpactBlast(const AmmoDef* ammo, const PosRecord* origin, DCB* source, DCB* objectHit, int32_t weaponId,
                            int32_t ox, int32_t oy, int32_t oz);
// One area effect (radius 5.0, no source) at every model point of the object named `point`.
int32_t round_EffectAtUserPoint(const AmmoDef* ammo, DCB* object, ModelNode* model, const char* point,
                                int32_t weaponId);
void round_ApplyBlasts();
int32_t round_BlastCount();
const BlastRecord* round_GetBlast(int32_t index);
void round_ClearBlasts();

void round_BlastZone(DCB* target, const BlastRecord* record, int32_t distance, int32_t radius);
void round_KnifeZone(DCB* target, const BlastRecord* record, int32_t distance, int32_t radius);
void round_MedicZone(DCB* target, const BlastRecord* record, int32_t distance, int32_t radius);

// The bounce of ordnance: the surface normal (16.16) out, the mover's velocity reflected and
// scaled to 0.35 of its horizontal speed.
void round_Reflect(int32_t outNormal[3], DCB* mover, const RoundTrace* trace, DCB* objectHit);

// Armed: elapsed age at least the ammunition's arming age.
bool round_IsArmed(const Round* round);
