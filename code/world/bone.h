// Sequence playback: advancing the tracks of an animation instance, cross-fades, root motion and
// events, sampling and blending of bone rotations, and the pose as bone and part matrices.
#pragma once

#include <cstdint>

#include "engine/mathf.h"
#include "world/animmap.h"
#include "world/bonefile.h"

struct BonesData;
struct DCB;

// One update's root motion in 16.16: displacement in the person's own frame and body heights.
struct AnimMotion {
    int32_t dx, dy, dz;
    int32_t bottom, top;
};

// What sequence playback leaves for its callers to read.
struct AnimState {
    uint32_t lastEvents = 0;  // event flags of the last anim_Update
};
extern AnimState anim_State;
// Restores the start state (no events).
void anim_Reset();
// Puts back the last update's event flags (a settle that ran updates of its own restores them).
void anim_RestoreLastEvents(uint32_t events);

using AnimLoopWrapFn = int32_t (*)(AnimInstance* instance, float leftover);

void bone_Init(int32_t capacity, float updatesPerSecond, AnimLoopWrapFn wrap);
void bone_Shutdown();

void anim_ResetInstance(AnimInstance* instance, AnimInstance* self);
void anim_StartTrack(AnimInstance* instance, const BonesData* bones, uint32_t flags, float phase);
void anim_CrossFadeTo(AnimInstance* instance, const BonesData* bones, int32_t length, uint32_t flags);
// The requested (`goal_id`) and queued (`orders`) actions of an owner; ids outside 0-255 read 0.
int32_t anim_RequestedAction(const DCB* owner);
int32_t anim_QueuedAction(const DCB* owner);
void anim_Update(AnimMotion* out, AnimInstance* instance, DCB* owner);
void anim_Advance(AnimInstance* instance);
void anim_SampleTrackRoot(const AnimTrack* track, BoneRootSample* out);
int32_t anim_NextVariantCB(AnimInstance* instance, float leftover);

void bone_SampleTrack(const BonesData* bones, float phase);
void bone_BlendTracks(const AnimTrack* track, const AnimTrack* next, float weight);
void bone_EvalPose(const AnimInstance* instance, MatrixF* out);

// A model part as the part chain needs it: its pivot and its parent part (parents come first).
struct AnimModelPart {
    float pivot[3];
    int32_t parent;
};
// A skinned bone of a model: three 16.16 joint values and its parent.
struct AnimSkinJoint {
    int32_t a, b, c;
    int32_t parent;
};
// The pose as one matrix per model part; `out` holds 64 matrices. Parts that no bone drives start
// as the identity. Returns the bone count.
int32_t anim_EvalPoseMatrices(const AnimInstance* instance, MatrixF* out, const AnimModelPart* parts,
                              int32_t partCount);
// The pose as rotations only: each bone's rotation turned into part space in the part slot it
// drives; the other parts of `out` (64 matrices) are the identity. Returns the bone count.
int32_t anim_EvalPartRotations(const AnimInstance* instance, MatrixF* out);
// The pose as one matrix per skinned bone of a model; `out` holds 64 matrices.
int32_t anim_EvalSkinMatrices(const AnimInstance* instance, MatrixF* out, const AnimSkinJoint* joints,
                              int32_t jointCount);
