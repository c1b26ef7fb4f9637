// The ammunition definition record as the world's objects and rounds read it: ballistics, damage,
// kill zones, tracer items, lights and the per-surface impact effects of one ammunition. The weapons
// folder reads "ammo.def" into a table of them (weapons/ammodef.h).
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;

constexpr int32_t kAmmoDefMax = 256;
constexpr int32_t kAmmoSurfaceTags = 24;
constexpr int32_t kAmmoNameMax = 32;
// Degrees to 32-bit angle words, as the definition files are converted.
constexpr int32_t kAmmoDegree = 11930464;

// One impact effect of one surface tag.
struct AmmoEffect {
    int32_t tag;        // surface tag 0..23 (0: an empty entry)
    uint16_t particle;  // particle effect id, 0 = none
    SndTrigSet* sound;  // played at the impact, null = none
    uint16_t noise;     // noise-area size; always 0 from the file
};

// Surface tags, the keywords of an effects table.
enum AmmoSurfaceTag : int32_t {
    kTagNull = 0,
    kTagMove = 1,
    kTagPlayer = 2,
    kTagZip = 3,
    kTagObj = 4,
    kTagDirt = 5,
    kTagWater = 11,
    kTagFlesh = 23,
};

// Ammunition flag bits.
enum : uint32_t {
    kAmmoIgnoreDmg = 0x1,
    kAmmoIgnore = 0x2,
    kAmmoMuzzle1 = 0x4,
    kAmmoMuzzle2 = 0x8,
    kAmmoShrapnel = 0x10,
    kAmmoSilenced = 0x20,
    kAmmoWater = 0x40,
    kAmmoDetonateSatchels = 0x80,
    kAmmoNoSmoke = 0x100,
    kAmmoNoCollide = 0x200,
    kAmmoNoGravity = 0x400,
    kAmmoHasItem = 0x800,
    kAmmoInstantKillZone = 0x1000,
    kAmmoOwnerImmune = 0x2000,
    kAmmoUseOwnMove = 0x8000,
    kAmmoNoAge = 0x10000,
    kAmmoForceTracer = 0x20000,
    kAmmoLawr = 0x40000,
    kAmmoFGrenade = 0x80000,
    kAmmoTGrenade = 0x100000,
    kAmmoShotgun = 0x200000,
    kAmmoClaymore = 0x400000,
    kAmmoNoOItems = 0x1000000,
    kAmmoNoMItems = 0x2000000,
    kAmmoNoDItems = 0x4000000,
    kAmmoIgnorFoilage = 0x8000000,
    kAmmoPriority = 0x10000000,
};

// One ammunition definition. Positions, radii and masses are 16.16 world units; durations are ticks
// (62 a second); angles are 32-bit angle words.
struct AmmoDef {
    uint32_t flags;          // "flag", one name per line
    int32_t velocity;        // units per second; definition 0's when not given
    int32_t maxAge;          // "max_age" seconds x 62; definition 0's when not given
    int32_t armAge;          // "arm_age" seconds x 62
    int32_t friendlyTracer;  // item definition index, 0 = none
    int32_t foeTracer;       // item definition index, 0 = none
    int32_t error;           // 16.16
    int32_t drag;            // 16.16, 1.0
    int32_t mass;            // "bullet_mass" 16.16; definition 0's when not given
    int32_t radius;          // "bullet_radius" 16.16
    int32_t impactDamage;
    int32_t impactAiDamage;
    int32_t muzzleLightOn;  // 1 after "MF_Light"
    int32_t muzzleLightValue;
    int16_t killZoneType;  // 1..7, 0 = none
    int16_t killZoneDamage;
    int16_t killZoneAiDamage;
    int32_t spreadCount;
    int32_t killZoneMinRadius;  // 16.16
    int32_t killZoneMaxRadius;  // 16.16
    int32_t killZoneHalfSlice;  // angle; 0x7FFFFFFF = no limit
    SndTrigSet* launchSound;    // "ai_launch"
    int32_t launchEffect;       // "ai_launcheffect" particle handle, 0 = none
    int32_t secondaryEffect;    // "secondary_effect" particle handle, 0 = none
    SndTrigSet* killZoneSound;  // "kz_sound"
    int32_t maxPitchTurnRate;   // angle per tick, -1
    int32_t maxYawTurnRate;     // angle per tick, -1
    int32_t boresightMaxAngle;  // angle, -1
    int32_t climbAngle;         // angle
    int32_t climbTime;          // ticks
    int16_t heatDetectRange;    // whole units
    int16_t radarDetectRange;   // whole units
    AmmoEffect* effects;        // this definition's impact effects, null = none
    uint16_t effectCount;
    int32_t moveParticle;  // particle of the "move" entry
    int16_t scorchId;
    int16_t scarType;
    int32_t moveLightRadius;      // 16.16, 0 = no light
    uint32_t moveLightColour;     // 0xRRGGBB
    uint32_t impactLightColour;   // 0xRRGGBB
    int32_t impactLightRadius;    // 16.16, 0 = no light
    int32_t impactLightDuration;  // ticks; 0 in the file becomes 10
    int32_t zipRadius;            // 16.16, the "zip" sound set's range, at most 50 units
    char name[kAmmoNameMax];
    uint8_t secondaryAnim;
    uint8_t killZonePhysics;
    uint8_t tracerRate;
    uint8_t recoil;  // 24
    // Hit reactions: the burning state a hit sets (0 none) and the knockback kind (1 blast, 2 push,
    // 3 view shake, 4 light push, 0 none). The ammunition file has no key for either, so every
    // definition read from it holds 0 in both and its hits neither set burning nor knock back; only
    // a definition built in code sets them. (Area blasts push by "kz_physics" instead.)
    uint8_t burn;
    uint8_t knockback;
};

// One impact, filled by the caller of ammodef_PlayImpact.
struct ImpactInfo {
    void* model;          // the model hit, null for the ground
    DCB* object;          // the object hit; owner of the spawned effect
    int32_t position[3];  // 16.16
    uint32_t flags;       // bit 31: play the sound; bit 30: spawn the particle and the impact light
    DCB* source;          // the round or object that caused the impact
};
constexpr uint32_t kImpactSound = 0x80000000u;
constexpr uint32_t kImpactVisual = 0x40000000u;
