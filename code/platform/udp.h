// UDP datagram sockets: the device under the network layer's datagram framing.
//
// Addresses are IPv4 addresses held as the 32-bit word whose bytes in memory are in network
// order (127.0.0.1 is the word 0x0100007F on a little-endian machine); ports are in host order.
// Failures are reported with the numeric socket error codes that the network layer's callers
// test (the values below), never by exceptions. Each backend is a table of calls chosen once at
// start-up: the POSIX backend talks to the operating system; the null backend is a socket that
// accepts every send, delivers nothing and never fails, for servers and tests with no network.
#pragma once

#include <cstdint>

enum {
    UDP_OK = 0,
    UDP_EACCES = 10013,
    UDP_EFAULT = 10014,
    UDP_EINVAL = 10022,
    UDP_EWOULDBLOCK = 10035,  // nothing waiting
    UDP_ENOTSOCK = 10038,
    UDP_EMSGSIZE = 10040,
    UDP_EADDRINUSE = 10048,
    UDP_EADDRNOTAVAIL = 10049,
    UDP_ENETDOWN = 10050,
    UDP_ENETUNREACH = 10051,
    UDP_ECONNRESET = 10054,
    UDP_ENOBUFS = 10055,
    UDP_EOTHER = 10100,
};

enum { UDP_BUFFER_RECEIVE = 0, UDP_BUFFER_SEND = 1 };

struct UdpSocket;

// One datagram of a batch. Sending: data, length, address and port are given. Receiving: data and
// length give the slot and its capacity on entry; on return length, address and port are the
// datagram's and error is UDP_OK, or UDP_EMSGSIZE when it was longer than the slot.
struct UdpDatagram {
    uint8_t* data;
    int length;
    uint32_t address;
    uint16_t port;
    int error;
};

struct UdpBackend {
    const char* name;
    // A new non-blocking datagram socket, not yet bound.
    int (*open)(UdpSocket** out);
    // Binds to every local address on the port (0 lets the system choose); UDP_EADDRINUSE when
    // the port is taken.
    int (*bind)(UdpSocket* sock, uint16_t port);
    // The port the socket is bound to (0 when unbound).
    uint16_t (*localPort)(UdpSocket* sock);
    int (*setBroadcast)(UdpSocket* sock);
    int (*setBufferSize)(UdpSocket* sock, int which, int bytes);
    int (*getBufferSize)(UdpSocket* sock, int which, int* bytes);
    int (*sendTo)(UdpSocket* sock, const void* data, int length, uint32_t address, uint16_t port);
    // Takes one datagram: 0 with its length (0 is a datagram of no bytes), sender address and
    // port; UDP_EWOULDBLOCK when none waits; UDP_EMSGSIZE with the sender (and length 0) when it
    // was longer than the capacity (the datagram is consumed).
    int (*receiveFrom)(UdpSocket* sock, void* buffer, int capacity, int* length, uint32_t* address, uint16_t* port);
    // Bytes of the next waiting datagram (0 when none or on error).
    int (*pendingBytes)(UdpSocket* sock);
    int (*close)(UdpSocket* sock);
    // The first IPv4 address of a host name, 0 when it cannot be resolved.
    uint32_t (*lookupHost)(const char* name);
    // Batches, for backends whose system takes many datagrams in one call (null: the caller
    // loops over sendTo and receiveFrom). sendMany sends the list in order and answers the first
    // error (the datagrams after a failed one are still sent). receiveMany fills up to count
    // slots with waiting datagrams: UDP_OK with *received > 0, or the error (UDP_EWOULDBLOCK
    // when none waits) with *received 0.
    int (*sendMany)(UdpSocket* sock, const UdpDatagram* list, int count);
    int (*receiveMany)(UdpSocket* sock, UdpDatagram* list, int count, int* received);
    // Waits up to timeoutMs for a datagram to read: 1 when one waits, 0 when the time ran out
    // (or a signal cut the wait short), else an error. Null: the backend cannot wait, and the
    // caller sleeps between reads instead.
    int (*waitReadable)(UdpSocket* sock, int timeoutMs);
};

const UdpBackend* plat_UdpPosix();
const UdpBackend* plat_UdpNull();

// The value of a dotted IPv4 text ("a.b.c.d", each part 0..255), or false when it is not one.
bool plat_UdpParseDotted(const char* text, uint32_t* address);
// "a.b.c.d" of an address, into a buffer of at least 16 characters.
void plat_UdpFormatAddress(uint32_t address, char* out, int capacity);

// Fills the buffer from the operating system's random source (keys and ids that must not be
// guessed). False only when the source fails.
bool plat_RandomBytes(void* buffer, int length);
