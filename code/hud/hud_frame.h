// The HUD, overlays and command map as the frame draws them. (Stand-in until they exist: the
// command map is closed, the HUD shown, and every layer draws nothing; the HUD's status record is
// still refilled from the local player every frame.)
#pragma once

#include <cstdint>

struct Canvas2D;

void hud_Draw();
void hud_DrawMessageLines();
void cmap_Draw();
// 0 closed, 1 and 2 open (2 replaces the 3D view).
extern int32_t cmap_State;
extern int32_t hud_Hidden;
void ovl_Draw(Canvas2D* screen);
