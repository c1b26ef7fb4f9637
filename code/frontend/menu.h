// The menu system: the primitives of a menu file (windows, screens, buttons, texts, fonts,
// pictures, sprites, cursors, colours, lists, strings, scroll bars and one sound set), kept in one
// registry per type, bound to the program's callbacks by name, and run by one update and one
// render step per front-end frame.
//
// Positions in a menu file lie on a virtual 800 x 600 screen; drawing scales them to the real
// screen (pixel = trunc(v x scale + 0.5)) and the mouse comes back as trunc(px x 800 / width).
// Primitives are found by linear, case-insensitive name search; the first match wins. Every record
// is a copy owned by its registry; a window's child list only points at records of the type
// registries. Callbacks may switch screens or reload the menus: the stop flag tells every running
// walk over primitives to end at once after such a call.
#pragma once

#include <cstdint>

#include "engine/sndtrig.h"
#include "frontend/menu_parse.h"

class GImage;
class GFont;
struct TextBank;

// A callback of the table: the primitive (button, scroll bar or screen element) and an integer (the
// table's integer on activation, 0 to refresh, -1 to ask a slider for its range).
using MenuFn = int32_t (*)(void* element, int32_t value);

// The first member of every record a callback receives: a menu file may bind any callback to any
// primitive, so a callback reads its record through the checked views below, never a plain cast.
// BMS and CINE callbacks receive a name text instead; every kind's first byte is zero and its
// second is not, which no NUL-terminated name in a zeroed record can spell.
enum MenuRecordKind : int32_t {
    MENU_REC_BUTTON = 0x0100,
    MENU_REC_SCROLLBAR = 0x0200,
    MENU_REC_SCREEN_ELEMENT = 0x0300,
};

// One entry of the callback table; a table ends at the first entry with an empty name.
struct MenuCallbackEntry {
    char name[33];
    MenuFn fn;
    int32_t integer;
};
constexpr int32_t kMenuCallbackCount = 226;
// The front end's table: 226 entries and the empty end entry.
const MenuCallbackEntry* menu_CallbackTable();

struct MenuImage;
// The callbacks of a callback-drawn image. Render: the phase (0 windows and buttons, 1 sprites),
// 1 when the mouse is inside the rectangle, the mouse buttons, the image, its rectangle in pixels
// {left, top, right, bottom} and its FLAGS. Init: the image, its FILE name and its INIT_DATA list.
using MenuImageRenderFn = int32_t (*)(int32_t phase, int32_t inside, uint32_t buttons, MenuImage* image,
                                      const int32_t rect[4], uint32_t flags);
using MenuImageInitFn = int32_t (*)(MenuImage* image, const char* file, int32_t count, char** list);
using MenuImageUninitFn = int32_t (*)(MenuImage* image);
// Asked before a frame that may be skipped: non-zero when drawing the image now (1 in `inside` when
// the mouse is over it) would draw the same picture as its last drawing. An image without one is
// drawn in every frame.
using MenuImageStillFn = int32_t (*)(MenuImage* image, int32_t inside);
// An image callback of the front end: the names are those of the callback table's image entries;
// each is bound to the field the image names it in (RENDERCB, else INITCB, else UNINITCB), so
// one image takes its render, init and uninit functions from three entries.
struct MenuImageCallbackEntry {
    char name[33];
    MenuImageRenderFn render;
    MenuImageInitFn init;
    MenuImageUninitFn uninit;
    MenuImageStillFn still = nullptr;  // bound with the render function
};
// The front end's image callbacks, ended by an entry with an empty name.
const MenuImageCallbackEntry* menu_ImageCallbackTable();

// Type codes of registry entries and window children.
enum : int32_t {
    MENU_RGB = 1,
    MENU_FONT = 2,
    MENU_STRING = 3,
    MENU_TEXT = 4,
    MENU_WND = 5,
    MENU_IMAGE = 6,
    MENU_SPRITE = 7,
    MENU_CURSOR = 8,
    MENU_BUTTON = 9,
    MENU_SCROLLBAR = 11,
    MENU_SCREEN = 12,
    MENU_LIST = 13,
};

struct MenuRegistry;
using MenuDestroyFn = void (*)(void* record);
struct MenuRegEntry {
    MenuRegistry* owner;
    char name[32];
    void* record;
    int32_t type;
    MenuDestroyFn destroy;
};
struct MenuRegistry {
    MenuRegEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

MenuRegEntry* menu_RegAdd(MenuRegistry* reg, const char* name, void* record, int32_t type, MenuDestroyFn destroy);
MenuRegEntry* menu_RegFind(MenuRegistry* reg, const char* name);
int32_t menu_RegDestroyAll(MenuRegistry* reg);
void menu_RegFreeArray(MenuRegistry* reg);

// ---- records

struct MenuColour {
    char name[32];
    int32_t red, green, blue;
};

struct MenuString {
    char name[32];
    int32_t entry;
    char* text;
    int32_t hot;  // index of the hot letter, -1 none
};

struct MenuListElement {
    char list[32];
    int32_t kind;  // 0 text, 1 image
    int32_t number;
    char target[32];
};

struct MenuImage {
    char name[32];
    char file[16];
    int32_t state;  // 0 not loaded, 1 picture, 2 drawn by callbacks
    int32_t width, height;
    uint32_t flags;
    int32_t cells;
    int32_t cellHeight;
    GImage* picture;
    int32_t uses;
    int32_t keep;
    char renderCb[32], initCb[32];
    char** initData;
    uint8_t initCount;
    char uninitCb[32];
    // The callbacks of a callback-drawn image, bound by name from the image callback table.
    MenuImageRenderFn renderFn;
    MenuImageInitFn initFn;
    MenuImageUninitFn uninitFn;
    MenuImageStillFn stillFn;
};

struct MenuSprite {
    char name[32], wnd[32], image[32];
    MenuImage* picture;
    int32_t x, y, width, height;
    int32_t rate;
    int32_t counter;
    int32_t cell;
};

struct MenuCursor {
    char name[32], sprite[32];
    MenuSprite copy;
    int32_t haveCopy;
    int32_t x, y;
    int32_t hotX, hotY;
};

struct MenuFont {
    char name[32];
    char file[16];
    char colourNames[6][32];  // NORM_FG, NORM_BG, LIT_FG, LIT_BG, DIS_FG, DIS_BG
    uint32_t colours[6];
    GFont* font;
};

using MenuTextFn = void (*)();
struct MenuText {
    char name[32], string[32], font[32], wnd[32];
    MenuString* str;
    MenuFont* fnt;
    char* text;
    int32_t capacity;
    MenuTextFn cancel, enter;
    int32_t x, y, width, height;
    float scale;
    int32_t intensity;
    int32_t alignment;  // 0 left, 1 centre, 2 right, 3..5 wrapped left/centre/right
    int32_t colour;     // 0 normal, 1-2 lit, 3 disabled
    int32_t focused;
    int32_t bound;
    int32_t linesSkipped;
    int32_t caret, anchor;
    int32_t scroll;
};

struct MenuWindow {
    char name[32];
    char image[32];
    MenuImage* picture;
    int32_t x, y, width, height;
    int32_t zorder;
    int32_t shown;
    MenuRegistry children;
};

struct MenuScrollBar;

// Button FLAGS words.
enum : uint32_t {
    MENU_BTN_LEFT = 1,
    MENU_BTN_CENTER = 2,
    MENU_BTN_RIGHT = 4,
    MENU_BTN_ACTIVE_ON_DOWN = 8,
    MENU_BTN_TEXT_ENTRY = 16,
    MENU_BTN_NOGROUPINIT = 32,
    MENU_BTN_BROWSER = 64,
    MENU_BTN_CHECKBOX = 128,
};
// Button input bits.
enum : uint32_t {
    MENU_IN_HELD = 1,
    MENU_IN_CLICKED = 2,
    MENU_IN_CHECKED = 4,
    MENU_IN_INSIDE = 0x10,
    MENU_IN_PRE_DRAW = 0x1000,
    MENU_IN_POST_DRAW = 0x2000,
};

struct MenuButton {
    MenuRecordKind recordKind = MENU_REC_BUTTON;
    char name[32];
    char wnd[32], image[32], string[32], font[32];
    char dblBtn[32], dblCb[32], callback[32], inHoverCb[32], outHoverCb[32];
    char sound[24], inSound[24], outSound[24];
    char param1[32], param2[32];
    MenuFn activate, hoverIn, hoverOut, doubleClick;
    int32_t param;
    MenuImage* picture;
    MenuString* str;
    MenuFont* fnt;
    char display[256];
    MenuScrollBar* scrollBar;
    int32_t value;
    int32_t x, y, width, height;
    uint32_t flags;
    float scale;
    int32_t intensity;
    uint32_t repeatTime;
    int32_t state;  // 0 normal, 1 hover, 2 pressed/selected, 3 disabled
    uint32_t input;
    int32_t laidOut;
    int32_t hotLeft, hotTop, hotRight, hotBottom;
    int32_t hotKey;
    int32_t underlineX, underlineW;
    int32_t group;
};

struct MenuScrollDef {
    MenuScrollDef* next;
    char name[32];
    char up[32], down[32];
    uint32_t flags;  // bit 1 NO_BORDER
    uint32_t colour1, colour2;
    char callback[32];
    char thumb[32];
    int32_t items;
};
enum : uint32_t { MENU_SCROLL_NO_BORDER = 2 };

struct MenuScrollBar {
    MenuRecordKind recordKind = MENU_REC_SCROLLBAR;
    char name[32], wnd[32], thumbName[32];
    MenuFn callback;
    uint32_t flags;
    int32_t inactive;
    int32_t left, top, right, bottom;
    uint32_t border;
    int32_t thumbX, thumbY, thumbW, thumbH;
    uint32_t thumbColour;
    int32_t maximum;
    int32_t items;
    int32_t position;
    int32_t orientation;  // 0 vertical, 1 horizontal
    int32_t margin;
    float step;
    int32_t dragging;
};

// Screen element kinds.
enum : int32_t {
    MENU_EL_NONE = 0,
    MENU_EL_WND = 1,
    MENU_EL_MUSIC = 2,
    MENU_EL_CURSOR = 4,
    MENU_EL_SCROLL = 5,
    MENU_EL_INIT = 6,
    MENU_EL_GROUP = 7,
    MENU_EL_PUMP = 8,
    MENU_EL_UNINIT = 9,
    MENU_EL_RENDER = 10,
    MENU_EL_BMS = 11,
    MENU_EL_CINE = 12,
};
struct MenuScreenElement {
    MenuRecordKind recordKind = MENU_REC_SCREEN_ELEMENT;
    char screen[32];
    int32_t kind;
    char name[32];  // window, cursor, scroll bar, default button or file name
    char up[32], down[32], callbackName[32], thumb[32];
    uint32_t flags;
    int32_t items;
    uint32_t colour1, colour2;
    MenuFn fn;
    char data[32];          // INIT_DATA / UNINIT_DATA
    float rate;             // PUMP_RATE
    int32_t number, value;  // group number, music variable and value
};

// ---- the module

using MenuSoundFn = int32_t (*)(const char* name, SndTrigBank* bank);
using MenuKeyHook = int32_t (*)(uint32_t key);

struct MenuState {
    int32_t width = 800, height = 600;
    float xScale = 1.0f, yScale = 1.0f, xInverse = 1.0f, yInverse = 1.0f;
    MenuRegistry rgb, font, string, text, wnd, image, sprite, cursor, button, scrollbar, screen, list;
    MenuScrollDef* scrollDefs = nullptr;
    TextBank* stringBank = nullptr;
    char soundFile[32] = {};
    MenuSoundFn soundFn = nullptr;
    int32_t bankLoaded = 0;
    SndTrigBank bank{};
    char sStart[32] = {}, sButtonDown[32] = {}, sHoverIn[32] = {}, sHoverOut[32] = {};
    char sNewScreen[24] = {};
    uint32_t updates = 0, renders = 0;
    int32_t stop = 0;
    uint32_t generation = 0;  // one more at every menu_Shutdown: walks end when it changes under them
    MenuFn pump = nullptr;
    int32_t pumpPeriod = 0, nextPump = 0;
    uint32_t pumps = 0;        // pump callbacks run
    uint32_t pumpChanges = 0;  // of those, the runs that answered non-zero: they changed what the screen
                               // shows (what they change may show only when drawn, through the buttons'
                               // refresh calls); a pump that answers 0 changed nothing
    MenuFn render = nullptr;
    MenuCursor* currentCursor = nullptr;
    MenuText* focus = nullptr;
    MenuButton* lastPressed = nullptr;
    uint32_t lastPress = 0;
    uint32_t lastMouseButtons = 0;
    int32_t caretBlink = 32, underscoreBlink = 32;
    MenuKeyHook keyHook = nullptr;
    int32_t keysSuspended = 0, inputSuspended = 0;
    int32_t loaded = 0;
    char activeScreen[32] = {};  // the screen activated last ("" after its deactivation)
    // Text fields: the text at focus (for Escape), the undo copy and the clipboard.
    char savedText[256] = {};
    char undoText[256] = {};
    int32_t undoCaret = 0, undoAnchor = 0;
    char clipboard[255] = {};
    // Time sources: the 33 ms timer tick and the millisecond tick (tests inject their own).
    int32_t (*timerTick)() = nullptr;
    unsigned (*msTick)() = nullptr;
    // The draw target: when set, draw calls go to the graphics layer; tests may leave it off.
    int32_t draw = 1;
};
extern MenuState menu_State;
// Frees everything (menu_Shutdown) and sets the record back to its start values.
void menu_Reset();

int32_t menu_Init(int32_t width, int32_t height);
void menu_Shutdown();
int32_t menu_LoadFile(const char* path);
int32_t menu_ParseBlock(const MenuBlock* block, void* user);
void menu_BindCallbacks(const MenuCallbackEntry* table,
                        const MenuImageCallbackEntry* images = menu_ImageCallbackTable());
void menu_Update();
void menu_Render();

// What a frame that may be skipped asks. menu_FrameDigest sums everything of the primitives that
// menu_Render draws from (the screen, the shown windows with their sprites, buttons, texts and
// scroll bars, the cursor): two equal sums mean that a render would draw the same picture, unless
// menu_FrameLive says that something is drawn from a clock (a focused field's blinking caret, a
// screen's render callback, a callback-drawn image that is not still). Neither calls a callback
// or changes a primitive.
uint64_t menu_FrameDigest();
bool menu_FrameLive();
// The part of menu_FrameLive that asks the callback-drawn images of a shown window (its picture,
// its sprites' and its buttons' pictures) and the cursor's picture.
bool menu_WindowImagesLive(const MenuWindow* window);
bool menu_CursorImageLive();

// True while menus are loaded (the main loop then throttles to the frame period).
bool menu_IsLoaded();
void menu_SetLoaded(bool loaded);
// The screen activated last, "" when none is active.
const char* menu_ActiveScreen();

// Coordinates: menu units to pixels and mouse pixels to menu units.
int32_t menu_ToPixelX(float v);
int32_t menu_ToPixelY(float v);
int32_t menu_MouseX();
int32_t menu_MouseY();

// Sound set.
void menu_SetSoundCallback(MenuSoundFn fn);
int32_t menu_PlaySound(const char* name);
void menu_PlayNewScreenSound();
void menu_SuspendKeys(int32_t flag);
void menu_SuspendInput(int32_t flag);

// Finding primitives (case-insensitive, first match; failed searches trace).
MenuWindow* menu_FindWindow(const char* name);
MenuButton* menu_FindButton(const char* name);

// A callback's record as a button, scroll bar or screen element; null when it is another kind.
MenuButton* menu_AsButton(void* element);
MenuScrollBar* menu_AsScrollBar(void* element);
MenuScreenElement* menu_AsScreenElement(void* element);
MenuText* menu_FindText(const char* name);
MenuFont* menu_FindFont(const char* name);
MenuString* menu_GetStringRecord(const char* name);
MenuImage* menu_FindImage(const char* name);
MenuSprite* menu_FindSprite(const char* name);
MenuCursor* menu_FindCursor(const char* name);
MenuColour* menu_FindColour(const char* name);
MenuScrollBar* menu_FindScrollBar(const char* name);
// The colour of an RGB name as 0x00RRGGBB; 0 when missing.
uint32_t menu_ColourValue(const char* name);

// Screens and windows.
void menu_ActivateScreen(const char* name, int32_t total);
void menu_DeactivateScreen(const char* name);
// Leaves the current loop state's screen for `menu` (the state stays, under the new screen, on top
// of the loop history) and plays the new-screen sound.
void loop_ChangeMenu(const char* menu);
// Goes back through the loop history to the screen before `menu` (or one step back when none) and
// plays the new-screen sound.
void loop_BackToMenu(const char* menu);
void menu_ShowWindow(const char* name);
void menu_HideWindow(const char* name);
void menu_WindowAcquire(MenuWindow* window);
void menu_WindowRelease(MenuWindow* window);
void menu_DrawWindow(MenuWindow* window);
void menu_RenderWindows();
void menu_CallRenderCallback();
void menu_UpdateWindows();

// Buttons.
void menu_InitGroup(int32_t group, const char* defaultName);
int32_t menu_MakeButtonImage(MenuButton* button);
void menu_ButtonsMouse(MenuWindow* window);
void menu_ButtonsKeys();
void menu_DrawButtons(MenuWindow* window);
void menu_LayoutButton(MenuButton* button);

// Texts, fonts and text fields.
void menu_DrawTextRaw(const char* text, MenuFont* font, int32_t x, int32_t y, uint32_t colour, float scale,
                      uint32_t flags);
void menu_MeasureText(const char* text, MenuFont* font, float scale, int32_t* width, int32_t* height);
void menu_DrawTextAligned(const char* text, MenuFont* font, int32_t x, int32_t y, int32_t colourIndex,
                          int32_t alignment, float scale);
void menu_DrawWrapped(const char* text, MenuFont* font, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t colourIndex, int32_t alignment, float scale, int32_t skip);
void menu_MeasureWrapped(const char* text, MenuFont* font, int32_t width, int32_t height, float scale, int32_t* lines,
                         int32_t* fitting);
// The lines of a wrapped text as (start, length) pairs, cut by the wrapping rules.
int32_t menu_WrapLines(const char* text, MenuFont* font, int32_t width, float scale, int32_t* starts, int32_t* lengths,
                       int32_t max);
void menu_DrawTexts(MenuWindow* window);
void menu_DrawTextByName(const char* name);
MenuText* menu_BindTextField(const char* name, char* buffer, int32_t capacity, MenuTextFn enter, MenuTextFn cancel);
void menu_FocusText(const char* name);
void menu_UnfocusText();
void menu_SetTextFieldText(const char* name, const char* text);
void menu_SetTextColour(const char* name, int32_t index);
int32_t menu_IsTextFocused();
MenuText* menu_GetFocusedText();
void menu_TextKeys();
// One key into the focused field (the body of menu_TextKeys).
void menu_TextKey(uint32_t key);

// Pictures, sprites, cursors, lists.
MenuImage* menu_AcquireImage(const char* name);
void menu_ReleaseImage(const char* name);
int32_t menu_LoadImage(MenuImage* image);
void menu_FreeImage(void* image);
void menu_DrawImageCell(MenuImage* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell,
                        int32_t phase);
void menu_DrawImage(MenuImage* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t phase);
void menu_MarkImagesInUse();
void menu_SweepImages();
MenuString* menu_ListString(const char* name, int32_t number);
MenuImage* menu_ListImage(const char* name, int32_t number);
void menu_AnimateSprite(MenuSprite* sprite);
void menu_DrawSprite(MenuSprite* sprite, int32_t x, int32_t y);
void menu_SetCursor(const char* name);
void menu_HideCursor();
void menu_UpdateCursor();
void menu_DrawCursor();
// True when the device reports the half-intensity capability (the seventh word of its capability
// record): text colours are then halved and pictures drawn at 0xFF7F7F7F.
bool menu_HalfIntensity();
// The colour a text is drawn in (opaque, halved at half intensity) and the colour of pictures.
uint32_t menu_TextColour(uint32_t colour);
uint32_t menu_PictureColour();
// The material flag value of one IMAGE FLAGS word; 0 for an unknown word.
uint32_t menu_MaterialFlag(const char* word);

// Scroll bars.
int32_t menu_FindScrollDef(const char* name, MenuScreenElement* element);
int32_t menu_CreateScrollBar(const char* name, const char* up, const char* down, MenuFn callback, const char* thumb,
                             int32_t items, uint32_t flags);
void menu_SetScrollColours(const char* name, uint32_t colour1, uint32_t colour2);
void menu_SetScrollRange(const char* name, int32_t total);
void menu_ScrollMove(MenuScrollBar* bar, int32_t amount, int32_t notify);
void menu_ScrollBy(MenuScrollBar* bar, int32_t amount);
void menu_ScrollBarsMouse(MenuWindow* window);
void menu_DrawScrollBars(MenuWindow* window);
// The pixels the thumb fills {left, top, right, bottom; right and bottom exclusive}: with a border
// its length less 2 along the track, inset 3 across it; without one 2 units earlier and 4 longer.
void menu_ScrollThumbRect(const MenuScrollBar* bar, const MenuWindow* window, int32_t* rect);
