// Animation maps as a new person uses them. (Stand-in until the animation maps exist: no map is
// found, so a person gets no animation instance.)
#pragma once

struct DCB;
struct AnimMap;
struct AnimInstance;
struct ModelNode;
#include <cstdint>

// The map of that name, loaded once; null when it cannot be loaded.
AnimMap* animmap_Load(const char* name);
// Marks the bone parts of a model so that they draw with the skinned drawer.
void anim_SetBoneRenderClass(ModelNode* model);
// A new animation instance of the map for the person; null when none can be made.
AnimInstance* animmap_CreateInstance(AnimMap* map, DCB* person);
void animmap_FreeInstance(AnimInstance* instance);

// Animation objects as the weapons use them. (Stand-in: no map loads, so no id or sequence is found.)
// The id of a named animation of the map, 0 when none.
int32_t anim_GetIdByName(AnimMap* map, const char* name);
// The current sequence of an id (advancing the choice among variants): its frame count and rate;
// 0 when none exists.
int anim_CurrentSequence(AnimMap* map, int32_t id, int32_t* frames, float* rate);
// Restarts the map's animation object at an animation.
void anim_Play(AnimMap* map, int32_t animation);
