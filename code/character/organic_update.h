// The state one AI update of a person passes between its parts (the frame in organic.cpp, the
// decision pass in ai/organic_decide.cpp, the body motion in organic_body.cpp).
#pragma once

#include <cstdint>

#include "world/bone.h"

struct DCB;
struct PersonExt;

struct OrganicUpdate {
    DCB* p;
    PersonExt* x;    // null: the person animates and moves but takes no decision
    uint32_t phase;  // game step + 36 x mission_id
    bool riding;
    AnimMotion motion;  // this step's root motion and body heights
    uint32_t events;    // animation event bits of this step
    bool fire;          // the decision pass fires this step
    bool slopePush;     // the slope slide replaces the animation's horizontal motion
    int32_t push[2];
    bool rope;  // a rope attach point was found this step
    int32_t attachPos[3];
    int32_t ropeHeight;
    int32_t attachDistance;
};

// A riding person leaves its gun and drops the gun's weapon slot and state.
void organic_ReleaseRide(DCB* person);

// Phase of a person at a game step.
uint32_t organic_Phase(int32_t step, int32_t missionId);
// Animation updates of the spawn pre-roll of a person with that mission id (10 to 490).
int32_t organic_PrerollUpdates(int32_t missionId);

// Step 7: lean, rope point, then platform carry or slope slide.
void organic_BodyLean(OrganicUpdate& u);
void organic_RopePoint(OrganicUpdate& u);
void organic_PlatformOrSlope(OrganicUpdate& u);
// Step 8, the decision pass, is the AI's (ai/person.h).
// Step 9: smoothing, body box, events, fire, velocity, rope, ground move, ladder and water.
void organic_BodyMotion(OrganicUpdate& u);

// Pieces of the body motion the player-driven update shares.
// Standing actions (idles, looks, attacks in place), whose spine goals follow the facing slowly.
bool organic_IsStandingAction(int32_t action);
// Carries the person with the platform it stands on; a player keeps its wanted facing and look.
void organic_CarryOnPlatform(DCB* person, DCB* platform, bool player);
// The left or right footstep sound under the body's bottom.
void organic_Footstep(DCB* person, int32_t bottom, bool left);
// One of the person's sound sets at a point (nothing when the definition lacks it).
void organic_PlaySoundSet(DCB* person, int32_t set, const int32_t pos[3]);
// The splash effect and sound report of a person entering the water.
void organic_EnterWaterSplash(DCB* person);
// Starts the stock effect (a PFX_ index) on the water surface under the person.
void organic_SpawnWaterEffect(DCB* person, int32_t stock);
// A person placed by the mission file comes without an animation instance: one from its
// definition's map (nothing without a map or registry).
void organic_EnsureAnimation(DCB* person);
// The fall of a person whose hit points ran out: the death sound and countdown (or none for a
// broken body), the death action, the dead flag and death tick, the death sent by a networked host.
// With tellClass the person's class event hears of it (1) when no death action was chosen yet.
void organic_FallDead(DCB* person, bool tellClass);
// The sounds of one animation update's events: the six "SSAudio" sets for the bits 0x20 to 0x400
// and the left and right footsteps for 0x1 and 0x2 (the launches and the fire stay the AI's own).
void organic_PlayEventSounds(DCB* person, uint32_t events, int32_t bottom);
// The ground heights a person leans to: 0.34375 unit ahead of and behind it along the facing
// (s, c) and a quarter of that to its left and right. What the person stands on is kept.
struct LeanGround {
    int64_t ahead, behind, left, right;
};
LeanGround organic_ProbeLeanGround(DCB* person, int32_t s, int32_t c);
// A lean steeper than the limit pushes the person's velocity down the slope by `step` (10.22)
// along the facing (s, c) for the pitch and across it for the roll.
void organic_SlideDownLean(DCB* person, int32_t pitch, int32_t roll, int32_t limit, int32_t s, int32_t c, int32_t step);
// The body box of a standing height h, leaning with the tilt word across the facing.
void organic_SetBodyBox(DCB* person, int32_t h);
// Stops the person's own effect and starts its definition's "particledeath" effect at it.
void organic_RestartDeathEffect(DCB* person);
