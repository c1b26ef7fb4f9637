// The map views' rules: grid column letters, the small page's size, the pulse toward white, the
// zoom steps, the flag icons and the rings around marked objects.
#include <cmath>
#include <cstdio>

#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "world/game_type.h"

// Squares are 50 wide and the division truncates toward zero, so 60 gives "B", while -49 and 49
// both give b = 0 and are told apart by sign.
void hud_FormatGridColumn(float x, char out[4]) {
    const int32_t b = int32_t(x / 50.0f);
    if (b == 0) {
        std::snprintf(out, 4, "%s", x < 0 ? "ZZ" : "A");
    } else if (b >= 1 && b <= 25) {
        std::snprintf(out, 4, "%c", char('A' + b));
    } else if (b >= 26) {
        const int32_t hi = b / 26 - 1;
        // Beyond "ZZ" (702 squares) the letters would leave the alphabet.
        if (hi > 25) return (void)std::snprintf(out, 4, "??");
        std::snprintf(out, 4, "%c%c", char('A' + hi), char('A' + b % 26));
    } else {
        // Left of zero the names count back from "ZZ", which is 675: b of -1 gives 674 and "ZY",
        // and -675 gives "AA".
        const int32_t c = b + 675;
        if (c < 0) return (void)std::snprintf(out, 4, "??");
        std::snprintf(out, 4, "%c%c", char('A' + c / 26), char('A' + c % 26));
    }
}

int32_t hud_ConvertTwice(int32_t units, int32_t screenWidth, int32_t screenHeight) {
    // Converted horizontally, that result converted vertically, not below the units themselves.
    const int32_t h = int32_t(int64_t(units) * screenWidth / 1024);
    // At 1920x1080, 360 units become 675 and then 949; at 640x480 they would shrink to 140, so 360
    // is kept.
    const int32_t v = int32_t(int64_t(h) * screenHeight / 768);
    return v < units ? units : v;
}

int32_t hud_MapPageSide(int32_t screenWidth, int32_t screenHeight) {
    return hud_ConvertTwice(360, screenWidth, screenHeight);
}

uint32_t hud_PulseTowardWhite(uint32_t color, uint32_t counterB) {
    // A 64-count cycle: w climbs from 0 at counter 8 to 32 at counter 40, where the colour is full
    // white, then falls back. Alpha is kept.
    const uint32_t p = (counterB - 8) & 63;
    const uint32_t w = p <= 32 ? p : 63 - p;
    uint32_t out = color & 0xff000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (color >> shift) & 0xff;
        out |= (c + (255 - c) * w / 32) << shift;
    }
    return out;
}

// A smaller zoom shows less ground. The steps truncate, so 65536 goes in to 64225 and back out to
// 65509, not to where it began.
int32_t hud_StepZoom(int32_t zoom, bool in) {
    double z = double(zoom) / 65536.0 * (in ? 0.98 : 1.02);
    z = z < 0.0625 ? 0.0625 : z > 4.0 ? 4.0 : z;
    return int32_t(z * 65536.0);
}

// Both outputs are left untouched when this returns false, so the caller's defaults stand.
bool hud_GetFlagIconKind(int32_t gameType, int32_t itemId, bool carried, int32_t* cell, uint32_t* color) {
    if (!gametype_HasFlagBases(gameType) || carried) return false;
    switch (itemId) {
    case 4091: *cell = 2, *color = 0xff304080u; return true;
    case 4093: *cell = 2, *color = 0xff802020u; return true;
    case 4095: *cell = 2, *color = 0xff208020u; return true;
    case 4098: *cell = 6, *color = 0xff304080u; return true;
    case 4100: *cell = 6, *color = 0xff802020u; return true;
    case 4102:
    case 4103: *cell = 6, *color = 0xff208020u; return true;
    default: return false;
    }
}

// About one segment per pixel of circumference: radius 5 gives 31. The negated test also sends NaN
// to 1.
int32_t hud_RingSegments(float radius) {
    const float n = 2.0f * float(M_PI) * radius;
    if (!(n >= 1.0f)) return 1;
    return n > 64.0f ? 64 : int32_t(n);
}

int32_t hud_DrawRing(float cx, float cy, float radius, uint32_t color) {
    const int32_t n = hud_RingSegments(radius);
    // At most 64 segments plus the point that closes the ring, so 65 must follow the cap in
    // hud_RingSegments.
    GScreenVertex v[65];
    for (int32_t i = 0; i <= n; ++i) {
        const float a = 2.0f * float(M_PI) * float(i) / float(n);
        v[i] = GScreenVertex{
            cx + radius * std::sin(a) - 0.5f, cy + radius * std::cos(a) - 0.5f, 0.5f, 1.0f, color, 0, 0, 0, 0, 0};
    }
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x500000);
    ghw_DrawPrimitive(GFXPT_LINESTRIP, v, n + 1);
    return n;
}

// Returns the icon cell. Beyond the radius the mark sits on the rim: radius 100, inset 10 and
// bearing 0x40000000 put it 90 above the centre.
int32_t hud_PlaceWaypointMark(float mapX, float mapY, float cx, float cy, float radius, float inset,
                              uint32_t relativeBearing, float* x, float* y, float* scale) {
    const float dx = mapX - cx, dy = mapY - cy;
    if (dx * dx + dy * dy < radius * radius) {
        *x = mapX, *y = mapY, *scale = 0.75f;
        return 1;
    }
    const double u = double(relativeBearing) / 4294967296.0 * 2.0 * M_PI;
    *x = cx + float((radius - inset) * std::cos(u));
    *y = cy - float((radius - inset) * std::sin(u));
    *scale = 1.0f;
    return 7;
}
