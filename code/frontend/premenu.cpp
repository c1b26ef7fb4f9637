#include <strings.h>

#include <algorithm>
#include <cstring>

#include "character/session_values.h"
#include "client/client.h"
#include "client/menu_services.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/ibrowse.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "gfx/ghw.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "net/netsvc.h"
#include "program/loop.h"
#include "server/game_info.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_frame.h"
#include "server/server_host_options.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_spawn.h"
#include "world/game_type.h"

PreGameState premenu_State;

namespace {

void premenuShow(const char* section, const char* key) {
    PreGameState& s = premenu_State;
    str_Copy(s.statusText, sizeof s.statusText, fe_TextOrMissing(text_State.errorBank, section, key));
    // "PreMenu" runs without menus (the pre-game screen binds the field when it shows): the text
    // waits in the buffer until then.
    if (menu_RegFind(&menu_State.text, "tGameStatus"))
        menu_BindTextField("tGameStatus", s.statusText, 128, nullptr, nullptr);
}

void premenuFail(const char* section, const char* key, int32_t error) {
    premenuShow(section, key);
    premenu_State.error = error;
}

bool premenuEscape() { return sys_State.keyboard.down[27] != 0; }

// Back to "MainMenu" on the remembered screen; false when the menus cannot be loaded.
int premenuBackToMenus() {
    fe_State.resumeScreen = 1;
    fe_Restart();
    if (!fe_State.menusLoaded) {
        ghw_ShowMessage("Menu init error", "MNU_POST: Unable to initialize menu system");
        loop_SetNextState(nullptr);
        return 1;
    }
    loop_SetNextState(&fe_MainMenu);
    return 1;
}

// A failed host or join leaves no half-open session: the modules start again idle.
void premenuRestartModules() {
    server_Stop();
    client_Stop();
    net_CloseSession();
    server_Start();
    client_Start();
}

bool premenuHostPasswordAllowed() { return cfg_Settings.mp_service != 5 && cfg_Settings.mp_service != 6; }

// Steps 2 and 4 wait one frame at a time so that the loop keeps running; these are their polls.
int32_t premenuJoinStep() {
    PreGameState& s = premenu_State;
    const GameSettings& c = cfg_Settings;
    if (s.waitFrames == 0) premenuShow("Generic Strings", "PRE_JOININGSESSION");
    if (c.mp_service == 1 && s.waitFrames == 0) {
        const UtilInt port = util_ReadInt(s.lobby[1]);
        if (port.form != UtilIntForm::Whole || port.value == 0 || std::strlen(s.lobby[0]) < 8) {
            premenuFail("MP Errors", "CVSTATCLIENTERR", 2);
            return 0;
        }
        ++s.networkCalls;
        if (!client_Connect(1, 0, 0, s.lobby[0], static_cast<int32_t>(port.value))) {
            premenuFail("Generic Error Strings", "STRE_NOINITPRO", 2);
            return 0;
        }
        net_ClearSessions();
        net_EnumSessions();
    }
    if (c.mp_service == 1) {
        if (net_State.sessionCount < 1) {
            if (premenuEscape() || ++s.waitFrames > kPremenuEnumFrames) premenuFail("MP Errors", "CVLKTIMEOUT", 2);
            return 0;
        }
        s.joinIndex = 0;
    }
    if (!fe_JoinSession()) return 0;
    s.waitFrames = 0;
    s.step = 4;
    // The join request carries the lobby's join key (0 for a game found by the search).
    const char* name = profile_State.current ? profile_State.current->name : "Player";
    client_Join(static_cast<uint32_t>(util_ReadInt(s.lobby[2]).value), "", name, 0);
    return 0;
}

int32_t premenuAnswerStep() {
    PreGameState& s = premenu_State;
    if (s.waitFrames == 0) premenuShow("Generic Strings", "PRE_VERIFYING");
    if (premenuEscape()) {
        premenuFail("MP Errors", "CVUNKNOWNJOIN", 3);
        return 0;
    }
    // A host answers its own player's join: the server reads the loopback and sends its answer.
    if (server_IsHost()) server_FlushConnections();
    const int32_t answer = s.joinAnswer ? s.joinAnswer() : 0;
    if (answer == 1) {
        // The game joined: its mission and type come from the host's session record.
        if (const int32_t learnt = server_IsHost() ? 0 : premenu_LearnJoinedGame(); learnt != 0) {
            premenuFail("MP Errors", learnt == 1 ? "CVTIMEOUT" : "CVBADLOAD", 2);
            return 0;
        }
        s.step = 5;
        s.waitFrames = 0;
        return 0;
    }
    if (answer < 0) {
        if (answer == -7) {
            premenuFail("MP Errors", "CVBADSPASS", 2);
            s.teamPasswordWindow = 1;
            s.passwordWindow = 0;
        } else {
            premenuFail("MP Errors", fe_ServerAnswerKey(answer), 2);
        }
        return 0;
    }
    if (++s.waitFrames > kPremenuAnswerFrames) premenuFail("MP Errors", "CVTIMEOUT", 2);
    return 0;
}

void premenuCopyText(char* dst, size_t cap, const char* src) { str_Copy(dst, cap, src ? src : ""); }

void premenuLobbyCookies(FeSessionOptions& o) {
    for (int32_t i = 0; i < 3; ++i) o.lobbyLoginLength[i] = 0;
    if (cfg_Settings.mp_service != 1) return;
    char name[16] = {};
    ibrowse_GetCookieValue("CHAR", name, sizeof name);
    if (name[0]) str_Copy(o.playerName, sizeof o.playerName, name);
    static const char* const kPatterns[3] = {"LK*", "PUB*", "PUB*"};
    for (int32_t i = 0; i < 3; ++i)
        o.lobbyLoginLength[i] = ibrowse_GetCookieBufferData(kPatterns[i], o.lobbyLogin[i], sizeof o.lobbyLogin[i]);
}

}  // namespace

void premenu_Reset() {
    premenu_State = PreGameState{};
    premenu_State.joinAnswer = client_PollJoin;
}

const char* fe_ServerAnswerKey(int32_t answer) {
    static const char* const kKeys[] = {
        "CVOLDVERSION",  "CVTIMEOUT", "CVBADKEY",        "CVNEWVERSION", "CVBADBUILD", "CVBADSPASS",
        "CVBANNED",      "CVCLOSED",  "CVSTATSERVER",    "CVUSERONLINE", "CVNOLOGIN",  "CVLOGINMISMATCH",
        "CVNOCHARACTER", "CVBADRANK", "CVSTATCLIENTERR", "CVSTATSYASNO", "CVBADLOAD",  "CVBADLOGINCREDENTIALS",
        "CVBANNED",      "CVBBONLY",  "WRONGMOD"};
    if (answer <= -2 && answer >= -22) return kKeys[-answer - 2];
    return "CVUNKNOWN";
}

void fe_SetJoinIndex(int32_t index) { premenu_State.joinIndex = index; }

void fe_PreMenuInit() {
    PreGameState& s = premenu_State;
    if (!s.joinAnswer) s.joinAnswer = client_PollJoin;
    fe_StopMenuMusic();
    fe_PrepareSession();
    cfg_Write();
    s.waitFrames = 0;
    if (!server_IsNetworked()) {
        s.step = 0;
        s.preGameState = 4;
    }
}

int fe_PreMenuPump() {
    PreGameState& s = premenu_State;
    s.joining = s.step == 4;
    if (s.error != 0) s.preGameState = s.error == 1 ? 8 : 1;
    switch (s.preGameState) {
    case 1:
        s.preGameState = 0;
        s.step = 0;
        premenu_ResetNetwork();
        premenuRestartModules();
        return premenuBackToMenus();
    case 4:
        s.preGameState = 0;
        loop_SetNextState(&mission_GameLoop);
        fe_State.exitRequest = 1;
        return 1;
    case 8: s.preGameState = 0; return premenuBackToMenus();
    default: break;
    }
    if (loop_GetNextState()) return 1;
    switch (s.step) {
    case 0:
        if (s.hosting) {
            s.step = 1;
        } else {
            s.serverFlags = 0;
            s.step = 2;
        }
        break;
    case 1: {
        const int32_t r = fe_HostSession();
        if (r == 0 && mission_State.localPlayer) {
            // The host's own player joins its server through the loopback, as every player does.
            const char* name = profile_State.current ? profile_State.current->name : "Host";
            client_Join(0, "", name, 0);
            s.waitFrames = 0;
            s.step = 4;
            break;
        }
        if (r == 0) {
            s.step = 5;
            break;
        }
        static const char* const kHostKeys[] = {"", "STRE_NOINITPRO", "STRE_CANTHOST", "STRE_NOCREATEHOST"};
        if (r >= 1 && r <= 3) premenuShow("Generic Error Strings", kHostKeys[r]);
        if (r == 4) premenuShow("MP Errors", "CVUNKNOWN");
        s.error = 3;
        return 0;
    }
    case 2:
        premenuJoinStep();
        if (s.error) return 0;
        break;
    case 4: return premenuAnswerStep();
    case 5:
        premenuShow("Generic Strings", "PRE_CONNECTED");
        s.preGameState = 4;
        s.teamPrefWindow = s.passwordWindow = s.teamPasswordWindow = 0;
        return 0;
    default: break;
    }
    if (sys_State.quit) {
        fe_Stop();
        loop_SetNextState(nullptr);
        return 1;
    }
    return 0;
}

uint32_t fe_HostSessionFlags() {
    const GameSettings& c = cfg_Settings;
    uint32_t flags = c.mp_service == 1   ? FE_SESSION_SERVICE
                     : c.mp_service == 2 ? FE_SESSION_LAN
                     : c.mp_service == 4 ? FE_SESSION_INTERNET
                                         : 0u;
    flags |= FE_SESSION_NO_LOGIN;
    if (c.mp_service == 1 && c.hostrequireslarkspanlogin) flags &= ~FE_SESSION_NO_LOGIN;
    if ((c.mp_gametype == GAMETYPE_TEAM_DEATHMATCH || c.mp_gametype == GAMETYPE_COOP) && (c.mpattrib & 4))
        flags |= FE_SESSION_TEAM_GAME;
    if (c.host_password[0] && premenuHostPasswordAllowed()) flags |= FE_SESSION_PASSWORD;
    if (gametype_HasTeams(c.mp_gametype)) {
        if (c.red_password[0]) flags |= 0x010;
        if (c.blue_password[0]) flags |= 0x020;
        if (c.yellow_password[0]) flags |= 0x040;
        if (c.violet_password[0]) flags |= 0x080;
    }
    return flags;
}

// The host's transport for the connection type: the socket kinds (online, LAN, internet) through
// the server's session open on the game-port setting (17479 when 0), the others on the second
// driver. 1 when it is open, 0 when not (the drivers answer 0 for an open transport).
int32_t fe_OpenNetSession() {
    const GameSettings& c = cfg_Settings;
    ++premenu_State.networkCalls;
    // The session opens on the game port of the settings (0: the default port).
    srvframe_SetGamePort(c.mp_gameport);
    switch (c.mp_service) {
    case 1:
    case 4: return server_OpenSession(c.mp_service, nullptr, nullptr, c.internet_address);
    case 2: return server_OpenSession(2, nullptr, nullptr, "255.255.255.255");
    case 3: return server_OpenSession(3, nullptr, nullptr, nullptr);
    case 5: return server_OpenSession(5, nullptr, c.phone_number, nullptr);
    case 6: return server_OpenSession(6, nullptr, nullptr, nullptr);
    default: return 0;
    }
}

int32_t fe_HostSession() {
    const GameSettings& c = cfg_Settings;
    if (!fe_OpenNetSession()) return 1;
    if (c.mp_service == 1 && netsvc_QueryGateway(c.host_password[0] ? 1 : 0) < 0) return 4;
    char gameName[32];
    str_Copy(gameName, sizeof gameName, c.game_name[0] ? c.game_name : "Untitled");
    char hostName[17] = "Host";
    if (!c.dedicated && profile_State.current) str_Copy(hostName, sizeof hostName, profile_State.current->name);
    const uint32_t flags = fe_HostSessionFlags();
    const uint32_t words[4] = {static_cast<uint32_t>(c.mp_gametype), static_cast<uint32_t>(c.dedicated), 0u, flags};
    const char* password = premenuHostPasswordAllowed() && c.host_password[0] ? c.host_password : nullptr;
    int r = 1;
    for (int tries = 0; r == 1 && tries < 1000; ++tries)
        r = net_HostSession(gameName, 0, c.maxplayers + (c.dedicated ? 1 : 0), password, words);
    if (r != 0) return 2;
    fe_ApplySessionOptions();
    // The server's table holds the players plus the host's own record when no one plays on the host.
    server_SetMaxPlayers(c.maxplayers);
    fe_SetHostedGame(c.mp_gametype);
    // The host's own team: the one asked for, else the one the team assignment gives (a team of a
    // game hosted before does not carry over).
    const int32_t team = premenu_State.teamPreference;
    server_SetSessionTeam(team >= 1 && team <= server_State.settings.numTeams ? team : 0);
    localplayer_Set(mission_State.localPlayer ? 1 : 0);
    server_Start();
    premenu_PublishSession();
    int length = 0;
    const uint8_t* data = premenu_BuildPlayerData(flags, &length);
    if (net_CreatePlayer(hostName, 1, data, length) == 1) {
        net_CloseSession();
        return 3;
    }
    WeaponListEntry weapons[kWeaponListEntries];
    profile_UnpackWeaponNames(weapons);
    const PilotRecord* p = profile_State.current;
    server_InitHostPlayer(hostName, p ? p->characterClass : 5, premenu_State.teamPreference, weapons);
    // A playing host's own record is connected through the loopback: its player joins as any other.
    if (mission_State.localPlayer) server_SetPlayerState(server_GetPlayer(0), SPS_CONNECTED);
    int second = 0;
    premenu_State.connectionRate = net_GetConnectionRate(c.mp_service, &second);
    return 0;
}

bool fe_SessionMatchesType(uint32_t flags, int32_t type) {
    if (flags & FE_SESSION_SERVICE) return type == 1;
    if (flags & FE_SESSION_LAN) return type == 2;
    if (flags & FE_SESSION_INTERNET) return type == 4;
    return true;
}

int32_t fe_JoinSession() {
    PreGameState& s = premenu_State;
    const GameSettings& c = cfg_Settings;
    NetAPISession* chosen = nullptr;
    int32_t n = 0;
    net_LockSessions();
    for (NetAPISession* g = net_State.sessionFirst; g; g = g->next) {
        if (!fe_SessionMatchesType(g->userWords[3] & 0xFFFFu, c.mp_service)) continue;
        if (n++ == s.joinIndex) {
            chosen = g;
            break;
        }
    }
    net_UnlockSessions();
    if (!chosen) {
        premenuFail("MP Errors", "CVUNABLETOCREATE", 2);
        return 0;
    }
    s.serverFlags = chosen->userWords[3] & 0xFFFFu;
    if ((s.serverFlags & FE_SESSION_PASSWORD) && !c.join_password[0]) {
        premenuFail("MP Errors", "CVNEEDPW", 1);
        s.passwordWindow = 1;
        return 0;
    }
    if (!c.team_password[0] && (s.serverFlags & FE_SESSION_TEAM_PASSWORDS)) {
        premenuFail("MP Errors", "CVNEEDPW", 1);
        s.teamPasswordWindow = 1;
        return 0;
    }
    if (!s.joinStarted) {
        ++s.networkCalls;
        client_Start();
        s.joinStarted = 1;
        s.waitFrames = 0;
    }
    // The password goes to the session layer as the player typed it. The layer answers 1 while the
    // host has not answered yet: asked again next frame, given up after the answer's time.
    const int r = net_JoinSession(chosen, c.join_password);
    if (r == 1) {
        if (premenuEscape()) return 0;
        if (++s.waitFrames > kPremenuAnswerFrames) {
            if (const NetApiDriver* d = net_CurrentDriver(); d && d->cancelJoin) d->cancelJoin();
            s.joinStarted = 0;
            premenuFail("MP Errors", "CVTIMEOUT", 2);
        }
        return 0;
    }
    s.joinStarted = 0;
    if (r == -3) {
        premenuFail("MP Errors", "CVSERVERFULL", 2);
        return 0;
    }
    if (r == -2) {
        premenuFail("MP Errors", "CVINCORRECTPW", 2);
        s.passwordWindow = 1;
        s.teamPasswordWindow = 0;
        return 0;
    }
    if (r != 0) {
        premenuFail("MP Errors", "CVUNKNOWNJOIN", 2);
        return 0;
    }
    fe_ApplySessionOptions();
    const char* name = profile_State.current ? profile_State.current->name : "Player";
    int length = 0;
    const uint8_t* data = premenu_BuildPlayerData(s.serverFlags, &length);
    const int p = net_CreatePlayer(name, 1, data, length);
    if (p == 0) {
        // The game's answers to the network layer: networked, not hosting.
        mpnet_InstallNetHooks();
        int second = 0;
        s.connectionRate = net_GetConnectionRate(c.mp_service, &second);
        return 1;
    }
    premenuFail("MP Errors", p == -3 ? "CVSERVERFULL" : "CVUNABLETOCREATE", 2);
    if (p != -3) net_CloseSession();
    return 0;
}

void fe_PrepareSession() {
    FeSessionOptions& o = premenu_State.options;
    const GameSettings& c = cfg_Settings;
    o.connectionType = c.mp_service;
    o.altLock = c.AltLock;
    o.altLockType = c.AltLockType;
    mission_SetLocalPlayer(!(server_IsNetworked() && server_IsHost() && c.dedicated));
    if (const PilotRecord* p = profile_State.current) {
        o.mouseOn = p->mouse_on;
        o.joystickOn = p->joystick_on;
        o.forceFeedback = p->joystick_on && p->force_feedback;
        o.flipMouse = p->flip_mouse;
        o.flipJoystick = p->flip_joystick;
        o.throttleOn = p->throttle_on;
        o.rudderOn = p->rudder_on;
    }
    keymap_ApplyBindings();
}

void fe_SetHostedGame(int32_t gameType) {
    const GameSettings& c = cfg_Settings;
    const int32_t type = std::clamp(gameType, 0, kSessionGameTypeMax);
    const int32_t teams = c.mp_numteams == 4 ? 4 : 2;
    server_SetHostedGame(type, teams, c.max_kills == 500 ? 65000 : c.max_kills, c.koth_limit, c.time_limit);
    server_SetRunningGame(type, teams);
}

void fe_ApplySessionOptions() {
    FeSessionOptions& o = premenu_State.options;
    const GameSettings& c = cfg_Settings;
    o.slots = c.maxplayers + (c.dedicated ? 1 : 0);
    if (c.mp_service == 1 && c.maxplayers > 51) o.slots = 51;
    o.maxTeamLives = c.max_team_lives;
    o.useAltPort = c.mp_usealtlkport;
    o.killLimit = c.max_kills == 500 ? 65000 : c.max_kills;
    o.teamReq = c.team_req;
    o.numTeams = c.mp_numteams;
    o.startDelay = c.startdelay;
    o.destroyBuild = c.destroybuild;
    o.requiresLogin = c.hostrequireslarkspanlogin;
    o.oneShotOneKill = c.oneshotonekill;
    o.fatBullets = c.fatbullets;
    o.hostOption = c.host_option;
    o.lanMode = c.lanmode;
    mpnet_SetLanMode(c.lanmode);
    o.customSkins = c.allowcustomskins;
    premenuCopyText(o.serverMessage, sizeof o.serverMessage, c.servermsg);
    o.minPingCheck = c.dominpingcheck;
    o.minPing = c.minping;
    o.maxPing = c.maxping;
    o.maxPingCheck = c.domaxpingcheck;
    o.dirtyUpstream = std::clamp(c.dirtyupstream, 0, 5);
    o.dirtyUpstreamPost = c.dirtyupstreampost;
    o.friendlyKills = c.numallowablefriendlykills;
    o.deathMessages = c.deathmes;
    o.timeLimit = c.time_limit;
    o.replay = c.replay;
    premenu_State.replay = c.replay;
    o.flagReturnTime = c.mp_flagreturntime;
    server_SetFlagReturnTime(c.mp_flagreturntime);
    o.timeout = c.timeout;
    o.kothLimit = c.koth_limit;
    o.verbose = c.mp_verbose;
    o.teamChangeTime = c.teamchange_time;
    o.ping = c.ping;
    o.sendPlayerList = c.sendplayerlist;
    o.difficulty = server_IsNetworked() ? 0 : (profile_State.current ? profile_State.current->game_difficulty : 0);
    premenuCopyText(o.gameName, sizeof o.gameName, c.game_name);
    premenuCopyText(o.hostPassword, sizeof o.hostPassword, c.host_password);
    premenuCopyText(o.country, sizeof o.country, c.country);
    premenuCopyText(o.message, sizeof o.message, c.msg);
    premenuCopyText(o.teamPassword, sizeof o.teamPassword, c.team_password);
    premenuCopyText(o.teamPasswords[0], 17, c.red_password);
    premenuCopyText(o.teamPasswords[1], 17, c.blue_password);
    premenuCopyText(o.teamPasswords[2], 17, c.yellow_password);
    premenuCopyText(o.teamPasswords[3], 17, c.violet_password);
    if (const PilotRecord* p = profile_State.current) {
        char name[17];
        str_Copy(name, sizeof name, p->name);
        premenuCopyText(o.playerName, sizeof o.playerName, name);
        o.viewMode = p->view_mode == 2 ? 1 : 0;
        o.weaponView = p->view_mode == 0 ? 2 : p->view_mode == 1 ? 3 : 0;
        o.targeting = p->targeting_mode == 0 ? 6 : 4;
        o.friendlyTargeting = p->friendly_targeting;
    }
    // The pilot's face: the face the person wears and the team it asks for.
    if (const PilotRecord* p = profile_State.current) {
        sessionvalues_SetFace(p->face);
        premenu_State.teamPreference = sessionvalues_FaceEntry(p->face).team;
    }
    // A networked game's first start: the pilot's class (5 to 12) and the pilot's list for it
    // (lists 1 to 4 for the four kinds, on either team).
    if (server_IsNetworked() && mission_State.restartCounter == 0 && profile_State.current) {
        const PilotRecord* p = profile_State.current;
        o.characterClass = std::clamp(p->characterClass, 5, 12);
        const int32_t list = 1 + (o.characterClass - 5) % 4;
        if (p->loadouts[list][0]) fe_CopyNameList(o.loadout, p->loadouts[list], sizeof o.loadout);
        else profile_CopyBuiltInLoadout(list, o.loadout, sizeof o.loadout);  // the class's own list
        // The local player plays that class, and the mission start arms it with that list and asks
        // the server for the same weapons.
        localplayer_SetCharClass(o.characterClass);
        profile_UnpackWeaponNames(profile_WeaponList, o.loadout, int32_t(sizeof o.loadout));
    }
    // The online service's lobby: its player name cookie and login buffers travel with the game.
    premenuLobbyCookies(o);
    // Single play: the class of the chosen mission entry and its loadout.
    if (!server_IsNetworked()) {
        const MissionEntry* e = spmenu_State.chosen;
        o.characterClass = e && e->campaign >= 1 && e->campaign <= 4 ? e->campaign : 1;
        const char* list = profile_State.current ? profile_State.current->loadouts[0] : "";
        if (!list[0] && e) list = e->defaultLoadout;
        if (list[0]) fe_CopyNameList(o.loadout, list, sizeof o.loadout);
        else if (profile_State.current) profile_CopyBuiltInLoadout(0, o.loadout, sizeof o.loadout);
        // The mission start arms the local player with that list, as the loadout screen's accept
        // would: the player who goes straight to "Start" carries the pilot's weapons too. A run with
        // no pilot (the tools play a mission file by itself) keeps the weapons the mission names.
        if (o.loadout[0]) profile_UnpackWeaponNames(profile_WeaponList, o.loadout, int32_t(sizeof o.loadout));
    }
    // The mission titles: the mission bank's "TITLE" entry of the file name, else the name itself.
    char base[64];
    str_Copy(base, sizeof base, mission_State.missionFile);
    if (char* dot = std::strchr(base, '.')) *dot = '\0';
    const char* title = fe_TextOrMissing(text_State.missionBank, "TITLE", base);
    str_Copy(o.missionTitle, sizeof o.missionTitle, title);
    if (char* cr = std::strchr(o.missionTitle, '\r')) *cr = '\0';
    str_Copy(o.gameTitle, sizeof o.gameTitle, mission_State.missionFile);
    // What the server, the mission start and the HUD take of these settings.
    ServerHostOptions host;
    host.connectionType = c.mp_service;
    host.onlineLogin = c.hostrequireslarkspanlogin;
    host.startDelayMinutes = c.startdelay;
    for (int32_t t = 0; t < 4; ++t) str_Copy(host.teamPasswords[t], sizeof host.teamPasswords[t], o.teamPasswords[t]);
    host.killNotices = c.deathmes;
    host.respawnWait = c.timeout;  // the host screen's "Respawn wait"
    const PilotRecord* pilot = profile_State.current;
    host.noWeaponDrop = server_IsNetworked() ? c.mp_NoDropWeapons : (pilot ? pilot->noDroppedWeapons : 0);
    host.customSkins = c.allowcustomskins;
    host.lowPingLimit = c.dominpingcheck ? c.minping : 0;
    host.highPingLimit = c.domaxpingcheck ? c.maxping : 0;
    str_Copy(host.serverName, sizeof host.serverName, c.game_name[0] ? c.game_name : "Untitled");
    str_Copy(host.missionTitle, sizeof host.missionTitle, o.missionTitle);
    str_Copy(host.password, sizeof host.password, c.host_password);
    str_Copy(host.country, sizeof host.country, c.country);
    str_Copy(host.message, sizeof host.message, c.msg);
    host.allowPing = c.ping;
    host.listPlayers = c.sendplayerlist;
    host.tracersOff = c.mpattrib & 1;
    server_ApplyHostOptions(host);
    mstart_SetWindSettings(pilot ? pilot->wind : 0, c.mp_wind);
    mission_SetHudColour(c.hud_color_index);
}

void premenu_NextRotation() {
    char name[32] = {};
    int32_t loose = 0;
    if (!server_NextMission(name, &loose)) return;
    mission_SetMissionFile(name);
    mission_SetMissionOnDisk(loose ? 1 : 0);
}

void premenu_ResetNetwork() {
    premenu_State.step = 0;
    premenu_State.waitFrames = 0;
    premenu_State.joinStarted = 0;
    localplayer_Set(1);  // back in the menus every game has its player until a host says otherwise
}

int32_t initPreGame(void*, int32_t) {
    PreGameState& s = premenu_State;
    if (!s.screenInitialised) {
        s.screenInitialised = 1;
        fe_State.resumeHistoryIndex = loop_HistoryIndex();
        s.preGameState = 0;
        s.passwordWindow = s.teamPrefWindow = s.teamPasswordWindow = 0;
        s.serverFlags = 0;
        s.step = 0;
        s.statusText[0] = '\0';
        menu_BindTextField("tGameStatus", s.statusText, 128, nullptr, nullptr);
        const char* labelName = s.hosting ? "HOSTING_GAME_TITLE" : "JOINING_GAME_TITLE";
        const MenuString* label = menu_GetStringRecord(labelName);
        str_Copy(s.statusLabel, sizeof s.statusLabel, label && label->text ? label->text : labelName);
        menu_BindTextField("tGameStatusLbl", s.statusLabel, 128, nullptr, nullptr);
        premenuShow("Generic Strings", s.hosting ? "PRE_STARTINGSESSION" : "PRE_JOININGSESSION");
        s.preGameState = 7;
    } else if (s.preGameState == 1) {
        premenuShow("Generic Strings", "START_MENU");
    }
    s.error = 0;
    s.passwordWindow ? menu_ShowWindow("wPREGAMEPASSWORD") : menu_HideWindow("wPREGAMEPASSWORD");
    s.teamPrefWindow ? menu_ShowWindow("wPREGAMETEAMPREF") : menu_HideWindow("wPREGAMETEAMPREF");
    s.teamPasswordWindow ? menu_ShowWindow("wPRETEAMPASSWORD") : menu_HideWindow("wPRETEAMPASSWORD");
    return 0;
}

int32_t pumpPreGame(void*, int32_t) {
    PreGameState& s = premenu_State;
    if (s.preGameState == 1) {
        s.preGameState = 0;
        loop_BackToMenu(nullptr);
        return 1;
    }
    if (s.preGameState == 7) {
        s.preGameState = 0;
        loop_SetNextState(&fe_PreMenu);
        fe_State.exitRequest = 1;
        return 1;
    }
    return 0;  // nothing changed: no frame is drawn for it
}

int32_t preAccept(void* element, int32_t value) {
    PreGameState& s = premenu_State;
    auto* b = menu_AsButton(element);
    if (value != 0) {
        s.teamPrefWindow = 0;
        s.preGameState = 7;
        return 0;
    }
    if (!b) return 0;
    const bool anyWindow = s.passwordWindow || s.teamPrefWindow || s.teamPasswordWindow;
    if (!anyWindow) {
        b->state = 3;
    } else if (b->state == 3) {
        b->state = 0;
    }
    return 0;
}
