// The client's score and kill lists draw their panel as the mission's caption box and their
// score lines in the HUD colour: both belong to folders above the client, which reaches them
// through these hooks.
#include "client/client_overlays.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "mission/mission_frame.h"

namespace {

uint32_t hudClientColour() { return hud_State.color; }

}  // namespace

void hud_InstallClientOverlayHooks() {
    const ClientOverlayHooks hooks{mission_DrawCaptionBox, hudClientColour};
    client_SetOverlayHooks(&hooks);
}
