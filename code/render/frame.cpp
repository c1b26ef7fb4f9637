// The render's steps of a mission frame and the environment cube's faces (see frame.h and envface.h).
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
#include "terrain/view.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/tick.h"

FrameState frame_State;

// Clears the latches as well as the trace, so a death camera, a binocular raise or the last night
// vision setting doesn't carry over.
void frame_Reset() { frame_State = FrameState{}; }

void frame_StartTrace() {
    frame_State.trace.count = 0;
    frame_Mark(1);
}

void frame_Mark(int32_t step) {
    FrameTrace& t = frame_State.trace;
    // Marks beyond the array's end are dropped, so a long frame keeps its first steps.
    if (t.count < int32_t(sizeof t.steps / sizeof t.steps[0])) t.steps[t.count++] = step;
}

namespace {

constexpr uint32_t kPlayerDead = 0x4, kPlayerIndoors = 0x10;

bool cameraIs(const DCB* target, int32_t mode) { return cam_State.target == target && cam_State.mode == mode; }

}  // namespace

// ---- choosing the picture

void frame_ChooseTerrainAndSky(FramePlan& f) {
    f.terrainOn = !(dcb_State.indoorFlags & 2), f.skyOn = !(dcb_State.indoorFlags & 4);
    // The plan is filled before this call, so what it adds doesn't change the terrain and sky
    // choice just made.
    if (render_State.missionFlags & 0x10) dcb_AddIndoorFlags(2);
    frame_Mark(4);
}

// The first matching case wins: indoors, then dead or game over, then the return from the death
// camera, then the forced eye view. The latch is cleared only by a living player outdoors, so
// going indoors first delays the return.
void frame_ChooseCameraTarget(DCB* p, int32_t hostGameState, uint32_t gameOptions, int32_t cameraMode) {
    FrameLatches& l = frame_State.latches;
    const bool dead = (p->flags & kPlayerDead) != 0;
    if (p->flags & kPlayerIndoors) {
        if (dead) cam_SetTarget(p, kCamChase);
    } else if (dead || mission_gameover) {
        if (server_IsNetworked() || hostGameState == 2) {
            if (!cameraIs(p, kCamChase)) cam_SetTarget(p, kCamChase);
            // A full turn is 2^32, so at 2^21 per tick the camera circles once in 2048 ticks. The
            // unsigned shift lets the angle wrap.
            cam_SetOrbitYaw(int32_t(uint32_t(mission_tick) << 21));
            l.deathCamera = 1;
        }
    } else if (l.deathCamera) {
        // Runs once after the death camera; the cleared latch then leaves later camera changes
        // alone.
        cam_SetTarget(p, cameraMode);
        l.deathCamera = 0;
    } else if (server_IsNetworked() && (gameOptions & 0x40) && !cameraIs(p, kCamEye)) {
        cam_SetTarget(p, kCamEye);
    }
    frame_Mark(5);
}

void frame_ChooseOptics(FramePlan& f) {
    // With the optics inactive, `scoped` and `sighted` keep the values the plan came with.
    if (optics_IsActive()) {
        f.scoped = player_IsScopedIn();
        f.sighted = player_IsSightedIn() ? 1 : 0;
    }
    f.binoculars = cmdact_State.binocularsInUse != 0;
    f.dead = (f.player->flags & kPlayerDead) != 0;
    frame_Mark(6);
    // Needs the three choices above, so it has to stay after them: the weapon in hand shows only
    // in the eye view without any optic.
    f.viewWeapon = cameraIs(f.player, kCamEye) && !f.scoped && !f.sighted && !f.binoculars;
    frame_Mark(7);
}

// ---- the camera and the off-screen passes

void frame_PlaceCamera(FramePlan& f) {
    FrameLatches& l = frame_State.latches;
    sky_ApplyEnvironment();
    cam_Update();
    frame_Mark(8);
    ViewCamera& c = f.camera;
    // Copies the camera into the plan. The shake and sway below change this copy, so they don't
    // build up in cam_State from frame to frame.
    c.x = cam_State.position[0], c.y = cam_State.position[1], c.z = cam_State.position[2];
    c.yaw = uint32_t(cam_State.yaw), c.pitch = uint32_t(cam_State.pitch), c.roll = uint32_t(cam_State.roll);
    c.viewport_width = draw2d_State.screen.width, c.viewport_height = draw2d_State.screen.height;
    c.left = draw2d_State.screen.clipLeft, c.top = draw2d_State.screen.clipTop;
    c.right = draw2d_State.screen.clipRight, c.bottom = draw2d_State.screen.clipBottom;
    frame_Mark(9);
    int32_t shake[3];
    mission_ShakeOffsets(player_State.local.shake, shake);
    c.x += shake[0], c.y += shake[1], c.z += shake[2];
    frame_Mark(10);
    if (f.binoculars) {
        // A raise sways the view once, from the view's own generator (never the game's: frames
        // come at their own rate); the offsets hold for the whole raise.
        if (!l.binoculars) {
            l.binoculars = 1;
            player_RandomSway();
            if (!player_GetSwayOffsets(&l.binocularOffsets[0], &l.binocularOffsets[1]))
                l.binocularOffsets[0] = l.binocularOffsets[1] = 0;
        }
        // Angles are added as unsigned numbers, so a negative offset wraps round the full turn
        // correctly.
        c.yaw += uint32_t(l.binocularOffsets[0]);
        c.pitch += uint32_t(l.binocularOffsets[1]);
    } else {
        // Lowered: the aim no longer follows the sway.
        if (l.binoculars) player_ClearViewState();
        l.binoculars = 0;
        // Lowers the view by the weapon slot's angle when scoped but not sighted; a player without
        // an inventory slot keeps the plain pitch.
        if (!f.sighted && f.scoped)
            if (const InventorySlot* slot = f.player->inventory) c.pitch -= uint32_t(wpn_SlotAngle(slot));
    }
    // Angles of view are 16.16 degrees. For 60 degrees the third value is 60 x 0.8 = 48.
    const int32_t fov = env_State.fov;
    c.fov = render_ZoomedFov({f.binoculars, f.scoped, f.sighted, player_GetZoomLevel()},
                             {fov, fov, int32_t(double(fov) * 0.8)});
    frame_Mark(11);
    // One unit beyond the whole part of the fog distance, so a dropped fraction can't put the
    // plane before the fog's end: 500.5 gives 501. A distance of 0 still gives 1, beyond the near
    // plane.
    r3d_SetFarPlane(float((env_State.fogDistance >> 16) + 1));
    r3d_SetNearPlane(0.2f);
    frame_Mark(12);
}

void frame_RunPrePasses(const FramePlan& f) {
    if (!f.cinematic) {
        trn_PrepareFrame();
        face_RenderAll();
    }
    frame_Mark(13);
}

void frame_BeginNightVisionView(FramePlan& f) {
    const int32_t night = cmdact_State.nightVision;
    f.nightVision = night;
    // Night vision outside the eye view is recorded in the plan but gets no night pass.
    f.nightPicture = night != 0 && cam_State.mode == kCamEye;
    if (!f.nightPicture) return;
    // Compares with the previous frame's latch, which frame_EndNightVisionView updates, so Begin
    // must come first.
    f.nightChanged = night != frame_State.latches.lastNightVision ? 1 : 0;
    const bool binoculars = cmdact_State.binocularsInUse != 0;
    if (f.binoculars) f.nightView = optics_NightViewSettings(OPTICS_NIGHT_PLAIN, binoculars, 0, 0);
    else if (f.scoped) f.nightView = optics_NightViewSettings(OPTICS_NIGHT_SCOPE, false, 0, player_GetZoomLevel());
    else if (f.sighted) f.nightView = optics_NightViewSettings(OPTICS_NIGHT_SIGHT, false, 0, 0);
    else f.nightView = optics_NightViewSettings(OPTICS_NIGHT_PLAIN, binoculars, 1, 0);
    f.nightPass = optics_BeginNightView(&f.camera, f.nightView);
}

void frame_EndNightVisionView(const FramePlan& f) {
    if (f.nightPicture) optics_EndNightView(f.nightPass, f.nightView, f.nightChanged);
    // Stored even without a night picture. A switch made in another camera mode is therefore no
    // longer a change when the eye view returns.
    frame_State.latches.lastNightVision = f.nightVision;
    frame_Mark(14);
}

// ---- the scene

void frame_SetMainView(FramePlan& f) {
    view_SetCurrent(&f.camera);
    render_SetMainCamera(1.0f, 1.0f);
}

// False means that no scene was opened, so the caller must not go on to draw. The terrain is
// culled before the scene begins, and the buffer, clip and light resets need the scene to have
// opened.
bool frame_BeginViewScene(const FramePlan& f) {
    frame_Mark(16);
    if (f.terrainOn) trn_CullView(f.scoped);
    if (ghw_BeginScene() != 0) return false;
    r3d_ResetFogMode();
    scar_ResetBuffers();
    draw2d_ResetClip(&draw2d_State.screen);
    light_FrameSwitches();
    light_ApplyAll();
    light_DisableAll();
    return true;
}

void frame_DrawNightPicture(const FramePlan& f) {
    frame_Mark(17);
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
    // The branches follow the order of frame_BeginNightVisionView, so the picture drawn matches
    // the settings its pass was made with.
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
}

void frame_ClearView() {
    frame_Mark(18);
    // Clears to the current sky fog colour, so parts of the view that nothing covers blend with
    // the fog.
    ghw_SetClearColor(env_State.skyFog.current);
    ghw_SetClearDepth(kViewClearDepth);
    ghw_Clear(nullptr, 3);
}

// Draws sky, weapon in hand and terrain as the plan allows, then the world pass, which runs
// whatever the plan says.
void frame_DrawWorld(const FramePlan& f) {
    frame_Mark(19);
    if (f.skyOn) render_SetView();
    if (f.viewWeapon) player_DrawViewWeapon();
    if (f.terrainOn) {
        trn_DrawView(f.scoped || f.binoculars);
        if (trndraw_State.decalCount > 0) framerep_Note(FDRAW_EFFECT, "scorch", "", trndraw_State.decalCount);
    }
    // Set again so that the world pass doesn't depend on the camera the steps above left behind.
    render_SetMainCamera(1.0f, 1.0f);
    pfx_SetLodScale(mission_ParticleLodScale(pfx_DetailLevel));
    render_World(&view_State.current);
}

// ---- the layers the render draws over the picture

void frame_NoteCamera() {
    if (cam_State.mode == kCamEye) return;
    static const char* const kModes[4] = {"eye", "chase", "fixed", "flyby"};
    // A mode outside the table is reported as the fixed camera, which keeps the name lookup within
    // bounds.
    const int32_t m = cam_State.mode >= 0 && cam_State.mode < 4 ? cam_State.mode : kCamFixed;
    char detail[48];
    // A full turn is 2^32 and the angle is signed: 0x40000000 gives 90 and 0xC0000000 gives -90.
    const auto degrees = [](int32_t angle) { return int32_t(std::lround(double(angle) * 360.0 / 4294967296.0)); };
    // The distance is written in tenths of a unit: 4.5 units is 294912, and 294912 x 10 / 65536 =
    // 45. The product is 64-bit because 32 bits would overflow above about 3276 units.
    std::snprintf(detail, sizeof detail, "%s:%d,%d,%d", kModes[m], degrees(cam_State.orbit_yaw),
                  degrees(cam_State.orbit_pitch), int32_t(int64_t(cam_State.distance) * 10 / 65536));
    framerep_Note(FDRAW_EFFECT, "camera", detail, m);
}

void frame_DrawOpticsOverlay(const FramePlan& f) {
    if (f.binoculars) {
        optics_DrawBinocularOverlay();
        // The sway of this raise in hundredths of a degree of yaw and pitch ("sway:-120,231").
        const FrameLatches& l = frame_State.latches;
        // An offset of 0x01000000 is 1/256 of a turn, 140.625 hundredths, written as 141.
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
}

// The fades are drawn in turn, so a later one lies over an earlier one. The red flash is left out
// in the fly-by camera, and the sun dazzle is updated even when no flash is on.
void frame_DrawFlashes() {
    frame_Mark(21);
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

void frame_TakeScreenshot() {
    frame_Mark(23);
    frame_Mark(24);
    // Both marks are made in any case; the picture is taken only during playback with capture bit
    // 2 set.
    if (rec_State.playing && (rec_State.captureFlags & 2)) cmdgame_State.game.screenshot();
}

void frame_DrawBorder() {
    frame_Mark(26);
    GMaterial* flat = ghw_GetSysMaterial(1);
    if (flat) flat->Select(0x300000);
    GMaterial* old = ghw_SetDrawMaterial(nullptr);  // the lines keep the selection above
    ghw_SetDrawColor(0);
    ghw_SetDrawDepth(0.9f);
    const int32_t w = draw2d_State.screen.width, h = draw2d_State.screen.height;
    // The corners stop at the last pixel: a 640 x 480 screen is outlined through 639 and 479, then
    // closed at the start.
    ghw_MoveToXY(0, 0);
    ghw_LineToXY(w - 1, 0);
    ghw_LineToXY(w - 1, h - 1);
    ghw_LineToXY(0, h - 1);
    ghw_LineToXY(0, 0);
    ghw_SetDrawMaterial(old);
}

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
    // Limited to a byte first, so the shift can't overflow the alpha and the subtractions below
    // can't borrow from the next channel.
    const uint32_t a = uint32_t(amount < 0 ? 0 : amount > 255 ? 255 : amount);
    switch (which) {
    case 0: return (a << 24) | 0x00FFFFFFu;
    // Takes half the amount from green and blue: 200 gives 0xFFFF9B9B. The last case takes it from
    // red and green instead, giving 0xFF9B9BFF. Both leave the top byte at 255.
    case 1: return 0xFFFFFFFFu - (a >> 1) * 0x101u;
    default: return 0xFFFFFFFFu - (a >> 1) * 0x10100u;
    }
}

float mission_ParticleLodScale(int32_t detail) {
    const int32_t d = detail < 0 ? 0 : detail > 2 ? 2 : detail;
    // Detail 0, 1 and 2 give 0.25, 0.5 and 1.
    return float(65536 >> (2 - d)) / 65536.0f;
}

void mission_CubeFaceAngles(int32_t face, uint32_t* yaw, uint32_t* pitch) {
    // Yaw and pitch per face, with 2^32 as a full turn: faces 0 and 1 turn -90 and 90 degrees, 2
    // and 3 pitch 90 and -90, 4 looks straight ahead and 5 behind. A face outside 0..5 is treated
    // as 4.
    static const uint32_t kAngles[6][2] = {{0xC0000000u, 0}, {0x40000000u, 0}, {0, 0x40000000u},
                                           {0, 0xC0000000u}, {0, 0},           {0x80000000u, 0}};
    const int32_t f = face >= 0 && face < 6 ? face : 4;
    *yaw = kAngles[f][0];
    *pitch = kAngles[f][1];
}

// ---- the environment cube's faces

void mission_DrawEnvCubeFace(const MatrixF* view, int32_t face, int32_t size) {
    if (!view || size < 1) return;
    // The eye from the face's view matrix (row vectors: eye = -t R^T), render space to world.
    float eye[3];
    for (int i = 0; i < 3; ++i)
        eye[i] = -(view->m[3][0] * view->m[i][0] + view->m[3][1] * view->m[i][1] + view->m[3][2] * view->m[i][2]);
    ViewCamera c{};
    // World x is render z, world y is minus render x and world z is render y. A render eye at (-3,
    // 2, 5) becomes (5, 3, 2), in 16.16 units.
    c.x = int32_t(std::lround(double(eye[2]) * 65536.0));
    c.y = int32_t(std::lround(double(-eye[0]) * 65536.0));
    c.z = int32_t(std::lround(double(eye[1]) * 65536.0));
    mission_CubeFaceAngles(face, &c.yaw, &c.pitch);
    c.roll = 0;
    c.viewport_width = c.viewport_height = size;
    c.left = c.top = 0;
    c.right = c.bottom = size - 1;
    // Six square views of 90 degrees meet edge to edge and cover all directions.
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
    // Viewport and camera are set a second time so that the terrain is drawn with the face's own,
    // whatever render_SetView left.
    r3d_SetViewport(0, 0, size, size);
    r3d_SetCamera(view, 90.0f);
    trn_DrawEnvCubeView();
    r3d_EndModelDraw();
    // Comes after the terrain but before the sun and its halo, so those two keep their full
    // brightness in the reflection.
    r3d_DarkenView(size, size);
    sky_DrawSun();
    sky_DrawSunHalo();
    // Queued translucent drawing has to go out before the scene ends, while the face's camera is
    // still set.
    r3d_FlushTranslucent();
    ghw_EndScene();
}
