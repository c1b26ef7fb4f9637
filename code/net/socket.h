// The UDP datagram layer: the one socket of the session protocol and the framing of every
// datagram it sends or receives (checksum header, low-bit exchange, optional compression).
//
// All state is process-wide: one socket, one datagram buffer, one compressor. Addresses are IPv4
// words in network byte order (see platform/udp.h); ports are in host order. Results are 0 or a
// socket error code (UDP_EFAULT 10014 for a failed checksum or allocation, UDP_EMSGSIZE 10040 for
// a datagram that does not fit) or one of the codes below.
#pragma once

#include <cstdint>

struct UdpBackend;

enum { SOCKET_MODE_CLIENT = 1, SOCKET_MODE_HOST = 2 };

enum {
    SOCKET_NO_PLUGIN_FILE = 103,  // no compressor available
    SOCKET_PLUGIN_LOAD = 104,
    SOCKET_PLUGIN_EXPORT = 105,
    SOCKET_NO_COMPRESSOR = 106,  // compression requested or received without a compressor
};

constexpr int kSocketShortHeader = 4;
constexpr int kSocketLongHeader = 12;
constexpr int kSocketExchangeBytes = 32;  // payloads this long carry the CRC in their low bits
constexpr uint16_t kSocketPortStep = 4096;
constexpr int kSocketHostPortTries = 16;  // distinct ports of the 4096-step sequence
constexpr int kSocketClientPortTries = 32;
constexpr int kSocketScratchSize = 65536;

// The compressor's three calls. `compress` returns the compressed size in bits; `expand` returns
// the expanded size in bytes, or a negative number for data it cannot read or that would not
// fit the capacity.
struct SocketCompressor {
    void (*init)();
    uint32_t (*compress)(const void* source, int length, void* destination, int capacity);
    int (*expand)(const void* source, int length, void* destination, int capacity);
};

// The socket backend, chosen once at start-up (the POSIX one unless set).
void socket_SetBackend(const UdpBackend* backend);
// The built-in compressor that socket_LoadCompressor installs (null: none, the default). No
// compressor is ever loaded from a file.
void socket_SetBuiltinCompressor(const SocketCompressor* compressor);

int socket_Init(int mode, uint16_t* localPort, uint16_t remotePort);
// Creates and binds the socket. Host mode searches 16 ports in steps of 4096 from the given one;
// client mode with port 0 draws random ports in 32768..65535. 0, or 1 on failure.
int socket_Open(int mode, uint16_t* port);
int socket_CommonInit();
int socket_Reopen();
int socket_Close();
int socket_IsOpen();
uint16_t socket_LocalPort();
void socket_SetRemotePort(uint16_t port);

// Sends go out in batches: the Queue calls frame a datagram behind those already queued (sending
// the batch first when it is full) and socket_Flush sends the batch with one system call; the
// Send calls queue and flush at once. A send error surfaces from the next explicit flush (or
// Send call).
constexpr int kSocketBatch = 16;
int socket_QueueShortTo(const void* payload, int length, uint32_t address, uint16_t port);
int socket_QueueCompressedTo(const void* payload, int length, uint32_t address, uint16_t port);
int socket_Flush();
int socket_SendShort(const void* payload, int length, uint32_t address);
int socket_SendShortTo(const void* payload, int length, uint32_t address, uint16_t port);
int socket_SendLong(const void* payload, int length, uint32_t address, int compressed);
int socket_SendCompressed(const void* payload, int length, uint32_t address);
int socket_SendCompressedTo(const void* payload, int length, uint32_t address, uint16_t port);
// One datagram off the socket (taken in batches of up to kSocketBatch, handed out in order). 0
// with length 0 when none waits; a dropped datagram gives its
// error code with every output 0, and the next call takes the next datagram.
int socket_Receive(void* destination, int capacity, uint32_t* address, uint16_t* port, int* length);
// The sender of the last datagram taken off the socket, whether it was read or dropped (0 when
// none was), so a caller can name the source of a bad one.
void socket_LastSender(uint32_t* address, uint16_t* port);
int socket_PendingBytes();
int socket_LoadCompressor(const char* fileName);
// -1 (0xFFFFFFFF) for "255.255.255.255", the value of a dotted address, a host-name lookup when
// allowed, else 0.
uint32_t socket_Resolve(const char* name, int allowHostNames);

// ---- Framing (pure; used by the calls above, the fuzzers and the tests) ----------------------

// Writes the short-form datagram of a payload (1 or more bytes) into out; its length, or -1 when
// it does not fit. A payload under 32 bytes whose CRC is 0 goes in the long form, the one form
// in which it reads back.
int socket_EncodeShort(const void* payload, int length, uint8_t* out, int capacity);
// The same in the long form with the compressed flag.
int socket_EncodeLong(const void* payload, int length, int compressed, uint8_t* out, int capacity);
// Reads a received datagram into destination: 0 with the payload length and the compressed flag,
// UDP_EMSGSIZE when the payload exceeds the capacity, UDP_EFAULT when no reading checks out.
int socket_Decode(const uint8_t* datagram, int length, uint8_t* destination, int capacity, int* payloadLength,
                  int* compressed);
