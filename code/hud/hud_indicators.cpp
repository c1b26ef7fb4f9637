// The HUD's smaller elements: health states, the picture fade, bars, the medic cross, the use
// prompts' colour and the name tags' alpha, and the read-outs' texts.
#include <cstdio>

#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

GScreenVertex hudVertex(float x, float y, float z, uint32_t color, float u = 0, float v = 0) {
    return GScreenVertex{x - 0.5f, y - 0.5f, z, 1.0f, color, 0, u, v, u, v};
}

// Appends the quad (x1, y1)-(x2, y2) as two triangles of the list.
void hudQuad(GScreenVertex* v, uint16_t* idx, int32_t q, float x1, float y1, float x2, float y2, uint32_t color) {
    v[4 * q + 0] = hudVertex(x1, y1, 0.9f, color);
    v[4 * q + 1] = hudVertex(x2, y1, 0.9f, color);
    v[4 * q + 2] = hudVertex(x2, y2, 0.9f, color);
    v[4 * q + 3] = hudVertex(x1, y2, 0.9f, color);
    const uint16_t b = uint16_t(4 * q);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i = 0; i < 6; ++i) idx[6 * q + i] = uint16_t(b + order[i]);
}

}  // namespace

// ---- read-outs ----

void hud_FormatRange(int32_t distance, char* out, int32_t size) {
    if (distance > (1000 << 16)) {
        std::snprintf(out, size_t(size), "%s", text_Get("Overlays", "VIRAVIV_DIST1KM"));
        return;
    }
    const int32_t metres = distance < 0x10000 ? 1 : distance >> 16;
    text_FormatData(out, size, text_Get("Overlays", "VIRAVIV_DIST"), "d", "%dm", metres);
}

void hud_FormatAmmo(int32_t ammoMode, int32_t clip, int32_t total, char* out, int32_t size) {
    out[0] = 0;
    if (total == -1 || ammoMode == -1) return;
    if (clip == -1 || ammoMode == 0 || ammoMode == 1) std::snprintf(out, size_t(size), "%d", total);
    else std::snprintf(out, size_t(size), "%d/%d", clip, total);
}

void hud_FormatClock(int32_t ticks, const char* label, char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s %i:%02i:%02i", label ? label : "", ticks / 223200, ticks / 3720 % 60,
                  ticks / 62 % 60);
}

bool hud_PowerupShown(int32_t amount, int32_t stepCounter) {
    return amount != 0 && (amount >= 40 || (stepCounter & 0x18) != 0);
}

void hud_PowerupCell(int32_t drawnBefore, int32_t* column, int32_t* row) {
    *column = drawnBefore / 4;
    *row = 4 + drawnBefore % 4;
}

int32_t hud_TextLineAlpha(int32_t ticks) {
    const int32_t v = int32_t(int64_t(ticks) * 255 / 186);
    return v <= 0 ? 0 : v > 255 ? 255 : v;
}

// ---- health ----

int32_t hud_HealthStateOf(int32_t fraction) { return fraction > 0xc000 ? 2 : fraction > 0x6fff ? 1 : 0; }

int32_t hud_GetHealthState(const DCB* object) {
    if (!object || !object->def) return 2;
    const int32_t m = object->def->hp ? object->def->hp : 1;
    return hud_HealthStateOf(int32_t(int64_t(object->hit_points) * 65536 / m));
}

int32_t hud_GetHealthThreshold(const DCB* object, int32_t state) {
    if (!object || !object->def) return 1;
    const int32_t m = object->def->hp;
    if (state >= 2) return m;
    return int32_t((int64_t(m) * (state == 1 ? 0xc000 : 0x6fff)) >> 16);
}

// ---- fades, counts, tags, prompts ----

int32_t hud_FadeAlpha(int32_t ticksSince, int32_t rest, int32_t cap, int32_t fadeTicks) {
    if (fadeTicks <= 0) return -1;
    const int32_t e = ticksSince < 0 ? 0 : ticksSince > fadeTicks ? fadeTicks : ticksSince;
    const int32_t f = int32_t(int64_t(e) * 65536 / fadeTicks);
    const int32_t x = f > 0 ? (f - 1) >> 8 : 0;
    const int32_t v = rest - x + 255;
    return v > cap ? cap : v;
}

int32_t hud_RoundPictures(int32_t rounds, int32_t perPicture) {
    return perPicture > 1 ? (rounds + 1) / perPicture : rounds;
}

int32_t hud_NameTagAlpha(int32_t metres) {
    int32_t b = (metres - 40) * 192 / 460;
    b = b < 0 ? 0 : b > 192 ? 192 : b;
    return 255 - b;
}

uint32_t hud_UsePromptColor(int32_t distance, bool clear) {
    if (distance >= (8 << 16) || !clear) return 0;
    return distance < (5 << 16) ? 0xff00ff00u : 0xffff0101u;
}

float hud_PowerFraction(int32_t ticks) {
    const float f = float(ticks) * 0.010752688f;
    return f > 1.0f ? 1.0f : f;
}

// ---- pictures and bars ----

void hud_DrawPicture(int32_t x, int32_t y, int32_t pictureWidth, int32_t pictureHeight, int32_t width, int32_t height,
                     GMaterial* material, uint32_t color) {
    if (!material) return;
    int32_t l = x, t = y, r = x + width, b = y + height;
    draw2d_ToScreen(&draw2d_State.screen, &l, &t);
    draw2d_ToScreen(&draw2d_State.screen, &r, &b);
    const float du = pictureWidth > 0 ? 0.05f / float(pictureWidth) : 0,
                dv = pictureHeight > 0 ? 0.05f / float(pictureHeight) : 0;
    const GScreenVertex v[4] = {hudVertex(float(l), float(t), 0.9f, color, du, dv),
                                hudVertex(float(r), float(t), 0.9f, color, 1 - du, dv),
                                hudVertex(float(r), float(b), 0.9f, color, 1 - du, 1 - dv),
                                hudVertex(float(l), float(b), 0.9f, color, du, 1 - dv)};
    ghw_MaterialSelect(material, 0x300000);
    ghw_DrawPrimitive(GFXPT_TRIANGLEFAN, v, 4);
}

void hud_DrawBarFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t frame, uint32_t fill, float fraction,
                      int32_t centred) {
    GScreenVertex v[12];
    uint16_t idx[18];
    hudQuad(v, idx, 0, float(x1), float(y1), float(x2), float(y2), frame);
    hudQuad(v, idx, 1, float(x1 + 1), float(y1 + 1), float(x2 - 1), float(y2 - 1), 0xff000000u);
    const float len = float(x2 - x1 - 4) * fraction;
    const float start = centred ? float(x1 + x2) / 2 - len / 2 : float(x1 + 2);
    hudQuad(v, idx, 2, start, float(y1 + 2), start + len, float(y2 - 2), fill);
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x700000);
    ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, v, 12, idx, 18);
}

void hud_DrawMedicCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flag, uint32_t alpha) {
    const float w = float(x2 - x1), h = float(y2 - y1), mx = float(x1 + x2) / 2, my = float(y1 + y2) / 2;
    const uint32_t a = (alpha & 0xff) << 24;
    GScreenVertex v[12];
    uint16_t idx[18];
    hudQuad(v, idx, 0, float(x1), float(y1), float(x2), float(y2), a | 0xffffff);
    hudQuad(v, idx, 1, mx - w / 8, float(y1) + h / 8, mx + w / 8, float(y2) - h / 8, a | 0xff0000);
    hudQuad(v, idx, 2, float(x1) + w / 8, my - h / 8, float(x2) - w / 8, my + h / 8, a | 0xff0000);
    ghw_MaterialSelect(ghw_GetSysMaterial(2), flag ? 0x400000 : 0x700000);
    ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, v, 12, idx, 18);
}

void hud_DrawDamageBar(int32_t fraction, int32_t hitPoints) {
    const int32_t* L = hud_State.layout.values;
    int32_t x = L[HL_HUDHLTHX], y = L[HL_HUDHLTHY], w = L[HL_HUDHLTHXS], h = L[HL_HUDHLTHYS];
    int32_t x2 = x + w, y2 = y + h;
    const Canvas2D* screen = &draw2d_State.screen;
    draw2d_ToScreen(screen, &x, &y);
    draw2d_ToScreen(screen, &x2, &y2);
    const uint32_t c = hud_State.color;
    draw2d_Rect(screen, x, y, x2, y2, 0, c);
    const int32_t fill = int32_t((int64_t(fraction) * (x2 - x)) >> 16);
    if (fill > 1) draw2d_FillRect(screen, x + 1, y + 1, x + fill, y2 - 1, 0, c);
    std::snprintf(hud_State.lastText, sizeof hud_State.lastText, "%d", hitPoints);
}
