// The network half of hosting and joining: the player data every player attaches to its network
// player, the host's session record and server information, and what a joined client learns of
// the game it joined.
#include <cstring>

#include "client/client_handlers.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/fe_premenu.h"
#include "frontend/profile.h"
#include "mission/mission.h"
#include "net/net.h"
#include "server/server_handlers.h"
#include "server/session_start.h"
#include "wire/mpwire.h"

namespace {

// The session record's draws are seeded from the game, so one set-up gives one record.
uint32_t premenuSessionSeed(const char* mission, const char* game) {
    uint32_t h = 2166136261u;
    for (const char* t : {mission, game})
        for (const char* c = t; c && *c; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    return h;
}

}  // namespace

const uint8_t* premenu_BuildPlayerData(uint32_t sessionFlags, int* length) {
    const GameSettings& c = cfg_Settings;
    WirePlayerBlock block{};
    str_Copy(block.teamPassword, sizeof block.teamPassword, c.team_password);
    block.team = static_cast<uint8_t>(premenu_State.teamPreference);
    const PilotRecord* p = profile_State.current;
    block.charClass =
        static_cast<uint16_t>(p && p->characterClass >= 5 && p->characterClass <= 12 ? p->characterClass : 5);
    uint8_t raw[WIRE_PLAYER_BLOCK];
    wire_WritePlayerBlock(raw, sizeof raw, block);
    msg_SetPlayerData(raw, sessionFlags, nullptr);
    return msg_PlayerData(length);
}

void premenu_PublishSession() {
    const GameSettings& c = cfg_Settings;
    const FeSessionOptions& o = premenu_State.options;
    const char* game = c.game_name[0] ? c.game_name : "Untitled";
    const SessionHostValues info{c.maxplayers + (c.dedicated ? 1 : 0),
                                 c.dedicated,
                                 1,
                                 c.mp_gametype,
                                 static_cast<uint32_t>(c.mpattrib),
                                 game,
                                 mission_State.missionFile,
                                 "",
                                 o.missionTitle,
                                 c.servermsg};
    mission_BuildSessionInfo(info, premenuSessionSeed(mission_State.missionFile, game), srvmsg_State.session,
                             &srvmsg_State.sessionNumber);
    session_RebuildServerInfo(info);  // also the mission file name of the set-up stream
}

int32_t premenu_TakeJoinedGame(const char* missionFile, int32_t gameType) {
    // The name comes from the network: only a plain file name of this folder is loaded.
    if (!client_IsBareMissionName(missionFile)) return 2;
    if (gameType < 0 || gameType > kSessionGameTypeMax) return 2;
    mission_SetMissionFile(missionFile);
    mission_SetMissionOnDisk(1);
    mission_SetGameType(gameType);
    return 0;
}

int32_t premenu_LearnJoinedGame() {
    if (mission_RequestSessionInfo() != 0 || !session_State.sessionComplete) return 1;
    return premenu_TakeJoinedGame(session_State.missionFile, get_i32le(session_State.record + SESSION_OFF_GAME_TYPE));
}
