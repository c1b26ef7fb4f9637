// Optics and night vision (see optics.h).
#include "render/optics.h"

#include <cmath>
#include <cstring>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/person_state.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx/texture.h"
#include "particles/pfx.h"
#include "render/frame.h"
#include "render/render_util.h"
#include "render/shadow.h"
#include "render/sky.h"
#include "render/stage_record.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"
#include "render/view_setup.h"
#include "render/water.h"
#include "render/world_pass.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "weapons/wpnslots.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/tick.h"

namespace {

constexpr float kTurn = 6.283185307179586f;
constexpr int32_t kSegments = 64;  // a ring strip has 65 columns, 130 vertices
constexpr uint32_t kGlowFvf = 0x444;
// 16 bytes of position, 4 of colour and four 8-byte texture coordinate pairs make 52. Format,
// stride and GlowVertex have to change together.
constexpr int32_t kGlowStride = 52;

// Pixel programs. Each reads the texture stages t0..t3 at their coordinates and the diffuse
// colour; dp3 results are replicated into every channel as the program model does.
const char kRingProgram[] =
    "\r\n  // ps.1.1: luminance of the view picture, x4 by the vertex colour\r\n"
    "vec4 gfx_ps() {\r\n"
    " vec4 r0 = vec4(dot(texture(t0, v_tex[0].xy).rgb, vec3(0.30, 0.60, 0.10)));\r\n"
    " return clamp(r0 * v_diffuse * 4.0, 0.0, 1.0);\r\n"
    "}\r\n";
// The vertex colour is not read here, so the draw colour has no effect on this pass. Black comes
// out as green 0.2; a grey of 0.5 gives luminance 1.0 and so red and blue 0.2 and green 1.1,
// clamped to 1.
const char kNightProgram[] =
    "\r\n  // ps.1.1: the view picture as green luminance over a green floor\r\n"
    "vec4 gfx_ps() {\r\n"
    " vec4 r0 = vec4(clamp(dot(texture(t0, v_tex[0].xy).rgb, vec3(0.50, 1.00, 0.50)), -1.0, 1.0));\r\n"
    " r0 = r0 * vec4(0.20, 0.90, 0.20, 0.0);\r\n"
    " return clamp(r0 + vec4(0.00, 0.20, 0.00, 0.0), 0.0, 1.0);\r\n"
    "}\r\n";
// Squaring favours bright spots: four taps of grey 0.5 sum to 1.0 and leave 0.85, four of 0.2 sum
// to 0.16 and leave 0.01. The constant alpha 0.16 is for the material's inverse-alpha blend, which
// keeps 0.84 of the older glow in the target at each pass.
const char kGlowProgram[] =
    "\r\n  // ps.1.1: four taps squared and summed, the luminance above 0.15 in green\r\n"
    "vec4 gfx_ps() {\r\n"
    " vec4 a = texture(t0, v_tex[0].xy), b = texture(t1, v_tex[1].xy);\r\n"
    " vec4 c = texture(t2, v_tex[2].xy), d = texture(t3, v_tex[3].xy);\r\n"
    " vec4 s = clamp(a * a + b * b + c * c + d * d, 0.0, 1.0);\r\n"
    " float l = clamp(dot(s.rgb, vec3(0.30, 0.60, 0.10)) - 0.15, 0.0, 1.0);\r\n"
    " return vec4(l * vec3(0.20, 0.60, 0.20), 0.16);\r\n"
    "}\r\n";

// Blend words of the plain materials and draw flags.
constexpr uint32_t kBinocularBlend = 1073, kMaskBlend = 2097697, kLensBlend = 1569, kGlowAddBlend = 1538;
constexpr uint32_t kOverlayFlags = 0x300000;  // no depth write or test
constexpr uint32_t kNightFlags = 0x1700000;   // and no culling, clamped stage 0

// The binocular texture and the plain materials come from optics_MissionInit, the ring, night and
// glow materials from optics_CreateShaders, and optics_ReleaseShaders frees them all. The vertex
// buffer lives with the targets instead and is released by optics_ReleaseTargets.
struct OpticsModule {
    GDynamicVB viewVB;
    GTexture* binocularTexture = nullptr;
    GMaterial* binocular = nullptr;
    GMaterial* mask = nullptr;
    GMaterial* lens = nullptr;
    GMaterial* glowAdd = nullptr;
    GMaterial* ring = nullptr;   // ring luminance: the ring pass and the scope's edge
    GMaterial* night = nullptr;  // night-vision colour
    GMaterial* glow = nullptr;   // four taps
};
OpticsModule g_optics;

// The targets and pixel programs the module holds.
struct OpticsResources {
    int32_t shaders;       // pixel programs in use
    int32_t weakDevice;    // the fixed-function tint is the weak one: brighter colours
    int32_t fixedVariant;  // 0 with programs, else 1..3
    // The scene is rendered into this target; the glow and ring targets are then filled by
    // sampling it.
    GTarget* view;
    GTarget* glow;
    GTarget* ring;
    // 512 / 512 = 1 with programs, 512 / 256 = 2 without.
    float aspect;          // view width / height
    uint32_t programs[3];  // ring, night colour, glow; 0 none
};
OpticsResources g_resources;

struct GlowVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float uv[4][2];
};
static_assert(sizeof(GlowVertex) == kGlowStride, "glow vertices are 52 bytes");

// Both coordinate pairs get the same u and v, so a material that reads the view picture in stages
// 0 and 1 samples the same point twice.
GScreenVertex vertex(float x, float y, float z, uint32_t colour, float u, float v) {
    return GScreenVertex{x, y, z, 1.0f, colour, 0xFF000000u, u, v, u, v};
}

// A null material leaves the one selected before in force, so a missing resource does not stop the
// draw.
void selectMaterial(GMaterial* m, uint32_t flags) {
    if (m) m->Select(flags);
}

void useTexture(GMaterial* m, int stage, GTarget* t) {
    if (m && t) m->SetTexture(stage, &t->texture);
}

// The 10.22 turn of angle word a, as a float.
float angleRadians(uint32_t a) { return float(double(a) * (double(kTurn) / 4294967296.0)); }

float fogFar() { return float(env_State.fogDistance >> 16); }

// The clip bounds are inclusive, hence the + 1: top 0 and bottom 479 give 480 rows.
int32_t clipHeight() { return draw2d_State.screen.clipBottom - draw2d_State.screen.clipTop + 1; }
int32_t clipWidth() { return draw2d_State.screen.clipRight - draw2d_State.screen.clipLeft + 1; }
// Left 0 and right 639 give 320, the edge between the two middle pixels.
float centreX() { return float(draw2d_State.screen.clipLeft + draw2d_State.screen.clipRight + 1) * 0.5f; }
float centreY() { return float(draw2d_State.screen.clipTop + draw2d_State.screen.clipBottom + 1) * 0.5f; }

// Stretches the whole of the material's texture over the clip rectangle. The inclusive right and
// bottom bounds are moved out by one, or the last column and row would stay uncovered.
void drawClipRect(GMaterial* m, uint32_t flags, uint32_t colour) {
    ghw_SetDrawColor(colour);
    ghw_SetDrawDepth(0.5f);
    selectMaterial(m, flags);
    const float t[4] = {0, 0, 1, 1};
    const Canvas2D& screen = draw2d_State.screen;
    const float s[4] = {float(screen.clipLeft), float(screen.clipTop), float(screen.clipRight + 1),
                        float(screen.clipBottom + 1)};
    ghw_DrawTexturedRect(t, s);
}

// One ring strip around (cx, cy): inner and outer screen radii (x radii times `stretch`),
// colours, texture radii around a texture centre, and per-vertex twist.
struct RingEdge {
    float radius;     // screen
    float texRadius;  // texture
    float twist;
    uint32_t colour;
};

// Builds one strip of inner and outer vertex pairs. Column 64 repeats the position of column 0,
// which closes the ring. The stretch applies to x alone and turns the circle into an ellipse for
// wide screens.
void drawRing(float cx, float cy, float stretch, const RingEdge& in, const RingEdge& out, float tu, float tv, int32_t k,
              bool ringTexture) {
    GScreenVertex v[2 * (kSegments + 1)];
    for (int32_t i = 0; i <= kSegments; ++i) {
        const RingEdge* edges[2] = {&in, &out};
        for (int e = 0; e < 2; ++e) {
            const RingEdge& r = *edges[e];
            const float a = kTurn * float(i) / float(kSegments);
            const float x = cx + std::cos(a) * r.radius * stretch, y = cy + std::sin(a) * r.radius;
            float u, w;
            if (ringTexture) {
                // The ring target is an unrolled ring, so u runs once round the circle and the
                // second coordinate goes from 0 at the inner edge to 1 at the outer.
                u = float(i) / float(kSegments), w = e ? 1.0f : 0.0f;
            } else {
                uint32_t turn = 0;
                // Copies 2 and 3 are turned in opposite directions. A twist of 36 gives 36 *
                // 0x20000 = 4718592 of the 2^32 units in a turn, about 0.4 degrees; copies 0 and 1
                // are not turned.
                if (k == 2) turn = uint32_t(int64_t(r.twist) * 0x20000);
                if (k == 3) turn = uint32_t(-int64_t(r.twist) * 0x20000);
                const float b = a + angleRadians(turn);
                // Higher copies sample slightly further in, more so at the rim: twist 36 in copy 3
                // takes 36 * 3 * 0.00018 = 0.019 off the radius 0.48, while the centre with twist
                // 0 does not move. Together with the turn this smears the picture towards its
                // edge.
                const float tr = r.texRadius - r.twist * float(k) * 0.00018f;
                u = tu + std::cos(b) * tr, w = tv + std::sin(b) * tr;
            }
            v[2 * i + e] = vertex(x, y, 0.5f, r.colour, u, w);
        }
    }
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 2 * (kSegments + 1));
}

// Draws the glow target's two blur passes from the view target through the four-tap program.
void drawGlowPasses() {
    GfxDevice* d = ghw_GetDevice();
    GTarget* view = g_resources.view;
    GTarget* glow = g_resources.glow;
    // The vertex buffer is created just for devices with pixel programs, so elsewhere this draws
    // nothing.
    if (!d || !g_optics.viewVB.buffer || !view || !glow) return;
    const float w = float(glow->width), h = float(glow->height);
    // The caller has already selected the glow target and the four-tap material; this loop
    // supplies geometry alone.
    for (int32_t p = 1; p <= 2; ++p) {
        // With a view 512 wide the taps lie 1.5 texels off in pass 1 and 3 texels in pass 2. The
        // same offset serves both directions, which is even because the view is square when
        // programs are in use.
        const float o = 1.5f / float(view->width) * float(p);
        // Pass 1 taps the four diagonals, pass 2 the four axis directions, so the two patterns
        // fill each other's gaps.
        const float pass1[4][2] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
        const float pass2[4][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}};
        const float(*off)[2] = p == 1 ? pass1 : pass2;
        // Each corner is x, y, u, v in strip order; the tap offsets are added to its u and v.
        const float corner[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, h, 1, 1}};
        GlowVertex q[4];
        for (int i = 0; i < 4; ++i) {
            q[i].x = corner[i][0], q[i].y = corner[i][1], q[i].z = 0.5f, q[i].rhw = 1.0f;
            q[i].diffuse = 0xFFFFFFFFu;
            for (int s = 0; s < 4; ++s)
                q[i].uv[s][0] = corner[i][2] + off[s][0], q[i].uv[s][1] = corner[i][3] + off[s][1];
        }
        int32_t start = 0;
        void* data = nullptr;
        if (g_optics.viewVB.Lock(4, &start, &data) != 0) return;
        std::memcpy(data, q, sizeof q);
        g_optics.viewVB.Unlock();
        d->SetVertexShader(kGlowFvf);
        d->SetStreamSource(0, g_optics.viewVB.buffer, kGlowStride);
        d->DrawPrimitive(GFXPT_TRIANGLESTRIP, uint32_t(start), 2);
    }
}

// The ring pass: four passes of 65 columns, each sampling the view target along one radius.
void ringPass() {
    GTarget* ring = g_resources.ring;
    GTarget* view = g_resources.view;
    // The view target must be finished and deselected by now, since it is read here as a texture
    // while the ring target is drawn to.
    if (!ring || !view || ghw_TargetSelect(ring, 0xFFFF0000u, kViewClearDepth) != 0) return;
    ghw_BeginScene();
    useTexture(g_optics.ring, 0, view);
    useTexture(g_optics.ring, 1, view);
    selectMaterial(g_optics.ring, kOverlayFlags);
    for (int32_t p = 0; p < 4; ++p) {
        // Later passes sample further in: pass 0 reads radii 0.48 to 0.50 of the picture, pass 3
        // reads 0.45 to 0.485.
        const float inner = 0.48f - 0.01f * float(p), outer = 0.5f - 0.005f * float(p);
        // Alpha falls as 255, 127, 85, 63 over the passes. The colour 0x3F is about a quarter,
        // which the ring program's factor of 4 brings back to nearly full luminance.
        const uint32_t colour = (uint32_t(255 / (p + 1)) << 24) | 0x3F3F3Fu;
        GScreenVertex v[2 * (kSegments + 1)];
        // The circle is unrolled: x is the angle, row 0 the inner radius and row 16 the outer. The
        // ring target is 64 x 16, so one segment falls on one pixel column; a new segment count
        // needs a new target width.
        for (int32_t x = 0; x <= kSegments; ++x) {
            const float a = kTurn * float(x) / float(kSegments);
            const float c = std::cos(a), s = std::sin(a);
            v[2 * x] = vertex(float(x), 0.0f, 0.5f, colour, 0.5f + c * inner, 0.5f + s * inner);
            v[2 * x + 1] = vertex(float(x), 16.0f, 0.5f, colour, 0.5f + c * outer, 0.5f + s * outer);
        }
        ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 2 * (kSegments + 1));
    }
    ghw_EndScene();
    ghw_TargetDeselect(ring);
}

// The scope's edge ring from 0.71 d to 1.5 d, in the mask colours or from the ring target.
void drawMaskRing(float cx, float cy, float d, float stretch, bool fromRingTarget) {
    // The inner edge equals the last picture edge in optics_DrawScopeView, so picture and mask
    // meet without a gap. For a clip height of 480, d is 300 and the ring spans 213 to 450 pixels,
    // past the corners of a 640 x 480 screen at 400.
    const RingEdge in{0.71f * d, 0, 0, 0xFF181820u}, out{1.5f * d, 0, 0, 0xFF040408u};
    // Without the ring material or target the plain colours are drawn through a system material
    // instead.
    if (fromRingTarget && g_optics.ring && g_resources.ring) {
        useTexture(g_optics.ring, 0, g_resources.ring);
        useTexture(g_optics.ring, 1, g_resources.ring);
        selectMaterial(g_optics.ring, kOverlayFlags);
    } else {
        selectMaterial(ghw_GetSysMaterial(1), kOverlayFlags);
    }
    drawRing(cx, cy, stretch, in, out, 0.5f, 0.5f, 0, fromRingTarget);
}

}  // namespace

// The camera mode must be 0 as well: a view from outside the player keeps its normal picture even
// while night vision is on.
int32_t optics_NightVisionOwnCamera() { return cmdact_State.nightVision != 0 && cam_State.mode == 0 ? 1 : 0; }

// The kind sets at most one of the three optics flags, and binoculars count for the plain kind
// alone. The scope keeps the target's aspect unchanged, while the other kinds scale it by 0.75.
NightViewSettings optics_NightViewSettings(int32_t kind, bool binoculars, int32_t plain, int32_t zoom) {
    const OpticsLook look{binoculars && kind == OPTICS_NIGHT_PLAIN, kind == OPTICS_NIGHT_SCOPE,
                          kind == OPTICS_NIGHT_SIGHT, zoom};
    // The base angles are 16.16 degrees, and so is the result; dividing by 65536 turns 60 << 16
    // back into 60.0.
    const float fov = float(render_ZoomedFov(look, {80 << 16, 60 << 16, 64 << 16})) / 65536.0f;
    if (kind == OPTICS_NIGHT_SCOPE) return {fov, 1.0f, 1, 0, 0};
    if (kind == OPTICS_NIGHT_SIGHT) return {fov, 0.75f, 0, 0, 1};
    return {fov, 0.75f, 0, plain, 0};
}

// ---- views into the target

namespace {

// The first half of a view into the view target, up to the world: the view's own fog, its terrain
// culled, the target selected and the scene begun, then the sky, the view weapon, the terrain and
// the world.
OpticsViewPass beginView(const ViewCamera* c, float fov, float aspect, int32_t terrainDetail, int32_t weapon,
                         int32_t fogDistance) {
    OpticsViewPass pass{};
    GTarget* view = g_resources.view;
    // An empty pass makes endView skip both of its parts, so callers may pair begin and end
    // without a test.
    if (!c || !view) return pass;
    // Started means the fog was changed and must be put back; open, set further down, means the
    // target and scene are in use. Keeping them apart lets a failure in between still restore the
    // fog.
    pass.started = 1;
    pass.savedFog = render_SetViewFog(fogDistance);
    const float fogFar = float(fogDistance >> 16);
    // The copy is fitted to the target's size, not the screen's, and leaves the caller's camera
    // unchanged.
    ViewCamera rec = *c;
    render_FitCamera(&rec, view->width, view->height);
    rec.fov = int32_t(fov * 65536.0f);
    view_SetCurrent(&rec);
    if (!(dcb_State.indoorFlags & 2)) {
        // The terrain is culled with the view's shortened fog distance, before the target is
        // selected and under the same indoor flag that guards its drawing below.
        const TerrainView tv = render_MainTerrainView(terrainDetail ? 1.66f : 0.5f, fogFar, 1, 0);
        trn_CullViewRecord(&tv);
    }
    // Clearing to the sky's fog colour, made opaque, lets distant parts that nothing covers blend
    // with the fog.
    if (ghw_TargetSelect(view, 0xFF000000u | env_State.skyFog.current, kViewClearDepth) != 0) return pass;
    if (ghw_BeginScene() != 0) {
        ghw_TargetDeselect(view);
        return pass;
    }
    pass.open = 1;
    render_SetMainCamera(1.0f, aspect);
    r3d_EndModelDraw();
    ghw_SetFogMode(0);
    r3d_SetFog(0.5f, fogFar, env_State.fogType);
    sky_DrawDomeWithSkyFog();
    if (weapon) player_RenderViewWeapon(aspect);
    ghw_SetFogMode(0);
    // Fog mode, camera and material are set anew after the sky and the weapon, so the terrain does
    // not depend on what those left behind.
    render_SetMainCamera(1.0f, aspect);
    selectMaterial(ghw_GetSysMaterial(1), 0);
    if (!(dcb_State.indoorFlags & 2)) {
        TerrainView tv = render_MainTerrainView(terrainDetail ? 1.66f : 0.5f, 0.0f, 1, 0);
        tv.fov = fov;
        trn_DrawViewRecord(&tv);
        if (cfg_ShadowCount >= 1) shadow_DrawOnTerrain();
    }
    render_SetMainCamera(1.0f, aspect);
    const int32_t detail = pfx_DetailLevel < 0 ? 0 : pfx_DetailLevel > 2 ? 2 : pfx_DetailLevel;
    // Levels 0, 1 and 2 give 0.125, 0.25 and 0.5, half the main view's scale; the level is clamped
    // first, which keeps the shift between 0 and 2.
    pfx_SetLodScale(float(65536 >> (2 - detail)) / 131072.0f);
    render_World(&view_State.current);
    return pass;
}

// The second half: the weapon overlays and the tint over the view, the scene closed, the scope's
// ring drawn from it, and the fog that was in force before the view.
void endView(const OpticsViewPass& pass, int32_t overlays, uint32_t tint) {
    GTarget* view = g_resources.view;
    if (pass.open) {
        if (overlays) {
            // The overlays draw through the 2D screen record, so a canvas of the target's size
            // takes its place while they run. Without the restore, later 2D drawing would use the
            // target's size and clip.
            const Canvas2D saved = draw2d_State.screen;
            Canvas2D target = saved;
            target.width = view->width, target.height = view->height;
            draw2d_ResetClip(&target);
            draw2d_SetScreen(target);
            player_DrawWeaponOverlays();
            draw2d_SetScreen(saved);
        }
        // A tint of 0 means none; otherwise it is blended over the finished view, overlays
        // included.
        if (tint) {
            ghw_SetDrawColor(tint);
            ghw_SetDrawDepth(0.5f);
            selectMaterial(ghw_GetSysMaterial(2), kOverlayFlags);
            const float t[4] = {0, 0, 1, 1};
            const float s[4] = {0, 0, float(view->width), float(view->height)};
            ghw_DrawTexturedRect(t, s);
        }
        ghw_EndScene();
        ghw_TargetDeselect(view);
        // The ring pass selects its own target and opens its own scene, so it has to wait until
        // the view's are closed.
        ringPass();
    }
    // This stands outside the open test because the fog was changed even when the target or scene
    // was refused.
    if (pass.started) render_RestoreViewFog(pass.savedFog);
}

}  // namespace

// The night renderers' view draws with half the fog distance; the frame's fog is set again after it.
OpticsViewPass optics_BeginNightView(const ViewCamera* c, const NightViewSettings& view) {
    // The plain view thus gets an aspect of 1 * 0.75 = 0.75 on the square target and 2 * 0.75 =
    // 1.5 on the 512 x 256 one.
    return beginView(c, view.fov, g_resources.aspect * view.aspectFactor, view.terrainDetail, view.weapon,
                     env_State.fogDistance / 2);
}

void optics_EndNightView(const OpticsViewPass& pass, const NightViewSettings& view, int32_t changed) {
    const OpticsResources& r = g_resources;
    // Half-transparent white is laid over the view just for the fixed-function path with doubled
    // modulation; the program and weak paths pass 0.
    const uint32_t tint = (!r.shaders && !r.weakDevice) ? 0x80FFFFFFu : 0;
    endView(pass, view.overlays, tint);
    // Must follow endView, which puts the saved view fog back first.
    r3d_SetFog(0.5f, fogFar(), env_State.fogType);
    if (r.shaders) optics_GlowNightView(changed);
}

void optics_GlowNightView(int32_t changed) {
    GTarget* glow = g_resources.glow;
    if (!glow || !g_optics.glow) return;
    if (ghw_BeginScene() != 0) return;
    // A change of the night-vision state clears the target to full green; otherwise its colour is
    // kept and the new glow builds on the old. With 0.84 kept per pass, two passes leave 0.84 *
    // 0.84 = 0.71 of it, so the green flash dies away over some frames.
    if (ghw_TargetSelect(glow, changed ? 0x0000FF00u : GHW_TARGET_KEEP_COLOR, kViewClearDepth) == 0) {
        // All four stages read the same picture; the taps differ by the texture coordinates from
        // drawGlowPasses.
        for (int s = 0; s < 4; ++s) useTexture(g_optics.glow, s, g_resources.view);
        selectMaterial(g_optics.glow, kOverlayFlags | 0x3000000);
        drawGlowPasses();
        ghw_TargetDeselect(glow);
    }
    ghw_EndScene();
}

// ---- 2D layers

void optics_DrawNightView() {
    const OpticsResources& r = g_resources;
    if (r.shaders) {
        useTexture(g_optics.night, 0, r.view);
        drawClipRect(g_optics.night, kNightFlags, 0xFF408040u);
        // The glow goes over the night picture, so it has to be drawn second.
        useTexture(g_optics.glowAdd, 0, r.glow);
        drawClipRect(g_optics.glowAdd, kNightFlags, 0xFF808080u);
    } else {
        ghw_SetDrawColor(0xFF084808u);
        GMaterial* flat = ghw_GetSysMaterial(1);
        // Lays a dark green floor first; the night material then adds the view picture to it with
        // a one-to-one blend.
        drawClipRect(flat, kOverlayFlags, 0xFF084808u);
        // The texture factor is shared device state, so the old value is kept and put back. It
        // matters to the two-stage material, which multiplies by it.
        const uint32_t factor = ghw_SetTextureFactor(0x20E0FFE0u);
        useTexture(g_optics.night, 0, r.view);
        useTexture(g_optics.night, 1, r.view);
        // The weak material multiplies without doubling, so it gets green 0xFF where the others
        // double 0x80 to about the same strength.
        drawClipRect(g_optics.night, kNightFlags, r.weakDevice ? 0xFF30FF30u : 0xFF308030u);
        ghw_SetTextureFactor(factor);
    }
    // Leaves a plain system material selected, so later drawing does not go on with the view
    // texture.
    selectMaterial(ghw_GetSysMaterial(1), 0);
}

void optics_DrawSightNightView() { optics_DrawNightView(); }

void optics_DrawScopeNightView() { optics_DrawScopeView(); }

void optics_DrawScopeView() {
    const OpticsResources& r = g_resources;
    const float cx = centreX(), cy = centreY();
    const int32_t ch = clipHeight();
    // Five eighths of the clip height, by shifts: 480 gives 240 + 60 = 300.
    const int32_t d = (ch >> 1) + (ch >> 3);
    const float df = float(d);
    // Five edges bound four rings, from the centre point out to 0.71 d. Screen radius maps to
    // texture radius unevenly: 0.5 d reads 0.324 and 0.7 d reads 0.475, so the scale changes
    // towards the rim. The radii stay below 0.5, within the picture.
    const RingEdge edges[5] = {{0.0f, 0.0f, 0, 0},
                               {0.5f * df, 0.324f, 8, 0},
                               {0.7f * df, 0.475f, 26, 0},
                               {0.705f * df, 0.4775f, 32, 0},
                               {0.71f * df, 0.48f, 36, 0}};
    const float h = r.view ? float(r.view->height) : 256.0f;
    // With programs, pass 0 is the night picture and passes 1 to 4 add the glow as copies 0 to 3.
    // Without them, pass 0 is the flat green floor and passes 1 to 3 add the picture as copies 1
    // to 3.
    const int32_t passes = r.shaders ? 5 : 4;
    const uint32_t factor = ghw_TextureFactor();
    for (int32_t p = 0; p < passes; ++p) {
        int32_t k;
        uint32_t colour;
        bool innerClear = false;
        if (r.shaders) {
            k = p == 0 ? 0 : p - 1;
            if (p == 0) {
                useTexture(g_optics.night, 0, r.view);
                selectMaterial(g_optics.night, kNightFlags);
                colour = 0xFF408040u;
            } else {
                useTexture(g_optics.glowAdd, 0, r.glow);
                selectMaterial(g_optics.glowAdd, kNightFlags);
                colour = 0xFF202020u;
                innerClear = true;
            }
        } else {
            k = p;
            if (p == 0) {
                selectMaterial(ghw_GetSysMaterial(1), kOverlayFlags);
                colour = 0xFF084808u;
            } else {
                ghw_SetTextureFactor(0x20B0C0B0u);
                useTexture(g_optics.night, 0, r.view);
                useTexture(g_optics.night, 1, r.view);
                selectMaterial(g_optics.night, kNightFlags);
                colour = 0xFF102810u;
            }
        }
        // Shifts the texture centre by half a texel to a different corner for passes 0 to 3, which
        // softens the sum of the copies; pass 4 uses the corner of pass 0 again. The 512 is the
        // view target's fixed width.
        const float tu = 0.5f + ((p & 1) ? 0.5f / 512.0f : -0.5f / 512.0f);
        const float tv = 0.5f + ((p == 2 || p == 3) ? 0.5f / h : -0.5f / h);
        for (int j = 0; j < 4; ++j) {
            RingEdge in = edges[j], out = edges[j + 1];
            // For the glow, edges 0 and 1 get alpha 0: the inner disc has no alpha, and it rises
            // from 0 at 0.5 d to full at 0.7 d.
            in.colour = (innerClear && j <= 1) ? (colour & 0x00FFFFFFu) : colour;
            out.colour = (innerClear && j + 1 <= 1) ? (colour & 0x00FFFFFFu) : colour;
            drawRing(cx, cy, 1.0f, in, out, tu, tv, k, false);
        }
    }
    // Undoes the factor that the fixed-function passes set; with programs this writes back the
    // same value.
    ghw_SetTextureFactor(factor);
    // Comes after the picture and takes its colours from the ring target, which holds the
    // picture's own rim from the last ring pass.
    drawMaskRing(cx, cy, df, 1.0f, true);
    optics_DrawReticle(d, int32_t(cx), int32_t(cy), 1.0f);
    selectMaterial(ghw_GetSysMaterial(1), 0);
    r3d_LightingOff();
    // The main view again, for the square scope area.
    ViewCamera c{};
    c.x = view_State.current.position[0], c.y = view_State.current.position[1], c.z = view_State.current.position[2];
    c.yaw = view_State.current.yaw, c.pitch = view_State.current.pitch, c.roll = view_State.current.roll;
    c.viewport_width = draw2d_State.screen.width, c.viewport_height = draw2d_State.screen.height;
    // A square as wide as the clip height, round the centre: for 640 x 480 it runs from 320 - 240
    // = 80 to 559.
    c.left = int32_t(cx) - ch / 2, c.right = c.left + ch - 1;
    c.top = draw2d_State.screen.clipTop, c.bottom = draw2d_State.screen.clipBottom;
    c.fov = render_ZoomedFov({false, 1, 0, player_GetZoomLevel()}, {0, 120 << 16, 0});
    // Position and angles were copied out of the current view above, because this call is given
    // that same record to set up.
    view_SetupFrustum(&view_State.current, &c);
}

void optics_DrawBinocularOverlay() {
    // Without its picture the overlay would only cover the view.
    if (!g_optics.binocular || !g_optics.binocularTexture) return;
    drawClipRect(g_optics.binocular, kOverlayFlags, 0xFFFFFFFFu);
}

void optics_DrawScopeMask() {
    const float cx = centreX(), cy = centreY();
    const int32_t ch = clipHeight();
    const int32_t d = (ch >> 1) + (ch >> 3);
    // The ratio of width to height times 0.75 is 1 on a 4:3 screen; 1280 x 720 gives 1.33, so the
    // opening widens with the screen.
    const float stretch = (float(clipWidth()) * 0.5f) / (float(ch) * 0.5f) * 0.75f;
    // Uses the plain mask colours, as this mask lies over the normal view and not over a picture
    // from the view target.
    drawMaskRing(cx, cy, float(d), stretch, false);
    optics_DrawReticle(d, int32_t(cx), int32_t(cy), stretch);
}

void optics_DrawReticle(int32_t d, int32_t cx, int32_t cy, float stretch) {
    selectMaterial(ghw_GetSysMaterial(2), kOverlayFlags);
    const float w = float(draw2d_State.screen.width);
    const float df = float(d), x0 = float(cx), y0 = float(cy);
    // Sizes scale with the screen width: at 640 the factor is 1 pixel, so the half-widths are 2
    // and 4, the bars start 5 pixels from the centre and the marks are 10 apart.
    const float thin = w * 0.0015625f * 2.0f;  // half-width of the inner part
    const float thick = thin * 2.0f;           // half-width of the outer part
    const float axes[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& a : axes) {
        // The stretch lengthens the horizontal bars to reach the widened mask, while the bar
        // widths stay unstretched.
        const float sx = a[0] * stretch, sy = a[1];
        const float px = -a[1], py = a[0];  // across the bar
        // Inner part: from the centre's mark zone out to 0.4 d, fading in; outer part to the edge.
        const float r0 = w * 10.0f * 0.0015625f * 0.5f, r1 = 0.4f * df, r2 = 0.71f * df;
        GScreenVertex v[7] = {
            vertex(x0 + sx * r0 + px * thin, y0 + sy * r0 + py * thin, 0.5f, 0x20000000u, 0, 0),
            vertex(x0 + sx * r0 - px * thin, y0 + sy * r0 - py * thin, 0.5f, 0x20000000u, 0, 0),
            vertex(x0 + sx * r1 + px * thin, y0 + sy * r1 + py * thin, 0.5f, 0xFF000000u, 0, 0),
            vertex(x0 + sx * r1 - px * thin, y0 + sy * r1 - py * thin, 0.5f, 0xFF000000u, 0, 0),
            vertex(x0 + sx * r2 + px * thick, y0 + sy * r2 + py * thick, 0.5f, 0xFF000000u, 0, 0),
            vertex(x0 + sx * r2 - px * thick, y0 + sy * r2 - py * thick, 0.5f, 0xFF000000u, 0, 0),
            vertex(x0 + sx * r2 * 1.01f, y0 + sy * r2 * 1.01f, 0.5f, 0xFF000000u, 0, 0),
        };
        // Two triangles for the inner part, two for the outer and one for the tip make 15 indices;
        // the three zeros at the end are not passed on.
        const uint16_t idx[18] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 0, 0, 0};
        ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, v, 7, idx, 15);
        // Marks at 1..4 steps, each a small diamond.
        const float step = w * 10.0f * 0.0015625f, half = w * 2.0f * 0.0015625f;
        for (int m = 1; m <= 4; ++m) {
            const float mx = x0 + sx * step * float(m), my = y0 + sy * step * float(m);
            GScreenVertex dm[5] = {
                vertex(mx, my, 0.5f, 0xFF000000u, 0, 0), vertex(mx - half, my, 0.5f, 0xFF000000u, 0, 0),
                vertex(mx, my - half, 0.5f, 0xFF000000u, 0, 0), vertex(mx + half, my, 0.5f, 0xFF000000u, 0, 0),
                vertex(mx, my + half, 0.5f, 0xFF000000u, 0, 0)};
            // Four triangles fan out from the centre vertex 0, the last one returning to vertex 1
            // to close the diamond.
            const uint16_t di[12] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
            ghw_DrawIndexedPrimitive(GFXPT_TRIANGLELIST, dm, 5, di, 12);
        }
    }
}

// ---- life cycle

void optics_MissionInit() {
    const GhwCaps& caps = r3d_Caps();
    // Drops the handles without freeing them, so the targets and programs of an earlier mission
    // must have been released before.
    g_resources = OpticsResources{};
    if (!ghw_DeviceExists()) return;
    // A first choice from the device's abilities; optics_CreateShaders takes it back when a
    // program does not build.
    g_resources.shaders = caps.hwPixelShaders ? 1 : 0;
    g_optics.binocularTexture = r3d_LoadTexture("Binoculr.tga", 0, 0x100000);
    g_optics.binocular = ghw_MaterialCreatePlain(g_optics.binocularTexture, kBinocularBlend);
    g_optics.mask = ghw_MaterialCreatePlain(nullptr, kMaskBlend);
    g_optics.lens = ghw_MaterialCreatePlain(nullptr, kLensBlend);
    g_optics.glowAdd = ghw_MaterialCreatePlain(nullptr, kGlowAddBlend);
}

// The numbers match the slots of the program handles: 0 ring, 1 night colour, 2 glow. Other values
// give an empty text.
const char* optics_ProgramText(int32_t which) {
    switch (which) {
    case 0: return kRingProgram;
    case 1: return kNightProgram;
    case 2: return kGlowProgram;
    default: return "";
    }
}

// Runs after optics_MissionInit, which sets the shader flag it reads, and before
// optics_CreateTargets, which takes the target height and the glow vertex buffer from the flag as
// this function leaves it.
void optics_CreateShaders() {
    OpticsResources& r = g_resources;
    GfxDevice* d = ghw_GetDevice();
    const GhwCaps& caps = r3d_Caps();
    if (!d) return;
    if (r.shaders) {
        for (int i = 0; i < 3; ++i) {
            const GfxShaderProgram program{optics_ProgramText(i)};
            if (d->CreatePixelShader(&program, &r.programs[i]) != GFX_OK) r.programs[i] = 0;
        }
        // A program that did not build leaves the device without them all.
        if (!r.programs[0] || !r.programs[1] || !r.programs[2]) {
            // Programs that did build are deleted here, so the fixed-function path below starts
            // with no handles held.
            for (uint32_t& h : r.programs)
                if (h) d->DeletePixelShader(h), h = 0;
            r.shaders = 0;
        }
    }
    if (r.shaders) {
        const GPermRecord ring = render_StageRecord(2, false, GFXBLEND_ONE, GFXBLEND_ZERO);
        g_optics.ring = ghw_MaterialCreateCustom2PS(nullptr, nullptr, &ring, r.programs[0], 0);
        const GPermRecord night = render_StageRecord(1, false, GFXBLEND_ONE, GFXBLEND_ZERO);
        g_optics.night = ghw_MaterialCreateCustom2PS(nullptr, nullptr, &night, r.programs[1], 0);
        // Four stages for the four taps; the inverse-alpha destination blend keeps part of the old
        // glow at each pass.
        const GPermRecord glow = render_StageRecord(4, true, GFXBLEND_ONE, GFXBLEND_INVSRCALPHA);
        GTexture* none[4] = {};
        g_optics.glow = ghw_MaterialCreateCustom3(none, &glow, r.programs[2], 0);
        r.fixedVariant = 0;
        return;
    }
    // Without programs: the view picture modulated green, from what the stages can do.
    const StageOps doubled{GFXTOP_MODULATE2X, GFXTA_TEXTURE, GFXTA_DIFFUSE,
                           GFXTOP_SELECTARG1, GFXTA_DIFFUSE, GFXTA_CURRENT};
    GPermRecord rec;
    // Picks the richest stage setup the device can do: doubled modulation plus a texture factor
    // stage, doubled modulation alone, or a single plain modulation.
    if (caps.texOpCaps && caps.maxTextures >= 2) {
        rec = render_StageRecord(
            2, true, GFXBLEND_ONE, GFXBLEND_ONE,
            {doubled,
             {GFXTOP_MODULATE, GFXTA_CURRENT, GFXTA_TFACTOR, GFXTOP_SELECTARG1, GFXTA_CURRENT, GFXTA_CURRENT}});
        r.fixedVariant = 1;
    } else if (caps.texOpCaps) {
        rec = render_StageRecord(1, true, GFXBLEND_ONE, GFXBLEND_ONE, {doubled});
        r.fixedVariant = 2;
    } else {
        rec = render_StageRecord(
            1, true, GFXBLEND_ONE, GFXBLEND_ONE,
            {{GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTOP_SELECTARG1, GFXTA_DIFFUSE, GFXTA_CURRENT}});
        r.fixedVariant = 3;
        // Read by optics_DrawNightView for the brighter colour and by optics_EndNightView to leave
        // out the white tint.
        r.weakDevice = 1;
    }
    g_optics.night = ghw_MaterialCreateCustom2(nullptr, nullptr, &rec, 0);
    g_optics.ring = ghw_MaterialCreate2Plain(nullptr, nullptr, 0, 0);
}

void optics_CreateTargets() {
    OpticsResources& r = g_resources;
    if (!ghw_DeviceExists()) return;
    // The fixed-function path renders half the rows; the glow target follows at 256 x 256 or 256 x
    // 128.
    const int32_t w = 512, h = r.shaders ? 512 : 256;
    // Targets that exist are kept, so a repeated call fills in just those that are missing.
    if (!r.view) r.view = ghw_TargetCreateEx(w, h, 1);
    if (!r.glow) r.glow = ghw_TargetCreate(w / 2, h / 2);
    if (!r.ring) r.ring = ghw_TargetCreate(64, 16);
    r.aspect = float(w) / float(h);
    GDynamicVB& vb = g_optics.viewVB;
    // On failure the buffer is released again and drawGlowPasses, finding none, draws no glow.
    if (r.shaders && !vb.buffer && vb.Create(kGlowFvf, kGlowStride, 100) != 0) vb.Release();
}

void optics_ReleaseTargets() {
    OpticsResources& r = g_resources;
    // Nulling the pointers lets optics_CreateTargets make new targets and a second release pass
    // over them.
    for (GTarget** t : {&r.view, &r.glow, &r.ring}) {
        if (*t) ghw_TargetFree(*t);
        *t = nullptr;
    }
    g_optics.viewVB.Release();
}

void optics_ReleaseShaders() {
    OpticsResources& r = g_resources;
    OpticsModule& o = g_optics;
    // The materials go first, while the texture and the pixel programs they were built with still
    // exist.
    for (GMaterial** m : {&o.binocular, &o.mask, &o.lens, &o.glowAdd, &o.ring, &o.night, &o.glow}) {
        if (*m) ghw_MaterialFree(*m);
        *m = nullptr;
    }
    if (g_optics.binocularTexture) ghw_TextureFree(g_optics.binocularTexture);
    g_optics.binocularTexture = nullptr;
    if (GfxDevice* d = ghw_GetDevice())
        for (uint32_t& h : r.programs)
            if (h) d->DeletePixelShader(h);
    // The handles are cleared even when there is no device left to delete them on, so none is used
    // again.
    for (uint32_t& h : r.programs) h = 0;
}
