// The frame's map mode and the HUD's hidden flag.
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"

int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
