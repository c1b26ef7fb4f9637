#include "server/session_start.h"

#include "platform/bytes.h"
#include "server/server_handlers.h"
#include "server/server_player.h"

void session_RebuildServerInfo(const SessionHostValues& host) {
    // The file name every joining client is told in the set-up stream (and loads from its own
    // data folder).
    str_Copy(server_State.missionFile, sizeof server_State.missionFile, host.missionFile ? host.missionFile : "");
    SrvmsgState& s = srvmsg_State;
    str_Copy(s.gameName, sizeof s.gameName, host.serverName ? host.serverName : "");
    str_Copy(s.missionTitle, sizeof s.missionTitle, host.missionTitle ? host.missionTitle : "");
    s.serverInfoLength = mission_BuildServerInfo(s.serverInfo, int32_t(sizeof s.serverInfo), host);
    ++s.serverInfoVersion;
}

int32_t session_FetchServerInfo() {
    return mission_RequestServerInfo(srvmsg_State.serverInfo, srvmsg_State.serverInfoLength);
}
