#include "hud/frame_standin.h"

void hud_Draw() {}
void hud_DrawMessageLines() {}
void cmap_Draw() {}
int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
void ovl_Draw(Canvas2D*) {}
