// The mission panels' view of the client and the HUD: the connected roster players with their
// persons' classes, the client's running timers with the player's medic word, the call-medic
// key's binding, the frames since the player's death, the overlay map and the game's description on a
// networked game's loading picture.
#include "program/mission_panel_hooks.h"

#include "character/cmd.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_roster.h"
#include "client/client_text.h"
#include "hud/hud_draw.h"
#include "hud/keyhelp.h"
#include "mission/loadscr_net.h"
#include "mission/mission.h"
#include "mission/mission_panels.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

char g_mphMedicKey[64];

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
    if (server_IsHost()) server_BuildGameInfo();
    out->gameType = server_GameInfo.valid ? server_GameInfo.gameType : mission_State.gameType;
    str_Copy(out->serverName, sizeof out->serverName, server_GameInfo.gameName);
    str_Copy(out->missionName, sizeof out->missionName, server_GameInfo.mission);
}

void mphTimers(int32_t out[4]) {
    out[0] = client_GetPenaltyTime();
    out[1] = client_GetPspRespawnTime();
    out[2] = client_GetMedicTime();
    out[3] = localperson_State.object ? localperson_State.object->revive_word : 0;  // a medic is on the way
}

// The binding of the call-for-a-medic command; null while neither a key nor a button calls it.
const char* mphCallMedicKey() {
    for (const CommandDef& c : cmd_State.table) {
        if (c.number != CMD_MEDIC_REQ || (!c.key && !c.mouse && !c.joy)) continue;
        g_mphMedicKey[0] = '\0';
        keyhelp_FormatBinding(&c, g_mphMedicKey, int32_t(sizeof g_mphMedicKey));
        return g_mphMedicKey[0] ? g_mphMedicKey : nullptr;
    }
    return nullptr;
}

// Frames since the local player died: on a host the person's death tick is a frame of this
// mission; a pure client's death stamp is the server's and cannot be counted here, so there (and
// before a death was stamped) the panel counts its own frames.
int32_t mphFramesSinceDeath() {
    const DCB* p = localperson_State.object;
    if (server_IsHost() && p && p->death_tick > 0 && mission_tick >= p->death_tick) return mission_tick - p->death_tick;
    return mission_tick - mpanel_State.deadSince;
}

}  // namespace

void program_InstallMissionPanelHooks() {
    MissionPanelHooks& h = mpanel_State.hooks;
    h.rosterPlayer = mphRosterPlayer;
    h.timers = mphTimers;
    h.callMedicKey = mphCallMedicKey;
    h.framesSinceDeath = mphFramesSinceDeath;
    h.drawMap = [](float l, float t, float r, float b) { hud_DrawOverlayMap(l, t, r, b); };
    loadscrnet_State.hooks.describe = mphDescribe;
}
