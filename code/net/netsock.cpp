// The session protocol's common part: state, option files, message queues, opening and closing
// the socket, the operations that serve host and client alike, the loss rule, and the limits on
// replies to strangers and on lines about bad packets.
#include "net/netsock.h"

#include "engine/bytes.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netsock_local.h"
#include "net/socket.h"
#include "platform/platform.h"
#include "platform/udp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

// The one session state that the host, client and common functions share. netsock_Reset rebuilds
// it in place, so its address holds for the whole run.
NetSockState netsock_State;

namespace {

// Null means the platform clock; see netsock_Now.
unsigned (*g_sockClock)() = nullptr;

// A mask of 0 means no block is set. The address is stored already masked, so a test needs one AND
// and one compare.
struct Privileged {
    uint32_t address = 0, mask = 0;
    uint16_t port = 0;
} g_privileged;

// Spreads every input bit over the whole word (the finaliser of a well-known 32-bit hash), so
// addresses that differ in any byte land in unrelated places.
uint32_t mixBits(uint32_t v) {
    v ^= v >> 16;
    v *= 0x85EBCA6Bu;
    v ^= v >> 13;
    v *= 0xC2B2AE35u;
    return v ^ (v >> 16);
}

// Counts per key (an address or a block) within one second: an open-addressed table, exact
// until it is full; keys that find no place share one overflow count, which only errs on the
// strict side.
template <int N>
struct KeyCounts {
    // A slot's key means something only while its count is above 0.
    uint32_t key[N];
    int count[N];
    int overflow;
    // Wiping the counts is enough: a stale key under a zero count is overwritten by the next key
    // that probes the slot.
    void clear() {
        std::memset(count, 0, sizeof count);
        overflow = 0;
    }
    // Linear probing from the mixed key, giving up after 32 neighbouring slots. It returns a
    // reference, and the caller must raise the count for the claim on a fresh slot to last.
    int& of(uint32_t k) {
        for (uint32_t i = mixBits(k), probe = 0; probe < 32; ++probe, ++i) {
            const uint32_t slot = i % N;
            // Counts only rise until clear(), so no slot earlier on a key's path falls free again
            // and the key keeps meeting the same slot for the rest of the second.
            if (count[slot] == 0) key[slot] = k;
            if (key[slot] == k) return count[slot];
        }
        return overflow;
    }
};

// A budget of events per second: overall, per address and per /24 block of addresses.
struct RateLimit {
    // The three limits come first because the budgets are built as RateLimit{overall, perAddress,
    // perBlock}; moving a field would shift the values.
    int overall;
    int perAddress;
    int perBlock;
    unsigned second = 0;
    int used = 0;
    int held = 0;  // events refused in the current second
    KeyCounts<2048> addresses{};
    KeyCounts<512> blocks{};
};

// True when one more event from the address fits the current second's budget. A new second
// reports through *heldBefore how many events the one before it refused.
bool rateAllow(RateLimit& r, uint32_t address, int* heldBefore = nullptr) {
    // Seconds are fixed windows, not a sliding one: 1999 ms belongs to second 1 and 2000 ms to
    // second 2, where every count starts at 0 again.
    const unsigned second = netsock_Now() / 1000;
    // Tested for inequality rather than "later", so a clock that wraps or is replaced by one
    // running behind also opens a new window.
    if (second != r.second) {
        // Written only when the second changes, so the caller must set its variable to 0
        // beforehand.
        if (heldBefore) *heldBefore = r.held;
        r.second = second;
        r.used = r.held = 0;
        r.addresses.clear();
        r.blocks.clear();
    }
    // Tested before the tables are touched, so once the overall budget is spent no further keys
    // claim slots.
    if (r.used >= r.overall) {
        ++r.held;
        return false;
    }
    // Addresses are in network order: the first three bytes in memory are the block.
    int& count = r.addresses.of(address);
    int& blockCount = r.blocks.of(address & 0x00FFFFFFu);
    if (count >= r.perAddress || blockCount >= r.perBlock) {
        ++r.held;
        return false;
    }
    // The three counts rise together and only for an allowed event, so a refusal by the block
    // limit does not eat into the address's own share.
    ++count;
    ++blockCount;
    ++r.used;
    return true;
}

// Replies to addresses that have not joined.
RateLimit g_replies{kNetSockRepliesPerSecond, kNetSockRepliesPerAddress, kNetSockRepliesPerBlock};

// Lines about bad packets. The worker threads drop bad datagrams too, hence the lock.
RateLimit g_badLines{kNetSockBadLinesPerSecond, kNetSockBadLinesPerAddress, kNetSockBadLinesPerSecond};
// Guards g_log as well as g_badLines, and is held while the log function runs.
std::mutex g_badLock;

int logToStderr(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    return 0;
}
int (*g_log)(const char* line) = logToStderr;

// Null means the built-in generator, netsock_LossRandom.
uint32_t (*g_lossRandom)() = nullptr;

constexpr int kDefaultTimeout = 120;

// The file's presence is the whole switch; its content is not read.
bool optionExists(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Only a is upper-cased, so b must be given in capitals. The last compare is true only if both
// words end together: "never" matches "NEVER", "nevers" does not.
bool sameWord(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != *b) return false;
    return *a == *b;
}

// "_nstmout.txt": "0", "NEVER" or "NONE" switch the time-out off; a number of 0 or more replaces
// it; anything else keeps the default.
int readTimeout() {
    char text[512];
    if (!net_ReadOptionFile("_nstmout.txt", text, sizeof text)) return kDefaultTimeout;
    char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Trailing white space must go because sameWord compares to the end of the string; a line
    // break after "never" would spoil the match.
    size_t len = std::strlen(p);
    while (len > 0 && std::isspace(static_cast<unsigned char>(p[len - 1]))) p[--len] = '\0';
    if (sameWord(p, "NEVER") || sameWord(p, "NONE")) return 0;
    char* end = nullptr;
    // Parsing stops at the first character that is not a digit, so "45 s" gives 45, while a text
    // without a leading number leaves end at p and keeps the default.
    long v = std::strtol(p, &end, 10);
    if (end == p || v < 0) return kDefaultTimeout;
    // The cap is 1073741823, so twice the time-out still fits an int.
    return v > 0x7FFFFFFF / 2 ? 0x7FFFFFFF / 2 : static_cast<int>(v);
}

// "LOSEPCKT.NFO": the first line is the loss mask.
uint32_t readLossMask() {
    char text[64];
    if (!net_ReadOptionFile("LOSEPCKT.NFO", text, sizeof text)) return 0;
    // Base 0 takes the notation from the prefix: "0x10" is 16, "010" is 8, "10" is ten. Text that
    // is no number gives 0, and "-1" becomes a mask with all 32 bits set.
    long long v = std::strtoll(text, nullptr, 0);
    return static_cast<uint32_t>(v);
}

}  // namespace

// The rate limits read their seconds here too, so a clock set by netsock_SetClock drives them as
// well; setting null brings the platform clock back.
unsigned netsock_Now() { return g_sockClock ? g_sockClock() : plat_Milliseconds(); }
void netsock_SetClock(unsigned (*clockMs)()) { g_sockClock = clockMs; }

// Keys, ids and session randoms that a peer must not guess.
uint32_t netsock_Random() {
    uint32_t v = 0;
    if (!plat_RandomBytes(&v, sizeof v)) v = static_cast<uint32_t>(std::time(nullptr)) ^ netsock_Now();
    // A drawn 0 becomes 1, so the result is never 0.
    return v ? v : 1;
}

void netsock_SetPrivilegedBlock(uint32_t address, uint32_t mask, uint16_t port) {
    g_privileged = {address & mask, mask, port};
}

int netsock_IsPrivileged(uint32_t address, uint16_t port) {
    return g_privileged.mask != 0 && (address & g_privileged.mask) == g_privileged.address && port == g_privileged.port;
}

// Building a new budget also forgets what was spent in the current second.
void netsock_SetReplyLimits(int overall, int perAddress, int perBlock) {
    g_replies = RateLimit{overall, perAddress, perBlock};
}

// A yes has already been charged to the budget, so ask once for each reply.
int netsock_ReplyAllowed(uint32_t address) {
    if (rateAllow(g_replies, address)) return 1;
    ++netsock_State.stats.repliesLimited;
    return 0;
}

// Null returns to stderr. The function is called with g_badLock held, so it must not call
// netsock_Log, netsock_LogBad or netsock_SetLog itself. A new log starts with a fresh budget of
// lines.
void netsock_SetLog(int (*log)(const char* line)) {
    std::lock_guard<std::mutex> hold(g_badLock);
    g_log = log ? log : logToStderr;
    g_badLines = RateLimit{kNetSockBadLinesPerSecond, kNetSockBadLinesPerAddress, kNetSockBadLinesPerSecond};
}

// Takes the lock so lines from different threads do not overlap, but spends nothing from the
// budget for bad packets.
void netsock_Log(const char* line) {
    std::lock_guard<std::mutex> hold(g_badLock);
    g_log(line);
}

void netsock_SetJoinsPerAddress(int limit) { netsock_State.joinsPerAddress = limit > 0 ? limit : 0; }

void netsock_LogBad(const char* layer, uint32_t address, uint16_t port, const char* reason) {
    std::lock_guard<std::mutex> hold(g_badLock);
    int held = 0;
    const bool allowed = rateAllow(g_badLines, address, &held);
    char line[128];
    // Written before the allowance is looked at, because rateAllow has already zeroed its own
    // tally and the number would be lost. If second 10 refused 5 lines, the next bad packet in a
    // later second first prints "5 more"; without such a packet the tally stays unprinted.
    if (held > 0) {
        str_Format(line, sizeof line, "%s: %d more bad packets not logged", layer, held);
        g_log(line);
    }
    if (!allowed) return;
    // Room for the longest dotted address, 15 characters, and its terminator.
    char from[16];
    plat_UdpFormatAddress(address, from, sizeof from);
    str_Format(line, sizeof line, "%s: bad packet from %s:%u: %s", layer, from, port, reason);
    g_log(line);
}

// The sign of parsed picks the text: above 0 an unknown type, below 0 a known type with a bad
// body, 0 a sound packet at the wrong moment. The caller's own counter rises beside the common
// one, so the pointer must not be null.
void netsock_DropPacket(const uint8_t* data, int length, int parsed, uint32_t address, uint16_t port,
                        int32_t* unknownCounter) {
    ++netsock_State.stats.packetsBad;
    ++*unknownCounter;
    char reason[64];
    // The length comes first because the other texts read the type from the first two bytes: 05 02
    // prints as 0x0205.
    if (length < 4) str_Format(reason, sizeof reason, "%d bytes, shorter than a header", length);
    else if (parsed > 0) str_Format(reason, sizeof reason, "unknown type 0x%04x", get_u16le(data));
    else if (parsed < 0) str_Format(reason, sizeof reason, "type 0x%04x malformed (%d bytes)", get_u16le(data), length);
    else str_Format(reason, sizeof reason, "type 0x%04x not expected here", get_u16le(data));
    netsock_LogBad("netsock", address, port, reason);
}

NetSockStats netsock_Stats() {
    // Each counter is loaded on its own, so while other threads count, the six values need not
    // belong to one instant.
    const NetSockCounters& c = netsock_State.stats;
    return {c.datagramsBad.load(),  c.packetsBad.load(),   c.packetsIgnored.load(),
            c.datagramsLost.load(), c.queueRefused.load(), c.repliesLimited.load()};
}

void netsock_ResetStats() {
    NetSockCounters& s = netsock_State.stats;
    // A counter that is not in this list keeps its value over a reset.
    for (std::atomic<int32_t>* c :
         {&s.datagramsBad, &s.packetsBad, &s.packetsIgnored, &s.datagramsLost, &s.queueRefused, &s.repliesLimited})
        c->store(0);
}
// The mode counts only while a session is active, so outside one both this and netsock_IsClient
// answer 0.
int netsock_IsHosting() { return netsock_State.sessionActive && netsock_State.mode == NETSOCK_MODE_HOST; }
int netsock_IsClient() { return netsock_State.sessionActive && netsock_State.mode == NETSOCK_MODE_CLIENT; }
int netsock_SessionActive() { return netsock_State.sessionActive; }
int netsock_Timeout() { return netsock_State.timeout; }
int netsock_CurrentPlayers() { return static_cast<int>(netsock_State.desc.currentPlayers); }

// ---- Queues ------------------------------------------------------------------------------------

int netsock_QueOpen(NetQue* q) {
    std::lock_guard<std::mutex> hold(q->lock);
    // The entries must start zeroed: netsock_QuePut and netsock_QueClose free each slot's data
    // pointer even if no message was ever in it.
    q->ring = static_cast<NetQueEntry*>(
        net_Alloc(kNetQueSize * static_cast<int>(sizeof(NetQueEntry)), NET_ALLOC_ZERO, "que->QueBuffer"));
    q->read = q->write = q->count = 0;
    return q->ring != nullptr;
}

void netsock_QueClose(NetQue* q) {
    std::lock_guard<std::mutex> hold(q->lock);
    // A null ring marks a closed queue, which makes closing twice harmless; puts are then refused
    // and takes find nothing.
    if (!q->ring) return;
    for (int i = 0; i < kNetQueSize; ++i) net_Free(q->ring[i].data);
    net_Free(q->ring);
    q->ring = nullptr;
    q->read = q->write = q->count = 0;
}

// Copies the message, so the caller may reuse its buffer at once. Returns 1 if queued and 0 if the
// queue is closed or too full, the length is not positive or memory runs out.
int netsock_QuePut(NetQue* q, const void* data, int length, uint32_t value, uint32_t value2, int lowPriority) {
    std::lock_guard<std::mutex> hold(q->lock);
    if (!q->ring || length <= 0) return 0;
    // Low-priority messages meet their own limit as well, which can keep the remaining places for
    // the others. The limit must stay below kNetQueSize, since a completely filled ring would have
    // read equal to write and pass for empty.
    if (q->count >= kNetQueLimit || (lowPriority && q->count >= kNetQueLowLimit)) return 0;
    NetQueEntry& e = q->ring[q->write];
    net_Free(e.data);
    e.data = static_cast<uint8_t*>(net_Alloc(length, 0, "entry->buffer"));
    // The write index and count have not moved yet, so a failed allocation leaves the slot free
    // with a null pointer.
    if (!e.data) return 0;
    std::memcpy(e.data, data, static_cast<size_t>(length));
    e.length = length;
    e.value = value;
    e.value2 = value2;
    q->write = (q->write + 1) % kNetQueSize;
    ++q->count;
    return 1;
}

int netsock_QueEmpty(NetQue* q) {
    std::lock_guard<std::mutex> hold(q->lock);
    return !q->ring || q->read == q->write;
}

// Returns 1 with the message, 0 if there is none, and -1 if it is longer than room. value and
// value2 may be null.
int netsock_QueTake(NetQue* q, void* dst, int room, int* length, uint32_t* value, uint32_t* value2) {
    std::lock_guard<std::mutex> hold(q->lock);
    *length = 0;
    if (!q->ring || q->read == q->write) return 0;
    NetQueEntry& e = q->ring[q->read];
    const int fits = e.length <= room;
    if (fits) {
        std::memcpy(dst, e.data, static_cast<size_t>(e.length));
        *length = e.length;
        if (value) *value = e.value;
        if (value2) *value2 = e.value2;
    }
    // A message that does not fit is removed too, or it would block those behind it: 300 bytes
    // with room for 256 give -1 and length 0, and the next call gets the following message.
    net_Free(e.data);
    e.data = nullptr;
    q->read = (q->read + 1) % kNetQueSize;
    --q->count;
    return fits ? 1 : -1;
}

int netsock_StartSessionQueues() {
    if (!netsock_QueOpen(&netsock_State.receive) || !netsock_QueOpen(&netsock_State.send)) {
        // If only the first queue opened, this closes it again; closing the unopened one does
        // nothing.
        netsock_StopSessionQueues();
        return 0;
    }
    netsock_State.lossMask = readLossMask();
    netsock_State.lossSeed = static_cast<uint32_t>(std::time(nullptr));
    netsock_State.lastSecond = netsock_Now();
    // Raised last, once both rings and the loss settings are in place.
    netsock_State.queuesLive = 1;
    return 1;
}

void netsock_StopSessionQueues() {
    netsock_State.queuesLive = 0;
    netsock_QueClose(&netsock_State.receive);
    netsock_QueClose(&netsock_State.send);
}

// The length includes these 4 header bytes. Type 0x0205 with length 12 is written as 05 02 0C 00.
int netsock_Header(uint8_t* out, uint16_t type, int length) {
    put_u16le(out, type);
    put_u16le(out + 2, static_cast<uint16_t>(length));
    return length;
}

// Puts a message of the session itself among the received ones. Its queue value is 0, so
// netsock_Receive reports sender 0 for it. The word is always written to m but is queued only if
// withWord makes the message 8 bytes long.
void netsock_PutSystem(uint16_t type, int withWord, uint32_t word, int lowPriority) {
    uint8_t m[8];
    netsock_Header(m, type, withWord ? 8 : 4);
    put_u32le(m + 4, word);
    if (!netsock_QuePut(&netsock_State.receive, m, withWord ? 8 : 4, 0, 0, lowPriority))
        ++netsock_State.stats.queueRefused;
}

void netsock_SetLossRandom(uint32_t (*random)()) { g_lossRandom = random; }

// The built-in generator of the loss rule: 15-bit numbers from a congruential sequence seeded at
// the session's start.
static uint32_t netsock_LossRandom() {
    netsock_State.lossSeed = netsock_State.lossSeed * 214013u + 2531011u;
    // The high bits are used because the low bits of such a sequence repeat after few steps. A
    // seed of 0 becomes 2531011 and yields 38.
    return (netsock_State.lossSeed >> 16) & 0x7FFFu;
}

// The loss rule of "LOSEPCKT.NFO", in a session only: drop when the mask shares a bit with the
// random number >> 4, so a mask of 0 drops nothing.
static bool netsock_LoseDatagram() {
    if (netsock_State.lossMask == 0 || !netsock_State.queuesLive) return false;
    const uint32_t random = g_lossRandom ? g_lossRandom() : netsock_LossRandom();
    // With mask 1, a random 0x0010 is dropped and 0x000F kept, about half of all datagrams. The
    // built-in numbers have 11 bits left after the shift, so mask bits above bit 10 have no effect
    // with them.
    return (netsock_State.lossMask & (random >> 4)) != 0;
}

static const char* netsock_DatagramFault(int rc) {
    switch (rc) {
    case UDP_EFAULT: return "checksum or header does not check out";
    case UDP_EMSGSIZE: return "datagram too large";
    case SOCKET_NO_COMPRESSOR: return "compressed, and no compressor";
    default: return "socket error";
    }
}

// Returns the length of a datagram now in sysBuffer, 0 when there is none to handle, or -1 when
// one was dropped, so that the caller can go on to the next.
int netsock_TakeDatagram(uint32_t* address, uint16_t* port) {
    int length = 0;
    int rc = socket_Receive(netsock_State.sysBuffer, kNetSockBufferSize, address, port, &length);
    if (rc != 0) {
        ++netsock_State.stats.datagramsBad;
        uint32_t from = 0;
        uint16_t fromPort = 0;
        socket_LastSender(&from, &fromPort);
        char reason[64];
        str_Format(reason, sizeof reason, "%s (%d)", netsock_DatagramFault(rc), rc);
        netsock_LogBad("netsock", from, fromPort, reason);
        return -1;
    }
    // The length test keeps an empty read from drawing a random number or counting as a loss.
    if (length > 0 && netsock_LoseDatagram()) {
        ++netsock_State.stats.datagramsLost;
        return -1;
    }
    return length;
}

void netsock_ForEachDatagram(NetSockDatagramFn handle, const std::atomic<int>* stop) {
    // The bound keeps a steady stream of datagrams from holding the caller here for ever; dropped
    // ones use up passes too. A null stop means nothing can interrupt the loop.
    for (int i = 0; i < kNetQueSize && !(stop && stop->load()); ++i) {
        uint32_t address = 0;
        uint16_t port = 0;
        const int length = netsock_TakeDatagram(&address, &port);
        if (length == 0) break;
        // The next pass overwrites sysBuffer, so the handler must copy whatever it wants to keep.
        if (length > 0) handle(netsock_State.sysBuffer, length, address, port);
    }
}

int netsock_QueueUserData(uint16_t type, uint32_t word, const void* payload, int length, uint32_t address,
                          uint16_t port) {
    // Checked before anything is written, since header, payload and trailer are put together in
    // the fixed userBuffer.
    if (!payload || length <= 0 || length > kNetSockBufferSize - kNetSockUserOverhead - kSocketLongHeader)
        return NETSOCK_BAD_ARGUMENT;
    uint8_t* m = netsock_State.userBuffer;
    const int total = length + kNetSockUserOverhead;
    netsock_Header(m, type, total);
    put_u32le(m + 4, word);
    // Four zero bytes follow the word, and four more close the message after the payload.
    std::memset(m + 8, 0, 4);
    std::memcpy(m + kNetSockUserHeader, payload, static_cast<size_t>(length));
    std::memset(m + kNetSockUserHeader + length, 0, 4);
    // The destination travels beside the bytes, as value and value2. The queue takes a copy, so
    // userBuffer is free for the next message.
    netsock_QuePut(&netsock_State.send, m, total, address, port, 0);
    return NETSOCK_OK;
}

// ---- Life cycle --------------------------------------------------------------------------------

int netsock_Init() {
    if (!netsock_State.initialised) {
        netsock_State.timeout = readTimeout();
        netsock_State.invisible = optionExists("_nsinv.txt");
        netsock_State.noJoin = optionExists("_nsnoj.txt");
        netsock_State.sysBuffer =
            static_cast<uint8_t*>(net_Alloc(kNetSockBufferSize, NET_ALLOC_ZERO, "NetSock.sys_buffer"));
        netsock_State.userBuffer =
            static_cast<uint8_t*>(net_Alloc(kNetSockBufferSize, NET_ALLOC_ZERO, "NetSock.user_buffer"));
        netsock_EnumInit();
        // -1 means no own player; netsock_GetHostPlayerId tests for it before indexing players.
        netsock_State.ownPlayer = -1;
        // Set before the buffers are checked, because netsock_Shutdown does nothing while this is
        // 0 and the failure path needs it to free what was allocated.
        netsock_State.initialised = 1;
        if (!netsock_State.sysBuffer || !netsock_State.userBuffer) {
            netsock_Shutdown();
            return NETSOCK_NO_MEMORY;
        }
    }
    // Runs on repeated calls too, so netsock_SetPorts must come after netsock_Init, not before.
    netsock_State.localPort = netsock_State.remotePort = kNetSockDefaultPort;
    return NETSOCK_OK;
}

int netsock_Open(const char* address) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    netsock_StopEnum();
    str_Copy(netsock_State.addressText, sizeof netsock_State.addressText, address ? address : "");
    netsock_State.address = address ? socket_Resolve(address, 1) : 0;
    // A socket that is already open is kept, so a changed host mode or local port waits until
    // netsock_Close and another open.
    if (!socket_IsOpen()) {
        uint16_t port = netsock_State.localPort;
        const int mode = netsock_State.hostMode ? SOCKET_MODE_HOST : SOCKET_MODE_CLIENT;
        // The port goes in as a wish and comes back as the one in use, which is then stored.
        if (socket_Init(mode, &port, netsock_State.remotePort) != 0) {
            socket_Close();
            return NETSOCK_SOCKET_FAILED;
        }
        netsock_State.localPort = port;
        // Without a compressor the game runs uncompressed.
        socket_LoadCompressor(nullptr);
    }
    return NETSOCK_OK;
}

int netsock_Close() {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    // Session, enumeration and connection attempt are all ended before the socket they work with
    // is closed.
    if (netsock_State.sessionActive) netsock_CloseSession();
    netsock_StopEnum();
    netsock_StopConnect();
    socket_Close();
    return NETSOCK_OK;
}

int netsock_Shutdown() {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    // Must precede the frees, since receiving writes into sysBuffer, and must precede clearing
    // initialised, which netsock_Close tests.
    netsock_Close();
    net_Free(netsock_State.sysBuffer);
    net_Free(netsock_State.userBuffer);
    netsock_EnumFree();
    netsock_State.sysBuffer = netsock_State.userBuffer = nullptr;
    netsock_State.initialised = 0;
    return NETSOCK_OK;
}

void netsock_Reset() {
    // Frees the buffers first; the rebuilt state starts without their pointers.
    netsock_Shutdown();
    // Destroyed and built anew rather than assigned, because the mutexes and atomics inside cannot
    // be copied.
    std::destroy_at(&netsock_State);
    std::construct_at(&netsock_State);
}

int netsock_SetPorts(uint16_t localPort, uint16_t remotePort) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    netsock_State.localPort = localPort;
    netsock_State.remotePort = remotePort;
    // An open socket learns the new remote port at once, while the local port is used only when a
    // socket is next opened.
    if (socket_IsOpen()) socket_SetRemotePort(remotePort);
    return NETSOCK_OK;
}

int netsock_SetHostMode(int option) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    // Read by netsock_Open when it creates the socket.
    netsock_State.hostMode = option;
    return NETSOCK_OK;
}

int netsock_GetLocalPort(uint16_t* port) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!port) return NETSOCK_BAD_ARGUMENT;
    *port = socket_IsOpen() ? socket_LocalPort() : netsock_State.localPort;
    return NETSOCK_OK;
}

int netsock_SetCompression(int option) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    netsock_State.compression = option;
    return NETSOCK_OK;
}

int netsock_CloseSession() {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    if (netsock_State.mode == NETSOCK_MODE_HOST) netsock_HostClose();
    else netsock_ClientClose();
    return NETSOCK_OK;
}

// On entry *length is the room in destination, on return the size of the message. NETSOCK_NOTHING
// means no message is waiting.
int netsock_Receive(void* destination, int* length, uint32_t* sender) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!destination || !length || !sender) return NETSOCK_BAD_ARGUMENT;
    // Saved first, because *length is cleared for the early returns below.
    const int room = *length;
    *length = 0;
    *sender = 0;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    // A host drains the socket when its queue runs dry (a pump takes every waiting datagram, so
    // pumping again while messages wait would only ask the socket again); a client always pumps.
    if (netsock_State.mode != NETSOCK_MODE_HOST) netsock_ClientPump();
    else if (netsock_QueEmpty(&netsock_State.receive)) netsock_HostPump();
    int rc = netsock_QueTake(&netsock_State.receive, destination, room, length, sender, nullptr);
    // The message was longer than room and is gone from the queue.
    if (rc < 0) return NETSOCK_BAD_ARGUMENT;
    return rc ? NETSOCK_OK : NETSOCK_NOTHING;
}

// Needs an open socket but no session, bypasses the send queue, and returns the socket layer's own
// result.
int netsock_SendRaw(const void* payload, int length, uint32_t address, uint16_t port) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!socket_IsOpen()) return NETSOCK_SOCKET_NOT_OPEN;
    return socket_SendShortTo(payload, length, address, port);
}

int netsock_GetHostPlayerId(uint32_t* playerId) {
    if (!netsock_State.initialised) return NETSOCK_NOT_INITIALISED;
    if (!playerId) return NETSOCK_BAD_ARGUMENT;
    if (!netsock_State.sessionActive) return NETSOCK_NO_SESSION;
    // The host looks up its own player, who may not exist yet; a client returns the id stored in
    // its session state.
    if (netsock_State.mode == NETSOCK_MODE_HOST) {
        if (netsock_State.ownPlayer < 0) return NETSOCK_NO_PLAYER;
        *playerId = netsock_State.players[netsock_State.ownPlayer].id;
    } else {
        *playerId = netsock_State.hostPlayerId;
    }
    return NETSOCK_OK;
}
