// Binds the gunship's weapons, pilot commands, arming point and transport runs to the game.
#include "program/gunship_hooks.h"

#include "ai/farp.h"
#include "ai/gunship.h"
#include "ai/pilot.h"
#include "ai/trun.h"
#include "character/cmd.h"
#include "character/console.h"
#include "client/mp_controls.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "hud/hud.h"
#include "hud/hud_controls.h"
#include "hud/hud_draw.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_panels.h"
#include "mission/shot.h"
#include "mission/wac_run.h"

namespace {

// How long a chat line of the pilot stays (ticks), as the server's console replies do.
constexpr int32_t kGhkChatTicks = 600;

void (*g_ghkOverlayStart)() = nullptr;

// Mission start: the arming point's layout and pictures, and no transport runs.
void ghkMissionStart() {
    if (g_ghkOverlayStart) g_ghkOverlayStart();
    farp_LoadPos();
    farp_LoadPictures();
    helievac_EnableTypes();
    helievac_Reset();
}

// A menu label from the game text bank's section; the key itself when the bank has no such text,
// so a missing entry shows which one it is.
const char* ghkText(const char* section, const char* key) { return text_GetOr(section, key, key); }

// A menu text at a point of the 1024 x 768 canvas in the bold font, centred on it when asked, its
// first letter underlined when asked.
void ghkDrawText(const char* text, int32_t x, int32_t y, uint32_t colour, int32_t centred, int32_t underline) {
    const FontHandle* font = &font_State.shared[FONT_BOLD];
    const Canvas2D* screen = &draw2d_State.screen;
    draw2d_ToScreen(screen, &x, &y);
    int32_t width = 0, height = 0;
    font_TextSize(text, font, &width, &height);
    const int32_t left = centred ? x - width / 2 : x;
    if (centred) font_DrawCenter(font, x, y, text, colour, 0);
    else font_DrawLeft(font, x, y, text, colour, 0);
    if (!underline || !text[0]) return;
    const char first[2] = {text[0], 0};
    const int32_t letter = font_TextWidth(first, font);
    draw2d_FillRect(screen, left, y + height, left + (letter > 1 ? letter - 1 : 0), y + height, 0, colour);
}

void ghkDrawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption) {
    mission_DrawBox(&draw2d_State.screen, x1, y1, x2, y2, caption, 255);
}

}  // namespace

void program_InstallGunshipHooks() {
    if (mission_State.hooks.overlayStart != ghkMissionStart) g_ghkOverlayStart = mission_State.hooks.overlayStart;
    mission_State.hooks.overlayStart = ghkMissionStart;
    event_State.hooks.startEvac = [](int32_t heli, int32_t subject, int32_t run) {
        helievac_Start(heli ? 2 : 1, subject, run);
    };
    event_State.hooks.evacActive = [] { return helievac_IsActive() ? 1 : 0; };
    event_State.hooks.farpMenuOpen = [] { return farp_State.menuOpen; };
    gunshippilot_State.hooks.setDeclutter = hud_SetDeclutter;
    // The pilot's chat lines (the cheat notice) go to the chat lines; the evacuation's radio call is
    // spoken by the friendly person who makes it.
    gunshippilot_State.hooks.chatLine = [](const char* section, const char* key, int32_t colour) {
        console_AddChatMessage(text_GetOr(section, key, key), uint32_t(colour), kGhkChatTicks);
    };
    helievac_State.hooks.radioLine = [](DCB* speaker, const char* wave, int32_t volume) {
        wac_StartSpeechFile(wave, speaker, nullptr, volume);
    };
    cmd_SetFrameStart(gunship_ClearPilotInputs);  // the pilot's commands write the controls anew each frame
    FarpHooks& f = farp_State.hooks;
    f.loadPicture = hud_LoadPicture;
    f.drawPicture = [](const HudPicture* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        hud_DrawPicture(x, y, p->width, p->height, w, h, p->material, colour);
    };
    f.drawBox = ghkDrawBox;
    f.drawText = ghkDrawText;
    f.text = ghkText;
    f.screenshot = shot_TakeScreenshot;
    f.startDelay = client_GetStartDelay;
    f.gameType = [] { return mission_State.gameType; };
}
