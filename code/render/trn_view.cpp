// Terrain views and per-frame passes (see trn_view.h).
#include "render/trn_view.h"
#include "render/world_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "character/player.h"
#include "character/rec.h"
#include "gfx/envcube.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "render/envface.h"
#include "render/foliage.h"
#include "render/optics.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/view_setup.h"
#include "render/water.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/noop.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

// Radians per angle-word unit: a full turn is 2^32, so 0x40000000 gives a quarter turn, about
// 1.5708.
constexpr float kAngleToRadians = 6.283185307179586f / 4294967296.0f;

// The shift drops the 16.16 fraction, so the result is in whole world units: 0x1F48000 (500.5)
// gives 500.
float fogDistance() { return float(env_State.fogDistance >> 16); }

// The cube face's camera as the render core holds it: 90 degrees.
TerrainView cubeView() {
    TerrainView v{};
    const MatrixF& m = r3d_Camera().view;
    std::memcpy(v.matrix, m.m, sizeof v.matrix);
    const MatrixF& inv = r3d_Camera().viewInverse;
    // The fourth row of the inverse view matrix is the camera's place in render space, so no axis
    // swap is needed here.
    for (int a = 0; a < 3; ++a) v.position[a] = inv.m[3][a];
    v.fov = 90.0f;
    v.lodScale = 0.1f;
    v.farDistance = fogDistance();
    v.maxLevel = 100;
    return v;
}

void setViewportAndCamera(const TerrainView& v, bool ex, float xf, float yf) {
    const ViewFrustum& f = view_State.current;
    // The frustum's edges are inclusive, hence the + 1: left 0 and right 639 make a width of 640.
    r3d_SetViewport(f.left, f.top, f.right - f.left + 1, f.bottom - f.top + 1);
    MatrixF m;
    std::memcpy(m.m, v.matrix, sizeof v.matrix);
    if (ex) r3d_SetCameraEx(&m, v.fov, xf, yf);
    else r3d_SetCamera(&m, v.fov);
}

// Camera, light and fog mode are set before the terrain is drawn, and the ground shadows come
// after it because they lie on it. The xf and yf values count only when ex is true.
void drawView(const TerrainView& v, bool ex, float xf, float yf, bool groundShadows) {
    setViewportAndCamera(v, ex, xf, yf);
    render_SetOutdoorLight();
    ghw_SetFogMode(0);
    trn_DrawViewRecord(&v);
    if (groundShadows && cfg_ShadowCount > 0) shadow_DrawOnTerrain();
}

// The shadow maps of the frame, with the camera's target hidden while they render (a target that
// was hidden already stays so).
void renderShadowMaps() {
    DCB* target = cam_State.target;
    const int32_t saved = target ? target->draw_flags : 0;
    if (target) target->draw_flags |= DCB_DRAW_HIDDEN;
    shadow_RenderAll(cfg_ShadowCount > 0);
    // Puts back only the hidden bit from the saved flags, so a change made to another flag during
    // the shadow pass survives.
    if (target) target->draw_flags = (target->draw_flags & ~DCB_DRAW_HIDDEN) | (saved & DCB_DRAW_HIDDEN);
}

}  // namespace

void trn_ViewFromFrustum(const ViewFrustum* f, TerrainView* v) {
    // Render space: X = -y, Y = z, Z = x (world units).
    v->position[0] = float(-(double(f->position[1]) / 65536.0));
    v->position[1] = float(double(f->position[2]) / 65536.0);
    v->position[2] = float(double(f->position[0]) / 65536.0);
    // The cast to int32_t makes the angle signed, within half a turn either way: 0xC0000000 reads
    // as -90 degrees, and the minus sign turns that yaw into +90.
    const float yaw = -float(int32_t(f->yaw)) * kAngleToRadians;
    const float pitch = float(int32_t(f->pitch)) * kAngleToRadians;
    trn_LookMatrix(v->matrix, v->position, yaw, pitch);
    v->fov = float(f->fov) / 65536.0f;
    // A field of view outside 1 to 179 degrees, both ends excluded, becomes 60; an unset 0 is
    // caught this way too.
    if (!(v->fov > 1.0f && v->fov < 179.0f)) v->fov = 60.0f;
}

void trn_PrepareCameraView() {
    const TerrainView v = render_MainTerrainView(1.0f, fogDistance(), 1, 0);
    trn_CullForPrefetch(&v);
}

void trn_CullView(int32_t wide) {
    const TerrainView v = render_MainTerrainView(wide ? 1.33f : 1.0f, fogDistance(), 1, 0);
    trn_CullViewRecord(&v);
}

void trn_DrawView(int32_t zoomed) {
    drawView(render_MainTerrainView(zoomed ? 1.66f : 1.0f, 0.0f, 1, 0), false, 1, 1, true);
}
void trn_DrawCineView() { drawView(render_MainTerrainView(1.0f, 0.0f, 1, 1), false, 1, 1, true); }
void trn_DrawSnapshotView(float xf, float yf) {
    drawView(render_MainTerrainView(1.0f, 0.0f, 1, 0), true, xf, yf, true);
}
void trn_DrawCineViewEx(float xf, float yf) { drawView(render_MainTerrainView(1.0f, 0.0f, 1, 1), true, xf, yf, true); }

// Takes the view from the render core's current camera, so the cube face's camera must already be
// set when this or trn_DrawEnvCubeView is called.
void trn_CullEnvCubeView() {
    const TerrainView v = cubeView();
    trn_CullViewRecord(&v);
}

// Like drawView, but leaves the viewport and camera as the cube face set them and draws no ground
// shadows.
void trn_DrawEnvCubeView() {
    const TerrainView v = cubeView();
    render_SetOutdoorLight();
    ghw_SetFogMode(0);
    trn_DrawViewRecord(&v);
}

void render_SetMainCamera(float xf, float yf) {
    setViewportAndCamera(render_MainTerrainView(1.0f, 0.0f, 1, 0), true, xf, yf);
}

void render_SetView() {
    // Model drawing is ended before the camera changes; the sky dome is drawn after, so that it
    // uses the new camera.
    r3d_EndModelDraw();
    setViewportAndCamera(render_MainTerrainView(1.0f, 0.0f, 1, 0), false, 1, 1);
    sky_DrawDomeWithSkyFog();
}

void render_SetViewEx(float xf, float yf) {
    r3d_EndModelDraw();
    setViewportAndCamera(render_MainTerrainView(1.0f, 0.0f, 1, 0), true, xf, yf);
    sky_DrawDomeWithSkyFog();
}

void trn_CheckWaterVisible() {
    const TerrainView v = render_MainTerrainView(1.0f, fogDistance(), 1, 0);
    trn_CullForBounds(&v);
    TrnViewFlags& f = trndraw_State.viewFlags;
    trn_GetViewBounds(&f.lowest, &f.highest);
    // Water counts as visible when its level reaches the lowest point of the culled view: level 10
    // with a lowest point of 12 is hidden, with 8 it shows. The forced flag from the last
    // trn_WaterPass overrides this.
    f.waterVisible = env_State.waterHeight >= f.lowest || f.waterForced;
}

void trn_WaterPass(int32_t pass, int32_t force) {
    if (trndraw_State.viewFlags.waterVisible) {
        water_Draw(pass);
        trndraw_State.viewFlags.waterDrawn = 1;
    }
    // Stored after the drawing, so it does not affect this pass but the next
    // trn_CheckWaterVisible.
    trndraw_State.viewFlags.waterForced = force;
}

void trn_ResetEnvCubeFaces() { trndraw_State.viewFlags.cubeFaces = 0; }

void render_UpdateEnvCube() {
    const GhwCaps& caps = r3d_Caps();
    if (!caps.hwTnL || !caps.cubeMaps || !r3d_State.envCube) return;
    // The counter grows by 6 per update, so after a reset the cube is drawn at counts 0 and 6 and
    // stops at 12. Non-zero capture flags keep it drawing on every call.
    const int32_t faces = (rec_State.captureFlags != 0 || trndraw_State.viewFlags.cubeFaces <= 6) ? 6 : 0;
    for (int32_t i = 0; i < faces; ++i) {
        // When frozen, or without a local object, the last stored position is used again.
        if (!trndraw_State.viewFlags.cubeFrozen && localperson_State.object) {
            const int32_t* p = localperson_State.object->pos;
            // The higher of one unit above the object and ten above the ground: object at 100 over
            // ground at 95 gives 105, not 101. The sums are 64-bit so that large heights cannot
            // overflow.
            const int64_t eye =
                std::max<int64_t>(int64_t(p[2]) + 0x10000, int64_t(trn_GetHeight(p[0], p[1])) + 0xA0000);
            // The same axis swap as in trn_ViewFromFrustum: X = -y, Y = z, Z = x.
            trndraw_State.viewFlags.cubePosition[0] = float(-(double(p[1]) / 65536.0));
            trndraw_State.viewFlags.cubePosition[1] = float(double(eye) / 65536.0);
            trndraw_State.viewFlags.cubePosition[2] = float(double(p[0]) / 65536.0);
        }
        const float* c = trndraw_State.viewFlags.cubePosition;
        // The cube's pictures are lit by the scene lights alone: no per-object dynamic lights
        // while its faces draw, the frame's own light mode back after.
        const int32_t mode = light_FixedList();
        light_SetFixedList(1);
        r3d_RenderEnvCube(c[0], c[1], c[2], mission_DrawEnvCubeFace);
        light_SetFixedList(mode);
    }
    trndraw_State.viewFlags.cubeFaces += faces;
}

void shadow_RenderMaps() { renderShadowMaps(); }

// The order matters: the light mode is set first because render_UpdateEnvCube saves and restores
// it, and trn_CheckWaterVisible must run before its flag decides on the reflection. waterDrawn is
// cleared here and set again by trn_WaterPass.
void trn_PrepareFrame() {
    light_SetFixedList(cfg_FixedLightList ? 1 : 0);
    renderShadowMaps();
    trndraw_State.viewFlags.waterDrawn = 0;
    trn_CheckWaterVisible();
    if (trndraw_State.viewFlags.waterVisible) water_RenderMainReflection();
    render_UpdateEnvCube();
    render_NoOp();
    uint32_t sun = env_State.sun.current & 0xFFFFFF, sky = env_State.sky.current & 0xFFFFFF;
    // With night vision in its own camera the sky colour is replaced by a mix of floor and sky,
    // while the sun stays as it is.
    if (optics_NightVisionOwnCamera()) {
        const uint32_t ground = env_State.floor.current;
        uint32_t mixed = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int shift = 16 - 8 * ch;
            const float g = float((ground >> shift) & 255), s = float((sky >> shift) & 255);
            // Worked per channel, red first (shift 16): floor 200 and sky 100 give 79.69 + 25 =
            // 104.69, stored as 104.
            mixed |= uint32_t(std::min(255.0f, 0.3984375f * g + 0.25f * s)) << shift;
        }
        sky = mixed;
    }
    trn_SetLightColours(sun, sky);
    trn_SetFoliageColours(sun, sky);
}
