#include "program/gunship_hooks.h"

#include "ai/farp.h"
#include "ai/pilot.h"
#include "ai/trun.h"
#include "hud/cmdlink.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "multiplayer/cmdlink.h"

namespace {

void (*g_ghkOverlayStart)() = nullptr;

// Mission start: the arming point's layout and pictures, and no transport runs.
void ghkMissionStart() {
    if (g_ghkOverlayStart) g_ghkOverlayStart();
    farp_LoadPos();
    farp_LoadPictures();
    helievac_EnableTypes();
    helievac_Reset();
}

}  // namespace

void program_InstallGunshipHooks() {
    if (mission_State.hooks.overlayStart != ghkMissionStart) g_ghkOverlayStart = mission_State.hooks.overlayStart;
    mission_State.hooks.overlayStart = ghkMissionStart;
    mission_State.hooks.helievacUpdate = helievac_UpdateAll;
    event_State.hooks.startEvac = [](int32_t heli, int32_t subject, int32_t run) {
        helievac_Start(heli ? 2 : 1, subject, run);
    };
    event_State.hooks.evacActive = [] { return helievac_IsActive() ? 1 : 0; };
    event_State.hooks.farpMenuOpen = [] { return farp_State.menuOpen; };
    gunshippilot_State.hooks.setDeclutter = hud_SetDeclutter;
    FarpHooks& f = farp_State.hooks;
    f.loadPicture = hud_LoadPicture;
    f.drawPicture = [](const HudPicture* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        hud_DrawPicture(x, y, p->width, p->height, w, h, p->material, colour);
    };
    f.startDelay = client_GetStartDelay;
    f.gameType = [] { return mission_State.gameType; };
}
