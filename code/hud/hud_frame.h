// The HUD, overlays and command map as the frame draws them. The HUD draws over every mission frame
// while its mode word has bit 1 set.
#pragma once

#include <cstdint>

struct Canvas2D;

// The HUD frame (hud_DrawFrame without its result).
void hud_Draw();
// 1 when the HUD was drawn; 0 while the arming-point menu is up, without a local player object, or
// while the mode word hides it (the timers and the damage rings still run).
int32_t hud_DrawFrame();
// The chat and system lines (networked frames draw them without the rest of the HUD).
void hud_DrawMessageLines();
void cmap_Draw();
// The frame's map mode (cmapscr_State): 0 closed, 1 and 2 open (2 replaces the 3D view).
int32_t cmap_MapMode();
void cmap_SetMapMode(int32_t mode);
// 1 while the HUD is kept off the frame (hud_State).
int32_t hud_IsHidden();
void ovl_Draw(Canvas2D* screen);
