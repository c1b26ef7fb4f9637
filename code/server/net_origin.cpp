/*
 * Chooses the origin by the process's role: the client's message reference, or the server's
 * current reference point.
 */
#include "server/net_origin.h"

#include "net/netmode.h"
#include "server/host_link.h"
#include "server/objnet.h"

void net_MapOrigin(int32_t out[3]) {
    for (int a = 0; a < 3; ++a)
        out[a] =
            server_IsClient() ? static_cast<int32_t>(client_HostLink().mapReference()[a]) : objnet_State.reference[a];
}
