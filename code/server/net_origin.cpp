#include "client/net_origin.h"

#include "client/client.h"
#include "net/netmode.h"
#include "server/objnet.h"

void net_MapOrigin(int32_t out[3]) {
    for (int a = 0; a < 3; ++a)
        out[a] = server_IsClient() ? static_cast<int32_t>(client_State.player.reference[a]) : objnet_State.reference[a];
}
