#include "hud/hud_frame.h"

void cmap_Draw() {}
int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
