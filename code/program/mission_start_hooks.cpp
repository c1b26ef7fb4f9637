// The mission start's calls into the server, the client and the HUD: the server's loading and
// running states, the flushes, the game information, the client's join steps and message 0x09.
#include "program/mission_start_hooks.h"

#include "hud/cmap.h"
#include "hud/hud_state.h"
#include "mission/mission_start.h"
#include "multiplayer/client.h"
#include "multiplayer/client_send.h"
#include "multiplayer/cmdlink.h"
#include "multiplayer/score.h"
#include "multiplayer/server.h"
#include "multiplayer/server_frame.h"
#include "multiplayer/server_ident.h"
#include "multiplayer/server_log.h"
#include "multiplayer/server_player.h"
#include "net/netmode.h"

namespace {

constexpr int32_t kMshMissionLoaded = 0x09;
constexpr uint32_t kMshNetIconColour = 0xFFFFFFFF;

void mshFlush() {
    server_FlushConnections();
    client_FlushSend();
}

void mshSendLoaded(const char* name, uint32_t tileA, uint32_t tileB, uint32_t version) {
    uint8_t payload[64];
    const int32_t n = client_PackMissionLoaded(payload, sizeof payload, name, tileA, tileB, version);
    if (n > 0) client_Send(kMshMissionLoaded, payload, n, 1, -1);
    client_SendPending();
}

}  // namespace

void program_InstallMissionStartHooks() {
    MissionStartHooks& h = mstart_State.hooks;
    h.resetSessionLists = client_ResetLists;
    h.serverMissionState = server_SetMissionState;
    h.flush = mshFlush;
    h.buildGameInfo = [] { score_BuildGameInfo(&server_GameInfo); };
    h.sessionInformation = [] {
        if (server_IsNetworked() && server_IsHost()) server_ResetPings();
    };
    h.requestSetup = client_RequestSetup;
    h.requestSync = client_RequestSync;
    h.hudLoadDefs = hud_LoadDefs;
    h.resetClientMission = client_ResetMission;
    // The HUD's pictures, then (networked only) the client's net-lag icon, the last picture the
    // start loads before the fonts.
    h.loadTextures = [] {
        hud_LoadTextures();
        client_LoadNetIcon(&client_State.icon, kMshNetIconColour);
    };
    h.sendMissionLoaded = mshSendLoaded;
    h.resetMissionCounters = server_ResetMissionCounters;
    h.hudMissionReset = cmap_Reset;
    h.readyRobots = server_ReadyRobots;
    h.resetFrameTimers = server_ResetFrameTimers;
    h.tileValues = server_MapChecks;
}
