// The further transports the multiplayer screen can start besides the online service and the local
// network: a direct internet address (kind 4, over the socket driver like the local network), and
// IPX (3), modem (5) and serial cable (6) over the peer session driver. Where the session layer has
// no such connection kind, the driver refuses it and the search does not start.
#include "client/client.h"

#include "net/dplay.h"
#include "net/inet.h"
#include "net/net.h"

namespace {

constexpr int32_t kCtrDefaultPort = 17479;

int32_t ctr_OpenSockets(const char* address, int32_t gamePort) {
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    if (net_SelectDriver(NET_DRIVER_SOCKETS) != 0) return 0;
    net_SetPorts(gamePort != 0 ? gamePort : kCtrDefaultPort, 0);
    net_SetOption(0);
    return net_Open(address ? address : "") == 0 ? 1 : 0;
}

}  // namespace

int32_t client_OpenTransport(int32_t kind, int32_t setting1, int32_t setting2, const char* address, int32_t gamePort) {
    if (kind == 4) return ctr_OpenSockets(address, gamePort);
    if (kind != 3 && kind != 5 && kind != 6) return 0;
    net_RegisterDriver(NET_DRIVER_DIRECTPLAY, dplay_Driver());
    if (net_SelectDriver(NET_DRIVER_DIRECTPLAY) != 0) return 0;
    int rc = 1;
    if (kind == 3) rc = net_OpenIpx();
    else if (kind == 5) rc = net_OpenModem(address ? address : "");
    else {
        const NetSerialSettings serial{uint32_t(setting1), uint32_t(setting2), 0, 0, 0};
        rc = net_OpenSerial(&serial);
    }
    return rc == 0 ? 1 : 0;
}
