#include "render/shadow_pending.h"

void scar_CollectVisible() {}
void scar_DrawAll() {}
void scar_DrawObject(DCB*, int32_t) {}
void shadow_AdaptCount(int32_t, int32_t) {}
