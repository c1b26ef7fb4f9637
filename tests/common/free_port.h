// A loopback UDP port for a test's server: one that was free a moment ago (0 when no socket opens).
#pragma once

#include <cstdint>

#include "platform/udp.h"

namespace testutil {

inline uint16_t freeUdpPort() {
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* s = nullptr;
    if (b->open(&s) != UDP_OK) return 0;
    b->bind(s, 0);
    const uint16_t port = b->localPort(s);
    b->close(s);
    return port;
}

}  // namespace testutil
