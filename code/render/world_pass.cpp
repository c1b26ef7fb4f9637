// The world pass and the drawing of one object.
#include "render/world_pass.h"

#include <cmath>
#include <cstring>

#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "particles/pfx.h"
#include "platform/gfxdev.h"
#include "render/optics.h"
#include "render/render_state.h"
#include "render/render_util.h"
#include "render/scar.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/trn_view.h"
#include "render/visibility.h"
#include "render/water.h"
#include "render/wreck.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/itemdef.h"
#include "world/query.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// The world pass draws at full graphics detail (0..2) and water detail (0..3), and no capture
// runs.
constexpr int32_t kDetailLevel = 2;
constexpr int32_t kWaterDetail = 3;
// Being 0, this makes lodScaleNow take the formula and not the fixed capture scale.
constexpr int32_t kCaptureFlags = 0;

// Values of the object being drawn: its level blend and side, the water line's matrix and
// whether it is in use, the destruction faders (16.16; the sixth is the overall fader) and the
// draw callback of the building being drawn (render_DrawPlayerInBuilding while buildings draw).
float g_lodBlend = 0.0f;
// Set by render_DrawObject just before it draws the level.
uint8_t g_objectSide = 0;
// Cleared by render_World and set by render_WorldLight; while it is 0, pushWaterLine does nothing.
int32_t g_waterLineFlag = 0;
float g_waterLineMatrix[16] = {};
// Overwritten by each render_UpdateDestroyFaders call, so it describes the last object updated.
int32_t g_destroyFader[6] = {};
void (*g_buildingDrawHook)(DCB*) = nullptr;

// The world step counter the destruction transition counts in.
int32_t worldStep() { return world_State.stepCount; }

// Last frame's shadow figures and this frame's running counters.
int32_t g_shadowVertices = 0, g_shadowPasses = 0;

// Gathers the silhouette casters that shadow the object, from its render-space position (-y, z, x).
bool collectReceiver(const DCB* o) {
    const float p[3] = {-o->pos[1] * kRenderUnitsPerFix, o->pos[2] * kRenderUnitsPerFix,
                        o->pos[0] * kRenderUnitsPerFix};
    return shadow_CollectForReceiver(p, o->radius * kRenderUnitsPerFix) != 0;
}

// The next gathered caster, or null when none is left.
DCB* nextCaster() {
    // Each call moves on through the set gathered by collectReceiver, so a caller has to gather
    // first and then loop until null.
    DCB* caster = nullptr;
    int32_t lit = 0;
    return shadow_NextForReceiver(&caster, &lit) ? caster : nullptr;
}

float lodScaleNow() {
    int32_t left = 0, top = 0, right = 639, bottom = 479;
    ghw_GetViewport(&left, &top, &right, &bottom);
    // The viewport edges are inclusive, hence the + 1: 0..639 is 640 pixels wide and gives a scale
    // of 1.0 at detail 2.
    return render_ComputeLodScale(kDetailLevel, right - left + 1, kCaptureFlags);
}

// Builds the matrix that pushWaterLine hands out. It depends on the current view and water height,
// so both passes rebuild it before they draw.
void buildWaterLine() {
    MatrixF w{};
    w.m[1][0] = 1.0f;
    // With row vectors the first output is the render-space height less the water height plus 0.5.
    // For water at 10.0, a point at height 10 gives 0.5 and one at 12 gives 2.5.
    w.m[3][0] = 0.5f - float(env_State.waterHeight) / 65536.0f;
    w.m[3][3] = 1.0f;
    const MatrixF inv = math_InvertF(&view_State.current.float_matrix);
    const MatrixF m = math_MultiplyF(&inv, &w);
    std::memcpy(g_waterLineMatrix, &m, sizeof g_waterLineMatrix);
}

// A true result means that a state was pushed, and the caller must then call r3d_PopState after
// drawing.
bool pushWaterLine(bool below) {
    if (!g_waterLineFlag || !below) return false;
    MatrixF m;
    std::memcpy(&m, g_waterLineMatrix, sizeof m);
    r3d_PushStateWaterLine(&m);
    return true;
}

// Selects lights by the axis-aligned cube that encloses the object's sphere, in 16.16 world
// coordinates.
void selectLightsAround(const DCB* o) {
    const int32_t r = o->radius;
    const int32_t lo[3] = {o->pos[0] - r, o->pos[1] - r, o->pos[2] - r};
    const int32_t hi[3] = {o->pos[0] + r, o->pos[1] + r, o->pos[2] + r};
    light_SelectNearest(lo, hi);
}

float colourFraction(uint32_t colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

// Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The top byte is ignored
// and the fourth component is fixed at 1.
void fill(float out[4], uint32_t colour) {
    out[0] = colourFraction(colour, 16), out[1] = colourFraction(colour, 8), out[2] = colourFraction(colour, 0),
    out[3] = 1.0f;
}

// Night vision turns the two hemisphere colours into a dim green-free grey from the ground tint.
void nightVision(SceneLightSetup& s, uint32_t first, uint32_t second, float tintFactor) {
    const uint32_t tint = env_State.groundTint.current;
    const uint32_t colours[2] = {first, second};
    float* outs[2] = {s.sky, s.ground};
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            // The tint enters as a byte, not a fraction: a full channel of 255 at factor 0.0015625
            // adds about 0.4 to a quarter of the original colour.
            outs[i][c] = 0.25f * colourFraction(colours[i], shift) + tintFactor * float((tint >> shift) & 0xFF);
        }
}

// Common end of the three light setups: `first` becomes the sky colour and `second` the ground
// colour. The ambient colour stays black from the zero initialisation.
void setLights(bool sunOn, float sunScale, uint32_t first, uint32_t second, float tintFactor) {
    SceneLightSetup s{};
    s.sunOn = sunOn;
    float sun[4];
    fill(sun, env_State.sun.current);
    for (int c = 0; c < 3; ++c) s.sun[c] = sun[c] * sunScale;
    fill(s.sky, first);
    fill(s.ground, second);
    // Has to follow the two fills, since it overwrites the sky and ground colours they wrote.
    if (optics_NightVisionOwnCamera()) nightVision(s, first, second, tintFactor);
    s.ambient[3] = s.sky[3] = s.ground[3] = 1.0f;
    r3d_SetSceneLights(s);
}

bool hasLevelDraw(const ModelNode* m, int32_t level) {
    // The count is tested first, so a level the model does not have is not looked up.
    return level < model_LevelCount(m) && model_GetLevelDraw(m, level) != nullptr;
}

void drawLevel(DCB* o, ModelNode* model, int32_t apparent, int32_t result) {
    const LevelChoice c = render_ChooseLevel(model, apparent, render_State.lodScale);
    if (c.level < 0) return;
    // Published before the draw call, because the draw functions do not get the blend as an
    // argument.
    g_lodBlend = c.blend;
    const ModelDrawFn draw = model_GetLevelDraw(model, c.level);
    RenderModel* level = model->renderModels[c.level];
    if (!level || !draw) return;
    // The result is an integer carried in a pointer parameter, not an address.
    void* arg = reinterpret_cast<void*>(intptr_t(result));
    // An item type's own draw function takes precedence, yet the level must still have a draw
    // function of its own to get this far.
    if (o->def && o->def->draw) o->def->draw(level, arg, o, c.level);
    else draw(level, arg, o, c.level);
}

float blendBetween(int32_t v, int32_t lower, int32_t upper) {
    // Equal thresholds would divide by zero, so they count as unblended.
    return upper == lower ? 0.0f : float(v - lower) / float(upper - lower);
}

}  // namespace

float render_ComputeLodScale(int32_t detail, int32_t viewWidth, int32_t capture) {
    if (capture) return 4.0f;
    if (viewWidth <= 0) viewWidth = 640;
    // Narrower views raise the scale: detail 2 at 320 pixels gives 1.0 * 2 = 2.0.
    return (float(detail) * 0.33f + 0.34f) * (640.0f / float(viewWidth));
}

LevelChoice render_ChooseLevel(const ModelNode* model, int32_t apparentSize, float lodScale) {
    const double scaled = std::trunc(double(apparentSize) * double(lodScale));
    // Converting a double outside the int32_t range is undefined, so huge sizes are clamped to the
    // limits first.
    const int32_t v = int32_t(scaled > 2147483647.0 ? 2147483647.0 : scaled < -2147483648.0 ? -2147483648.0 : scaled);
    if (v <= 0xC000 || !model) return {-1, 0};
    int32_t t[4];
    for (int i = 0; i < 4; ++i) t[i] = model_LevelThreshold(model, i);
    if (v > t[0] || model_LevelCount(model) <= 1) return {0, 0};
    // With thresholds 8, 4, 2 and 1, a scaled size of 5 picks level 1 with a blend of (5 - 4) / (8
    // - 4) = 0.25.
    if (v > t[1]) return {1, blendBetween(v, t[1], t[0])};
    if (v > t[2]) return {2, blendBetween(v, t[2], t[1])};
    // A size at or below the last threshold still draws: it takes level 3 if that has a draw
    // function, or else the coarsest level that has one, down to level 0.
    if (v > t[3] || hasLevelDraw(model, 3)) return {3, blendBetween(v, t[3], t[2])};
    if (hasLevelDraw(model, 2)) return {2, blendBetween(v, t[2], t[1])};
    if (hasLevelDraw(model, 1)) return {1, blendBetween(v, t[1], t[0])};
    return {0, 0};
}

float render_ComputeDestroyFaders(int32_t t, int32_t steps, int32_t stagger, int32_t faders[6]) {
    const int32_t b = steps ? steps : 50, s = stagger ? stagger : 25;
    auto fix = [](double x) { return int32_t((x < 0 ? 0 : x > 1 ? 1 : x) * 65536.0); };
    // With the defaults of 50 and 25, t = 60 gives faders of 1, 0.7, 0.2, 0 and 0, while the
    // overall fader is 60 / 150 = 0.4. The last fader and the overall one both reach 1 at t = 150.
    for (int k = 0; k < 5; ++k) faders[k] = fix(double(t - k * s) / b);
    const double overall = double(t) / (double(b) + 4.0 * s);
    faders[5] = fix(overall);
    return float(overall);
}

float render_UpdateDestroyFaders(DCB* o) {
    // Cleared first, so that the early return below leaves all six faders at zero.
    std::memset(g_destroyFader, 0, sizeof g_destroyFader);
    const int32_t now = worldStep();
    // A pending delay is used up once: the first call after it has run out clears it and restarts
    // death_tick at the current step. The faders therefore count from that call, not from the
    // death itself, and calling this function can change the object.
    if (o->destroy_timing) {
        if (now - o->death_tick < o->destroy_timing) return 0;
        o->destroy_timing = 0;
        o->death_tick = now;
    }
    const ItemDef* d = o->def;
    return render_ComputeDestroyFaders(now - o->death_tick, d ? d->destroy_timing[1] : 0, d ? d->destroy_timing[2] : 0,
                                       g_destroyFader);
}

float render_WreckBurnFraction(DCB* o) {
    // No object counts as fully burnt out.
    if (!o) return 1.0f;
    const float f = render_UpdateDestroyFaders(o);
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

float render_FadeStrength(int32_t kind, float distance, int32_t foliage, bool* inBand) {
    float start = 400, range = 600, strength = 0.4f;
    // These kinds fade nearest and strongest; the next group lies between them and the defaults
    // above.
    if (kind == 14 || (kind >= 60 && kind <= 67)) {
        start = 80, range = 120, strength = 0.85f;
    } else if (kind == 13 || (kind >= 52 && kind <= 59)) {
        start = 200, range = 400, strength = 0.7f;
    }
    *inBand = distance >= start;
    // At exactly the start distance the band counts as reached although the strength is still 0.
    if (!*inBand) return 0;
    const float l = std::fmin(1.0f, (distance - start) / range);
    // Runs from 0.2 with no foliage to 1.0 with all eight points, which keeps the sine within its
    // first quarter wave. For kind 14 at distance 140 with 8 points, l is 0.5 and the result is
    // about 0.707 * 0.85 = 0.6.
    const float h = 0.1f * float(2 + foliage);
    return std::sin(l * h * 1.570795f) * strength;
}

bool render_CameraUnderwater(int32_t cameraZ, int32_t waterHeight) {
    // A camera exactly at the surface counts as under water.
    return waterHeight != 0 && cameraZ <= waterHeight;
}

void render_SetOutdoorLight() { setLights(true, 1.0f, env_State.sky.current, env_State.ambient.current, 0.0015625f); }

// Indoors the sun is off, and the ceiling and floor colours stand in for sky and ambient.
void render_SetIndoorLight() { setLights(false, 1.0f, env_State.ceiling.current, env_State.floor.current, 0.0015625f); }

void render_SetObjectLight(DCB* o, int32_t shade) {
    // Counts quarters of sunlight. Three rays are tested at most, so at least one quarter remains;
    // an object without neighbours skips the tests and keeps all four.
    int32_t n = 4;
    if (o && o->neighbour_count) {
        int32_t from[3] = {o->pos[0], o->pos[1], o->pos[2] + o->bounds_centre[2]};
        // The rays start at the height of the bounds' centre and a quarter of a unit above and
        // below it, so partial cover dims the sun in steps.
        for (int32_t dz : {0, 0x4000, -0x4000}) {
            const int32_t a[3] = {from[0], from[1], from[2] + dz};
            // All rays share one fixed direction, 50 units along -x and 100 up, whatever the sun's
            // position.
            const int32_t b[3] = {a[0] - (50 << 16), a[1], a[2] + (100 << 16)};
            if (!query_LineOfSight(o, o, a, b, 0, 0, nullptr)) --n;
        }
    }
    // A shade of 65536 halves the sun. With two rays blocked as well, the scale is 2 / 4 * 0.5 =
    // 0.25.
    const float k = float(n) / 4.0f * (1.0f - float(shade) / 131072.0f);
    setLights(true, k, env_State.sky.current, env_State.ambient.current, 0.0025f);
}

void render_DrawTintQuad(ViewFrustum*, uint32_t colour, uint32_t alpha) {
    // The alpha is combined into the top byte by OR, so `colour` must arrive with that byte clear.
    render_DrawFade(static_cast<Canvas2D*>(nullptr), 0, 0, colour | alpha << 24, 2);
}

void render_DrawObject(DCB* o, int32_t apparent, int32_t result) {
    if (!o) return;
    ModelNode* model = (o->flags & DCB_SHOW_DEAD) && o->model_dead ? o->model_dead : o->model;
    // For player slots this replaces the choice made above between live and dead model.
    if (o->flags & DCB_PLAYER_SLOT) model = dcb_ChooseModel(o);
    if (!model) return;
    if ((o->flags & DCB_SHOW_DEAD) && o->model_husk_final) {
        // Called before the step difference is taken, because it may restart death_tick. It also
        // sets the faders for the draws that follow.
        const float f = render_UpdateDestroyFaders(o);
        const ItemDef* d = o->def;
        const float duration = d ? d->husk_swap_at : 0, delay = d ? d->husk_swap_at_sec : 0;
        const int32_t t = worldStep() - o->death_tick;
        // A nonzero delay times the change in steps: with a delay of 30 and a duration of 10,
        // steps 30 to 39 draw the husk along with the dead model and step 40 replaces it. With no
        // delay, the overall fader decides, and `duration` is then the fraction at which the husk
        // appears.
        if (delay != 0) {
            if (float(t) >= delay) {
                if (float(t) - delay < duration) {
                    render_DrawHuskModel(o, apparent, result);
                } else {
                    // The husk becomes the dead model for good. Clearing the pointer keeps this
                    // block from running again, and updating `model` lets this same call draw the
                    // new one.
                    o->model_dead = o->model_husk_final;
                    o->model_husk_final = nullptr;
                    model = o->model_dead;
                }
            }
        } else if (f >= 1.0f) {
            o->model_dead = o->model_husk_final;
            o->model_husk_final = nullptr;
            model = o->model_dead;
        } else if (f >= duration) {
            render_DrawHuskModel(o, apparent, result);
        }
    }
    g_objectSide = o->side;
    drawLevel(o, model, apparent, result);
    // People note themselves from their own drawer (which may skip the one seen from its eyes); an
    // object drawn in several passes is noted once.
    if (framerep_State.enabled && dcb_Category(o) != ITEM_PERSON &&
        render_ChooseLevel(model, apparent, render_State.lodScale).level >= 0)
        framerep_NoteOnce(o, FDRAW_OBJECT, o->def ? o->def->name : "", model->name, model->placeholderTextures);
    // Chosen again from the same inputs as in drawLevel, so the marks go with the level just
    // drawn, or get -1 when the object is too small.
    scar_DrawObject(o, render_ChooseLevel(model, apparent, render_State.lodScale).level);
}

void render_DrawHuskModel(DCB* o, int32_t apparent, int32_t result) {
    ModelNode* husk = o->model_husk_final;
    if (!husk) return;
    drawLevel(o, husk, apparent, result);
    if (husk->lightPointCount) sky_DrawGlowSprites(o, husk);
}

void render_DrawPlayerInBuilding(DCB* building) {
    DCB* player = dcb_State.listenerObject;
    if (!player || !building) return;
    DCB* b = nullptr;
    // The top 12 bits are an index into the decorations, and the low 16 bits must not all be zero
    // for it to count: 0x00300001 names decoration 3.
    const uint32_t w = uint32_t(player->volume_hits[0]);
    if ((w & 0xFFFF) && dcb_Arrays.decorations && int32_t(w >> 20) < dcb_Arrays.decorationCount)
        b = &dcb_Arrays.decorations[w >> 20];
    // The player is drawn when attached to this building or standing inside it, with a fixed
    // apparent size of 200.0 in place of a measured one.
    if (player->parent == building || b == building) render_DrawObject(player, 200 << 16, 0);
}

// Prepares the lighting only; the caller draws the object afterwards. A nonzero volume word
// selects the indoor light and the building's own light filter, while zero selects sunlight dimmed
// by neighbours and terrain shadow.
void render_DrawAttachedObject(DCB* o) {
    const uint32_t w = uint32_t(o->volume_hits[0]);
    if (w) {
        const int32_t index = int32_t(w >> 20);
        DCB* b =
            dcb_Arrays.decorations && index < dcb_Arrays.decorationCount ? &dcb_Arrays.decorations[index] : nullptr;
        if (b && b->model) {
            render_SetIndoorLight();
            // Bits 12 to 16 of the word go along with the building, narrowing the filter further
            // than the 0 that render_DrawBuildings passes.
            light_SetOwnerFilter(b, int32_t((w >> 12) & 31));
        }
    } else {
        render_SetObjectLight(o, trn_ShadowFactor(o->pos[0], o->pos[1], o->pos[2]));
        light_SetOwnerFilter(nullptr, 0);
    }
    selectLightsAround(o);
}

void render_DrawBuildings() {
    render_State.hiddenCells = 0;
    render_SetOutdoorLight();
    r3d_SetDrawAlpha(1.0f);
    VisibilityState& v = render_State.vis;
    for (int32_t e = 0; e < v.buildingCount; ++e) {
        DrawListEntry& entry = v.buildings[e];
        DCB* b = entry.object;
        if (!b) continue;
        // The pointer difference is the building's index, so entries of this list must point into
        // the decorations array.
        uint32_t word = render_VisibilityWord(int32_t(b - dcb_Arrays.decorations));
        const int32_t cells = b->def ? b->def->cell_count : 0;
        // Bits beyond the building's cells are set so that they never count as hidden. With 3
        // cells and word 5, the word becomes 0xFFFFFFFD and only bit 1 is hidden. A count of 32 is
        // left out because shifting by the full width is undefined.
        if (cells > 0 && cells < 32) word |= ~((1u << cells) - 1);
        light_SetOwnerFilter(b, 0);
        const int32_t passes = entry.hasPortals ? 2 : 1;
        for (int32_t pass = 0; pass < passes; ++pass) {
            // Without portals, one pass draws all visible cells in outdoor light. With portals,
            // the first pass leaves only cell 0, in outdoor light, and the second leaves the other
            // cells, in indoor light.
            if (!entry.hasPortals) {
                render_State.hiddenCells = ~word;
                render_SetOutdoorLight();
            } else if (pass == 0) {
                render_State.hiddenCells = ~word | 0xFFFFFFFEu;
                render_SetOutdoorLight();
            } else {
                render_State.hiddenCells = ~word | 1u;
                render_SetIndoorLight();
            }
            float lo[3], hi[3];
            model_GetBounds(b->model, lo, hi);
            // Only a building whose lowest point lies more than a quarter of a unit under the
            // water gets the water line.
            const bool pushed = pushWaterLine(b->pos[2] * kRenderUnitsPerFix + lo[2] <
                                              env_State.waterHeight * kRenderUnitsPerFix - 0.25f);
            g_buildingDrawHook = render_DrawPlayerInBuilding;
            selectLightsAround(b);
            // Shadow passes and the water line exclude each other. The building is drawn once
            // fully lit, then once more for each caster with the selected lights disabled.
            if (render_State.shadowDetail >= 2 && !pushed && collectReceiver(b)) {
                render_DrawObject(b, entry.size, entry.result);
                light_DisableSelected();
                shadow_BeginReceiver();
                while (DCB* caster = nextCaster()) {
                    (void)caster;
                    int32_t tri0, vert0, calls0, tri1, vert1, calls1;
                    // The counter difference around each extra draw measures what shadows cost;
                    // render_World passes the totals to shadow_AdaptCount in the next frame.
                    r3d_GetFrameStats(&tri0, &vert0, &calls0);
                    render_DrawObject(b, entry.size, entry.result);
                    r3d_GetFrameStats(&tri1, &vert1, &calls1);
                    g_shadowVertices += vert1 - vert0;
                    ++g_shadowPasses;
                }
                shadow_EndReceiver();
            } else {
                render_DrawObject(b, entry.size, entry.result);
            }
            // Cleared after each pass, so that later draws do not find a building's callback.
            g_buildingDrawHook = nullptr;
            if (pushed) r3d_PopState();
        }
    }
    light_SetOwnerFilter(nullptr, 0);
}

void render_DrawObjectLists() {
    render_State.hiddenCells = 0;
    r3d_SetDrawAlpha(1.0f);
    VisibilityState& v = render_State.vis;
    for (int32_t e = 0; e < v.peopleCount; ++e) {
        DrawListEntry& entry = v.people[e];
        DCB* p = entry.object;
        // Only objects outside any volume are put to the render_TOC test; those inside one are
        // kept without it.
        if (!p || (p->volume_hits[0] == 0 && render_TOC(&entry))) continue;
        render_DrawAttachedObject(p);
        const bool pushed = pushWaterLine(p->pos[2] - p->radius < env_State.waterHeight);
        if (render_State.shadowDetail >= 3 && !pushed && p->def && collectReceiver(p)) {
            render_DrawObject(p, entry.size, entry.result);
            light_DisableSelected();
            shadow_BeginReceiver();
            // A caster counts only if it has the same volume word as the person, so one in another
            // room or outdoors adds no shadow pass. Skipped casters must still be fetched to reach
            // the end of the set.
            while (DCB* caster = nextCaster())
                if (caster->volume_hits[0] == p->volume_hits[0]) render_DrawObject(p, entry.size, entry.result);
            shadow_EndReceiver();
        } else {
            render_DrawObject(p, entry.size, entry.result);
        }
        if (pushed) r3d_PopState();
    }
    for (int32_t e = 0; e < v.otherCount; ++e) {
        DrawListEntry& entry = v.others[e];
        DCB* o = entry.object;
        if (!o || (o->volume_hits[0] == 0 && render_TOC(&entry))) continue;
        render_DrawAttachedObject(o);
        light_SetOwnerFilter2(o, 0);
        // Only objects without a parent fade with distance; attached ones are drawn at full alpha.
        if (!o->parent) {
            int32_t foliage = 0;
            const int32_t h = 0x8000, q = 0xC000;
            // Samples four corners half a unit out and four points three quarters of a unit along
            // the axes, giving a count of 0 to 8.
            const int32_t pts[8][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}, {q, 0}, {-q, 0}, {0, q}, {0, -q}};
            for (const auto& pt : pts) foliage += trn_GetFoliageMask(o->pos[0] + pt[0], o->pos[1] + pt[1]) != 0;
            const int32_t d = math_FastDistance(o->pos[0] - view_State.current.position[0],
                                                o->pos[1] - view_State.current.position[1],
                                                o->pos[2] - view_State.current.position[2]);
            bool inBand = false;
            const float k = render_FadeStrength(o->orders, d * kRenderUnitsPerFix, foliage, &inBand);
            if (inBand) {
                // The strength is at most 0.85, so a faded object keeps an alpha of at least 0.15.
                r3d_SetDrawAlpha(1.0f - k);
                ghw_SetOverride(6, 1);
            }
        }
        render_DrawObject(o, entry.size, entry.result);
        if (!o->parent) {
            // Restores alpha and override, or the fade would carry over to the next object in the
            // list.
            r3d_SetDrawAlpha(1.0f);
            ghw_SetOverride(6, -1);
        }
    }
    light_SetOwnerFilter(nullptr, 0);
    light_SetOwnerFilter2(nullptr, 0);
    r3d_EndModelDraw();
}

void render_World(ViewFrustum* frustum) {
    // Uses the totals of the frame before, so it has to run ahead of the reset below.
    shadow_AdaptCount(g_shadowVertices, g_shadowPasses);
    g_shadowVertices = g_shadowPasses = 0;
    render_State.lodScale = lodScaleNow();
    r3d_ClearVariantSel();
    buildWaterLine();
    // Keeps the water line out of this pass, although its matrix has just been built.
    g_waterLineFlag = 0;
    render_SetOutdoorLight();
    // Must precede the building and object draws, which read the lists it leaves in
    // render_State.vis.
    render_BuildVisibility();
    sky_DrawSun();
    if (render_State.missionFlags & 0x100000) sky_DrawStars();
    r3d_FlushTranslucent();
    render_DrawBuildings();
    render_DrawObjectLists();
    debris_DrawPlacedModels();
    render_SetOutdoorLight();
    // Indoors, as told by bit 3 of the flags, water is skipped unless some is visible within a
    // building.
    const bool water = !(dcb_State.indoorFlags & 8) || render_State.vis.waterInBuilding;
    if (water) trn_WaterPass(0, render_State.vis.waterInBuilding);
    r3d_FlushTranslucent();
    light_DrawPass(1);
    // The second water pass comes after the light glows, so the glows are drawn between the two.
    if (water) trn_WaterPass(1, render_State.vis.waterInBuilding);
    scar_DrawAll();
    pfx_Draw();
    r3d_FlushTranslucent();
    if (env_State.waterHeight != 0) sky_DrawWaterGlare();
    r3d_FlushTranslucent();
    if (frustum && render_CameraUnderwater(frustum->position[2], env_State.waterHeight)) {
        // Halves each channel in one shift; the mask drops the bits that spill over from the
        // channel above. 0x80FF40 becomes 0x407F20.
        uint32_t colour = (env_State.waterColour >> 1) & 0x7F7F7F;
        GhwCaps caps{};
        // The colour is halved a second time if the capabilities cannot be read or lack this
        // texture operation.
        if (ghw_GetCaps(&caps) != 0 || !(caps.texOpCaps & 0x8)) colour = (colour >> 1) & 0x7F7F7F;
        render_DrawTintQuad(frustum, colour, 128);
    }
    r3d_SetSceneColor(0xFF404040);
    sky_DrawGlare();
    r3d_FlushTranslucent();
    // Replaces the grey that was set just for the glare.
    r3d_SetSceneColor(env_State.groundTint.current);
    r3d_LightingOff();
}

// Draws the objects again with the water line enabled. It builds no visibility or level scale of
// its own but uses what render_State holds, so both must be up to date beforehand.
void render_WorldLight() {
    r3d_EndModelDraw();
    render_SetOutdoorLight();
    buildWaterLine();
    // Set before the draws because pushWaterLine checks it for each object; it stays set until
    // render_World clears it.
    g_waterLineFlag = 1;
    render_DrawBuildings();
    render_DrawObjectLists();
    r3d_FlushTranslucent();
    if (kWaterDetail < 3) return;
    debris_CullForFrame();
    debris_DrawPlacedModels();
    pfx_Draw();
    r3d_FlushTranslucent();
    light_DrawPass(1);
}

void render_DrawWaypointLabels() {
    const DCB* records = dcb_Arrays.waypoints;
    if (!records || !view_State.currentValid) return;
    const ViewFrustum& f = view_State.current;
    // Points close to the camera can project very far away, so values are clamped before the
    // conversion to an integer, which would otherwise be undefined.
    auto pixel = [](double v) { return int32_t(v < -1e6 ? -1e6 : v > 1e6 ? 1e6 : v); };
    for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) {
        const DCB& w = records[i];
        if (!w.def_index || !w.mission_word || !w.name[0]) continue;
        const FixVec world = {w.pos[0], w.pos[1], w.pos[2]};
        FixVec cam;
        math_TransformFix(&f.view, &world, &cam);
        // Drops points nearer than the first plane, including those behind the camera, before the
        // division by depth.
        if (cam.x < f.planes[0].distance) continue;
        // With a focal length of 500 and a depth of 10.0, one unit covers 50 pixels.
        const double perUnit = double(f.focal) * 65536.0 / double(cam.x);  // pixels a unit at this depth
        const int32_t x = pixel(f.centre_x - double(cam.y) / 65536.0 * perUnit);
        const int32_t y = pixel(f.centre_y - double(cam.z) / 65536.0 * perUnit);
        // One unit up at this depth is perUnit pixels, so the line shrinks with distance while the
        // name's 15 pixel gap does not.
        const int32_t top = pixel(double(y) - perUnit);
        draw2d_Line(&draw2d_State.screen, x, y, 0, x, top, 0, 0xFF00FF00u);
        // The extra zero byte terminates a name that fills its whole field.
        char name[sizeof w.name + 1] = {};
        std::memcpy(name, w.name, sizeof w.name);
        font_DrawCenter(&font_State.shared[FONT_BOLD], x, pixel(double(top) - 15), name, 0xFF00FF00u, 1);
    }
}
