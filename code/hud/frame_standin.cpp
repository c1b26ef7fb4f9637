#include "hud/hud_frame.h"

#include "character/player.h"
#include "hud/hud.h"

// The HUD's pictures are not drawn yet; its status record is refilled from the local player.
void hud_Draw() { hud_Draw(player_State.object); }
void hud_DrawMessageLines() {}
void cmap_Draw() {}
int32_t cmap_State = 0;
int32_t hud_Hidden = 0;
void ovl_Draw(Canvas2D*) {}
