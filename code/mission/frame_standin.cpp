/*
 * Empty bodies satisfy the linker, so calling these draws nothing.
 */
#include "mission/mission_frame.h"

void mission_DrawOverlays() {}
void mission_DrawCaptionBox(Canvas2D*, int32_t, int32_t, int32_t, int32_t, const char*, int32_t) {}
void mission_DrawClientStatus() {}
