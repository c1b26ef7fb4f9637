// The frame of a running mission and the environment cube's faces (see frame.h and envface.h).
#include "render/frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "character/rec.h"
#include "engine/mission_clock.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/envcube.h"
#include "gfx/face.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "net/net.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "program/loop.h"
#include "render/envface.h"
#include "render/fade.h"
#include "render/optics.h"
#include "render/render_state.h"
#include "render/render_util.h"
#include "render/scar.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"
#include "render/view_setup.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/trn_lod.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/view.h"

FrameState frame_State;

void frame_Reset() {
    const RenderFrameSteps hooks = frame_State.hooks;
    frame_State = FrameState{};
    frame_State.hooks = hooks;
}

namespace {

// The frame's parts owned above the render, through the program's record: an empty entry does
// nothing, an empty query answers 0.
template <class... P, class... A>
void frameStep(void (*entry)(P...), A... args) {
    if (entry) entry(args...);
}
template <class R>
R frameAsk(R (*entry)()) {
    return entry ? entry() : R{};
}

constexpr uint32_t kPlayerDead = 0x4, kPlayerIndoors = 0x10;

void mark(int32_t step) {
    FrameTrace& t = frame_State.trace;
    if (t.count < int32_t(sizeof t.steps / sizeof t.steps[0])) t.steps[t.count++] = step;
}

bool cameraIs(const DCB* target, int32_t mode) { return cam_State.target == target && cam_State.mode == mode; }

// Step 4: the camera's target for the player's state.
void chooseCameraTarget(DCB* p) {
    const RenderFrameSteps& h = frame_State.hooks;
    FrameLatches& l = frame_State.latches;
    const bool dead = (p->flags & kPlayerDead) != 0;
    if (p->flags & kPlayerIndoors) {
        if (dead) cam_SetTarget(p, kCamChase);
    } else if (dead || mission_gameover) {
        if (server_IsNetworked() || frameAsk(h.hostGameState) == 2) {
            if (!cameraIs(p, kCamChase)) cam_SetTarget(p, kCamChase);
            cam_SetOrbitYaw(int32_t(uint32_t(mission_tick) << 21));
            l.deathCamera = 1;
        }
    } else if (l.deathCamera) {
        cam_SetTarget(p, frameAsk(h.profileCameraMode));
        l.deathCamera = 0;
    } else if (server_IsNetworked() && (frameAsk(h.gameOptions) & 0x40) && !cameraIs(p, kCamEye)) {
        cam_SetTarget(p, kCamEye);
    }
}

// What the first steps of a frame chose and the later steps draw by.
struct FramePlan {
    DCB* player = nullptr;
    bool cinematic = false;
    bool terrainOn = false, skyOn = false;
    int32_t scoped = 0, sighted = 0;
    bool binoculars = false, dead = false;
    bool viewWeapon = false;  // the view weapon is drawn: the eye's view with no optics raised
    ViewCamera camera{};
    bool nightPicture = false;    // the night-vision picture replaces the 3D view
    bool commandMapOnly = false;  // the command map fills the screen: no 3D view
};

// Steps 1-7: a frame is drawn only with a usable device, a local player and no load pending;
// then the picture is chosen: cinematic or not, terrain and sky, the camera's target and the
// optics in use.
bool openFrame(FramePlan& f) {
    frame_State.trace.count = 0;
    DCB* p = localperson_State.object;
    mark(1);
    if (ghw_CheckDevice() != 0 || !p || frameAsk(frame_State.hooks.loadPending)) return false;
    f.player = p;
    mark(2);
    f.cinematic = frameAsk(frame_State.hooks.cinematicRunning) != 0;
    mark(3);
    f.terrainOn = !(dcb_State.indoorFlags & 2), f.skyOn = !(dcb_State.indoorFlags & 4);
    if (render_State.missionFlags & 0x10) dcb_AddIndoorFlags(2);
    mark(4);
    chooseCameraTarget(p);
    mark(5);
    if (optics_IsActive()) {
        f.scoped = player_IsScopedIn();
        f.sighted = player_IsSightedIn() ? 1 : 0;
    }
    f.binoculars = cmdact_State.binocularsInUse != 0;
    f.dead = (p->flags & kPlayerDead) != 0;
    mark(6);
    f.viewWeapon = cameraIs(p, kCamEye) && !f.scoped && !f.sighted && !f.binoculars;
    mark(7);
    return true;
}

// Steps 8-12: the camera moved on, the view camera with the shake, the binoculars' offsets or
// the scope's angle, the zoomed field of view and the depth range.
void placeCamera(FramePlan& f) {
    FrameLatches& l = frame_State.latches;
    frameStep(frame_State.hooks.stopSpeech, cam_State.target);
    env_ApplyChanges();
    cam_Update();
    mark(8);
    ViewCamera& c = f.camera;
    c.x = cam_State.position[0], c.y = cam_State.position[1], c.z = cam_State.position[2];
    c.yaw = uint32_t(cam_State.yaw), c.pitch = uint32_t(cam_State.pitch), c.roll = uint32_t(cam_State.roll);
    c.viewport_width = draw2d_State.screen.width, c.viewport_height = draw2d_State.screen.height;
    c.left = draw2d_State.screen.clipLeft, c.top = draw2d_State.screen.clipTop;
    c.right = draw2d_State.screen.clipRight, c.bottom = draw2d_State.screen.clipBottom;
    mark(9);
    int32_t shake[3];
    mission_ShakeOffsets(player_State.local.shake, shake);
    c.x += shake[0], c.y += shake[1], c.z += shake[2];
    mark(10);
    if (f.binoculars) {
        // A raise sways the view once, from the view's own generator (never the game's: frames
        // come at their own rate); the offsets hold for the whole raise.
        if (!l.binoculars) {
            l.binoculars = 1;
            player_RandomSway();
            if (!player_GetSwayOffsets(&l.binocularOffsets[0], &l.binocularOffsets[1]))
                l.binocularOffsets[0] = l.binocularOffsets[1] = 0;
        }
        c.yaw += uint32_t(l.binocularOffsets[0]);
        c.pitch += uint32_t(l.binocularOffsets[1]);
    } else {
        // Lowered: the aim no longer follows the sway.
        if (l.binoculars) player_ClearViewState();
        l.binoculars = 0;
        if (!f.sighted && f.scoped)
            if (const InventorySlot* slot = f.player->inventory) c.pitch -= uint32_t(wpn_SlotAngle(slot));
    }
    const int32_t fov = env_State.fov;
    c.fov = render_ZoomedFov({f.binoculars, f.scoped, f.sighted, player_GetZoomLevel()},
                             {fov, fov, int32_t(double(fov) * 0.8)});
    mark(11);
    r3d_SetFarPlane(float((env_State.fogDistance >> 16) + 1));
    r3d_SetNearPlane(0.2f);
    mark(12);
}

// Step 13: the off-screen pre-passes of the 3D view (terrain and shadows, the environment faces).
void runPrePasses(const FramePlan& f) {
    if (!f.cinematic) {
        trn_PrepareFrame();
        face_RenderAll();
    }
    mark(13);
}

// Step 14: the night-vision picture of the eye's view rendered into its texture, told when the
// night vision has just changed.
void renderNightVisionView(FramePlan& f) {
    FrameLatches& l = frame_State.latches;
    const int32_t night = cmdact_State.nightVision;
    f.nightPicture = night != 0 && cam_State.mode == kCamEye;
    if (f.nightPicture) {
        const int32_t changed = night != l.lastNightVision ? 1 : 0;
        if (f.binoculars) optics_RenderNightView(&f.camera, changed, 0);
        else if (f.scoped) optics_RenderNightScopeView(&f.camera, changed);
        else if (f.sighted) optics_RenderNightSightView(&f.camera, changed);
        else optics_RenderNightView(&f.camera, changed, 1);
    }
    l.lastNightVision = night;
    mark(14);
}

// Steps 15-19: the scene begun and its picture: the cinematic's, the night-vision picture, or
// the sky, the view weapon, the terrain and the world (nothing while the command map fills the
// screen). False when the scene could not begin: the frame ends there, nothing presented.
bool drawScene(FramePlan& f) {
    view_SetCurrent(&f.camera);
    render_SetMainCamera(1.0f, 1.0f);
    if (f.cinematic) {
        mark(15);
        frameStep(frame_State.hooks.cinematicRender);
        if (ghw_BeginScene() != 0) return false;
        frameStep(frame_State.hooks.cinematicEndCheck);
        return true;
    }
    mark(16);
    if (f.terrainOn) trn_CullView(f.scoped);
    if (ghw_BeginScene() != 0) return false;
    r3d_ResetFogMode();
    scar_ResetBuffers();
    draw2d_ResetClip(&draw2d_State.screen);
    light_FrameSwitches();
    light_ApplyAll();
    light_DisableAll();
    if (f.nightPicture) {
        mark(17);
        framerep_Note(FDRAW_EFFECT, "nightvision",
                      f.binoculars ? "binoculars"
                      : f.scoped   ? "scope"
                      : f.sighted  ? "sight"
                                   : "eye",
                      cmdact_State.nightVision);
        ghw_SetClearColor(0);
        ghw_SetClearDepth(kViewClearDepth);
        ghw_Clear(nullptr, 3);
        r3d_LightingOff();
        if (f.binoculars) {
            optics_DrawNightView();
            optics_DrawBinocularOverlay();
        } else if (f.scoped) {
            optics_DrawScopeNightView();
        } else if (f.sighted) {
            optics_DrawSightNightView();
        } else {
            optics_DrawNightView();
        }
        return true;
    }
    mark(18);
    ghw_SetClearColor(env_State.skyFog.current);
    ghw_SetClearDepth(kViewClearDepth);
    ghw_Clear(nullptr, 3);
    f.commandMapOnly = frameAsk(frame_State.hooks.mapMode) == 2;
    if (f.commandMapOnly) return true;
    mark(19);
    if (f.skyOn) render_SetView();
    if (f.viewWeapon) player_DrawViewWeapon();
    if (f.terrainOn) {
        trn_DrawView(f.scoped || f.binoculars);
        if (trndraw_State.decalCount > 0) framerep_Note(FDRAW_EFFECT, "scorch", "", trndraw_State.decalCount);
    }
    render_SetMainCamera(1.0f, 1.0f);
    pfx_SetLodScale(mission_ParticleLodScale(pfx_DetailLevel));
    render_World(&view_State.current);
    frameStep(frame_State.hooks.drawRoomMarkers);
    r3d_LightingOff();
    return true;
}

// A view away from the player's eyes: the camera mode with its orbit turn and pitch in whole
// degrees and its distance in tenths of a unit ("chase:30,15,60").
void noteCamera() {
    if (cam_State.mode == kCamEye) return;
    static const char* const kModes[4] = {"eye", "chase", "fixed", "flyby"};
    const int32_t m = cam_State.mode >= 0 && cam_State.mode < 4 ? cam_State.mode : kCamFixed;
    char detail[48];
    const auto degrees = [](int32_t angle) { return int32_t(std::lround(double(angle) * 360.0 / 4294967296.0)); };
    std::snprintf(detail, sizeof detail, "%s:%d,%d,%d", kModes[m], degrees(cam_State.orbit_yaw),
                  degrees(cam_State.orbit_pitch), int32_t(int64_t(cam_State.distance) * 10 / 65536));
    framerep_Note(FDRAW_EFFECT, "camera", detail, m);
}

// Step 20: the 2D layers over the picture. Over the night-vision picture the HUD and the wingman
// menu; over the 3D view the optics' overlay, the HUD (or a network game's message lines), the
// wingman menu and the waypoint labels.
void drawPictureLayers(const FramePlan& f) {
    if (f.cinematic) return;
    const RenderFrameSteps& h = frame_State.hooks;
    noteCamera();
    if (f.nightPicture) {
        if (!frameAsk(h.hudHidden)) {
            frameStep(h.drawHud);
            frameStep(h.drawSquadMenu);
        }
        return;
    }
    if (f.commandMapOnly) return;
    mark(20);
    if (f.binoculars) {
        optics_DrawBinocularOverlay();
        // The sway of this raise in hundredths of a degree of yaw and pitch ("sway:-120,231").
        const FrameLatches& l = frame_State.latches;
        const auto hundredths = [](int32_t angle) {
            return int32_t(std::lround(double(angle) * 36000.0 / 4294967296.0));
        };
        char detail[40];
        std::snprintf(detail, sizeof detail, "sway:%d,%d", hundredths(l.binocularOffsets[0]),
                      hundredths(l.binocularOffsets[1]));
        framerep_Note(FDRAW_EFFECT, "binoculars", detail, optics_IsActive());
    } else if (f.sighted) {
        player_DrawWeaponOverlays();
    } else if (f.scoped) {
        optics_DrawScopeMask();
        framerep_Note(FDRAW_EFFECT, "scope", "", optics_IsActive());
    }
    // The HUD whenever the player looks through his own eyes alive, in a network game too (its name
    // tags are a network game's); otherwise a network game still shows its message lines, and the
    // overlays once the player is dead.
    if (cam_State.mode == kCamEye && !f.dead && !frameAsk(h.hudHidden)) {
        frameStep(h.drawHud);
    } else if (server_IsNetworked()) {
        frameStep(h.drawMessageLines);
        if (f.dead) frameStep(h.drawDeathPanels);
    }
    if (!frameAsk(h.hudHidden)) frameStep(h.drawSquadMenu);
    render_DrawWaypointLabels();
}

// Step 21: the full-screen flashes (white, red unless flying by, the blue tint) and the sun's
// dazzle over the picture.
void drawFlashes(const FramePlan& f) {
    if (f.cinematic || f.commandMapOnly) return;
    mark(21);
    const LocalPlayer& p = player_State.local;
    if (p.whiteFlash)
        render_DrawFade(&draw2d_State.screen, draw2d_State.screen.width, draw2d_State.screen.height,
                        mission_FlashColour(0, p.whiteFlash), 2);
    if (p.redFlash && cam_State.mode != kCamFlyBy) {
        render_DrawFade(&draw2d_State.screen, draw2d_State.screen.width, draw2d_State.screen.height,
                        mission_FlashColour(1, p.redFlash), 0);
        framerep_Note(FDRAW_EFFECT, "redflash", "", p.redFlash);
    }
    if (p.blueTint)
        render_DrawFade(&draw2d_State.screen, draw2d_State.screen.width, draw2d_State.screen.height,
                        mission_FlashColour(2, p.blueTint), 0);
    sky_UpdateSunDazzle();
}

// Step 22: the command map over the scene; a dead player's map closes instead (from the corner
// view to the full screen, from the full screen to none).
void drawCommandMap(const FramePlan& f) {
    if (f.cinematic) return;
    mark(22);
    const RenderFrameSteps& h = frame_State.hooks;
    if (frameAsk(h.mapMode) != 0) {
        if (f.dead) {
            const int32_t mode = frameAsk(h.mapMode) == 1 ? 2 : 0;
            frameStep(h.setMapMode, mode);
            if (frameAsk(h.mapMode) != 2 && cmdact_State.commandMap) frameStep(h.toggleMapScreen);
        } else {
            r3d_LightingOff();
            frameStep(h.drawCommandMap);
        }
    }
}

// Steps 23-24: the screenshot a capturing playback takes of the picture so far.
void takeScreenshot() {
    mark(23);
    mark(24);
    if (rec_State.playing && (rec_State.captureFlags & 2)) cmdgame_State.game.screenshot();
}

// Step 25: the network's event lines and counters, and the connection icon of a client.
void drawNetLayers() {
    mark(25);
    const RenderFrameSteps& h = frame_State.hooks;
    if (frameAsk(h.clientHasLocalPlayer)) {
        frameStep(h.drawEventLines);
        msg_DrawNetCounters();
        if (server_IsNetworked() && !server_IsHost()) frameStep(h.drawConnectionIcon);
    }
}

// Step 26: the one-pixel black frame round the screen.
void drawBorder() {
    mark(26);
    GMaterial* flat = ghw_GetSysMaterial(1);
    if (flat) flat->Select(0x300000);
    GMaterial* old = ghw_SetDrawMaterial(nullptr);  // the lines keep the selection above
    ghw_SetDrawColor(0);
    ghw_SetDrawDepth(0.9f);
    const int32_t w = draw2d_State.screen.width, h = draw2d_State.screen.height;
    ghw_MoveToXY(0, 0);
    ghw_LineToXY(w - 1, 0);
    ghw_LineToXY(w - 1, h - 1);
    ghw_LineToXY(0, h - 1);
    ghw_LineToXY(0, 0);
    ghw_SetDrawMaterial(old);
}

// Step 27: the layers over the whole screen: the cinematic's 2D part and the overlays, with the
// frame's draw figures started afresh.
void drawScreenLayers(const FramePlan& f) {
    mark(27);
    r3d_ResetFrameStats();
    if (f.cinematic) frameStep(frame_State.hooks.cinematicOverlay);
    light_FrameModes();
    frameStep(frame_State.hooks.drawOverlays, &draw2d_State.screen);
}

// Step 28: the in-game menu, with the loadout window's caption and the clients' status.
void drawIngameMenu() {
    mark(28);
    const RenderFrameSteps& h = frame_State.hooks;
    if (frameAsk(h.ingameMenuOpen)) {
        if (frameAsk(h.loadoutOpen)) {
            frameStep(h.drawCaptionBox, &draw2d_State.screen, 256, 64, 768, 704,
                      text_Get("Overlays", "VIRAVIV_WNDTITLE_LOADOUT"), 255);
            if (server_IsNetworked()) frameStep(h.drawClientStatus);
        }
        frameStep(h.ingameMenuFrame);
    }
}

// Step 29: the scene ended and presented; after the mission's first frame the loop's draw
// timing starts again.
void presentFrame() {
    mark(29);
    ghw_EndScene();
    ghw_Present();
    if (frameAsk(frame_State.hooks.firstFrame)) {
        loop_Timing.drawReset = 1;
        frameStep(frame_State.hooks.firstFramePresented);
    }
}

}  // namespace

// ---- the frame's small rules

void mission_ShakeOffsets(int32_t s, int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (s == 0) return;
    const double a = double(s >> 2), f = double(s);
    out[0] = int32_t(std::trunc(a * std::sin(f * double(0.6666667f))));
    out[1] = int32_t(std::trunc(a * std::cos(f * 0.5)));
    out[2] = int32_t(std::trunc(a * std::sin(f * double(0.35714287f))));
}

uint32_t mission_FlashColour(int32_t which, int32_t amount) {
    const uint32_t a = uint32_t(amount < 0 ? 0 : amount > 255 ? 255 : amount);
    switch (which) {
    case 0: return (a << 24) | 0x00FFFFFFu;
    case 1: return 0xFFFFFFFFu - (a >> 1) * 0x101u;
    default: return 0xFFFFFFFFu - (a >> 1) * 0x10100u;
    }
}

float mission_ParticleLodScale(int32_t detail) {
    const int32_t d = detail < 0 ? 0 : detail > 2 ? 2 : detail;
    return float(65536 >> (2 - d)) / 65536.0f;
}

void mission_CubeFaceAngles(int32_t face, uint32_t* yaw, uint32_t* pitch) {
    static const uint32_t kAngles[6][2] = {{0xC0000000u, 0}, {0x40000000u, 0}, {0, 0x40000000u},
                                           {0, 0xC0000000u}, {0, 0},           {0x80000000u, 0}};
    const int32_t f = face >= 0 && face < 6 ? face : 4;
    *yaw = kAngles[f][0];
    *pitch = kAngles[f][1];
}

// ---- the frame

void mission_RenderFrame() {
    FramePlan f;
    if (!openFrame(f)) return;
    placeCamera(f);
    runPrePasses(f);
    renderNightVisionView(f);
    if (!drawScene(f)) return;
    drawPictureLayers(f);
    drawFlashes(f);
    drawCommandMap(f);
    takeScreenshot();
    drawNetLayers();
    drawBorder();
    drawScreenLayers(f);
    drawIngameMenu();
    presentFrame();
}

// ---- the environment cube's faces

void mission_DrawEnvCubeFace(const MatrixF* view, int32_t face, int32_t size) {
    if (!view || size < 1) return;
    // The eye from the face's view matrix (row vectors: eye = -t R^T), render space to world.
    float eye[3];
    for (int i = 0; i < 3; ++i)
        eye[i] = -(view->m[3][0] * view->m[i][0] + view->m[3][1] * view->m[i][1] + view->m[3][2] * view->m[i][2]);
    ViewCamera c{};
    c.x = int32_t(std::lround(double(eye[2]) * 65536.0));
    c.y = int32_t(std::lround(double(-eye[0]) * 65536.0));
    c.z = int32_t(std::lround(double(eye[1]) * 65536.0));
    mission_CubeFaceAngles(face, &c.yaw, &c.pitch);
    c.roll = 0;
    c.viewport_width = c.viewport_height = size;
    c.left = c.top = 0;
    c.right = c.bottom = size - 1;
    c.fov = 90 << 16;
    view_SetCurrent(&c);
    // The face's camera for the terrain walk, as the cube set it on the device.
    r3d_SetViewport(0, 0, size, size);
    r3d_SetCamera(view, 90.0f);
    ghw_SetClearColor(env_State.skyFog.current | 0xFF000000u);
    ghw_SetClearDepth(kViewClearDepth);
    ghw_Clear(nullptr, 3);
    trn_CullEnvCubeView();
    if (ghw_BeginScene() != 0) return;
    r3d_ResetFogMode();
    render_SetView();
    r3d_SetViewport(0, 0, size, size);
    r3d_SetCamera(view, 90.0f);
    trn_DrawEnvCubeView();
    r3d_EndModelDraw();
    r3d_DarkenView(size, size);
    sky_DrawSun();
    sky_DrawSunHalo();
    r3d_FlushTranslucent();
    ghw_EndScene();
}
