// Animation maps as a new person uses them. (Stand-in until the animation maps exist: no map is
// found, so a person gets no animation instance.)
#pragma once

struct DCB;
struct AnimMap;
struct AnimInstance;
struct ModelNode;

// The map of that name, loaded once; null when it cannot be loaded.
AnimMap* animmap_Load(const char* name);
// Marks the bone parts of a model so that they draw with the skinned drawer.
void anim_SetBoneRenderClass(ModelNode* model);
// A new animation instance of the map for the person; null when none can be made.
AnimInstance* animmap_CreateInstance(AnimMap* map, DCB* person);
void animmap_FreeInstance(AnimInstance* instance);
