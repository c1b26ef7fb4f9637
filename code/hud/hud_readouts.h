// The HUD frame's read-outs and the models it draws in front of the view.
#pragma once

#include <cstdint>

struct DCB;

// A layout coordinate moved by `d`, kept within 32 bits (the layout file may hold any number).
inline int32_t hud_Shift(int64_t v, int64_t d) {
    const int64_t r = v + d;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int32_t(r);
}
// The waypoint's level against the player (16.16 heights): the indicator cell (0 above, 1 below,
// 2 within 2 metres) and its colour.
int32_t hud_WaypointLevel(int32_t waypointZ, int32_t playerZ, uint32_t* color);
// The display slots of each console area that the HUD shows.
constexpr int32_t kHudTextSlots = 3;
// The chat and system lines' spacing in pixels on a screen `screenWidth` pixels wide.
int32_t hud_TextLineSpacing(int32_t screenWidth);
struct MessageLine;
// The display ticks line `index` of a console area is shown by: its own, or, for a piece of a
// wrapped message above its last piece (the console times only the last), those of the piece
// below it that continues it (a continuation piece begins with two spaces). 0: not shown.
int32_t hud_LineTicks(const MessageLine* lines, int32_t index);
// The chat lines (alpha from their ticks) from HUDCHATTEXT and the system lines (their own colour)
// from HUDSYSTEXT, oldest first; the lines drawn.
int32_t hud_DrawTextLines();
// The 3D HUD model and the powerup models (the player's view word bit 0 and a weapon slot): 0 when
// nothing was drawn, else 1 + the powerup models drawn.
int32_t hud_Draw3DHud(DCB* player);
// The title line: "<game type label><name>" networked, "<mission label>: <title>" in single play
// (empty without a title).
void hud_FormatTitle(bool networked, const char* gameTypeName, const char* missionTitle, char* out, int32_t size);
void hud_DrawTitle();
// The ping line at HUDPINGX/Y (right-aligned with HUDPINGRIGHT); nothing without a measured ping.
void hud_DrawPing();
// The ammunition count and the weapon name.
void hud_DrawAmmo();
// The 2D element pass of the frame.
void hud_Draw2D(DCB* player);
// The range read-out at a layout point.
void hud_DrawRangeAt(int32_t key);
// The zero read-out of a slot's zero step (-1 automatic, other negatives none).
void hud_FormatZero(int32_t zeroStep, int32_t stepLength, char* out, int32_t size);
// Range, zero and (scoped in) magnification through optics; the read-outs drawn.
int32_t hud_DrawScopeReadouts();
void hud_DrawWeaponName();
// The waypoint name of an object: 1 with a text, 0 with an empty one.
int32_t hud_GetTargetName(const DCB* object, char* out, int32_t size);
// The waypoint's name and horizontal distance; the whole metres, 0 when nothing was drawn.
int32_t hud_DrawWaypointInfo(const DCB* player);
// The carried-object picture: its picture index, -1 when nothing is carried.
int32_t hud_DrawCarried(const DCB* player);
// The prompt of a model point ("sit", "control", "USEGUN"; any case), null for other points.
const char* hud_UsePointText(const char* pointName, const DCB* object, char* out, int32_t size);
// The use prompts over the seats and guns near the player; the prompts drawn.
int32_t hud_DrawUsePrompts();
