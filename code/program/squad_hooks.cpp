// Links the squad's radio calls and order menu to the mission script and its panels.
#include "program/squad_hooks.h"

#include "ai/seat.h"
#include "ai/team.h"
#include "ai/wing.h"
#include "hud/ovl.h"
#include "mission/event.h"
#include "mission/mission_panels.h"
#include "mission/wac_run.h"

void program_InstallSquadHooks() {
    aiteam_State.hooks.scheduleRadio = wac_ScheduleAction;
    WingHooks& w = wing_State.hooks;
    w.ordersLocked = [] { return event_State.squadOrdersLocked; };
    w.drawBox = mission_DrawBox;
    w.textColour = [] { return ovl_State.textColour; };
    seat_State.hooks.seatbelt = [] { return wac_State.vars[WACV_SEATBELT]; };
}
