// Fills the render frame's record with the calls of the folders above the render.
#include "program/render_frame_steps.h"

#include "ai/ai_frame.h"
#include "frontend/fe_frame.h"
#include "hud/hud_frame.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "multiplayer/game_info.h"
#include "multiplayer/host_link.h"
#include "multiplayer/mp_frame.h"
#include "render/frame.h"

// Stores callables in the shared frame_State.hooks record and runs none of them, so nothing is
// drawn or queried until the record's user calls them. Functions that already fit are stored
// directly, while small lambdas wrap variables, fixed arguments, conversions and the one call with
// two targets. Running it again just assigns the same entries.
void program_InstallRenderFrameSteps() {
    RenderFrameSteps& h = frame_State.hooks;
    // The lambda reads the flag at each call; storing its value here would freeze it as it stood
    // at installation.
    h.loadPending = [] { return mission_State.loadPending; };
    h.cinematicRunning = mission_CineIsRunning;
    h.hostGameState = [] { return server_GameState; };
    h.gameOptions = [] { return server_GameInfo.options; };
    h.profileCameraMode = [] { return profile_CameraMode; };
    // The record's call passes just the target, so the first argument is fixed at 0 here.
    h.stopSpeech = [](DCB* target) { wac_StopSpeech(0, target); };
    h.cinematicRender = mission_CineRender;
    h.cinematicEndCheck = mission_CineEndCheck;
    h.mapMode = cmap_MapMode;
    h.drawRoomMarkers = ai_DrawRoomMarkers;
    h.hudHidden = hud_IsHidden;
    h.drawHud = hud_Draw;
    h.drawMessageLines = hud_DrawMessageLines;
    h.drawDeathPanels = mission_DrawOverlays;
    h.drawSquadMenu = wing_DrawMenu;
    // The mission flow and the command map keep the map's mode each.
    h.setMapMode = [](int32_t mode) {
        mission_SetMapMode(mode);
        // Both setters get the same mode; dropping either would leave the two copies disagreeing.
        cmap_SetMapMode(mode);
    };
    h.toggleMapScreen = mission_ToggleMapScreen;
    h.drawCommandMap = cmap_Draw;
    h.clientHasLocalPlayer = [] { return client_HasLocalPlayer; };
    h.drawEventLines = client_DrawEventLines;
    h.drawConnectionIcon = client_DrawConnectionIcon;
    h.cinematicOverlay = mission_CineDrawOverlay;
    h.drawOverlays = ovl_Draw;
    // Turns the menu's answer into exactly 1 or 0.
    h.ingameMenuOpen = [] { return fe_IsIngameMenuOpen() ? 1 : 0; };
    h.loadoutOpen = [] { return fe_LoadoutOpen; };
    h.drawCaptionBox = mission_DrawCaptionBox;
    h.drawClientStatus = mission_DrawClientStatus;
    h.ingameMenuFrame = fe_IngameMenuFrame;
    h.firstFrame = [] { return mission_State.firstFrame; };
    h.firstFramePresented = mission_FirstFramePresented;
}
