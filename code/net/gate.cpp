// Gateway query client.
//
// Datagrams in both directions are the datagram layer's framing (a CRC-32/MPEG-2 check word;
// see net/socket.h) around a scrambled payload. Request payload: the game identifier with its
// terminating zero (511 characters at most). Reply payload: text, lines ending LF or CR LF;
// empty lines and lines beginning "//" are skipped; words split at white space with double quotes
// grouping; "VAR <name> <value>" defines a value, the first definition of a name winning.
//
// A reply counts only when it comes from the address and port the query was sent to.
#include "net/gate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "net/ban.h"
#include "net/msg.h"
#include "net/scramble_local.h"
#include "net/socket.h"
#include "platform/crash.h"
#include "platform/udp.h"

namespace {

constexpr uint32_t kGateKeyAddend = 0x1D3;
constexpr uint32_t kGateNoKey = 0x7A5B;
constexpr uint32_t kGateMultiplier = 0x8B2D;
constexpr int32_t kGateSocketTries = 16;
constexpr int32_t kGateBufferBytes = 65536;

const UdpBackend* g_backend = nullptr;

const UdpBackend* gateBackend() {
    if (!g_backend) g_backend = plat_UdpPosix();
    return g_backend;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct GateQuery {
    char host[64];
    uint16_t port;
    char request[kGateRequestMax + 1];
    int32_t resendMs;
    int32_t timeoutMs;
    UdpSocket* sock;
    uint16_t localPort;
    std::mutex mutex;
    std::thread thread;
    int32_t running;
    int32_t stop;
    int32_t status;
    int32_t replyLength;  // reply bytes + 1, 0 while there is none
    uint8_t reply[kGateReplyCapacity];
    uint8_t datagram[kGateReplyCapacity];
};

// Binds p, p + 4096, ... up to 65535; never port 0.
static UdpSocket* openSocket(uint16_t firstPort, uint16_t* bound) {
    UdpSocket* sock = nullptr;
    if (gateBackend()->open(&sock) != UDP_OK || !sock) return nullptr;
    gateBackend()->setBufferSize(sock, UDP_BUFFER_SEND, kGateBufferBytes);
    gateBackend()->setBufferSize(sock, UDP_BUFFER_RECEIVE, kGateBufferBytes);
    gateBackend()->setBroadcast(sock);
    for (uint32_t p = firstPort; p <= 65535; p += kSocketPortStep) {
        if (gateBackend()->bind(sock, static_cast<uint16_t>(p)) == UDP_OK) {
            *bound = static_cast<uint16_t>(p);
            return sock;
        }
    }
    gateBackend()->close(sock);
    return nullptr;
}

GateQuery* gate_CreateQuery(const char* host, uint16_t port, const char* request, int32_t resendMs, int32_t timeoutMs,
                            uint16_t firstLocalPort) {
    if (!host || !*host || !request || port == 0 || resendMs <= 0 || timeoutMs <= 0) return nullptr;
    uint16_t first = std::max(firstLocalPort, kGateFirstLocalPort);
    UdpSocket* sock = nullptr;
    uint16_t bound = 0;
    for (int32_t i = 0; !sock && i < kGateSocketTries && first + i <= 65535; ++i)
        sock = openSocket(static_cast<uint16_t>(first + i), &bound);
    if (!sock) return nullptr;
    void* block = mem_Alloc(sizeof(GateQuery), 0);
    if (!block) {
        gateBackend()->close(sock);
        return nullptr;
    }
    auto* q = new (block) GateQuery();
    str_Copy(q->host, sizeof q->host, host);
    str_Copy(q->request, sizeof q->request, request);
    q->port = port;
    q->resendMs = resendMs;
    q->timeoutMs = timeoutMs;
    q->sock = sock;
    q->localPort = bound;
    return q;
}

uint16_t gate_LocalPort(const GateQuery* query) { return query ? query->localPort : 0; }

uint32_t gate_Resolve(const char* host) {
    if (!host || !*host) return 0;
    uint32_t address = 0;
    return plat_UdpParseDotted(host, &address) ? address : gateBackend()->lookupHost(host);
}

static void sendRequest(GateQuery* q, uint32_t address) {
    uint8_t payload[kGateRequestMax + 1];
    int32_t length = static_cast<int32_t>(std::strlen(q->request)) + 1;
    std::memcpy(payload, q->request, static_cast<size_t>(length));
    gate_Scramble(payload, length, kGateKeyDefault);
    int framed = socket_EncodeShort(payload, length, q->datagram, kGateReplyCapacity);
    if (framed > 0) gateBackend()->sendTo(q->sock, q->datagram, framed, address, q->port);
}

// Datagrams read per wake at most, so that a flood cannot keep the thread from its resends, its
// time-out and its stop request.
constexpr int32_t kGateReadsPerWake = 4096;
// The longest the thread waits on its socket before looking at the stop request again.
constexpr int32_t kGateWaitSliceMs = 50;

// One datagram from the gateway, unscrambled into the reply: 1 when it checks out, 0 for one
// that does not (from elsewhere, malformed), -1 when none waits.
static int receiveReply(GateQuery* q, uint32_t address) {
    int got = 0, payload = 0, compressed = 0;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    const int rc = gateBackend()->receiveFrom(q->sock, q->datagram, kGateReplyCapacity, &got, &from, &fromPort);
    if (rc == UDP_EWOULDBLOCK) return -1;
    if (rc != UDP_OK) return 0;
    if (from != address || fromPort != q->port) return 0;
    if (socket_Decode(q->datagram, got, q->reply, kGateReplyCapacity - 1, &payload, &compressed) != 0 || compressed)
        return 0;
    gate_Unscramble(q->reply, payload, kGateKeyDefault);
    q->reply[payload] = 0;
    std::lock_guard<std::mutex> lock(q->mutex);
    q->replyLength = payload + 1;
    q->status = 0;
    return 1;
}

// Reads until the socket is empty (or the bound): true once the reply came.
static bool drainReplies(GateQuery* q, uint32_t address) {
    for (int32_t i = 0; i < kGateReadsPerWake; ++i) {
        const int r = receiveReply(q, address);
        if (r != 0) return r > 0;
    }
    return false;
}

// Sleeps until a datagram arrives or ms pass (a plain sleep when the backend cannot wait).
static void waitForDatagram(GateQuery* q, int32_t ms) {
    if (gateBackend()->waitReadable) gateBackend()->waitReadable(q->sock, ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int32_t>(ms, 10)));
}

static void queryThread(GateQuery* q) {
    plat_CrashThreadStart();
    uint32_t address = gate_Resolve(q->host);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastSend{};
    bool sent = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            if (q->stop) break;
        }
        const Clock::time_point now = Clock::now();
        if (now - start >= std::chrono::milliseconds(q->timeoutMs)) {
            std::lock_guard<std::mutex> lock(q->mutex);
            q->status = -1;
            break;
        }
        if (address && (!sent || now - lastSend >= std::chrono::milliseconds(q->resendMs))) {
            sendRequest(q, address);
            sent = true;
            lastSend = now;
        }
        if (address && drainReplies(q, address)) break;
        // Until the next resend or the time-out, whichever is first, in slices.
        const auto since = [](Clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
        };
        int64_t ms = std::min<int64_t>(kGateWaitSliceMs, q->timeoutMs - since(start));
        if (address) ms = std::min<int64_t>(ms, q->resendMs - since(lastSend));
        waitForDatagram(q, static_cast<int32_t>(std::max<int64_t>(ms, 1)));
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    q->running = 0;
}

int32_t gate_StartQuery(GateQuery* query) {
    if (!query || query->thread.joinable()) return -1;
    {
        std::lock_guard<std::mutex> lock(query->mutex);
        query->running = 1;
        query->status = 1;
        query->stop = 0;
        query->replyLength = 0;
    }
    query->thread = std::thread(queryThread, query);
    return 0;
}

int32_t gate_GetStatus(GateQuery* query) {
    if (!query) return -1;
    std::lock_guard<std::mutex> lock(query->mutex);
    return query->status;
}

char* gate_CopyReply(GateQuery* query, int32_t* length) {
    if (length) *length = 0;
    if (!query) return nullptr;
    std::lock_guard<std::mutex> lock(query->mutex);
    if (query->running || query->replyLength <= 0) return nullptr;
    auto* copy = static_cast<char*>(mem_Alloc(static_cast<size_t>(query->replyLength), 0));
    if (!copy) return nullptr;
    std::memcpy(copy, query->reply, static_cast<size_t>(query->replyLength));
    if (length) *length = query->replyLength;
    return copy;
}

void gate_StopQuery(GateQuery* query) {
    if (!query) return;
    {
        std::lock_guard<std::mutex> lock(query->mutex);
        query->stop = 1;
    }
    if (query->thread.joinable()) query->thread.join();
}

void gate_DestroyQuery(GateQuery* query) {
    if (!query) return;
    gate_StopQuery(query);
    gateBackend()->close(query->sock);
    query->~GateQuery();
    mem_Free(query);
}

// ---- Reply text -------------------------------------------------------------------------------

namespace {

int32_t digitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 99;
}

// Digits of the base from text; their count (0 for none or a value past 32 bits).
int32_t readDigits(const char* text, int32_t base, uint32_t* value) {
    uint64_t v = 0;
    int32_t n = 0;
    for (; digitValue(text[n]) < base; ++n) {
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(digitValue(text[n]));
        if (v > 0xFFFFFFFFu) return 0;
    }
    *value = static_cast<uint32_t>(v);
    return n;
}

bool lower(char ch, char want) { return (ch | 0x20) == want; }

// A number with a prefix, or digits followed by the suffix letter.
bool prefixed(const char* text, const char* prefix, int32_t base, uint32_t* value, int32_t* used) {
    size_t p = std::strlen(prefix);
    if (std::strncmp(text, prefix, p) != 0) return false;
    int32_t n = readDigits(text + p, base, value);
    if (n == 0) return false;
    *used = static_cast<int32_t>(p) + n;
    return true;
}

bool suffixed(const char* text, char suffix, int32_t base, uint32_t* value, int32_t* used) {
    int32_t n = readDigits(text, base, value);
    if (n == 0 || !lower(text[n], suffix)) return false;
    *used = n + 1;
    return true;
}

}  // namespace

int32_t gate_ParseNumber(const char* text, uint32_t* value, int32_t* used) {
    if (!text || !value || !used) return 0;
    if (text[0] == '\'' && text[1] && text[2] == '\'') {
        *value = static_cast<unsigned char>(text[1]);
        *used = 3;
        return 1;
    }
    if (prefixed(text, "$", 16, value, used) || prefixed(text, "0x", 16, value, used) ||
        prefixed(text, "0X", 16, value, used) || suffixed(text, 'h', 16, value, used) ||
        prefixed(text, "0", 8, value, used) || suffixed(text, 'o', 8, value, used) ||
        prefixed(text, "%", 2, value, used) || suffixed(text, 'b', 2, value, used))
        return 1;
    int32_t n = readDigits(text, 10, value);
    if (n == 0) return 0;
    *used = n + (lower(text[n], 'd') ? 1 : 0);
    return 1;
}

// The value word of the first "VAR <name> <value>" line, copied into buffer; false when none.
static bool findVar(const char* reply, const char* name, char* buffer, int32_t capacity) {
    char line[kBanLineMax], words[kBanLineMax];
    const char* word[3];
    const char* next = nullptr;
    while (ban_ReadLine(reply, &next, line, kBanLineMax) >= 0) {
        reply = next;
        if (!line[0] || std::strncmp(line, "//", 2) == 0) continue;
        if (ban_SplitWords(line, words, kBanLineMax, word, 3) < 3) continue;
        if (net_StrEqualNoCase(word[0], "VAR") && net_StrEqualNoCase(word[1], name)) {
            str_Copy(buffer, static_cast<size_t>(capacity), word[2]);
            return true;
        }
    }
    return false;
}

int32_t gate_ParseReply(const char* reply, const char* name, int32_t kind, void* output, int32_t capacity) {
    if (!reply || !name || !output || kind < GATE_TEXT || kind > GATE_ADDRESS) return -1;
    if (kind == GATE_TEXT && capacity <= 0) return -1;
    char value[kBanLineMax];
    if (!findVar(reply, name, value, sizeof value)) return -1;
    if (kind == GATE_TEXT) {
        str_Copy(static_cast<char*>(output), static_cast<size_t>(capacity), value);
        return 0;
    }
    uint32_t number = 0;
    int32_t used = 0;
    if (kind == GATE_NUMBER) {
        if (!gate_ParseNumber(value, &number, &used)) return -1;
    } else if (!plat_UdpParseDotted(value, &number)) {
        number = 0;
    }
    std::memcpy(output, &number, sizeof number);
    return 0;
}

// ---- Scrambler --------------------------------------------------------------------------------

static Scr16 gateState(const char* key, bool* reverse) {
    uint32_t k = scr_KeySum(key, kGateKeyAddend, kGateNoKey) & 0xFFFF;
    *reverse = ((k & kGateMultiplier) & 1) == 0;  // unless both are odd
    return scr16_Start(k, kGateMultiplier);
}

void gate_Scramble(uint8_t* bytes, int32_t length, const char* key) {
    bool reverse = false;
    Scr16 st = gateState(key, &reverse);
    scr16_Add(bytes, length, key, st, reverse);
}

void gate_Unscramble(uint8_t* bytes, int32_t length, const char* key) {
    bool reverse = false;
    Scr16 st = gateState(key, &reverse);
    scr16_Subtract(bytes, length, key, st, reverse);
}
