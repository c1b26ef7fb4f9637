#include "character/animmap.h"

AnimMap* animmap_Load(const char*) { return nullptr; }
void anim_SetBoneRenderClass(ModelNode*) {}
AnimInstance* animmap_CreateInstance(AnimMap*, DCB*) { return nullptr; }
void animmap_FreeInstance(AnimInstance*) {}
