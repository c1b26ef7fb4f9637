#include "mission/loadscr.h"

#include <cstring>

#include "engine/file.h"
#include "engine/sys.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/model_cache.h"
#include "mission/loadscr_net.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/bytes.h"

LoadscrState loadscr_State;

namespace {

constexpr uint32_t kLoadscrPictureBlend = 0x300600;  // the menus' standard picture material
constexpr uint32_t kLoadscrPictureFormat = 0x140000;
constexpr int32_t kLoadscrBarX = 368, kLoadscrBarY = 732, kLoadscrBarWidth = 286, kLoadscrBarHeight = 15;
constexpr uint32_t kLoadscrBarColour = 0xFFFF5A00;
constexpr int32_t kLoadscrDigitWidth = 6, kLoadscrDigitHeight = 12;
// Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left, bottom to top), g (middle).
constexpr uint8_t kLoadscrSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A picture file as a device picture; none when the file has no pixels. `describe`: a networked
// game's description is drawn into the pixels first.
GImage* loadscrPicture(const char* file, bool describe = false) {
    ImageRec rec{};
    if (image_ReadPCX(&rec, file) != IMAGE_OK || !rec.pixels) {
        image_Free(&rec);
        return nullptr;
    }
    if (describe) loadscr_DrawDescription(rec.pixels, rec.width, rec.height);
    GImage* picture = ghw_ImageCreate("loading screen");
    if (picture && ghw_ImageSetPixels(picture, rec.pixels, rec.width, rec.height, kLoadscrPictureBlend,
                                      kLoadscrPictureFormat) != 0) {
        ghw_ImageFree(picture);
        picture = nullptr;
    }
    image_Free(&rec);
    return picture;
}

void loadscrDrawWhole(GImage* picture, uint32_t colour) {
    const Canvas2D& screen = draw2d_State.screen;
    const int32_t rect[4] = {0, 0, screen.width, screen.height};
    ghw_ImageDraw(picture, rect, colour);
}

void loadscrVirtualRect(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r[4]) {
    r[0] = x1, r[1] = y1, r[2] = x2, r[3] = y2;
    draw2d_ToScreen(canvas, &r[0], &r[1]);
    draw2d_ToScreen(canvas, &r[2], &r[3]);
}

// Draws the picture and the bar as they stand and presents them.
void loadscrPresent(uint32_t now);

uint32_t loadscrLevelColour(int32_t value, uint32_t clockMs) {
    if (value <= 90) return 0xFF00FF00;
    if (value <= 100) return 0xFFE0E000;
    if (value <= 150) return 0xFFFF0000;
    return (clockMs & 0x100) ? 0xFFFF4040 : 0xFFA02020;
}

}  // namespace

void loadscr_Release() {
    if (loadscr_State.picture) ghw_ImageFree(loadscr_State.picture);
    loadscr_State.picture = nullptr;
}

void loadscr_Reset() {
    loadscr_Release();
    loadscr_State = LoadscrState{};
}

void loadscr_Show() {
    LoadscrState& s = loadscr_State;
    s.colour = ghw_CanModulate2x() ? 0xFF7F7F7F : 0xFFFFFFFF;
    loadscr_Release();
    char file[64] = "loadscrn.pcx";
    s.keyWait = 0;
    const char* mission = mission_State.hooks.missionFile();
    if (!server_IsNetworked() && mission && mission[0]) {
        char own[64];
        str_Copy(own, sizeof own, mission);
        util_SetExtension(own, sizeof own, "pcx");
        if (file_Exists(own)) {
            str_Copy(file, sizeof file, own);
            s.keyWait = 1;
        }
    }
    s.picture = loadscrPicture(file, server_IsNetworked() != 0);
    s.unpresented = 1;
}

void loadscr_DrawMeter(const Canvas2D* canvas, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value,
                       uint32_t colour, int32_t maxWidth, uint32_t clockMs) {
    static constexpr uint32_t kFrames[3] = {0xFF000000, 0xFFC0C0C0, 0xFF000000};
    int32_t r[4];
    for (int32_t i = 0; i < 3; ++i) {
        loadscrVirtualRect(canvas, x + i, y + i, x + width - i, y + height - i, r);
        draw2d_Rect(canvas, r[0], r[1], r[2], r[3], 0, kFrames[i]);
    }
    const int32_t inner = width - 4;
    const int64_t scale = maxWidth > 0 ? maxWidth : inner;
    int64_t fill = scale * (value < 0 ? 0 : value) / 100;
    if (fill > inner) fill = inner;
    if (fill > 0) {
        loadscrVirtualRect(canvas, x + 2, y + 3, x + 2 + int32_t(fill), y + height - 3, r);
        draw2d_FillRect(canvas, r[0], r[1], r[2], r[3], 0, colour ? colour : loadscrLevelColour(value, clockMs));
    }
    if (maxWidth > 0 && maxWidth <= inner) {
        loadscrVirtualRect(canvas, x + 2 + maxWidth, y + 2, x + 2 + maxWidth, y + height - 2, r);
        draw2d_Line(canvas, r[0], r[1], 0, r[2], r[3], 0, 0xFFA0A0A0);
    }
}

void loadscr_DrawDigits(const Canvas2D* canvas, int32_t x, int32_t y, int32_t value, uint32_t colour) {
    if (value < 0) value = 0;
    if (value > 999) value = 999;
    const int32_t digits[3] = {value / 100, value / 10 % 10, value % 10};
    const int32_t w = kLoadscrDigitWidth - 2, h = kLoadscrDigitHeight / 2;
    for (int32_t i = value >= 100 ? 0 : 1; i < 3; ++i) {
        const int32_t left = x + i * kLoadscrDigitWidth, top = y;
        // The segments' end points: a b c d e f g.
        const int32_t seg[7][4] = {{left, top, left + w, top},
                                   {left + w, top, left + w, top + h},
                                   {left + w, top + h, left + w, top + 2 * h},
                                   {left, top + 2 * h, left + w, top + 2 * h},
                                   {left, top + h, left, top + 2 * h},
                                   {left, top, left, top + h},
                                   {left, top + h, left + w, top + h}};
        for (int32_t k = 0; k < 7; ++k)
            if (kLoadscrSegments[digits[i]] & (1 << k))
                draw2d_LineV(canvas, seg[k][0], seg[k][1], 0, seg[k][2], seg[k][3], 0, colour);
    }
}

void loadscr_SetProgress(int32_t value) {
    LoadscrState& s = loadscr_State;
    if (!s.picture) return;
    const uint32_t now = sys_TickCount();
    const bool repeat = value == s.requested && s.shown >= value;
    if (now - s.lastDraw >= kLoadscrInterval) {
        s.spinner = (s.spinner + 1) & 7;
    } else if (repeat) {
        // A value asked for again before the interval moves nothing; one still waiting to be shown
        // is presented once its frame period is over.
        if (!s.valueWaiting || now - s.lastPresent < kLoadscrFramePeriod) return;
        loadscrPresent(now);
        return;
    }
    const bool changed = value != s.requested || s.unpresented || s.valueWaiting;
    s.lastDraw = now;
    s.requested = value;
    if (s.shown < value + 10 && s.shown < 100) ++s.shown;
    // The bar creeps on every step; the screen shows a new picture at once, a new value at most once
    // a frame period and a creeping bar once an interval (a frame costs milliseconds, tens of them
    // on a software-drawn window, and the loaders ask for new values far more often).
    if (!s.unpresented && now - s.lastPresent < (changed ? kLoadscrFramePeriod : kLoadscrInterval)) {
        s.valueWaiting = changed ? 1 : 0;
        return;
    }
    loadscrPresent(now);
}

namespace {

void loadscrPresent(uint32_t now) {
    LoadscrState& s = loadscr_State;
    s.lastPresent = now;
    s.unpresented = 0;
    s.valueWaiting = 0;
    const Canvas2D* screen = &draw2d_State.screen;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    loadscrDrawWhole(s.picture, s.colour);
    loadscr_DrawMeter(screen, kLoadscrBarX, kLoadscrBarY, kLoadscrBarWidth, kLoadscrBarHeight, s.shown,
                      kLoadscrBarColour, 0, now);
    if (loadscr_ShowBar)
        loadscr_DrawDigits(screen, kLoadscrBarX + kLoadscrBarWidth + 8, kLoadscrBarY + 1, s.shown, 0xFFFFFFFF);
    ghw_EndScene();
    ghw_Present();
    ++s.draws;
    pump_messages();
}

}  // namespace

void loadscr_Step(int32_t value) {
    pump_messages();
    if (ghw_CheckDevice() == 0) loadscr_SetProgress(value);
}

void loadscr_Refresh() { loadscr_Step(loadscr_State.requested); }

void loadscr_Install() { model_SetLoadRefresh(loadscr_Refresh); }

void loadscr_AddText(const char*, uint32_t, int32_t value) {
    if (loadscr_State.picture) loadscr_Step(value);
}

void loadscr_ShowReload() {
    GImage* picture = loadscrPicture("mnurelod.pcx");
    if (!picture) return;
    for (int i = 0; i < 2; ++i) {
        ghw_BeginScene();
        loadscrDrawWhole(picture, 0xFF7F7F7F);
        ghw_EndScene();
        ghw_Present();
    }
    ghw_ImageFree(picture);
}
