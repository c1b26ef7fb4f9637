// Fuzzes every session-packet reader: the packet parser with the session description reader,
// then the host's and a client's dispatch of the same bytes (over the null socket backend, so
// answers go nowhere).
#include "net/net.h"
#include "net/netsock.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "platform/udp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const uint8_t kApp[16] = {};

bool startHost() {
    socket_SetBackend(plat_UdpNull());
    if (netsock_Init() != NETSOCK_OK) return false;
    netsock_SetHostMode(1);
    if (netsock_Open("127.0.0.1") != NETSOCK_OK) return false;
    NetSockSessionDesc d{};
    d.size = kNetSockDescSize;
    d.maxPlayers = 4;
    std::memcpy(d.applicationId, kApp, 16);
    return netsock_HostOpen(&d) == NETSOCK_OK;
}

// Keeps the queues from filling up across runs.
void drain() {
    static uint8_t buf[kNetSockBufferSize];
    for (int i = 0; i < 8192; ++i) {
        int n = sizeof buf;
        uint32_t from = 0;
        if (netsock_Receive(buf, &n, &from) != NETSOCK_OK) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = startHost();
    if (!ready || size > 70000) return 0;
    const int length = static_cast<int>(size);
    NetSockPacket p;
    if (netsock_ParsePacket(data, length, &p) == 0) {
        if (p.length != length) __builtin_trap();
        if (p.description) {
            NetSockSessionDesc d;
            netsock_UnpackDesc(p.description, &d);
            if (strnlen(d.name, sizeof d.name) == sizeof d.name) __builtin_trap();
        }
        if (p.payloadLength < 0 || p.payloadLength > length) __builtin_trap();
    }
    // Sources: a fixed client address, the port from the first byte.
    const uint16_t port = size ? static_cast<uint16_t>(5000 + data[0] % 4) : 5000;
    netsock_HostDispatch(data, length, 0x0A00007F, port);
    netsock_ClientDispatch(data, length);
    drain();
    return 0;
}
