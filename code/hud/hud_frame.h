// The HUD, overlays and command map as the frame draws them. The HUD draws over every mission frame
// while its mode word has bit 1 set. (The overlays and the command map are stand-ins until they
// exist: the command map is closed and they draw nothing.)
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
// 0 closed, 1 and 2 open (2 replaces the 3D view).
extern int32_t cmap_State;
extern int32_t hud_Hidden;
void ovl_Draw(Canvas2D* screen);
