// The mission start's calls into the server, the client, the HUD and the front end: the server's
// loading and running states, the flushes, the game information, the client's join steps, message
// 0x09, the mission's tally, and a saved game's load asked of the server (0x30) and performed on
// its answer (0x59).
#include "program/mission_start_hooks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ai/gunship.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_send.h"
#include "client/client_session.h"
#include "client/mp_controls.h"
#include "client/session_info.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/fe_premenu.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "gfx/r3d.h"
#include "hud/cmap.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "mission/savegame.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "program/dedicated_host.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_frame.h"
#include "server/server_ident.h"
#include "server/server_log.h"
#include "server/server_mission.h"
#include "server/server_player.h"
#include "server/server_tally.h"
#include "server/server_win.h"
#include "server/session_start.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/local_person.h"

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
    server_NoteOwnMissionLoaded();
}

// How long the start waits for its own server's answer to the load request.
constexpr unsigned kMshLoadAnswerMs = 2000;

// Single play's request goes to the server of this process; without one there is none to ask.
int32_t mshRequestLoad() {
    if (!client_State.connection || !server_GetPlayer(0)) return 0;
    client_RequestLoad();
    client_SendPending();
    return 1;
}

// The server takes the request and answers on the loopback link; the client's handler of the answer
// performs the load and clears the pending flag.
int32_t mshAwaitLoadAnswer() {
    const unsigned start = msg_Now();
    while (save_State.pending) {
        server_ReceiveAll();
        if (ServerPlayer* host = server_GetPlayer(0)) server_SendPending(host);
        client_ReceiveAll();
        if (!save_State.pending) break;
        if (msg_Now() - start >= kMshLoadAnswerMs) return -1;
        sys_Sleep(1);
    }
    return 1;
}

// The session's weapon names (the current pilot's or the loadout screen's) as the loadout the
// server is asked for; the class stays as the server has it.
void mshSendWeaponNames() {
    char names[kWeaponListEntries * sizeof(WeaponListEntry::name) + 1] = {};
    size_t at = 0;
    for (const WeaponListEntry& e : profile_WeaponList) {
        if (!e.inUse || !e.name[0]) continue;
        const size_t n = strnlen(e.name, sizeof e.name);
        if (at + n + 2 > sizeof names) break;
        std::memcpy(names + at, e.name, n);
        at += n + 1;  // each name ends in a zero; the list in an empty name
    }
    client_RequestLoadout(0, names, int32_t(at + 1));
}

// The host rebuilds the server information (a new version for the clients); with a local player the
// process then reads it: the host from its own block, a client by asking its server.
void mshServerInformation() {
    if (server_IsHost()) program_BuildHostServerInfo();  // also names the mission file to the clients
    if (mission_State.localPlayer) session_FetchServerInfo();
}

// The client's view of the running mission: its exit code and the load of the pending saved game.
void mshInstallClientHooks() {
    ClientMissionHooks hooks{};
    hooks.setExitCode = mission_SetExitCode;
    hooks.loadPendingSave = [] { return save_AnswerLoad() ? 0 : -1; };
    hooks.missionOver = mission_MissionOver;
    client_SetMissionHooks(&hooks);
}

}  // namespace

void program_InstallMissionStartHooks() {
    MissionStartHooks& h = mstart_State.hooks;
    h.resetSessionLists = client_ResetLists;
    h.serverMissionState = server_SetMissionState;
    h.flush = mshFlush;
    h.serverInformation = mshServerInformation;
    h.beginGameInfo = server_BeginGameInfo;
    h.buildGameInfo = server_BuildGameInfo;
    // A networked host's own client sizes its roster from the game's player slots (a pure client
    // learns its size from the admission).
    h.sessionInformation = [] {
        if (server_IsNetworked() && server_IsHost()) server_ResetPings();
        if (mission_State.localPlayer) client_PrepareRoster(server_State.settings.sessionSlots);
    };
    // A pure client's object the server owns asks for its state by its combined object index.
    h.requestObjectState = [](DCB* object) { client_RequestObjectState(dcb_PersonIndex(object) - 1); };
    h.requestSetup = client_RequestSetup;
    h.requestSync = client_RequestSync;
    h.hudLoadDefs = hud_LoadDefs;
    h.hudRelease = hud_ClearModels;
    h.modelSwitches = [] {
        return (cfg_Settings.disable_vshaders ? uint32_t{R3D_SWITCH_NO_VS} : 0u) |
               (cfg_Settings.disable_pshaders ? uint32_t{R3D_SWITCH_NO_PS} : 0u);
    };
    h.resetClientMission = client_ResetMission;
    // The HUD's pictures and its display corners from the player's model, then (networked only) the
    // client's net-lag icon, the last picture the start loads before the fonts.
    h.loadTextures = [] {
        hud_LoadTextures();
        hud_InitMfdCorners();
        client_LoadNetIcon(&client_State.icon, kMshNetIconColour);
    };
    h.sendMissionLoaded = mshSendLoaded;
    h.resetMissionCounters = server_ResetMissionCounters;
    // The local player now has an object: a gunship is flown from here on; then the map's reset.
    h.hudMissionReset = [] {
        gunship_BindLocalPlayer(localperson_State.object);
        cmap_Reset();
    };
    h.readyRobots = server_ReadyRobots;
    h.resetFrameTimers = server_ResetFrameTimers;
    h.tileValues = server_MapChecks;
    // The game-over record starts empty with each mission; the host's start delay is counted again.
    h.resetGameState = [] {
        server_BuildGameOverStats(0, 0);
        client_StartDelay = 0;
    };
    h.serverLoading = [] { server_BeginMissionLoad(msg_Now()); };
    // A first start: the pilot's settings, the session's options (with the loadout the player is
    // armed with), and the HUD shown.
    h.applyProfile = [] {
        profile_SetFromBrowser();
        fe_ApplySessionOptions();
        hud_SetHidden(0);
        // Where neither the pilot nor the mission names a loadout, single play takes the list a
        // restart takes (the fallback rifle among them), so the player does not start unarmed.
        const bool listed = std::any_of(std::begin(profile_WeaponList), std::end(profile_WeaponList),
                                        [](const WeaponListEntry& e) { return e.inUse && e.name[0]; });
        if (!server_IsNetworked() && !listed) profile_CopyRestartWeapons();
    };
    h.copyWeaponNames = profile_CopyRestartWeapons;
    h.resetClientFrame = client_ResetFrameCounters;
    h.serverRunning = [] { server_StatusTimes()->SetKind(server_State.startDelay > 0 ? 2 : 3, msg_Now()); };
    // The single-play tally starts over with each mission's people.
    h.tallyMissionPeople = [] {
        srvtally_Reset();
        server_TallyMissionPeople(server_MissionObjectiveList(), kTallyObjectiveSlots);
    };
    h.takeLoadSlot = spmenu_TakeLoadSlot;
    h.sendWeaponNames = mshSendWeaponNames;
    h.requestLoad = mshRequestLoad;
    h.awaitLoadAnswer = mshAwaitLoadAnswer;
    mshInstallClientHooks();
}
