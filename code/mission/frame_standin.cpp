#include "mission/mission_frame.h"

void mission_DrawOverlays() {}
void mission_DrawCaptionBox(Canvas2D*, int32_t, int32_t, int32_t, int32_t, const char*, int32_t) {}
void mission_DrawClientStatus() {}
void cine_RenderViews() {}
void cine_DrawFrame() {}
void cine_Draw2D() {}
