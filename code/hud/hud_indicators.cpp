// The HUD's smaller elements: health states, the picture fade, bars, the medic cross, the use
// prompts' colour and the name tags' alpha, and the read-outs' texts.
#include <cstdio>

#include "character/cmd.h"
#include "character/player.h"
#include "character/player_charge.h"
#include "client/hud_client.h"
#include "client/hud_takeover.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_readouts.h"
#include "hud/hud_state.h"
#include "hud/keyhelp.h"
#include "net/netmode.h"
#include "platform/platform.h"
#include "render/wavetable.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "wire/team_colour.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// The half-pixel shift lines texels up with pixels where pixel centres lie on whole coordinates,
// as in Direct3D 9. Both sets of texture coordinates get the same values.
GScreenVertex hudVertex(float x, float y, float z, uint32_t color, float u = 0, float v = 0) {
    return GScreenVertex{x - 0.5f, y - 0.5f, z, 1.0f, color, 0, u, v, u, v};
}

// Appends the quad (x1, y1)-(x2, y2) as two triangles of the list.
void hudQuad(GScreenVertex* v, uint16_t* idx, int32_t q, float x1, float y1, float x2, float y2, uint32_t color) {
    // Quad q takes vertices 4q to 4q + 3 and indices 6q to 6q + 5, so three quads need the 12 and
    // 18 entries that the callers declare. The corners run top left, top right, bottom right,
    // bottom left.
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
    // Exactly 1000 metres still shows as a number; the fixed text starts just above it.
    if (distance > (1000 << 16)) {
        std::snprintf(out, size_t(size), "%s", text_Get("Overlays", "VIRAVIV_DIST1KM"));
        return;
    }
    // The fraction is dropped, so 12.9 metres reads 12. Anything below one metre, negative values
    // included, reads 1.
    const int32_t metres = distance < 0x10000 ? 1 : distance >> 16;
    text_FormatData(out, size, text_Get("Overlays", "VIRAVIV_DIST"), "d", "%dm", metres);
}

void hud_FormatAmmo(int32_t ammoMode, int32_t clip, int32_t total, char* out, int32_t size) {
    // The buffer is made empty first, so a caller can test out[0] to learn that no count is shown;
    // size must be at least 1.
    out[0] = 0;
    if (total == -1 || ammoMode == -1) return;
    // Modes 0 and 1, or a clip of -1, show the total alone. In another mode a clip of 7 and a
    // total of 90 give "7/90".
    if (clip == -1 || ammoMode == 0 || ammoMode == 1) std::snprintf(out, size_t(size), "%d", total);
    else std::snprintf(out, size_t(size), "%d/%d", clip, total);
}

void hud_FormatClock(int32_t ticks, const char* label, char* out, int32_t size) {
    // The clock runs at 62 ticks a second, so a minute is 3720 ticks and an hour 223200. 230950
    // ticks give 1:02:05. The hours are not wrapped.
    std::snprintf(out, size_t(size), "%s %i:%02i:%02i", label ? label : "", ticks / 223200, ticks / 3720 % 60,
                  ticks / 62 % 60);
}

bool hud_PowerupShown(int32_t amount, int32_t stepCounter) {
    // From 40 up the model shows steadily. Below that it blinks: bits 3 and 4 of the counter are
    // both clear for 8 steps in 32, and it is hidden during those.
    return amount != 0 && (amount >= 40 || (stepCounter & 0x18) != 0);
}

// Cells fill downward through rows 4 to 7 and then move to the next column: with 5 models drawn
// before it, a model goes to column 1, row 5.
void hud_PowerupCell(int32_t drawnBefore, int32_t* column, int32_t* row) {
    *column = drawnBefore / 4;
    *row = 4 + drawnBefore % 4;
}

int32_t hud_TextLineAlpha(int32_t ticks) {
    // A line stays opaque until its last 186 ticks, 3 seconds at 62 a second, and then fades: 93
    // ticks left give 127.
    const int32_t v = int32_t(int64_t(ticks) * 255 / 186);
    return v <= 0 ? 0 : v > 255 ? 255 : v;
}

// ---- health ----

int32_t hud_HealthStateOf(int32_t fraction) { return fraction > 0xc000 ? 2 : fraction > 0x6fff ? 1 : 0; }

int32_t hud_GetHealthState(const DCB* object) {
    // Without an object or definition the answer is the healthy state, so nothing is marked as
    // hurt for want of data.
    if (!object || !object->def) return 2;
    // A definition without hit points counts as 1, which avoids a division by zero.
    const int32_t m = object->def->hp ? object->def->hp : 1;
    return hud_HealthStateOf(int32_t(int64_t(object->hit_points) * 65536 / m));
}

// The reverse of hud_GetHealthState: the hit points at the top of a state. For a maximum of 100,
// state 0 ends at 43, state 1 at 75, and state 2 or above at the full 100.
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
    // Taking 1 off first makes the end of the fade 255 instead of 256, so the step stays within a
    // byte.
    const int32_t x = f > 0 ? (f - 1) >> 8 : 0;
    // The value starts 255 above the rest level and sinks to it, and the cap hides the first part
    // of that fall. With rest 64, cap 200 and 100 fade ticks, it is 200 at the start, 192 after 50
    // ticks and 64 at the end. There is no lower limit here.
    const int32_t v = rest - x + 255;
    return v > cap ? cap : v;
}

int32_t hud_RoundPictures(int32_t rounds, int32_t perPicture) {
    // Adding 1 lets an odd last round show when a picture stands for two: 5 rounds give 3
    // pictures. With 5 to a picture, 4 rounds give 1 and 3 give none. A value of 1 or less means
    // one picture a round.
    return perPicture > 1 ? (rounds + 1) / perPicture : rounds;
}

int32_t hud_NameTagAlpha(int32_t metres) {
    // 460 is the span from 40 to 500 metres and 192 the fall from 255 to 63. At 270 metres this is
    // 230 * 192 / 460 = 96, an alpha of 159.
    int32_t b = (metres - 40) * 192 / 460;
    b = b < 0 ? 0 : b > 192 ? 192 : b;
    return 255 - b;
}

uint32_t hud_UsePromptColor(int32_t distance, bool clear) {
    // Both limits belong to the farther band: exactly 8 metres gives no prompt, and exactly 5
    // metres gives red.
    if (distance >= (8 << 16) || !clear) return 0;
    return distance < (5 << 16) ? 0xff00ff00u : 0xffff0101u;
}

float hud_PowerFraction(int32_t ticks) {
    // The factor is 1/93, so 46 ticks give about 0.49. Only the upper end is limited here;
    // hud_DrawPowerBarFraction also cuts off negative values.
    const float f = float(ticks) * 0.010752688f;
    return f > 1.0f ? 1.0f : f;
}

// ---- pictures and bars ----

void hud_DrawPicture(int32_t x, int32_t y, int32_t pictureWidth, int32_t pictureHeight, int32_t width, int32_t height,
                     GMaterial* material, uint32_t color) {
    // Picture slots that did not load have a null material and may be passed in as they are.
    if (!material) return;
    // The two corners are converted to screen pixels separately, so the size scales along with the
    // position.
    int32_t l = x, t = y, r = x + width, b = y + height;
    draw2d_ToScreen(&draw2d_State.screen, &l, &t);
    draw2d_ToScreen(&draw2d_State.screen, &r, &b);
    // The texture coordinates are drawn in by a twentieth of a texel on each side, which keeps
    // sampling off the picture's very edge. A size of 0 gives no inset instead of a division by
    // zero.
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
    // The quads are laid over one another in list order: the frame colour, black one pixel further
    // in, then the fill one pixel inside that. What stays visible is a one-pixel outline and a
    // black gap.
    hudQuad(v, idx, 0, float(x1), float(y1), float(x2), float(y2), frame);
    hudQuad(v, idx, 1, float(x1 + 1), float(y1 + 1), float(x2 - 1), float(y2 - 1), 0xff000000u);
    // The 4 is the two pixels kept free at each end: from 0 to 184, a half-full bar is 90 long.
    // The fraction is not limited here, so a value above 1 runs past the frame.
    const float len = float(x2 - x1 - 4) * fraction;
    // A centred bar grows both ways from the middle, otherwise the fill starts at the left.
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
    // The arms are a quarter of the box thick and stop an eighth short of its edges: in a 16 by 16
    // box, 4 by 12 and 12 by 4. They come after the white ground so that they lie on top of it.
    hudQuad(v, idx, 1, mx - w / 8, float(y1) + h / 8, mx + w / 8, float(y2) - h / 8, a | 0xff0000);
    hudQuad(v, idx, 2, float(x1) + w / 8, my - h / 8, float(x2) - w / 8, my + h / 8, a | 0xff0000);
    ghw_MaterialSelect(ghw_GetSysMaterial(2), flag ? 0x400000 : 0x700000);
    ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, v, 12, idx, 18);
}

void hud_DrawBarAt(int32_t key, int32_t fraction, const char* label, const char* top) {
    const int32_t* L = hud_State.layout.values;
    // key names the first of four layout values in a row: x, y, width and height.
    const int32_t cx = L[key], cy = L[key + 1];
    // The layout file may hold any numbers: every sum is kept within 32 bits.
    int32_t x = cx, y = cy, x2 = hud_Shift(cx, L[key + 2]), y2 = hud_Shift(cy, L[key + 3]);
    const Canvas2D* screen = &draw2d_State.screen;
    draw2d_ToScreen(screen, &x, &y);
    draw2d_ToScreen(screen, &x2, &y2);
    const uint32_t c = hud_State.color;
    draw2d_Rect(screen, x, y, x2, y2, 0, c);
    // The multiplication is done in 64 bits and hud_Shift narrows it back. The fraction is not
    // limited, so callers pass at most 0x10000.
    const int32_t fill = hud_Shift((int64_t(fraction) * (int64_t(x2) - x)) >> 16, 0);
    // The filled area runs from x + 1 to x + fill, so with a fill of 1 or less there is nothing to
    // paint.
    if (fill > 1)
        draw2d_FillRect(screen, hud_Shift(x, 1), hud_Shift(y, 1), hud_Shift(x, fill), hud_Shift(y2, -1), 0, c);
    // The texts are placed in canvas units: the fill's width converted back.
    const int32_t fillCanvas = screen->width > 0 ? hud_Shift(int64_t(fill) * 1024 / screen->width, 0) : 0;
    // The label is centred under the filled part, not the whole bar, so it moves left as the bar
    // empties: a fill 200 canvas units wide puts it 97 to the right of the bar's left edge.
    if (label)
        hud_DrawText(hud_Shift(cx, (int64_t(fillCanvas) + 1) / 2 - 3), hud_Shift(cy, int64_t(L[key + 3]) + 3), label, c,
                     DRAW2D_CENTER);
    if (top) hud_DrawText(cx, hud_Shift(cy, -15), top, c, DRAW2D_LEFT);
}

void hud_DrawDamageBar(int32_t fraction, int32_t hitPoints) {
    const char* label = text_Get("hud", "Hud_Malfunction");
    char points[16];
    std::snprintf(points, sizeof points, "%d", hitPoints);
    // A missing or empty text falls back to its key, so the bar keeps a label.
    hud_DrawBarAt(HL_HUDHLTHX, fraction, label && label[0] ? label : "Hud_Malfunction", points);
    framerep_Note(FDRAW_HUD, "health", points, hitPoints);
}

void hud_DrawPowerBarFraction(float fraction) {
    // The limit comes before both uses, so the percentage and the fill agree. The percentage is
    // cut, not rounded: 0.999 reads 99%.
    fraction = fraction < 0 ? 0 : fraction > 1.0f ? 1.0f : fraction;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%c", int32_t(fraction * 100.0f), '%');
    hud_DrawBarAt(HL_HUDPWRX, int32_t(fraction * 65536.0f), nullptr, percent);
    framerep_Note(FDRAW_HUD, "power", percent, int32_t(fraction * 100.0f));
}

void hud_DrawPowerBar() {
    DCB* player = localperson_State.object;
    const int32_t start = player_ChargeStartTick();
    // A start tick of 0 means no charge is under way. The slot is tested before wpn_HasAmmo is
    // called with it.
    if (!player || !hud_Status.weapon || !start || !hud_Status.slot || !wpn_HasAmmo(hud_Status.slot, player)) return;
    hud_DrawPowerBarFraction(hud_PowerFraction(world_State.tickCount - start));
}

// ---- the fading pictures ----

namespace {

// These index hud_State.fadeStart, so the clip, the icon and the stance fade independently.
enum { kFadeClip, kFadeIcon, kFadeStance };
// This pointer is compared with the current weapon's and not read through. A different value
// restarts the icon's fade.
const void* g_hudIconWeapon = nullptr;

// The fade's step x after `since` ticks (0 on the first frame), or -1 for a fade time of 0.
int32_t hudFadeStep(int32_t since, int32_t fadeTicks) {
    if (fadeTicks <= 0) return -1;
    const int32_t e = since < 0 ? 0 : since > fadeTicks ? fadeTicks : since;
    const int32_t f = int32_t(int64_t(e) * 65536 / fadeTicks);
    // The step counts how far the brightness has fallen, from 0 to 255; callers subtract it from
    // their own rest level plus 255.
    return f > 0 ? (f - 1) >> 8 : 0;
}

}  // namespace

// A null weapon gives an empty look whose null materials draw nothing. A shared clip in category 2
// with rank 3 gets the key 100 + 50 + 3 = 153; neighbouring categories stay apart while ranks are
// below 25.
HudWeaponLook hud_LookOf(const WeaponDef* w) {
    HudWeaponLook look{};
    if (!w) return look;
    look.id = w;
    // Weapons with their own clip are told apart by their slot; shared clips by their number.
    look.clipKey = w->clipSlot ? w->clipSlot : 100 + w->category * 25 + w->rank;
    look.ammoClass = w->ammoClass;
    // The definition keeps its loaded pictures in place (an empty slot draws nothing).
    look.clip = w->clipPicture;
    look.rounds = w->roundsPicture;
    look.icon = w->hudIcon;
    for (int32_t i = 0; i < 2; ++i) look.clipPos[i] = w->clipPictureValues[i];
    for (int32_t i = 0; i < 4; ++i) look.roundPos[i] = w->roundsPictureValues[i];
    look.perPicture = w->roundsPictureValue5;
    return look;
}

int32_t hud_DrawClipPicturesOf(const HudWeaponLook& w, int32_t ammoMode, int32_t clip, int32_t total, int32_t tick) {
    // This return comes before the fade state is touched, so a weapon without counts does not
    // disturb the remembered clip.
    if (total == -1 || clip == -1) return -1;
    int32_t* seen = hud_State.fadeSeen;
    // The clip count is not among the compared values, so a change in it alone does not restart
    // the fade.
    if (seen[0] != w.clipKey || seen[1] != total || seen[2] != w.ammoClass) {
        seen[0] = w.clipKey, seen[1] = total, seen[2] = w.ammoClass;
        hud_State.fadeStart[kFadeClip] = tick;
    }
    const HudLayout& L = hud_State.layout;
    const int32_t x = hudFadeStep(tick - hud_State.fadeStart[kFadeClip], L.fadeTicks);
    if (x < 0) return -1;
    const int32_t dx = L.values[HL_HUDCLIPDX], dy = L.values[HL_HUDCLIPDY];
    // The clip picture keeps the base alpha; the fade applies to the round pictures alone.
    if (w.clip.material)
        hud_DrawPicture(w.clipPos[0] + dx, w.clipPos[1] + dy, w.clip.width, w.clip.height, w.clip.width, w.clip.height,
                        w.clip.material, uint32_t(L.baseAlpha & 0xff) << 24 | 0xffffff);
    if (w.clip.material) framerep_Note(FDRAW_HUD, "clip", "", clip);
    // The result is 0 and not -1 here, since the clip picture may already have been drawn.
    if (!w.rounds.material) return 0;
    const int32_t rest = L.baseAlpha, cap = L.highAlpha;
    const int32_t v = rest - x + 255;
    const uint32_t alpha = uint32_t(v > cap ? cap : v < 0 ? 0 : v) & 0xff;
    // In mode 1 the pictures count the total instead of the clip.
    const int32_t k = hud_RoundPictures(ammoMode == 1 ? total : clip, w.perPicture);
    // Picture i lies i steps from the first: with a first x of 100 and a step of 6, the third is
    // at 112 before the layout offset. A negative k draws nothing and is returned as 0.
    for (int32_t i = 0; i < k; ++i)
        hud_DrawPicture(w.roundPos[0] + dx + i * w.roundPos[2], w.roundPos[1] + dy + i * w.roundPos[3], w.rounds.width,
                        w.rounds.height, w.rounds.width, w.rounds.height, w.rounds.material, alpha << 24 | 0xffffff);
    framerep_Note(FDRAW_HUD, "rounds", "", k < 0 ? 0 : k);
    return k < 0 ? 0 : k;
}

int32_t hud_DrawWeaponIconOf(const HudWeaponLook& w, int32_t tick) {
    // The change is recorded even if the new weapon has no icon, so its time still counts from the
    // switch.
    if (w.id != g_hudIconWeapon) {
        g_hudIconWeapon = w.id;
        hud_State.fadeStart[kFadeIcon] = tick;
    }
    const HudLayout& L = hud_State.layout;
    const int32_t x = hudFadeStep(tick - hud_State.fadeStart[kFadeIcon], L.fadeTicks);
    if (x < 0 || !w.icon.material) return -1;
    // The icon settles halfway between the base and high alphas: with 100 and 200 it starts at the
    // cap of 200 and comes to rest at 150.
    const int32_t v = (L.baseAlpha + L.highAlpha) / 2 - x + 255;
    const int32_t alpha = (v > L.highAlpha ? L.highAlpha : v < 0 ? 0 : v) & 0xff;
    hud_DrawPicture(L.values[HL_HUDWPNICON], L.values[HL_HUDWPNICON + 1], w.icon.width, w.icon.height, w.icon.width,
                    w.icon.height, w.icon.material, uint32_t(alpha) << 24 | 0xffffff);
    framerep_Note(FDRAW_HUD, "icon", "", alpha);
    return alpha;
}

// The current stance is drawn in the health colour and the one before it fades out over it. All
// five pictures must be loaded, or nothing is drawn and the remembered stance stays unchanged.
uint32_t hud_DrawStanceOf(const HudPictureSlot* const pictures[kHudStances], int32_t stance, int32_t health,
                          int32_t tick) {
    const HudLayout& L = hud_State.layout;
    if (L.fadeTicks <= 0) return 0;
    for (int32_t i = 0; i < kHudStances; ++i)
        if (!pictures[i] || !pictures[i]->material) return 0;
    if (stance < 0 || stance >= kHudStances) return 0;
    // The colours are stored from healthy to badly hurt, the reverse of the health states, hence
    // the subtraction: state 2 takes entry 0.
    const uint32_t rgb = L.stanceColor[2 - hud_HealthStateOf(health)] & 0xffffff;
    if (stance != hud_State.stanceCurrent) {
        hud_State.stancePrevious = hud_State.stanceCurrent;
        hud_State.stanceCurrent = stance;
        hud_State.fadeStart[kFadeStance] = tick;
    }
    const int32_t x = hudFadeStep(tick - hud_State.fadeStart[kFadeStance], L.fadeTicks);
    const int32_t bright = L.baseAlpha - x + 255;
    const uint32_t color = uint32_t(bright > 255 ? 255 : bright < 0 ? 0 : bright) << 24 | rgb;
    const HudPictureSlot& p0 = *pictures[0];
    const int32_t side = p0.width > p0.height ? p0.width : p0.height;
    if (side <= 0) return 0;
    // A 16.16 scale that makes the longer side of picture 0 reach 128 canvas units. A 64 by 32
    // picture gets 2.0, becomes 128 by 64, and is moved down 32 to centre it.
    const int64_t s = int64_t(128) * 65536 / side;
    const int32_t w0 = int32_t(p0.width * s >> 16), h0 = int32_t(p0.height * s >> 16);
    if (w0 > 128 || h0 > 128) return 0;
    const int32_t ox = (128 - w0) / 2, oy = (128 - h0) / 2;
    // Picture 0 sets the scale and centring for all the stances, so they keep their sizes and
    // places relative to one another; each adds its own layout offset.
    auto drawOne = [&](int32_t index, uint32_t c) {
        const HudPictureSlot& p = *pictures[index];
        const HudPlacedPicture& at = L.stance[index];
        hud_DrawPicture(L.values[HL_HUDSTANCEPOS] + at.x + ox, L.values[HL_HUDSTANCEPOS + 1] + at.y + oy, p.width,
                        p.height, int32_t(p.width * s >> 16), int32_t(p.height * s >> 16), p.material, c);
    };
    drawOne(hud_State.stanceCurrent, color);
    framerep_Note(FDRAW_HUD, "stance", L.stance[hud_State.stanceCurrent].name, hud_State.stanceCurrent);
    // The old stance is drawn at a quarter of what is left of the fade: at step 55 its alpha is
    // 200 / 4 = 50. At step 255 it is gone.
    if (255 - x > 0) drawOne(hud_State.stancePrevious, uint32_t((255 - x) / 4) << 24 | rgb);
    return color;
}

void hud_DrawClipPictures() {
    const HudStatus& s = hud_Status;
    if (!s.weapon) return;
    hud_DrawClipPicturesOf(hud_LookOf(s.weapon), s.weaponMode, s.rounds, s.magazines, world_State.tickCount);
}

void hud_DrawWeaponIcon() {
    if (!hud_Status.weapon) return;
    hud_DrawWeaponIconOf(hud_LookOf(hud_Status.weapon), world_State.tickCount);
}

void hud_DrawStance() {
    const HudPictureSlot* pictures[kHudStances];
    // A name that is not found gives a null entry, which hud_DrawStanceOf checks for.
    for (int32_t i = 0; i < kHudStances; ++i) pictures[i] = hud_FindPicture(hud_State.layout.stance[i].name);
    hud_DrawStanceOf(pictures, hud_Status.stance, hud_Status.health, world_State.tickCount);
}

// ---- prompts and status lines ----

uint32_t hud_RoomPromptColor(uint32_t milliseconds) {
    // The phase advances 32768 a second and wraps at 65536, which makes the 2-second cycle; 500
    // milliseconds give 16384, a quarter of it. The product is formed in 64 bits so that a large
    // time does not overflow.
    const int32_t phase = int32_t((uint64_t(milliseconds) * 256 / 1000 * 128) & 0xffff);
    const int32_t p = wave_Shared().Sample(2, phase);
    // The sample is scaled to 175 steps above a floor of 80: a sample of 0x8000 gives an alpha of
    // 167.
    return uint32_t((p * 175 >> 16) + 80) << 24 | 0xff0101u;
}

void hud_DrawRoomPrompt() {
    if (!hud_Status.roomOffered) return;
    const uint32_t c = hud_RoomPromptColor(plat_Milliseconds());
    const int32_t* L = hud_State.layout.values;
    char binding[64];
    binding[0] = 0;
    // Inside the loop c is the command and hides the colour of the same name; after the loop c is
    // the colour again. Without a matching command the binding stays empty and the picture is
    // drawn alone.
    for (const CommandDef& c : cmd_State.table)
        if (c.number == CMD_AUTO_TAKEDOWN) {
            keyhelp_FormatBinding(&c, binding, sizeof binding);
            break;
        }
    if (binding[0]) hud_DrawText(L[HL_roomtktxtpos], L[HL_roomtktxtpos + 1], binding, c, DRAW2D_LEFT);
    if (const HudPictureSlot* p = hud_FindPicture("H_roomtd.tga"))
        hud_DrawPicture(L[HL_roomtkpos], L[HL_roomtkpos + 1], p->width, p->height, p->width, p->height, p->material, c);
    framerep_Note(FDRAW_HUD, "room", binding);
}

const char* hud_TeamStatusKey(int32_t gameType, int32_t team, uint32_t sideFlags, uint32_t* color,
                              const char** second) {
    *second = nullptr;
    // This return leaves the colour unwritten, so the caller has to give it a value first, as
    // hud_DrawTeamStatus does.
    if (gametype_IsFreeForAll(gameType)) return nullptr;
    struct Line {
        const char* key;
        uint32_t color;
    };
    // The table is built on the first call, so the two colours from mp_TeamColour are fetched once
    // and kept.
    static const Line kLines[5] = {{"strcli19", 0xff00ff00u},
                                   {"strcli05", 0xffa0c0ffu},
                                   {"strcli06", 0xffff0101u},
                                   {"strcli17", mp_TeamColour(3, 0)},
                                   {"strcli18", mp_TeamColour(4, 0)}};
    const char* key = "strcli01";
    *color = hud_State.color;
    // A team outside 0 to 4 keeps the key "strcli01" and the HUD colour set above.
    if (team >= 0 && team < 5) key = kLines[team].key, *color = kLines[team].color;
    // Bit 1 is tested first and wins when both side flags are set; with neither, there is no
    // second text.
    if (gameType == GAMETYPE_ATTACK_AND_DEFEND)
        *second = (sideFlags & 2) ? "strcli20" : (sideFlags & 1) ? "strcli21" : nullptr;
    return key;
}

void hud_DrawTeamStatus() {
    const DCB* player = localperson_State.object;
    if (!server_IsNetworked() || !player) return;
    uint32_t color = 0;
    const char* second = nullptr;
    const char* key = hud_TeamStatusKey(client_GetGameType(), player->side, client_GetSideFlags(), &color, &second);
    if (!key) return;
    const int32_t* L = hud_State.layout.values;
    const char* text = text_Get("client", key);
    hud_DrawText(L[HL_HUDTEAMXY], L[HL_HUDTEAMXY + 1], text, color, DRAW2D_LEFT);
    // The second text starts 5 units after the measured end of the first, so it follows along when
    // a translation is longer or shorter.
    if (second)
        hud_DrawText(L[HL_HUDTEAMXY] + hud_TextWidth(text) + 5, L[HL_HUDTEAMXY + 1], text_Get("client", second), color,
                     DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "team", text, player->side);
}

const char* hud_TakeoverKey(int32_t kind, bool spawnPoint, const char** fallback) {
    struct Row {
        const char *key, *text;
    };
    static const Row kRows[3][2] = {
        {{"VIRAVIV_TAKINGOVERBLD", "!Taking over building"}, {"VIRAVIV_TAKINGOVERBLDPSP", "!Taking over building PSP"}},
        {{"VIRAVIV_TAKINGOVERVEH", "!Taking over vehicle"}, {"VIRAVIV_TAKINGOVERVEHPSP", "!Taking over vehicle PSP"}},
        {{"VIRAVIV_TAKINGOVEROBJ", "!Taking over object"}, {"VIRAVIV_TAKINGOVERPSP", "!Taking over spawn point"}}};
    // Any kind other than 5 and 1 takes the general object row, including the -1 that
    // hud_DrawTakeover passes when there is no definition.
    const Row& r = kRows[kind == 5 ? 0 : kind == 1 ? 1 : 2][spawnPoint ? 1 : 0];
    *fallback = r.text;
    return r.key;
}

void hud_DrawTakeover() {
    ClientTakeover t{};
    // The test for a total of 0 also guards the division that gives the bar's fraction.
    if (!client_GetTakeover(&t) || t.total == 0) return;
    const uint32_t c = t.team == 1 ? 0xffa0c0ffu : t.team == 2 ? 0xffff0101u : hud_State.color;
    // The corners are canvas units and are converted first, because hud_DrawBarFrame works in
    // screen pixels. The text below stays in canvas units, 2 under the bar.
    int32_t l = 16, top = 180, r = 200, b = 196;
    draw2d_ToScreen(&draw2d_State.screen, &l, &top);
    draw2d_ToScreen(&draw2d_State.screen, &r, &b);
    hud_DrawBarFrame(l, top, r, b, c, c, float(t.elapsed) / float(t.total), 0);
    // The object can be missing while the take-over is still reported; the bar is then drawn with
    // the general object text.
    const ItemDef* def = t.object ? t.object->def : nullptr;
    const char* fallback = nullptr;
    const char* key =
        hud_TakeoverKey(def ? def->category : -1, def && (def->attributes & ITEMATTR_SPAWNPOINT), &fallback);
    hud_DrawText(16, 196 + 2, text_GetOr("Overlays", key, fallback), c, DRAW2D_LEFT);
    framerep_Note(FDRAW_HUD, "takeover", text_GetOr("Overlays", key, fallback), t.elapsed);
}
