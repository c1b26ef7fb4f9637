// World-space debug lines, arrows and circles projected over the frame, and the HUD's share of the
// world tick. The lines are cut at 0.5 depth so no end is ever projected from behind the eye.
#include <cmath>
#include <cstdlib>

#include <cstdio>

#include "ai/aiveh.h"
#include "character/player.h"
#include "client/client.h"
#include "engine/math.h"
#include "gfx/canvas.h"
#include "gfx/ctrlreg.h"
#include "gfx/model_cache.h"
#include "hud/hud.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "terrain/wake.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// The cut must stay above zero, because hudProject divides by the depth.
constexpr double kHudNearCut = 0.5;

struct HudCamPoint {
    double depth, left, up;
};

HudCamPoint hudToCamera(const int32_t p[3]) {
    const FixVec in{p[0], p[1], p[2]};
    FixVec out{};
    math_TransformFix(&hud_State.view.worldToCamera, &in, &out);
    return {out.x / 65536.0, out.y / 65536.0, out.z / 65536.0};
}

// Screen x and y grow right and down while the point's axes run left and up, hence the
// subtractions. With a focal length of 500, a point 1 to the left at depth 10 lands 50 pixels left
// of the centre.
void hudProject(const HudCamPoint& c, int32_t* x, int32_t* y) {
    const double f = hud_State.view.focal / 65536.0;
    *x = int32_t(hud_State.view.cx / 65536.0 - f * c.left / c.depth);
    *y = int32_t(hud_State.view.cy / 65536.0 - f * c.up / c.depth);
}

}  // namespace

// A fade of 0 or less draws a solid line with depths, 1 to 255 blends with alpha 256 - fade (64
// gives 192), and 256 or more draws nothing. The result 1 means part of the segment lies beyond
// the cut, not that it is on the screen.
int32_t hud_DrawLine3D(const int32_t a[3], const int32_t b[3], uint32_t color, int32_t fade) {
    if (fade >= 256) return 0;
    HudCamPoint p = hudToCamera(a), q = hudToCamera(b);
    // After this test the far end lies strictly beyond the cut, so the division below cannot be by
    // zero.
    if (p.depth <= kHudNearCut && q.depth <= kHudNearCut) return 0;
    // The end behind the cut slides along the segment to the cut.
    HudCamPoint& nearEnd = p.depth < q.depth ? p : q;
    const HudCamPoint& farEnd = p.depth < q.depth ? q : p;
    if (nearEnd.depth < kHudNearCut) {
        // The share of the way from the far end to the near one at which the cut lies: depths 10.5
        // and -9.5 give 10 / 20, the midpoint. nearEnd refers to p or q itself, so the projection
        // below sees the moved end.
        const double d = (farEnd.depth - kHudNearCut) / (farEnd.depth - nearEnd.depth);
        nearEnd.left = farEnd.left + (nearEnd.left - farEnd.left) * d;
        nearEnd.up = farEnd.up + (nearEnd.up - farEnd.up) * d;
        nearEnd.depth = kHudNearCut;
    }
    int32_t x1, y1, x2, y2;
    hudProject(p, &x1, &y1);
    hudProject(q, &x2, &y2);
    const Canvas2D* screen = &draw2d_State.screen;
    if (fade >= 1) draw2d_LineAlpha(screen, x1, y1, x2, y2, color, uint32_t(256 - fade));
    else draw2d_Line(screen, x1, y1, int32_t(p.depth * 65536.0), x2, y2, int32_t(q.depth * 65536.0), color);
    return 1;
}

// The head is a flat triangle, its tip at 12/13 and its base at 5/6 of the shaft. Its length grows
// with the shaft while its half width stays about 0.25. The result speaks for the shaft alone.
int32_t hud_DrawArrow3D(const int32_t from[3], const int32_t to[3], uint32_t color, int32_t fade) {
    if (!hud_DrawLine3D(from, to, color, fade)) return 0;
    const int64_t dx = int64_t(to[0]) - from[0], dy = int64_t(to[1]) - from[1];
    // Shaft x up axis: (dy, -dx, 0), scaled to 0.25.
    int64_t px = dy, py = -dx;
    // A vertical shaft has no horizontal perpendicular, so a diagonal one is used.
    if (px == 0 && py == 0) px = py = 0x10000;
    // Differences of two 32-bit coordinates can need 33 bits; halved, they fit the int32_t
    // arguments.
    const int32_t len = math_FastDistance(int32_t(std::llabs(px) >> 1), int32_t(std::llabs(py) >> 1), 0);
    const int64_t scale = len > 0 ? len : 1;
    px = px * 0x2000 / scale;  // 0.25 in 16.16 is 0x4000; the length was halved above
    py = py * 0x2000 / scale;
    int32_t apex[3], c1[3], c2[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t d = int64_t(to[i]) - from[i];
        apex[i] = int32_t(from[i] + d * 12 / 13);
        c1[i] = c2[i] = int32_t(from[i] + d * 5 / 6);
    }
    c1[0] = int32_t(c1[0] + px), c1[1] = int32_t(c1[1] + py);
    c2[0] = int32_t(c2[0] - px), c2[1] = int32_t(c2[1] - py);
    hud_DrawLine3D(apex, c1, color, fade);
    hud_DrawLine3D(apex, c2, color, fade);
    hud_DrawLine3D(c1, c2, color, fade);
    return 1;
}

int32_t hud_DrawCircle3D(const int32_t centre[3], int32_t radius, uint32_t color, int32_t fade) {
    if (fade >= 256) return 0;
    int32_t drawn = 0;
    int32_t prev[3] = {};
    // The steps are 45 degrees. At k = 8 the angle wraps to 0 in 32 bits, which closes the octagon
    // on its first point.
    for (uint32_t k = 0; k <= 8; ++k) {
        int32_t s, c;
        math_SinCosFast(k * 0x20000000u, &s, &c);
        const int32_t p[3] = {int32_t(centre[0] + ((int64_t(radius) * c) >> 22)),
                              int32_t(centre[1] - ((int64_t(radius) * s) >> 22)), centre[2]};
        if (k > 0) drawn += hud_DrawLine3D(prev, p, color, fade);
        prev[0] = p[0], prev[1] = p[1], prev[2] = p[2];
    }
    return drawn;
}

// ---- the world tick ----

void hud_StepUpdate() {
    aiveh_PumpMessages();
    water_TickWakes();  // the water's wakes age once a tick
    mission_CineUpdate();
    hud_MeterStep(float(client_GetHealth()), float(client_GetSecondMeter()));
}

void hud_SetMeterRegisters() {
    const DCB* p = localperson_State.object;
    // A missing or zero maximum becomes 1, so the meters are never divided by zero.
    const float m1 = p && p->def && p->def->hp ? float(p->def->hp) : 1.0f;
    const float m2 = p && p->def && p->def->mana ? float(p->def->mana) : 1.0f;
    auto reg = [](float q) { return q < 0 ? 0 : q > 1.0f ? 0x10000 : int32_t(q * 65536.0f); };
    model_SetCtrlReg(model_CtrlRegIndex("HUD_HEALTH"), reg(hud_State.healthMeter / m1));
    model_SetCtrlReg(model_CtrlRegIndex("HUD_MANA"), reg(hud_State.secondMeter / m2));
}

// Without a player model the corners keep their old values; a point the model lacks is stored as
// 0, 0, 0.
void hud_InitMfdCorners() {
    const DCB* p = localperson_State.object;
    const ModelNode* model = p && p->def ? p->def->models[0] : nullptr;
    if (!model) return;
    for (int32_t d = 1; d <= kHudMfdDisplays; ++d)
        for (int32_t c = 1; c <= 4; ++c) {
            char name[16];
            std::snprintf(name, sizeof name, "MFD_%1ld_%1ld", long(d), long(c));
            const ModelPoint* point = model_FindPoint(model, name);
            HudMfdCorner& k = hud_State.mfd[d - 1][c - 1];
            for (int32_t i = 0; i < 3; ++i) k.pos[i] = point ? float(point->pos[i]) / 65536.0f : 0.0f;
            k.color = d == 1 ? 0xff0f7f1fu : 0xff7f7f7fu;
            k.color2 = 0xff000000u;
            // Corners 1 to 4 run round the quad: (0, 3/32), (1, 3/32), (1, 29/32), (0, 29/32).
            k.u = (c == 2 || c == 3) ? 1.0f : 0.0f;
            k.v = (c == 3 || c == 4) ? 0.90625f : 0.09375f;
        }
}
