// The command map's screen: for now only the HUD's map page of the current mode.
#include "hud/hud_draw.h"
#include "hud/hud_frame.h"

void cmap_Draw() { hud_DrawMapPage(); }
int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
