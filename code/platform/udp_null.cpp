// Null UDP backend: a socket that binds to any port, swallows every datagram sent and never
// has one to deliver.
#include "platform/udp.h"
#include "platform/udp_local.h"

#include <new>

static int nullUdpOpen(UdpSocket** out) {
    *out = new (std::nothrow) UdpSocket{-1, 0};
    // The nothrow allocation turns lack of memory into an error code, as the interface reports
    // failures without exceptions.
    return *out ? UDP_OK : UDP_ENOBUFS;
}
static int nullBind(UdpSocket* s, uint16_t port) {
    // Port 0 asks for a free choice, and 49152, the start of the dynamic port range, stands in for
    // one so that localPort then answers non-zero. No port is checked for use, so two sockets can
    // hold the same one.
    s->port = port ? port : 49152;
    return UDP_OK;
}
static uint16_t nullLocalPort(UdpSocket* s) { return s->port; }
static int nullSetBroadcast(UdpSocket*) { return UDP_OK; }
static int nullSetBufferSize(UdpSocket*, int, int) { return UDP_OK; }
// The answer is fixed and does not follow what nullSetBufferSize was given.
static int nullGetBufferSize(UdpSocket*, int, int* bytes) {
    *bytes = 65536;
    return UDP_OK;
}
static int nullSendTo(UdpSocket*, const void*, int length, uint32_t, uint16_t) {
    // A negative length is refused just as the POSIX backend refuses it; anything else counts as
    // sent.
    return length < 0 ? UDP_EINVAL : UDP_OK;
}
static int nullReceiveFrom(UdpSocket*, void*, int, int* length, uint32_t* address, uint16_t* port) {
    *length = 0;
    *address = 0;
    *port = 0;
    // A caller that reads until nothing waits stops at its first call.
    return UDP_EWOULDBLOCK;
}
static int nullPendingBytes(UdpSocket*) { return 0; }
static int nullUdpClose(UdpSocket* s) {
    delete s;
    return UDP_OK;
}
static uint32_t nullLookupHost(const char*) { return 0; }

const UdpBackend* plat_UdpNull() {
    // The last three entries, sendMany, receiveMany and waitReadable, are null, so callers must
    // test them before use.
    static const UdpBackend backend = {"null",
                                       nullUdpOpen,
                                       nullBind,
                                       nullLocalPort,
                                       nullSetBroadcast,
                                       nullSetBufferSize,
                                       nullGetBufferSize,
                                       nullSendTo,
                                       nullReceiveFrom,
                                       nullPendingBytes,
                                       nullUdpClose,
                                       nullLookupHost,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &backend;
}
