// The local player's look keys and the reactions of objects to hits: the knockback push, burning,
// the view flash and shake, and the noting of an attacker by the person hit.
#pragma once

#include <cstdint>

struct DCB;
struct AmmoDef;

// person_flags bits of the look keys.
enum : uint32_t {
    kLookSlow = 0x800,
    kLookLeft = 0x1000,
    kLookRight = 0x2000,
    kLookUp = 0x4000,
    kLookDown = 0x8000,
};
// What a hit does to the local player's view: the hit flash, and the camera shake with its decay
// rate.
struct HitFeedback {
    int32_t flash;        // 0..255
    int32_t shakeAmount;  // 16.16
    int32_t shakeRate;    // decay per step
};
struct KeylookState {
    HitFeedback hitFeedback{};
};
extern KeylookState keylook_State;
// Restores the start state: no flash, no shake.
void keylook_Reset();

// Knockback kinds of an ammunition.
enum : int32_t { kKnockBlast = 1, kKnockPush = 2, kKnockViewShake = 3, kKnockLightPush = 4 };

// The push, burning and (for the local player) view flash and shake of a hit from the source point.
void world_ApplyKnockback(DCB* object, int32_t burn, int32_t kind, int32_t x, int32_t y, int32_t z, DCB* attacker);
// The person notes who hurt it: cover, alert (raised by 10 while below 25) and the attacker.
void world_NoteAttacker(DCB* person, const AmmoDef* ammo, DCB* attacker);
// The secondary reaction of a person caught by an area effect: an alive person with a non-zero
// reaction animation gets it as its pending reaction (action state and flag 0x400, as a blast's
// damage reaction is started), then the push of the physics kind (a knockback kind above) away
// from the centre. The reaction sets no burning: the ammunition's burn byte is the hit's.
void world_SecondaryReaction(DCB* person, int32_t animation, int32_t physics, const int32_t centre[3], DCB* source);
