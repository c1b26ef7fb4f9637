#include "hud/hud_controls.h"

#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/hud_state.h"

int32_t hud_Declutter = 0;
int32_t hud_FullRadar[2] = {0, 0};

namespace {

// The message areas end short of the weapon icon when it stands right of where they start, else
// short of the canvas's right edge.
constexpr int32_t kControlsCanvasRight = 1024;
constexpr int32_t kControlsAreaGap = 8;

// A canvas column in screen pixels; before there is a screen, the canvas column itself.
int32_t controlsScreenX(int32_t canvasX) {
    if (draw2d_State.screen.width <= 0) return canvasX;
    int32_t x = canvasX, y = 0;
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    return x;
}

}  // namespace

void ovl_GetLayoutPos(int32_t point, int32_t* x, int32_t* y) {
    const int32_t* L = hud_State.layout.values;
    const int32_t left = L[point == 3 || point == 4 ? HL_HUDCHATTEXT : HL_HUDSYSTEXT];
    const int32_t icon = L[HL_HUDWPNICON];
    const int32_t right = (icon > left ? icon : kControlsCanvasRight) - kControlsAreaGap;
    if (x) *x = controlsScreenX(point == 2 || point == 4 ? right : left);
    if (y) *y = 0;
}
