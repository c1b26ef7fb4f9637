// POSIX UDP backend.
#include "platform/udp.h"
#include "platform/udp_local.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// Takes errno straight after the failed call, before another call can change it. Several system
// codes share one answer, and those without a case become UDP_EOTHER.
static int udpError(int err) {
    switch (err) {
    case EAGAIN: return UDP_EWOULDBLOCK;
    case EACCES:
    case EPERM: return UDP_EACCES;
    case EFAULT: return UDP_EFAULT;
    case EINVAL: return UDP_EINVAL;
    case EBADF:
    case ENOTSOCK: return UDP_ENOTSOCK;
    case EMSGSIZE: return UDP_EMSGSIZE;
    case EADDRINUSE: return UDP_EADDRINUSE;
    case EADDRNOTAVAIL: return UDP_EADDRNOTAVAIL;
    case ENETDOWN: return UDP_ENETDOWN;
    case ENETUNREACH:
    case EHOSTUNREACH: return UDP_ENETUNREACH;
    case ECONNREFUSED:
    case ECONNRESET: return UDP_ECONNRESET;
    case ENOBUFS:
    case ENOMEM: return UDP_ENOBUFS;
    default: return UDP_EOTHER;
    }
}

static int posixOpen(UdpSocket** out) {
    *out = nullptr;
    // Non-blocking mode is set at creation, so a read with nothing waiting returns
    // UDP_EWOULDBLOCK; close-on-exec keeps the descriptor out of programs started later.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return udpError(errno);
    UdpSocket* s = new (std::nothrow) UdpSocket{fd, 0};
    // Without a record nothing would own the descriptor, so it is closed here.
    if (!s) {
        ::close(fd);
        return UDP_ENOBUFS;
    }
    *out = s;
    return UDP_OK;
}

static sockaddr_in toSockaddr(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The address is already in network byte order and is stored as it is; only the port needs
    // converting.
    a.sin_addr.s_addr = address;
    return a;
}

static int posixBind(UdpSocket* s, uint16_t port) {
    const sockaddr_in a = toSockaddr(htonl(INADDR_ANY), port);
    return bind(s->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? UDP_OK : udpError(errno);
}

static uint16_t posixLocalPort(UdpSocket* s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // An unbound socket reports port 0, the same answer as a failure.
    if (getsockname(s->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

static int posixSetBroadcast(UdpSocket* s) {
    int on = 1;
    return setsockopt(s->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? UDP_OK : udpError(errno);
}

// Any value other than UDP_BUFFER_SEND selects the receive buffer.
static int bufferOption(int which) { return which == UDP_BUFFER_SEND ? SO_SNDBUF : SO_RCVBUF; }

static int posixSetBufferSize(UdpSocket* s, int which, int bytes) {
    return setsockopt(s->fd, SOL_SOCKET, bufferOption(which), &bytes, sizeof bytes) == 0 ? UDP_OK : udpError(errno);
}

static int posixGetBufferSize(UdpSocket* s, int which, int* bytes) {
    socklen_t len = sizeof *bytes;
    // Linux doubles the size it is asked for to cover its own bookkeeping, so a buffer set to
    // 65536 may read back as 131072.
    return getsockopt(s->fd, SOL_SOCKET, bufferOption(which), bytes, &len) == 0 ? UDP_OK : udpError(errno);
}

static int posixSendTo(UdpSocket* s, const void* data, int length, uint32_t address, uint16_t port) {
    if (length < 0) return UDP_EINVAL;
    const sockaddr_in a = toSockaddr(address, port);
    ssize_t n = sendto(s->fd, data, static_cast<size_t>(length), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // A datagram is taken whole or not at all, so there is no partial send to handle.
    return n < 0 ? udpError(errno) : UDP_OK;
}

static int posixReceiveFrom(UdpSocket* s, void* buffer, int capacity, int* length, uint32_t* address, uint16_t* port) {
    *length = 0;
    *address = 0;
    *port = 0;
    if (capacity < 0) return UDP_EINVAL;
    sockaddr_in a{};
    socklen_t alen = sizeof a;
    // MSG_TRUNC makes the call return the datagram's real length even when the buffer is shorter.
    // With a capacity of 512 and a datagram of 600 bytes, n is 600 and the test below reports
    // UDP_EMSGSIZE.
    ssize_t n =
        recvfrom(s->fd, buffer, static_cast<size_t>(capacity), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &alen);
    if (n < 0) return udpError(errno);
    *address = a.sin_addr.s_addr;
    *port = ntohs(a.sin_port);
    if (n > capacity) return UDP_EMSGSIZE;
    *length = static_cast<int>(n);
    return UDP_OK;
}

// The system's message headers for up to 64 datagrams of a batch, each pointing at its
// datagram's bytes and at its own address slot.
struct MessageBatch {
    static constexpr int kMax = 64;
    mmsghdr m[kMax];
    iovec io[kMax];
    sockaddr_in names[kMax];

    // Links the first n datagrams of the list; false when a length is negative.
    bool link(const UdpDatagram* list, int n) {
        // The headers point into this object's own arrays, so a linked batch must stay where it
        // is. For sending, the caller fills in names afterwards; for receiving, the system does.
        for (int i = 0; i < n; ++i) {
            if (list[i].length < 0) return false;
            io[i] = {list[i].data, static_cast<size_t>(list[i].length)};
            m[i] = {};
            m[i].msg_hdr.msg_name = &names[i];
            m[i].msg_hdr.msg_namelen = sizeof names[i];
            m[i].msg_hdr.msg_iov = &io[i];
            m[i].msg_hdr.msg_iovlen = 1;
        }
        return true;
    }
};

// Works through the list in groups of at most 64, so 150 datagrams go as 64, 64 and 22 when none
// fails.
static int posixSendMany(UdpSocket* s, const UdpDatagram* list, int count) {
    int first = UDP_OK;
    MessageBatch b;
    while (count > 0) {
        const int n = count < MessageBatch::kMax ? count : MessageBatch::kMax;
        if (!b.link(list, n)) return UDP_EINVAL;
        for (int i = 0; i < n; ++i) b.names[i] = toSockaddr(list[i].address, list[i].port);
        // The call stops at the first datagram that fails and returns how many went before it. If
        // the fourth of ten fails, it returns 3; the next round starts at the failed one, gets the
        // error, steps over it and sends the other six.
        int sent = sendmmsg(s->fd, b.m, static_cast<unsigned>(n), 0);
        // A signal sent nothing, so the same group is tried again.
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {  // the first of the list failed: note it and go on after it
            if (first == UDP_OK) first = sent < 0 ? udpError(errno) : UDP_EOTHER;
            sent = 1;
        }
        list += sent;
        count -= sent;
    }
    return first;
}

static int posixReceiveMany(UdpSocket* s, UdpDatagram* list, int count, int* received) {
    *received = 0;
    // One call takes at most 64 datagrams; with a longer list the caller must call again for the
    // rest.
    const int n = count < MessageBatch::kMax ? count : MessageBatch::kMax;
    MessageBatch b;
    if (n <= 0 || !b.link(list, n)) return UDP_EINVAL;
    const int got = recvmmsg(s->fd, b.m, static_cast<unsigned>(n), MSG_DONTWAIT, nullptr);
    if (got < 0) return udpError(errno);
    // Only the first got slots are rewritten; the others keep their capacity in length and their
    // old error value.
    for (int i = 0; i < got; ++i) {
        UdpDatagram& d = list[i];
        d.address = b.names[i].sin_addr.s_addr;
        d.port = ntohs(b.names[i].sin_port);
        // Truncation is flagged for each datagram separately, so one that is too long does not
        // spoil the rest of the batch. Its length becomes 0, but its sender is kept.
        d.error = (b.m[i].msg_hdr.msg_flags & MSG_TRUNC) ? UDP_EMSGSIZE : UDP_OK;
        d.length = d.error == UDP_OK ? static_cast<int>(b.m[i].msg_len) : 0;
    }
    *received = got;
    return got > 0 ? UDP_OK : UDP_EWOULDBLOCK;
}

static int posixWaitReadable(UdpSocket* s, int timeoutMs) {
    pollfd p{s->fd, POLLIN, 0};
    // poll takes a negative timeout as waiting for ever, so it is turned into a check that returns
    // at once.
    const int n = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (n < 0) return errno == EINTR ? 0 : udpError(errno);
    return n > 0 ? 1 : 0;
}

static int posixPendingBytes(UdpSocket* s) {
    int n = 0;
    // A waiting datagram of no bytes also gives 0, so 0 does not prove that the queue is empty.
    return ioctl(s->fd, FIONREAD, &n) == 0 && n > 0 ? n : 0;
}

static int posixClose(UdpSocket* s) {
    if (!s) return UDP_ENOTSOCK;
    int rc = ::close(s->fd) == 0 ? UDP_OK : udpError(errno);
    // The record is freed even when close reports an error, so the pointer must not be used again
    // in either case.
    delete s;
    return rc;
}

static uint32_t posixLookupHost(const char* name) {
    if (!name || !*name) return 0;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. The lookup
    // can block while a name server is asked.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
    // The address is copied out before the list that holds it is freed.
    uint32_t addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return addr;
}

const UdpBackend* plat_UdpPosix() {
    static const UdpBackend backend = {"posix",           posixOpen,          posixBind,          posixLocalPort,
                                       posixSetBroadcast, posixSetBufferSize, posixGetBufferSize, posixSendTo,
                                       posixReceiveFrom,  posixPendingBytes,  posixClose,         posixLookupHost,
                                       posixSendMany,     posixReceiveMany,   posixWaitReadable};
    return &backend;
}

bool plat_RandomBytes(void* buffer, int length) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    // The system may deliver fewer bytes than asked, so the loop advances until the buffer is
    // full. A signal only repeats the call; on any other error the buffer may be partly filled. A
    // length of 0 or less succeeds without writing.
    while (length > 0) {
        ssize_t n = getrandom(p, static_cast<size_t>(length), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        length -= static_cast<int>(n);
    }
    return true;
}

bool plat_UdpParseDotted(const char* text, uint32_t* address) {
    if (!text) return false;
    uint8_t parts[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        // Each part must begin with a digit, which refuses empty parts, signs and spaces.
        if (*p < '0' || *p > '9') return false;
        int v = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p++ - '0');
            // Checking after each digit keeps the value small however long the text is. "256"
            // fails on its value and "0001" on its fourth digit, while "010" is read as decimal
            // 10.
            if (++digits > 3 || v > 255) return false;
        }
        parts[i] = static_cast<uint8_t>(v);
        if (i < 3 && *p++ != '.') return false;
    }
    // Text after the fourth part is refused, and the output is written only once the whole text
    // has passed.
    if (*p != '\0') return false;
    std::memcpy(address, parts, 4);  // network byte order in memory
    return true;
}

void plat_UdpFormatAddress(uint32_t address, char* out, int capacity) {
    uint8_t b[4];
    std::memcpy(b, &address, 4);
    if (capacity > 0) std::snprintf(out, static_cast<size_t>(capacity), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}
