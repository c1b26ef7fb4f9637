// The UDP datagram layer.
//
// Datagram layout (little-endian words), two forms told apart by the first word:
//   short form, first word not 0:  +0 u32 check word; +4 payload
//   long form, first word 0:       +0 u32 0; +4 u32 check word; +8 u8 flags (bit 0 compressed);
//                                  +9 u8 header length, always 12; +10 u16 0; +12 payload
// The check word is the CRC-32 (util_Crc32) of the payload as sent. For payloads of 32 bytes or
// more the check word instead carries bit 0 of payload bytes 0..31 (bit i from byte i), and those
// bits of the payload carry bit i of the CRC. A short-form datagram whose first 32 payload bytes
// are all even therefore starts with a zero word; the receiver, when a long-form reading fails,
// reads the datagram again as such a short form.
#include "net/socket.h"

#include "engine/bytes.h"
#include "engine/util.h"
#include "net/net.h"
#include "platform/udp.h"

#include <cstring>

namespace {

// Datagrams travel in batches, one system call for many: the receive batch holds datagrams taken
// off the socket together and handed out one by one; the send batch holds framed datagrams packed
// one behind the other until a flush sends them together.
struct SocketState {
    const UdpBackend* backend = nullptr;
    UdpSocket* sock = nullptr;
    int mode = 0;
    uint16_t localPort = 0;
    uint16_t remotePort = 0;
    int bufferSize = 0;         // the largest datagram, header included
    uint8_t* buffer = nullptr;  // send batch: 2 x bufferSize; receive batch: kSocketBatch x bufferSize
    uint8_t* outgoing = nullptr;
    int outgoingUsed = 0;
    UdpDatagram queued[kSocketBatch] = {};
    int queuedCount = 0;
    int sendError = 0;  // the first error of a flush that a full batch forced, for the next flush
    uint8_t* slots = nullptr;
    UdpDatagram got[kSocketBatch] = {};
    int gotCount = 0;
    int gotNext = 0;
    const SocketCompressor* builtin = nullptr;
    const SocketCompressor* compressor = nullptr;  // loaded
    uint8_t* scratch = nullptr;
    uint32_t lastAddress = 0;  // sender of the last datagram taken
    uint16_t lastPort = 0;
};

SocketState g_socket;

const UdpBackend* socketBackend() {
    if (!g_socket.backend) g_socket.backend = plat_UdpPosix();
    return g_socket.backend;
}

// Moves bit 0 of payload bytes 0..31 into a word and puts bit i of `bits` in their place;
// returns the displaced bits.
uint32_t exchangeLowBits(uint8_t* p, uint32_t bits) {
    uint32_t displaced = 0;
    for (int i = 0; i < kSocketExchangeBytes; ++i) {
        displaced |= static_cast<uint32_t>(p[i] & 1u) << i;
        p[i] = static_cast<uint8_t>((p[i] & ~1u) | ((bits >> i) & 1u));
    }
    return displaced;
}

// Copies the payload behind the header and returns the check word for it.
uint32_t framePayload(const void* payload, int length, uint8_t* dst) {
    std::memcpy(dst, payload, static_cast<size_t>(length));
    uint32_t crc = util_Crc32(dst, length);
    if (length < kSocketExchangeBytes) return crc;
    return exchangeLowBits(dst, crc);
}

// Reads a payload framed with `check`: copies it into dst restoring the exchanged bits, and
// tells whether the CRC matches.
bool unframePayload(const uint8_t* src, int length, uint32_t check, uint8_t* dst) {
    std::memcpy(dst, src, static_cast<size_t>(length));
    uint32_t expected = check;
    if (length >= kSocketExchangeBytes) expected = exchangeLowBits(dst, check);
    return util_Crc32(dst, length) == expected;
}

}  // namespace

void socket_SetBackend(const UdpBackend* b) { g_socket.backend = b; }
void socket_SetBuiltinCompressor(const SocketCompressor* c) { g_socket.builtin = c; }

int socket_EncodeShort(const void* payload, int length, uint8_t* out, int capacity) {
    if (length <= 0 || capacity < kSocketShortHeader || length > capacity - kSocketShortHeader) return -1;
    const uint32_t check = framePayload(payload, length, out + kSocketShortHeader);
    // A zero check word would read as a long header, and payloads this short have no second
    // reading: the long form carries them.
    if (check == 0 && length < kSocketExchangeBytes) return socket_EncodeLong(payload, length, 0, out, capacity);
    put_u32le(out, check);
    return length + kSocketShortHeader;
}

int socket_EncodeLong(const void* payload, int length, int compressed, uint8_t* out, int capacity) {
    if (length <= 0 || capacity < kSocketLongHeader || length > capacity - kSocketLongHeader) return -1;
    put_u32le(out, 0);
    put_u32le(out + 4, framePayload(payload, length, out + kSocketLongHeader));
    out[8] = compressed ? 1 : 0;
    out[9] = kSocketLongHeader;
    put_u16le(out + 10, 0);
    return length + kSocketLongHeader;
}

int socket_Decode(const uint8_t* d, int length, uint8_t* dst, int capacity, int* payloadLength, int* compressed) {
    *payloadLength = 0;
    *compressed = 0;
    if (!d || length <= kSocketShortHeader) return UDP_EFAULT;
    const uint32_t first = get_u32le(d);
    if (first != 0) {
        const int n = length - kSocketShortHeader;
        if (n > capacity) return UDP_EMSGSIZE;
        if (!unframePayload(d + kSocketShortHeader, n, first, dst)) return UDP_EFAULT;
        *payloadLength = n;
        return 0;
    }
    if (length > kSocketLongHeader && d[9] == kSocketLongHeader) {
        const int n = length - kSocketLongHeader;
        if (n > capacity) return UDP_EMSGSIZE;
        if (unframePayload(d + kSocketLongHeader, n, get_u32le(d + 4), dst)) {
            *payloadLength = n;
            *compressed = d[8] & 1;
            return 0;
        }
    }
    // A short form whose displaced low bits were all 0.
    const int n = length - kSocketShortHeader;
    if (n < kSocketExchangeBytes) return UDP_EFAULT;
    if (n > capacity) return UDP_EMSGSIZE;
    if (!unframePayload(d + kSocketShortHeader, n, 0, dst)) return UDP_EFAULT;
    *payloadLength = n;
    return 0;
}

int socket_Open(int mode, uint16_t* port) {
    const UdpBackend* b = socketBackend();
    UdpSocket* sock = nullptr;
    if (b->open(&sock) != UDP_OK) return 1;
    int rc = UDP_EADDRINUSE;
    if (mode != SOCKET_MODE_CLIENT) {
        uint16_t p = *port;
        for (int i = 0; i < kSocketHostPortTries && rc == UDP_EADDRINUSE;
             ++i, p = static_cast<uint16_t>(p + kSocketPortStep)) {
            rc = b->bind(sock, p);
            if (rc == UDP_OK) *port = p;
        }
    } else if (*port != 0) {
        rc = b->bind(sock, *port);
    } else {
        for (int i = 0; i < kSocketClientPortTries && rc != UDP_OK; ++i) {
            uint16_t r = 0;
            if (!plat_RandomBytes(&r, sizeof r)) break;
            uint16_t p = static_cast<uint16_t>(0x8000u | (r & 0x7FFFu));
            rc = b->bind(sock, p);
            if (rc == UDP_OK) *port = p;
        }
    }
    if (rc != UDP_OK) {
        b->close(sock);
        return 1;
    }
    g_socket.sock = sock;
    return 0;
}

int socket_CommonInit() {
    const UdpBackend* b = socketBackend();
    int rc = b->setBufferSize(g_socket.sock, UDP_BUFFER_RECEIVE, 65536);
    if (rc == UDP_OK) rc = b->setBroadcast(g_socket.sock);
    if (rc == UDP_OK && g_socket.localPort != 0) rc = b->setBufferSize(g_socket.sock, UDP_BUFFER_SEND, 65536);
    int rcv = 0, snd = 0;
    if (rc == UDP_OK) rc = b->getBufferSize(g_socket.sock, UDP_BUFFER_RECEIVE, &rcv);
    if (rc == UDP_OK) rc = b->getBufferSize(g_socket.sock, UDP_BUFFER_SEND, &snd);
    if (rc != UDP_OK) return rc;
    // A datagram never exceeds 64 KB, whatever the system reports for its buffers.
    int size = (rcv > snd ? rcv : snd);
    if (size <= 0 || size > 65536) size = 65536;
    size += kSocketLongHeader;
    net_Free(g_socket.buffer);
    g_socket.buffer =
        static_cast<uint8_t*>(net_Alloc(size * (2 + kSocketBatch), 0, "local_buffer (socket_CommonInit)"));
    g_socket.bufferSize = g_socket.buffer ? size : 0;
    g_socket.outgoing = g_socket.buffer;
    g_socket.slots = g_socket.buffer ? g_socket.buffer + 2 * size : nullptr;
    g_socket.outgoingUsed = g_socket.queuedCount = g_socket.sendError = g_socket.gotCount = g_socket.gotNext = 0;
    return g_socket.buffer ? 0 : UDP_EFAULT;
}

int socket_Init(int mode, uint16_t* localPort, uint16_t remotePort) {
    if (g_socket.sock) socket_Close();
    if (socket_Open(mode, localPort) != 0) return UDP_ENOTSOCK;
    g_socket.mode = mode;
    g_socket.localPort = *localPort;
    g_socket.remotePort = remotePort;
    return socket_CommonInit();
}

int socket_Reopen() {
    if (g_socket.localPort == 0 || !g_socket.sock) return 0;
    socket_Flush();                            // what was queued leaves by the old socket
    g_socket.gotCount = g_socket.gotNext = 0;  // what waited on the old socket goes with it
    int rc = socketBackend()->close(g_socket.sock);
    g_socket.sock = nullptr;
    if (rc != UDP_OK) return rc;
    uint16_t port = g_socket.localPort;
    return socket_Open(g_socket.mode, &port) == 0 ? 0 : UDP_ENOTSOCK;
}

int socket_Close() {
    if (g_socket.sock) {
        int rc = socketBackend()->close(g_socket.sock);
        g_socket.sock = nullptr;
        if (rc != UDP_OK) return rc;
    }
    net_Free(g_socket.buffer);
    net_Free(g_socket.scratch);
    g_socket.buffer = g_socket.outgoing = g_socket.slots = g_socket.scratch = nullptr;
    g_socket.bufferSize = g_socket.outgoingUsed = g_socket.queuedCount = 0;
    g_socket.sendError = g_socket.gotCount = g_socket.gotNext = 0;
    g_socket.compressor = nullptr;
    g_socket.localPort = 0;
    return 0;
}

int socket_IsOpen() { return g_socket.sock != nullptr; }

uint16_t socket_LocalPort() { return g_socket.localPort; }
void socket_SetRemotePort(uint16_t port) { g_socket.remotePort = port; }

// Frames one datagram behind the queued ones with `encode` (out, capacity -> length or -1); sends
// the batch first when it is full or the frame might not fit behind it.
template <class Encode>
static int socket_QueueFrame(int length, int header, uint32_t address, uint16_t port, Encode encode) {
    if (length <= 0) return 0;
    if (!g_socket.sock || !g_socket.buffer) return UDP_ENOTSOCK;
    if (length > g_socket.bufferSize - header) return UDP_EMSGSIZE;
    const int room = 2 * g_socket.bufferSize;
    if (g_socket.queuedCount == kSocketBatch || g_socket.outgoingUsed + length + kSocketLongHeader > room) {
        const int rc = socket_Flush();
        if (g_socket.sendError == 0) g_socket.sendError = rc;
    }
    uint8_t* at = g_socket.outgoing + g_socket.outgoingUsed;
    const int framed = encode(at, room - g_socket.outgoingUsed);
    if (framed < 0) return UDP_EMSGSIZE;
    g_socket.queued[g_socket.queuedCount++] = {at, framed, address, port, 0};
    g_socket.outgoingUsed += framed;
    return 0;
}

static int socket_QueueLongTo(const void* payload, int length, uint32_t address, uint16_t port, int compressed) {
    return socket_QueueFrame(length, kSocketLongHeader, address, port, [&](uint8_t* out, int capacity) {
        return socket_EncodeLong(payload, length, compressed, out, capacity);
    });
}

// An immediate send: the queued datagram and any before it go out now.
static int socket_SendNow(int queued) { return queued != 0 ? queued : socket_Flush(); }

int socket_QueueShortTo(const void* payload, int length, uint32_t address, uint16_t port) {
    return socket_QueueFrame(length, kSocketShortHeader, address, port, [&](uint8_t* out, int capacity) {
        return socket_EncodeShort(payload, length, out, capacity);
    });
}

int socket_QueueCompressedTo(const void* payload, int length, uint32_t address, uint16_t port) {
    if (!g_socket.compressor || !g_socket.scratch) return SOCKET_NO_COMPRESSOR;
    if (length <= 0) return 0;
    const uint32_t bits = g_socket.compressor->compress(payload, length, g_socket.scratch, kSocketScratchSize);
    const uint32_t bytes = bits / 8 + (bits % 8 ? 1 : 0);
    if (bytes > 0 && bytes <= static_cast<uint32_t>(kSocketScratchSize) &&
        bytes + kSocketLongHeader < static_cast<uint32_t>(length) + kSocketShortHeader)
        return socket_QueueLongTo(g_socket.scratch, static_cast<int>(bytes), address, port, 1);
    return socket_QueueShortTo(payload, length, address, port);
}

int socket_Flush() {
    int rc = g_socket.sendError;
    g_socket.sendError = 0;
    if (g_socket.queuedCount == 0) return rc;
    if (!g_socket.sock) {  // a reopen that failed: nothing can leave
        g_socket.queuedCount = g_socket.outgoingUsed = 0;
        return UDP_ENOTSOCK;
    }
    const UdpBackend* b = socketBackend();
    if (b->sendMany) {
        const int r = b->sendMany(g_socket.sock, g_socket.queued, g_socket.queuedCount);
        if (rc == 0) rc = r;
    } else {
        for (int i = 0; i < g_socket.queuedCount; ++i) {
            const UdpDatagram& d = g_socket.queued[i];
            const int r = b->sendTo(g_socket.sock, d.data, d.length, d.address, d.port);
            if (rc == 0) rc = r;
        }
    }
    g_socket.queuedCount = g_socket.outgoingUsed = 0;
    return rc;
}

int socket_SendShortTo(const void* payload, int length, uint32_t address, uint16_t port) {
    return socket_SendNow(socket_QueueShortTo(payload, length, address, port));
}

int socket_SendShort(const void* payload, int length, uint32_t address) {
    return socket_SendShortTo(payload, length, address, g_socket.remotePort);
}

int socket_SendLong(const void* payload, int length, uint32_t address, int compressed) {
    return socket_SendNow(socket_QueueLongTo(payload, length, address, g_socket.remotePort, compressed));
}

int socket_SendCompressedTo(const void* payload, int length, uint32_t address, uint16_t port) {
    return socket_SendNow(socket_QueueCompressedTo(payload, length, address, port));
}

int socket_SendCompressed(const void* payload, int length, uint32_t address) {
    return socket_SendCompressedTo(payload, length, address, g_socket.remotePort);
}

// Refills the receive batch from the socket: UDP_OK with at least one datagram, else the
// socket's answer (UDP_EWOULDBLOCK when none waits).
static int socket_FillBatch() {
    const UdpBackend* b = socketBackend();
    g_socket.gotNext = g_socket.gotCount = 0;
    for (int i = 0; i < kSocketBatch; ++i)
        g_socket.got[i] = {g_socket.slots + i * g_socket.bufferSize, g_socket.bufferSize, 0, 0, UDP_OK};
    if (b->receiveMany) return b->receiveMany(g_socket.sock, g_socket.got, kSocketBatch, &g_socket.gotCount);
    UdpDatagram& d = g_socket.got[0];
    d.error = b->receiveFrom(g_socket.sock, d.data, g_socket.bufferSize, &d.length, &d.address, &d.port);
    if (d.error != UDP_OK && d.error != UDP_EMSGSIZE) return d.error;  // a datagram too long is still one
    g_socket.gotCount = 1;
    return UDP_OK;
}

int socket_Receive(void* destination, int capacity, uint32_t* address, uint16_t* port, int* length) {
    *address = 0;
    *port = 0;
    *length = 0;
    if (!g_socket.sock || !g_socket.buffer) return UDP_ENOTSOCK;
    g_socket.lastAddress = 0;
    g_socket.lastPort = 0;
    if (g_socket.gotNext == g_socket.gotCount) {
        const int rc = socket_FillBatch();
        if (rc == UDP_EWOULDBLOCK) return 0;
        if (rc != UDP_OK) return rc;
    }
    const UdpDatagram& d = g_socket.got[g_socket.gotNext++];
    g_socket.lastAddress = d.address;
    g_socket.lastPort = d.port;
    if (d.error != UDP_OK) return d.error;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    int n = 0, compressed = 0;
    int rc = socket_Decode(d.data, d.length, dst, capacity, &n, &compressed);
    if (rc != 0) return rc;
    if (compressed) {
        if (!g_socket.compressor || !g_socket.scratch) return SOCKET_NO_COMPRESSOR;
        n = g_socket.compressor->expand(dst, n, g_socket.scratch, kSocketScratchSize);
        if (n <= 0) return UDP_EFAULT;
        if (n > capacity) return UDP_EMSGSIZE;
        std::memcpy(dst, g_socket.scratch, static_cast<size_t>(n));
    }
    *address = d.address;
    *port = d.port;
    *length = n;
    return 0;
}

void socket_LastSender(uint32_t* address, uint16_t* port) {
    *address = g_socket.lastAddress;
    *port = g_socket.lastPort;
}

int socket_PendingBytes() {
    if (g_socket.gotNext < g_socket.gotCount) return g_socket.got[g_socket.gotNext].length;
    return g_socket.sock ? socketBackend()->pendingBytes(g_socket.sock) : 0;
}

int socket_LoadCompressor(const char*) {
    g_socket.compressor = nullptr;
    if (!g_socket.builtin) return SOCKET_NO_PLUGIN_FILE;
    if (!g_socket.builtin->compress || !g_socket.builtin->expand) return SOCKET_PLUGIN_EXPORT;
    if (!g_socket.scratch)
        g_socket.scratch = static_cast<uint8_t*>(net_Alloc(kSocketScratchSize, 0, "compression scratch"));
    if (!g_socket.scratch) return SOCKET_PLUGIN_LOAD;
    if (g_socket.builtin->init) g_socket.builtin->init();
    g_socket.compressor = g_socket.builtin;
    return 0;
}

uint32_t socket_Resolve(const char* name, int allowHostNames) {
    if (!name) return 0;
    // Digits and dots only, so no case to ignore.
    if (std::strcmp(name, "255.255.255.255") == 0) return 0xFFFFFFFFu;
    uint32_t addr = 0;
    if (plat_UdpParseDotted(name, &addr)) return addr;
    return allowHostNames ? socketBackend()->lookupHost(name) : 0;
}
