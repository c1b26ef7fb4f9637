/*
 * Builds the server info into srvmsg_State, raising its version on each rebuild, and passes that
 * same buffer to the mission's request.
 */
#include "multiplayer/session_start.h"

#include "multiplayer/server_handlers.h"

void session_RebuildServerInfo(const SessionHostValues& host) {
    SrvmsgState& s = srvmsg_State;
    s.serverInfoLength = mission_BuildServerInfo(s.serverInfo, int32_t(sizeof s.serverInfo), host);
    ++s.serverInfoVersion;
}

int32_t session_FetchServerInfo() {
    return mission_RequestServerInfo(srvmsg_State.serverInfo, srvmsg_State.serverInfoLength);
}
