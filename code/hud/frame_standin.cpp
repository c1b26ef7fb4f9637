#include "hud/hud_frame.h"
#include "hud/keyhelp.h"

void cmap_Draw() {}
int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
// Of the overlay windows only the help pages and the map legend draw so far.
void ovl_Draw(Canvas2D*) { keyhelp_Draw(); }
