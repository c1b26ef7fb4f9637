// The loading screen of a mission start: the loading picture over the whole screen with a progress
// bar at the bottom (and, after "/LOADBAR", the shown percentage in seven-segment digits), drawn
// when the value changes (at most once a frame period) and at most every 100 ms while it does not,
// so that the long loaders can call it freely;
// and the reload screen shown when a mission ends.
//
// A missing picture leaves the screen alone: every progress step then draws nothing.
#pragma once

#include <cstdint>

class GImage;
struct Canvas2D;

struct LoadscrState {
    GImage* picture = nullptr;  // the loading picture, or none
    uint32_t colour = 0xFFFFFFFF;
    int32_t keyWait = 0;       // the mission has a picture of its own: the start waits for a key
    int32_t requested = 0;     // the progress asked for last
    int32_t shown = 0;         // the progress on the bar, 0..100: it creeps towards requested + 10
    int32_t spinner = 0;       // 0..7, one step a redraw interval
    uint32_t lastDraw = 0;     // ms of the last step that moved the bar or the spinner
    uint32_t lastPresent = 0;  // ms of the last frame presented
    int32_t unpresented = 0;   // a new picture not presented yet
    int32_t valueWaiting = 0;  // a new value not presented yet (within a frame period of the last)
    int32_t draws = 0;         // frames the screen has presented
};
extern LoadscrState loadscr_State;
// Frees the picture and puts the record back to its start values.
void loadscr_Reset();

constexpr uint32_t kLoadscrInterval = 100;    // ms between redraws of an unchanged value
constexpr uint32_t kLoadscrFramePeriod = 16;  // ms between redraws of new values

// Builds the loading picture: "loadscrn.pcx" in a networked game, else the mission's own picture
// (its file name with the extension "pcx", which also asks for the key wait) when it exists.
void loadscr_Show();
// Moves the bar toward `value` (0..100); presents the screen when the picture is new, the value
// changed and a frame period passed, or an interval passed, and then pumps the window messages.
void loadscr_SetProgress(int32_t value);
// Pumps the window messages and, while the device is usable, draws the screen at `value`.
void loadscr_Step(int32_t value);
// Redraws the loading screen between two long loading steps (the value asked for last); installs
// itself as the model system's refresh when called through loadscr_Install.
void loadscr_Refresh();
void loadscr_Install();
// A loading text: only a step while a picture is shown.
void loadscr_AddText(const char* text, uint32_t colour, int32_t value);
// Frees the loading picture.
void loadscr_Release();
// Draws "mnurelod.pcx" over the whole screen at half brightness into both buffers.
void loadscr_ShowReload();
// The bar: three nested frames (black, light grey, black) over the virtual rectangle and the
// filled part. `colour` 0 picks the level colours (green to 90, yellow to 100, red to 150, then a
// blink of two reds on bit 0x100 of `clockMs`); a `maxWidth` above 0 scales the fill to it and
// marks it with a grey line.
void loadscr_DrawMeter(const Canvas2D* canvas, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value,
                       uint32_t colour, int32_t maxWidth, uint32_t clockMs);
// The value's digits as seven-segment lines (hundreds left out when 0) with the cells' top left
// at the virtual point (x, y).
void loadscr_DrawDigits(const Canvas2D* canvas, int32_t x, int32_t y, int32_t value, uint32_t colour);
