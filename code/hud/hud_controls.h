// The HUD, overlay and command-map switches and pages the game commands work (through the
// program's game-command record) and the message areas' layout points.
#pragma once

#include <cstdint>

void hud_SetDeclutter(int32_t level);
extern int32_t hud_Declutter;
// Layout point n (1..4) of the message areas in screen pixels: 1 and 2 the left and right columns
// of the system lines, 3 and 4 of the chat lines. An area starts at its HUD text point (HUDSYSTEXT,
// HUDCHATTEXT) and ends short of the weapon icon (HUDWPNICON) when that stands right of the start,
// else short of the canvas's right edge. y is always 0.
void ovl_GetLayoutPos(int32_t point, int32_t* x, int32_t* y);
// The briefing or server information page: 0 back to the first page (and forgets the page starts),
// +1 and -1 a page on or back (hud/ovl.h).
void ovl_MovePageCursor(int32_t step);
// Writes the statistics file of the game just over; its number, -1 when nothing was written.
int32_t ovl_WriteStatsFile();
// The help pages: 0 the previous page, any other value the next (hud/keyhelp.h).
void keyhelp_StepPage(int32_t direction);
// Command 128: the HUD mode between 0 and 3; the new mode.
uint32_t hud_ToggleMode();
// The end-of-game pages: a page on or back (wrapping round), and the advanced columns on or off.
void ovl_ChangeScorePage(int32_t step);
void ovl_ToggleAdvancedStats();
// The command map takes left-down and movement events while open: movement answers 0 (consumed),
// a button press 2 (hud/cmap.h).
int32_t cmap_ScaleMouse(int32_t event, uint32_t value);
// The frame's map mode: 0 none, 1 the corner map, 2 the full-screen map page (hud/hud_frame.h).
int32_t cmap_MapMode();
void cmap_SetMapMode(int32_t mode);
// The full-size radar shown (commands 362, 363; Escape hides it).
extern int32_t hud_FullRadar[2];
