// The computer-driven person: the think functions of the "org0" and "org1" classes, their spawn
// and target query, the character tick of the running mission, path following, stations and the
// small movement services the AI and the mission flow call. The player-driven update is
// organic_PlayerThink (character/organic_player.h).
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "weapons/wpnstate.h"

struct DCB;
struct PosRecord;
struct SndTrigSet;
struct EffectSpawn;
struct SegmentQuery;
class ParticleSystem;

// A dead person's removal countdown at which its death effect restarts: three seconds before removal.
constexpr int32_t kOrganicDeathEffectAt = 186;

void organic_Spawn(DCB* person);
void organic_PlayerSpawn(DCB* person);
// Copies the target's place and angles into `pose` and the target into `target` (either may be
// null); the result is not used by callers.
int32_t organic_GetTarget(DCB* person, int32_t unused, int32_t* pose, DCB** target);
// "org0": ranges 300.0 and the brain order every step, then organic_Think.
void organic_ThinkTuned(DCB* person);
// "org1": one AI update of the person.
void organic_Think(DCB* person);
void organic_PlayerThink(DCB* person);
// The tick callback of the running mission: the second think of the people that have one, then
// effect, shadow and face upkeep of every person.
void organic_CharacterTick();
// 186 animation updates (three seconds) so that a restored person shows its action settled. Only
// the pose moves on: the person's requested and queued actions, the variant rings its animation
// map shares with others and the last update's events are as they were before.
void organic_SettleAnimation(DCB* person);

// Stores and returns the heading toward the point.
int32_t organic_HeadingTo(DCB* person, const int32_t point[3]);
// Makes the point the person's look-at point (its last-seen point) and turns the person to it.
void organic_SetLookPoint(DCB* person, const int32_t point[3]);
// The AI target scan within range; null when none (or the person is passive). The scan's
// sightings are noted for the mission's events on the host.
DCB* organic_ScanForTarget(DCB* person, int32_t range);
// The AI's part of a person (path following, the decision pass, stations): ai/person.h.

// 1 when the person's animation map has its own sequence for the action (slot differs from 0).
int32_t organic_HasAction(const DCB* person, int32_t action);
// The switch that stops AI planning (people steer straight); nothing sets it.
constexpr int32_t kOrganicNoAiMovement = 0;

// Where the update's sounds, launches and effects go; tests replace them to watch.
struct OrganicOutputs {
    int (*playSound)(SndTrigSet* set, const int32_t* pos, const DCB* source);
    void (*launch)(const PosRecord* muzzle, DCB* shooter, int32_t ammo);
    ParticleSystem* (*spawnEffect)(const EffectSpawn* request, const SegmentQuery* segment);
};
// Plays the world sound set of that name (when there is one) through outputs.playSound.
void organic_PlayWorldSound(const char* name, const int32_t pos[3], const DCB* source);

struct OrganicState {
    OrganicOutputs outputs{wsnd_PlayFrom, wpn_LaunchAmmo, pfx_Spawn};
    // The named sounds of the player update (stance changes); tests replace it to watch.
    void (*playNamedSound)(const char* name, const int32_t pos[3], const DCB* source) = organic_PlayWorldSound;
};
extern OrganicState organic_State;
// Restores the start state: the real sound, launch, effect and named-sound calls.
void organic_Reset();
