// Links the server status screen to the HUD's overlays and the mission's presentation, and draws it.
#include "program/status_hooks.h"

#include "character/cmdact.h"
#include "character/console.h"
#include "client/mp_controls.h"
#include "client/mp_frame.h"
#include "gfx/canvas.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "mission/mission_panels.h"
#include "platform/window.h"
#include "program/loop.h"
#include "program/run_script.h"
#include "server/server_status.h"

// Nobody sees the status screen of a host without a display (the offscreen driver of a headless
// dedicated server): drawing and presenting it there would only keep the renderer busy. A menu
// script running there may take its picture, so it is drawn for one.
void program_DrawServerStatus() {
    if (plat_HasDisplay() || runscript_State.active) server_DrawStatus();
}

void program_InstallStatusHooks() {
    SrvstatHooks& h = srvstat_State.hooks;
    h.drawMessageList = [](int32_t x, int32_t y, int32_t width) {
        ovl_DrawMessageLines(&draw2d_State.screen, x, width, y);
    };
    h.drawEndGame = ovl_DrawEndGame;
    h.overlayPageOn = [] { return cmdact_State.recentMessages; };
    h.drawOverlayPage = [] { ovl_DrawRecentMessages(&draw2d_State.screen); };
    h.inputActive = [] { return console_State.entry.mode; };
    h.drawInputLine = [](int32_t x, int32_t y) { ovl_DrawInputLine(&draw2d_State.screen, x, y); };
    h.quitAsked = [] { return cmdact_State.quitPrompt; };
    h.drawQuitPrompt = [] { ovl_DrawQuitPrompt(&draw2d_State.screen); };
    h.drawBox = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption, int32_t alpha) {
        mission_DrawCaptionBox(&draw2d_State.screen, x1, y1, x2, y2, caption, alpha);
    };
    h.present = mission_Present;
    // The status bar's frame count and load.
    h.takeBusyMs = loop_TakeTotalTime;
}
