// The command map: a full-screen mission screen with six tabs (tactical map, voice roster, player
// roster, team page, weapon request, mission page). Its widgets are a fixed pool of 256 buttons and a
// few vertical scroll lists built from them; everything it stores is in screen pixels. The open flag
// is the command state's `commandMap` word: this module reads it and never keeps a copy.
//
// Objects the screen holds across frames (selection, grab, highlight, roster rows' persons) are kept
// as object handles, so a deletion leaves no dangling reference: a stale handle reads as null.
#pragma once

#include <cstdint>

struct Canvas2D;
struct FontHandle;
struct DCB;
class GMaterial;

enum : int32_t {
    kCmapButtons = 256,
    kCmapScrollLists = 8,
    kCmapTabs = 6,
    kCmapTextMax = 32,       // button text, terminator included
    kCmapRosterName = 36,    // roster names, terminator included
    kCmapWaypointName = 16,  // waypoint names as typed (the object keeps 15 characters)
    kCmapGridRefMax = 16,
    kCmapPickMax = 1024,
    kCmapBriefingMax = 2048,
    kCmapSettingsMax = 2048,
};

// Button flags.
enum : int32_t {
    CMAPB_TEXT = 0x1,
    CMAPB_PICTURE = 0x4,
    CMAPB_CENTRE = 0x20,
    CMAPB_RIGHT = 0x40,
    CMAPB_NOFRAME = 0x80,
    CMAPB_DISABLED = 0x100,
    CMAPB_TOGGLE = 0x200,
    CMAPB_PRESSED = 0x1000,
};

// Button groups.
enum : int32_t { CMAPG_TAB = 0, CMAPG_WEAPON = 1, CMAPG_SELECTION = 2, CMAPG_TEAM = 3, CMAPG_LIST = 0x100 };

// Cursor modes.
enum : int32_t { CMAP_CURSOR_PAN = 1, CMAP_CURSOR_IDLE = 2, CMAP_CURSOR_PLACE = 3 };

// The screen's colours.
enum : uint32_t {
    kCmapGreen = 0x0000FF00u,
    kCmapDarkGreen = 0x00004B00u,
    kCmapTextGreen = 0x00009600u,
};

// A widget picture: a strip of four equal frames stacked vertically. Without a material the
// button draws a plain arrow or its text instead.
struct CmapPicture {
    int32_t width, height, reserved;
    GMaterial* material;
};

using CmapClickFn = void (*)(int32_t repeat);

struct CmapButton {
    int32_t inUse;
    char text[kCmapTextMax];
    const CmapPicture* picture;
    int32_t state;  // 0 off, 1 on; for pictures the frame row
    int32_t hover;
    int32_t flags;
    int32_t x1, y1, x2, y2;  // screen pixels, inclusive
    CmapClickFn click;
    CmapClickFn leave;
    int32_t value;
    int32_t group;  // CMAPG_*; a scroll list's members carry CMAPG_LIST + the list's number
};

struct CmapScrollList {
    int32_t x, top, x2, bottom;
    int32_t trackLeft, trackTop, trackRight, trackBottom;
    int32_t minimum, maximum, page, position;
    CmapButton* members[5];  // up arrow, above the thumb, thumb, below the thumb, down arrow
    void (*changed)(int32_t position);
};

struct CmapRosterRow {
    char name[kCmapRosterName];
    int32_t x1, y1, x2, y2;
    int32_t object;  // handle of the person, 0 for an empty row
};

struct CmapPick {
    int32_t x, y, symbol;
    int32_t object;  // handle
};

// The state of the last map drawing.
struct CmapView {
    int32_t centreX, centreY;              // world, 16.16
    int32_t screenCentreX, screenCentreY;  // pixels
    int32_t scale;                         // 16.16 metres per pixel
    int64_t range;                         // 16.16 metres from the centre to the box edge
    int32_t symbolSize;
    int32_t pickCount;
    CmapPick picks[kCmapPickMax];
    int32_t highlight;  // handle
    int32_t highlightSymbol;
};

enum : int32_t { CMAP_LIST_ROSTER, CMAP_LIST_TEAM, CMAP_LIST_RECIPIENTS, CMAP_LIST_BRIEFING, CMAP_LIST_SETTINGS };

struct CmapState {
    int32_t tab = 0;
    // The frame's map mode: 0 none, 1 the corner map, 2 the full-screen map page (cmap_MapMode).
    int32_t mapMode = 0;
    int32_t selected = 0;  // handle
    CmapButton* hovered = nullptr;
    CmapButton* previous = nullptr;
    int32_t lastX = 0, lastY = 0;
    int32_t clickFlag = 0;
    int32_t clickMode = 0;
    int32_t repeat = 0;
    CmapButton* current = nullptr;
    int32_t mouseX = 0, mouseY = 0;
    int32_t cursor = CMAP_CURSOR_IDLE;
    CmapScrollList* currentList = nullptr;
    int32_t buttonCount = 0;
    int32_t listCount = 0;
    int32_t scroll[5] = {};
    int32_t recipientsOpen = 0;
    int32_t leftMargin = 4, rightMargin = 4, fontHeight = 0;
    CmapPicture upArrow{}, downArrow{}, toolPicture{}, altPicture{}, centre{}, receive{}, chat{};
    // Map tab.
    int32_t panX = 0, panY = 0;
    int32_t gridlines = 1, names = 0, people = 1, waypoints = 1, vehicles = 1, buildings = 1;
    int32_t placeTool = 0;
    int32_t useAltPicture = 0;
    int32_t grabbed = 0;  // handle
    int32_t dragging = 0, rightDrag = 0;
    int32_t dragX = 0, dragY = 0;
    int32_t renaming = 0;  // handle of the waypoint the text entry renames
    // Team page and weapon page.
    int32_t planRole = 0, planPosition = 0;
    uint8_t weaponSelection[6] = {}, weaponRequested[6] = {};
    // Mission page.
    char settings[kCmapSettingsMax] = {};
    char briefing[kCmapBriefingMax] = {};
    // The mission's map pictures; null when the mission has none.
    GMaterial* mapPicture = nullptr;
    GMaterial* mapPictureAlt = nullptr;
    // The briefing text of a mission key, installed by the front end (none: the briefing is empty).
    const char* (*briefingText)(const char* key) = nullptr;
    CmapButton buttons[kCmapButtons] = {};
    CmapScrollList lists[kCmapScrollLists] = {};
    CmapView view{};
};
extern CmapState cmapscr_State;
// Restores the start state (tests; the program at start-up).
void cmapscr_Reset();
// Installs the front end's briefing text of a mission key (see CmapState::briefingText).
void cmapscr_SetBriefingText(const char* (*briefingText)(const char* key));

// Mission start: pan, scroll positions and recipient list cleared, buttons and lists freed, the
// selection and hover forgotten.
void cmap_Reset();
void cmap_SelectTab(int32_t tab);
// The open flag (the command state's word).
int32_t cmap_IsOpen();
// The mission's map-screen switch: the open flag takes `open`; opening selects `tab`; sounds play.
void cmap_OnToggle(int32_t open, int32_t tab);
// The mouse router's call while the screen is open: 1 movement (scaled from 640x480 to the
// screen, clamped; returns 0), 2 a button press (sets the click flag, returns 2), else the type.
int32_t cmap_ScaleMouse(int32_t event, uint32_t value);
// Scales a 640x480 point to a w x h screen, clamped to it.
void cmap_ScalePoint(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outX, int32_t* outY);

CmapButton* cmap_CreateButton(const Canvas2D* canvas, const char* text, int32_t x, int32_t y, CmapClickFn click);
void cmap_SetButtonSize(CmapButton* button, int32_t width, int32_t height);
void cmap_FreeButtons(int32_t group);  // every group when group < 0
int32_t cmap_CountButtons(int32_t group);
void cmap_DrawButtons(const Canvas2D* canvas);
void cmap_UpdateHover(int32_t x, int32_t y);
CmapScrollList* cmap_CreateScrollList(const Canvas2D* canvas, const char* text, int32_t x, int32_t top, int32_t bottom,
                                      void (*changed)(int32_t));
void cmap_LayoutScrollList(CmapScrollList* list);
void cmap_DrawScrollLists(const Canvas2D* canvas);
void cmap_ScrollListClick(int32_t repeat);
void cmap_FreeScrollLists();
// Draws `text` word-wrapped (or broken only at line ends) into the box; answers the lines passed.
int32_t cmap_DrawTextBox(const Canvas2D* canvas, const char* text, const FontHandle* font, int32_t x1, int32_t y1,
                         int32_t x2, int32_t y2, uint32_t colour, int32_t skip, int32_t noWrap);
int32_t cmap_BuildRoster(CmapRosterRow* rows, int32_t rowCount, const Canvas2D* canvas, int32_t x, int32_t y,
                         int32_t rowHeight, int32_t skip, int32_t playersOnly, int32_t ownTeam, int32_t includeSelf);
// The screen for this frame: the full-screen map page, then the current tab's draw and input.
void cmap_Draw();
void cmap_DrawScreen(Canvas2D* canvas);

// Map view.
void cmap_DrawMap(Canvas2D* canvas, int32_t centreX, int32_t centreY, int32_t zoom, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, int32_t gridlines, int32_t large, int32_t layers);
void cmap_MapToWorld(int32_t* x, int32_t* y);
const char* cmap_GridRef(const int32_t position[2]);
// The column letters of grid column c ("A".."ZZ"; negative columns wrap by 702).
void cmap_ColumnName(int64_t column, char out[4]);
// The grid label of the row line at y (16.16).
int32_t cmap_RowLabel(int64_t y);
DCB* cmap_PickAt(int32_t x, int32_t y);
void cmap_SetHighlight(const DCB* object);
void cmap_FreeMapPictures();
// Loads the widget pictures ("cmap_up.tga", "cmap_dn.tga", "cmap_tool.tga", "cmap_alt.tga",
// "cmap_ctr.tga", "cmap_rcv.tga", "cmap_chat.tga") and the mission's map pictures; a file that is
// absent leaves its picture empty (cmap_Reset, at mission start).
void cmap_LoadPictures();
// The map tab's zoom steps (16.16).
int32_t cmap_ZoomIn(int32_t zoom);
int32_t cmap_ZoomOut(int32_t zoom);
// Pans by (dx, dy) in 16.16 metres, each axis kept within 1024 m.
void cmap_Pan(int64_t dx, int64_t dy);
void cmap_MapInput(const Canvas2D* canvas, uint32_t buttons);
void cmap_DrawSelectionInfo(const Canvas2D* canvas, const DCB* object, int32_t x, int32_t y);
void cmap_ShowSelectionButtons(const Canvas2D* canvas, const DCB* object);
void cmap_DrawRecipients(const Canvas2D* canvas, int32_t listsPresent);
DCB* cmap_Selected();
void cmap_Select(const DCB* object);
// Renames the waypoint the text entry was started for; an empty text keeps the old name.
void cmap_RenameWaypoint(const char* text);

// Tabs.
void cmap_SetPlan(int32_t value);
void cmap_SetTeamOrder(int32_t value);
int32_t cmap_BuildSettingsText();
const char* cmap_ExpandBriefing(const char* text);
void cmap_TabMapInit();
void cmap_TabMapDraw(Canvas2D* canvas);
void cmap_TabMapInput(Canvas2D* canvas);
void cmap_TabVonDraw(Canvas2D* canvas);
void cmap_TabPlayersDraw(Canvas2D* canvas);
void cmap_TabTeamDraw(Canvas2D* canvas);
void cmap_TabWeaponsInit();
void cmap_TabWeaponsDraw(Canvas2D* canvas);
void cmap_TabMissionInit();
void cmap_TabMissionDraw(Canvas2D* canvas);
// A text of section "Cmap" (the key itself when the bank lacks it).
const char* cmap_Text(const char* key);
const FontHandle* cmap_Font();
// The height of "A" in the text font that sizes buttons (12 while no font is loaded).
int32_t cmap_FontHeight();
