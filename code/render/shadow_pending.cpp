/*
 * Each function is empty or returns 0 or null, so a loop over receiving shadows ends immediately.
 */
#include "render/shadow_pending.h"

void scar_CollectVisible() {}
void scar_DrawAll() {}
void scar_DrawObject(DCB*, int32_t) {}
void shadow_AdaptCount(int32_t, int32_t) {}
int32_t shadow_CollectForReceiver(const int32_t*, int32_t) { return 0; }
void shadow_BeginReceiver() {}
DCB* shadow_NextForReceiver(int32_t) { return nullptr; }
void shadow_EndReceiver() {}
