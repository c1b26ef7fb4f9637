// The cinematic's part of the mission picture: the 3D view through the active camera (with the
// second camera's view in a small target while a cross-fade runs) and the 2D layer over it.
#include <algorithm>
#include <cmath>

#include "character/local_player.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "mission/mission.h"
#include "render/optics.h"
#include "render/render_util.h"
#include "render/sky.h"
#include "render/trn_view.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/cam.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kCineTargetWidth = 64, kCineTargetHeight = 32;

ViewCamera cineViewCamera(const CineCamera& slot, int32_t fov) {
    const Canvas2D& screen = draw2d_State.screen;
    ViewCamera c{};
    c.x = slot.pos[0], c.y = slot.pos[1], c.z = slot.pos[2];
    c.yaw = uint32_t(slot.angles[0]), c.pitch = uint32_t(slot.angles[1]), c.roll = uint32_t(slot.angles[2]);
    c.viewport_width = screen.width, c.viewport_height = screen.height;
    c.left = screen.clipLeft, c.top = screen.clipTop, c.right = screen.clipRight, c.bottom = screen.clipBottom;
    c.fov = fov > 0 ? fov : kCineFov80;
    return c;
}

const CineCamera& cineSlot(int32_t camera) {
    const int32_t i = camera >= 0 && camera < kCineCameras ? camera : 0;
    return cine_State.cameras[i];
}

// The end test both 3D entry points start with: false (and the cinematic off) once the tick has
// reached the end of the last event.
bool cineStillOn() {
    CinePlayer& s = cine_State;
    if (!s.active) return false;
    cine_ComputeRange();
    if (s.tick >= s.end) {
        cine_SwitchOff();
        return false;
    }
    return true;
}

// The world through a camera into whatever target is selected.
void cineWorldPasses(const CineCamera& slot, int32_t fov, bool viewWeapon) {
    ViewCamera camera = cineViewCamera(slot, fov);
    view_SetCurrent(&camera);
    render_SetView();
    if (viewWeapon) player_DrawViewWeapon();
    trn_DrawView(0);
    render_SetMainCamera(1.0f, 1.0f);
    render_World(&view_State.current);
    r3d_LightingOff();
}

// A rectangle of one colour (alpha in the top byte) in screen pixels.
void cineFill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    if (right <= left || bottom <= top) return;
    ghw_MaterialSelect(ghw_GetSysMaterial(3), 0);
    auto corner = [colour](int32_t x, int32_t y) {
        return GScreenVertex{float(x), float(y), 0.5f, 1.0f, colour, 0, 0, 0, 0, 0};
    };
    const GScreenVertex quad[4] = {corner(left, top), corner(right, top), corner(left, bottom), corner(right, bottom)};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
}

void cineDrawEvents(bool renderLast) {
    CinePlayer& s = cine_State;
    for (size_t i = 0; i < s.events.size(); ++i) {
        CineEvent* e = s.events[i].get();
        if (((e->flags & CINE_RENDER_LAST) != 0) != renderLast) continue;
        if (s.tick < e->start || int64_t(s.tick) > int64_t(e->start) + e->duration) continue;
        e->Draw();
    }
}

}  // namespace

void cine_CreateTarget() {
    if (!cine_State.secondTarget) cine_State.secondTarget = ghw_TargetCreate(kCineTargetWidth, kCineTargetHeight);
}

void cine_FreeTarget() {
    if (cine_State.secondTarget) ghw_TargetFree(cine_State.secondTarget);
    cine_State.secondTarget = nullptr;
}

void cine_Render() {
    CinePlayer& s = cine_State;
    if (!cineStillOn()) return;
    CineCamera& own = s.cameras[0];
    own = {{cam_State.position[0], cam_State.position[1], cam_State.position[2]},
           {cam_State.yaw, cam_State.pitch, cam_State.roll}};
    // The used cameras' worlds, and the active one's when it is the game's own view (the frame's
    // own pre-passes do not run while a cinematic is shown).
    for (int32_t c = 0; c < kCineCameras; ++c) {
        if (c == 0 ? s.activeCamera != 0 : !s.cameraUsed[c]) continue;
        ViewCamera camera = cineViewCamera(s.cameras[c], s.activeFov);
        view_SetCurrent(&camera);
        trn_PrepareFrame();
    }
    if (s.secondViewOn && s.secondTarget && ghw_BeginScene() == 0) {
        if (ghw_TargetSelect(s.secondTarget, 0xFF000000u, kViewClearDepth) == 0) {
            cineWorldPasses(cineSlot(s.secondCamera), s.secondFov, false);
            ghw_TargetDeselect(s.secondTarget);
        }
        ghw_EndScene();
    }
    ViewCamera main = cineViewCamera(cineSlot(s.activeCamera), s.activeFov);
    view_SetCurrent(&main);
    sky_ApplyEnvironment();
}

void cine_RenderPasses() {
    CinePlayer& s = cine_State;
    if (!cineStillOn()) return;
    ghw_SetClearColor(env_State.skyFog.current);
    ghw_SetClearDepth(kViewClearDepth);
    ghw_Clear(nullptr, 3);
    // The first-person weapon belongs to the game's own view only, and not while the player looks
    // through a scope or sight.
    bool weapon = s.activeCamera == 0 && cam_State.mode == 0 && cam_State.target == localperson_State.object;
    if (weapon && optics_IsActive()) weapon = !player_IsScopedIn() && !player_IsSightedIn();
    cineWorldPasses(cineSlot(s.activeCamera), s.activeFov, weapon);
    r3d_SetViewport(0, 0, draw2d_State.screen.width, draw2d_State.screen.height);
}

void cine_DrawOverlay() {
    CinePlayer& s = cine_State;
    if (!s.active) return;
    if (s.tick >= s.end) {
        cine_SwitchOff();
        return;
    }
    draw2d_ResetClip(&draw2d_State.screen);
    {
        // The texts of an opening, a cinematic and an ending read in the frame report as drawn.
        const FrameTextOwner owner("cinematic");
        cineDrawEvents(false);
        cineDrawEvents(true);
    }
    const int32_t left = s.frameLeft, right = s.frameLeft + s.frameWidth;
    const int32_t top = s.frameTop, bottom = s.frameTop + s.frameHeight;
    uint32_t bars = 0;
    if (s.barsFading) bars = uint32_t(std::lround(std::clamp(s.barAlpha, 0.0f, 1.0f) * 255.0f)) << 24;
    else if (s.barsShown) bars = 0xFF000000u;
    if (bars) {
        cineFill(left, top, right, top + s.barHeight, bars);
        cineFill(left, bottom - s.barHeight, right, bottom, bars);
    }
    s.frameDrawn = 1;
}

// The second camera's picture over the view, blended by the fade's alpha.
void CineEditFade::Draw() {
    const CinePlayer& s = cine_State;
    if (!s.secondViewOn || !s.secondTarget) return;
    const uint32_t alpha = uint32_t(std::lround(std::clamp(s.blend, 0.0f, 1.0f) * 255.0f));
    ghw_MaterialSelect(ghw_GetSysMaterial(2), 0);
    ghw_TargetSetTexture(s.secondTarget, 0);
    const float r = float(s.frameLeft + s.frameWidth), b = float(s.frameTop + s.frameHeight);
    const float l = float(s.frameLeft), t = float(s.frameTop);
    const uint32_t colour = (alpha << 24) | 0xFFFFFFu;
    const GScreenVertex quad[4] = {{l, t, 0.5f, 1, colour, 0, 0, 0, 0, 0},
                                   {r, t, 0.5f, 1, colour, 0, 1, 0, 0, 0},
                                   {l, b, 0.5f, 1, colour, 0, 0, 1, 0, 0},
                                   {r, b, 0.5f, 1, colour, 0, 1, 1, 0, 0}};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
}
