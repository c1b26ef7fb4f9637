/*
 * Hosts a dedicated server's game on the online service. mpservice_Prepare must come first, as it
 * writes the gateway that mpservice_Query reads; mpservice_End reports the end of the game, and
 * mpstatus_PrintChanges prints status lines as they change.
 */
#include "mp_service.h"

#include "net/net_gameend.h"
#include "net/netsvc.h"
#include "server/server.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fixtures {

bool mpservice_Prepare(const std::string& hostAndPort) {
    const size_t colon = hostAndPort.rfind(':');
    // The last colon splits the text. An empty host is refused, and so is a port without digits,
    // which strtol reads as 0.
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
    // Taken after the report, so the difference leaves out anything sent before net_NoteGameEnded.
    const int before = srvlist_State.datagramsSent;
    net_NoteGameEnded();
    return srvlist_State.datagramsSent - before;
}

void mpstatus_PrintChanges(std::vector<std::string>* shown) {
    static StatusLine lines[kStatusMaxLines];
    const int32_t count = server_StatusLines(lines, kStatusMaxLines);
    // New places start as empty text, which cannot equal a line beginning with "status", so they
    // are printed.
    shown->resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const StatusLine& l = lines[i];
        const std::string text = "status " + std::to_string(l.x) + " " + std::to_string(l.y) + " " +
                                 std::string(l.text, strnlen(l.text, sizeof l.text));
        if ((*shown)[size_t(i)] == text) continue;
        (*shown)[size_t(i)] = text;
        std::printf("%s\n", text.c_str());
    }
}

}  // namespace fixtures
