// Starts the server module as host for a networked game, with or without a local player.
#include "program/dedicated_host.h"

#include "client/client.h"
#include "client/session_info.h"
#include "engine/text.h"
#include "frontend/cfg.h"
#include "frontend/fe_premenu.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "net/netmode.h"
#include "server/server.h"
#include "server/server_handlers.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/session_start.h"

namespace {

void (*g_hostSessionInformation)() = nullptr;  // the mission start's own step, run first

// What a host tells the clients that ask before they load its mission: the settings' game name,
// the host's mission and its title.
SessionHostValues dedicatedHostValues() {
    const GameSettings& c = cfg_Settings;
    const char* title = text_GetMission("info", "title");
    return SessionHostValues{c.maxplayers + (c.dedicated ? 1 : 0),
                             c.dedicated,
                             server_IsNetworked() ? 1 : 0,
                             mission_State.gameType,
                             static_cast<uint32_t>(c.mpattrib),
                             c.game_name[0] ? c.game_name : "Untitled",
                             mission_State.missionFile,
                             "",
                             title && *title ? title : mission_State.missionFile,
                             c.servermsg};
}

// The session record of a networked host (its server information was rebuilt earlier in the start).
void dedicatedBuildSessionRecords() {
    if (g_hostSessionInformation) g_hostSessionInformation();
    if (!server_IsNetworked() || !server_IsHost()) return;
    mission_BuildSessionInfo(dedicatedHostValues(), mission_State.seed, srvmsg_State.session,
                             &srvmsg_State.sessionNumber);
}

}  // namespace

void program_InstallHostStart() {
    mission_State.hooks.startServer = [] {
        localplayer_Set(mission_State.localPlayer ? 1 : 0);
        if (!server_IsNetworked()) {
            // Single play hosts a game of one: a fresh table with the host's own record, and the
            // client's link to it starting over with it, so that every request the client sends
            // reaches the host's handlers in order.
            server_Stop();
            server_Start();
            client_Start();
            return;
        }
        if (cfg_Settings.maxplayers > 0) server_SetMaxPlayers(cfg_Settings.maxplayers);
        // The hosted game's type, teams and limits: the team assignment, the spawns, the scoring
        // and the win test read them.
        fe_SetHostedGame(mission_State.gameType);
        server_Stop();
        server_Start();
        server_StatusStart();  // the outside monitor's figures count from the series' start
    };
    MissionStartHooks& h = mstart_State.hooks;
    if (h.sessionInformation != dedicatedBuildSessionRecords) g_hostSessionInformation = h.sessionInformation;
    h.sessionInformation = dedicatedBuildSessionRecords;
}

void program_BuildHostServerInfo() { session_RebuildServerInfo(dedicatedHostValues()); }
