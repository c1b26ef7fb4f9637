#include "mp_service.h"

#include "multiplayer/server.h"
#include "multiplayer/server_listing.h"
#include "multiplayer/server_log.h"
#include "multiplayer/server_player.h"
#include "net/net_gameend.h"
#include "net/netsvc.h"

#include <cstdio>
#include <cstdlib>

namespace fixtures {

bool mpservice_Prepare(const std::string& hostAndPort) {
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const long port = std::strtol(hostAndPort.c_str() + colon + 1, nullptr, 10);
    if (port < 1 || port > 65535) return false;
    std::FILE* f = std::fopen("_devlark.txt", "wb");
    if (!f) return false;
    std::fprintf(f, "%s %ld\n", hostAndPort.substr(0, colon).c_str(), port);
    std::fclose(f);
    server_State.settings.connectionType = 1;
    return true;
}

int mpservice_Query() {
    if (netsvc_ReadDeveloperGateway() != 0) return -1;
    netsvc_ReadGatewayOverride();
    return netsvc_QueryGateway(0);
}

int mpservice_End() {
    server_BuildServerReport();
    const int before = srvlist_State.datagramsSent;
    net_NoteGameEnded();
    return srvlist_State.datagramsSent - before;
}

}  // namespace fixtures
