// Arbitrary mouse and key streams through the command map: each input byte pair is one frame's
// event (the first byte's low three bits pick a movement, a left or right press, a release, a tab
// change or a map-key step; the second byte is the argument), and every tab is drawn for up to 200
// frames on the null device with a few people, a waypoint and the local player on the map.
#include <cstdint>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/mp_controls.h"
#include "engine/input.h"
#include "gfx/canvas.h"
#include "hud/cmap.h"
#include "mission/mission.h"
#include "null_device.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

void cmapFuzzWorld() {
    static bool ready = false;
    if (ready) return;
    ready = dcb_AllocArrays() != 0;
    itemdef_FreeAll();
    itemdef_Grow();
    itemdef_Grow()->category = ITEM_PERSON;
    itemdef_Grow()->id = 6089;
}

void cmapFuzzPeople() {
    for (int32_t i = 0; i < 4; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        *p = DCB{};
        p->def_index = 1;
        p->def = itemdef_Get(1);
        p->person_ext = &dcb_State.personExts[i];
        p->side = uint8_t(i & 1);
        p->flags = DCB_PLAYER_SLOT;
        p->owner_slot = uint8_t(i);
        p->pos[0] = (i - 2) * 0x300000;
        str_Copy(p->name, sizeof p->name, "Fuzz");
    }
    dcb_Arrays.peopleCount = 4;
    for (int32_t i = 0; i < DCB_WAYPOINTS; ++i) dcb_Arrays.waypoints[i] = DCB{};
    localperson_State.object = &dcb_Arrays.people[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_NullDevice()) return 0;
    cmapFuzzWorld();
    if (!dcb_Arrays.people) return 0;
    cmapFuzzPeople();
    cmapscr_Reset();
    cmdact_Reset();
    client_ClearOutgoing();
    draw2d_State.screen = Canvas2D{64, 48, 0, 0, 63, 47};
    cmdact_State.commandMap = 1;
    for (size_t i = 0; i + 1 < size && i < 400; i += 2) {
        const uint8_t kind = data[i] & 7, arg = data[i + 1];
        switch (kind) {
        case 0:
            input_State.mouse.x = int32_t(arg) * 3 - 64;
            input_State.mouse.y = int32_t(data[i] >> 3) * 20 - 40;
            cmap_ScaleMouse(MOUSE_EV_MOVE, 0);
            break;
        case 1:
            cmap_ScaleMouse(MOUSE_EV_LDOWN, 0);
            input_State.mouse.buttons |= 1;
            break;
        case 2: input_State.mouse.buttons |= 2; break;
        case 3: input_State.mouse.buttons = 0; break;
        case 4: cmap_SelectTab(arg % kCmapTabs); break;
        case 5: cmdact_State.radarScaleMap = int32_t(arg) << 12; break;
        case 6: cmap_ScaleMouse(arg, arg); break;
        default: cmapscr_State.placeTool = arg & 1; break;
        }
        client_ClearOutgoing();
        ghw_BeginScene();
        cmap_DrawScreen(&draw2d_State.screen);
        ghw_EndScene();
    }
    input_State.mouse = MouseState{};
    cmapscr_Reset();
    cmdact_Reset();
    localperson_State.object = nullptr;
    return 0;
}
