#include "mission/mission_frame.h"

int32_t mission_FirstFrame = 0;
int32_t mission_LoadPending = 0;
void mission_DrawOverlays() {}
void mission_DrawCaptionBox(Canvas2D*, int32_t, int32_t, int32_t, int32_t, const char*, int32_t) {}
void mission_DrawClientStatus() {}
void cine_RenderViews() {}
void cine_DrawFrame() {}
void cine_Draw2D() {}
