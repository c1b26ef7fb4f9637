// The mission panels' view of the client and the HUD: the connected roster players with their
// persons' classes, the client's running timers, the overlay map and the game's description on a
// networked game's loading picture.
#include "program/mission_panel_hooks.h"

#include "hud/hud_draw.h"
#include "mission/loadscr_net.h"
#include "mission/mission.h"
#include "mission/mission_panels.h"
#include "multiplayer/client.h"
#include "multiplayer/client_roster.h"
#include "multiplayer/client_text.h"
#include "multiplayer/score.h"
#include "multiplayer/server.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "world/dcb.h"

namespace {

// The n-th roster entry in use whose person is known; a person's class value is its player index.
bool mphRosterPlayer(int32_t n, const char** name, int32_t* classValue) {
    Roster* roster = client_Roster();
    for (int32_t slot = 0; roster && slot < roster->count; ++slot) {
        const RosterEntry* e = client_RosterGet(roster, slot);
        if (!e || !e->person) continue;
        if (n-- > 0) continue;
        *name = e->name ? e->name : "";
        *classValue = e->person->player_index;
        return true;
    }
    return false;
}

// The loading picture's description: the game information built afresh (a client's is the one the
// server sent), its game type, game name and mission title.
void mphDescribe(LoadscrGame* out) {
    *out = LoadscrGame{};
    if (server_IsHost()) score_BuildGameInfo(&server_GameInfo);
    out->gameType = server_GameInfo.valid ? server_GameInfo.gameType : mission_State.gameType;
    str_Copy(out->serverName, sizeof out->serverName, server_GameInfo.gameName);
    str_Copy(out->missionName, sizeof out->missionName, server_GameInfo.mission);
}

void mphTimers(int32_t out[4]) {
    out[0] = client_GetPenaltyTime();
    out[1] = client_GetPspRespawnTime();
    out[2] = client_GetMedicTime();
    out[3] = 0;
}

}  // namespace

void program_InstallMissionPanelHooks() {
    MissionPanelHooks& h = mpanel_State.hooks;
    h.rosterPlayer = mphRosterPlayer;
    h.timers = mphTimers;
    h.drawMap = [](float l, float t, float r, float b) { hud_DrawOverlayMap(l, t, r, b); };
    loadscrnet_State.hooks.describe = mphDescribe;
}
