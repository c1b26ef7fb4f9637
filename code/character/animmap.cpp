/*
 * Answers the animation-map calls with fixed empty results: null maps and instances, 0 for ids and
 * sequences, no effect otherwise.
 */
#include "character/animmap.h"

AnimMap* animmap_Load(const char*) { return nullptr; }
void anim_SetBoneRenderClass(ModelNode*) {}
AnimInstance* animmap_CreateInstance(AnimMap*, DCB*) { return nullptr; }
void animmap_FreeInstance(AnimInstance*) {}

int32_t anim_GetIdByName(AnimMap*, const char*) { return 0; }

int anim_CurrentSequence(AnimMap*, int32_t, int32_t*, float*) { return 0; }

void anim_Play(AnimMap*, int32_t) {}
