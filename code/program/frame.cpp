// The mission frame from the scene to the present: the render's steps and every layer over them.
#include "program/frame.h"

#include "ai/ai_frame.h"
#include "character/cmdact.h"
#include "client/mp_frame.h"
#include "engine/text.h"
#include "frontend/fe_frame.h"
#include "gfx/canvas.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "hud/hud_frame.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "net/net.h"
#include "net/netmode.h"
#include "program/loop.h"
#include "render/frame.h"
#include "render/world_pass.h"
#include "server/game_info.h"
#include "server/host_link.h"
#include "world/cam.h"
#include "world/local_person.h"

namespace {

// Steps 1-7: a frame is drawn only with a usable device, a local player and no load pending; then
// the picture is chosen: cinematic or not, terrain and sky, the camera's target and the optics in
// use.
bool openFrame(FramePlan& f) {
    frame_StartTrace();
    DCB* p = localperson_State.object;
    if (ghw_CheckDevice() != 0 || !p || mission_State.loadPending) return false;
    f.player = p;
    frame_Mark(2);
    f.cinematic = mission_CineIsRunning() != 0;
    frame_Mark(3);
    frame_ChooseTerrainAndSky(f);
    frame_ChooseCameraTarget(p, server_GameState, server_GameInfo.options, profile_CameraMode);
    frame_ChooseOptics(f);
    return true;
}

// Step 14: the night-vision view rendered into its texture, with the room markers over its world.
void renderNightVisionView(FramePlan& f) {
    frame_BeginNightVisionView(f);
    if (f.nightPass.open) ai_DrawRoomMarkers();
    frame_EndNightVisionView(f);
}

// Steps 15-19: the scene begun and its picture: the cinematic's, the night-vision picture, or the
// sky, the view weapon, the terrain, the world and the room markers (nothing while the command map
// fills the screen). False when the scene could not begin: the frame ends there, nothing presented.
bool drawScene(FramePlan& f) {
    frame_SetMainView(f);
    if (f.cinematic) {
        frame_Mark(15);
        mission_CineRender();
        if (ghw_BeginScene() != 0) return false;
        mission_CineEndCheck();
        return true;
    }
    if (!frame_BeginViewScene(f)) return false;
    if (f.nightPicture) {
        frame_DrawNightPicture(f);
        return true;
    }
    frame_ClearView();
    f.commandMapOnly = cmap_MapMode() == 2;
    if (f.commandMapOnly) return true;
    frame_DrawWorld(f);
    ai_DrawRoomMarkers();
    r3d_LightingOff();
    return true;
}

// Step 20: the 2D layers over the picture. Over the night-vision picture the HUD and the squad
// menu; over the 3D view the optics' overlay, the HUD (or a network game's message lines and a
// dead player's panels), the squad menu and the waypoint labels.
void drawPictureLayers(const FramePlan& f) {
    if (f.cinematic) return;
    frame_NoteCamera();
    if (f.nightPicture) {
        if (!hud_IsHidden()) {
            hud_Draw();
            wing_DrawMenu();
        }
        return;
    }
    if (f.commandMapOnly) return;
    frame_Mark(20);
    frame_DrawOpticsOverlay(f);
    // The HUD whenever the player looks through his own eyes alive, in a network game too (its name
    // tags are a network game's); otherwise a network game still shows its message lines, and the
    // panels once the player is dead.
    if (cam_State.mode == kCamEye && !f.dead && !hud_IsHidden()) {
        hud_Draw();
    } else if (server_IsNetworked()) {
        hud_DrawMessageLines();
        if (f.dead) mission_DrawOverlays();
    }
    if (!hud_IsHidden()) wing_DrawMenu();
    render_DrawWaypointLabels();
}

// Step 22: the command map over the scene; a dead player's map closes instead (from the corner
// view to the full screen, from the full screen to none), the mission flow and the map each
// keeping the mode.
void drawCommandMap(const FramePlan& f) {
    if (f.cinematic) return;
    frame_Mark(22);
    if (cmap_MapMode() == 0) return;
    if (f.dead) {
        const int32_t mode = cmap_MapMode() == 1 ? 2 : 0;
        mission_SetMapMode(mode);
        cmap_SetMapMode(mode);
        if (cmap_MapMode() != 2 && cmdact_State.commandMap) mission_ToggleMapScreen();
    } else {
        r3d_LightingOff();
        cmap_Draw();
    }
}

// Step 25: the network's event lines and counters, and the connection icon of a client.
void drawNetLayers() {
    frame_Mark(25);
    if (!client_HasLocalPlayer) return;
    client_DrawEventLines();
    msg_DrawNetCounters();
    if (server_IsNetworked() && !server_IsHost()) client_DrawConnectionIcon();
}

// Step 27: the layers over the whole screen: the cinematic's 2D part and the overlays, with the
// frame's draw figures started afresh.
void drawScreenLayers(const FramePlan& f) {
    frame_Mark(27);
    r3d_ResetFrameStats();
    if (f.cinematic) mission_CineDrawOverlay();
    light_FrameModes();
    ovl_Draw(&draw2d_State.screen);
}

// Step 28: the in-game menu, with the loadout window's caption and the clients' status.
void drawIngameMenu() {
    frame_Mark(28);
    if (!fe_IsIngameMenuOpen()) return;
    if (fe_LoadoutOpen) {
        mission_DrawCaptionBox(&draw2d_State.screen, 256, 64, 768, 704,
                               text_Get("Overlays", "VIRAVIV_WNDTITLE_LOADOUT"), 255);
        if (server_IsNetworked()) mission_DrawClientStatus();
    }
    fe_IngameMenuFrame();
}

// Step 29: the scene ended and presented; after the mission's first frame the loop's draw timing
// starts again.
void presentFrame() {
    frame_Mark(29);
    ghw_EndScene();
    ghw_Present();
    if (mission_State.firstFrame) {
        loop_Timing.drawReset = 1;
        mission_FirstFramePresented();
    }
}

}  // namespace

void mission_RenderFrame() {
    FramePlan f;
    if (!openFrame(f)) return;
    wac_StopSpeech(0, cam_State.target);
    frame_PlaceCamera(f);
    frame_RunPrePasses(f);
    renderNightVisionView(f);
    if (!drawScene(f)) return;
    drawPictureLayers(f);
    if (!f.cinematic && !f.commandMapOnly) frame_DrawFlashes();
    drawCommandMap(f);
    frame_TakeScreenshot();
    drawNetLayers();
    frame_DrawBorder();
    drawScreenLayers(f);
    drawIngameMenu();
    presentFrame();
}
