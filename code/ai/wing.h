// The squad-order menu of single play: a small panel over the game view from which the player
// orders his own team (clear the offered room, fire at will or hold fire, guard or regroup, for the
// whole team or its second fireteam, spacing, flashbang or fragmentation grenade). Its texts come
// from the "hud" section of the game text bank, its corner from "wingpos.def"; while it is open
// the number keys choose its lines.
//
// "wingpos.def": plain text lines of words ("//" and ";" comments). The one key is "WINGMANMENU x y"
// (any case), x and y numbers read as floating point and truncated to whole virtual-canvas units of
// the 1024 x 768 canvas; every other line is ignored.
#pragma once

#include <cstdint>

struct Canvas2D;
struct DCB;
struct TokenLine;

constexpr int32_t kWingTexts = 22;
// Menu commands: 300 opens and closes, 301-310 are the lines "1" to "9" and "0".
enum : int32_t { WING_CMD_CLOSE = 21, WING_CMD_MENU = 300, WING_CMD_LINE1 = 301, WING_CMD_LINE0 = 310 };
enum : int32_t { WING_PAGE_ORDERS = 0, WING_PAGE_FORMATION = 1, WING_PAGE_SPACING = 2 };
constexpr uint32_t kWingGrey = 0x7F7F7F;

// The text key of a menu text (0 "wm_title" .. 21 "wm_f2fire_at_will"); "" outside.
const char* wing_TextKey(int32_t index);

// What the menu needs of the mission above it, installed by the mission; null: the defaults
// (orders never locked, a plain filled panel, white text).
struct WingHooks {
    int32_t (*ordersLocked)() = nullptr;
    void (*drawBox)(const Canvas2D* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    const char* caption, int32_t alpha) = nullptr;
    uint32_t (*textColour)() = nullptr;
};
// One drawn line, kept for tools and tests.
struct WingDrawnLine {
    int32_t x, y;
    uint32_t colour;
    const char* text;
};
struct WingState {
    int32_t open = 0;
    int32_t page = WING_PAGE_ORDERS;
    int32_t x = 0, y = 0;  // the panel's corner
    const char* texts[kWingTexts] = {};
    WingHooks hooks;
    WingDrawnLine drawn[9] = {};  // the last drawing: title, then lines
    int32_t drawnCount = 0;
    int32_t panel[4] = {};  // the last panel: left, top, right, bottom
};
extern WingState wing_State;
void wing_Reset();

// Mission start: closes the menu, fetches the texts and reads "wingpos.def"; the reader's result.
int32_t wing_LoadMenu();
// The line reader of "wingpos.def".
int32_t wing_ParseLine(const TokenLine* line, int32_t lineNumber);
// Opens the menu for the local player's object in single play: 0 opened (or refused), 1 already open.
int32_t wing_OpenMenu(DCB* object);
void wing_CloseMenu(DCB* object);
// 1 while squad orders are allowed and the player's team has a member.
int32_t wing_HasWingmen();
// 1 when the open menu took the command.
int32_t wing_HandleCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
void wing_DrawMenu();
