// Online-service start-up and the gateway query.
//
// "gt.ssc" holds letters "A" to "P", two per byte (first letter the low 4 bits); other printable
// characters are not allowed, non-printable ones are skipped. The bytes are the game identifier
// wrapped once per field of the override key, first field innermost: each wrap appends the
// CRC-32/MPEG-2 of the bytes (little-endian), adds the field's characters cyclically, reverses
// the bytes when the field's checksum and length have the same parity, adds a ramp and adds a
// 16-bit generator's low bytes.
#include "net/netsvc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "engine/util.h"
#include "net/gate.h"
#include "net/msg.h"

// Asks a gateway for a post address, labels and an optional monitor address, after settling which
// gateway and game identifier to use. Everything meets in this one state object: the override
// readers write its gateway settings, and netsvc_QueryGateway reads them and fills its results.
// The developer file only records overrides; netsvc_ReadGatewayOverride copies them into the live
// settings, so it has to run after netsvc_ReadDeveloperGateway and before the query. Scrambling
// and unscrambling undo each other through wrap and unwrap and leave the state alone.
NetSvcState netsvc_State;

// Drops the gateway settings and recorded overrides along with the results, so the override
// readers must run again for their values to count.
void netsvc_Reset() { netsvc_State = NetSvcState{}; }

namespace {

constexpr const char* kOverrideFile = "gt.ssc";
constexpr const char* kDeveloperFile = "_devlark.txt";
constexpr const char* kOverrideKey = "QRV:GT:SSCX";
constexpr int32_t kOverrideFileMax = 8191;
constexpr int32_t kOverrideTextMax = 2047;
constexpr int32_t kCheckBytes = 4;

// Derived afresh from the field's text for each wrap or unwrap; gen and rampStart advance as bytes
// pass, so one copy serves one run over the data.
struct FieldPasses {
    uint32_t gen;  // generator state
    uint8_t rampStart;
    uint8_t rampStep;
    bool reverse;
};

// Both directions must derive identical values. For "AB": s = 65*65 + 1 + 66*66 = 8582 and n = 2,
// giving gen 8572, rampStart 152, rampStep 49, and a reversal because both are even.
FieldPasses fieldPasses(const std::string& field) {
    uint32_t s = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        uint32_t ch = static_cast<unsigned char>(field[i]);
        s = (s + static_cast<uint32_t>(i) + ch * ch) & 0xFFFF;
    }
    uint32_t n = static_cast<uint32_t>(field.size());
    // The | 1 makes the step odd, so the ramp passes through all 256 byte values before it
    // repeats.
    return FieldPasses{(s * 31 + n * 7 + 0x1234) & 0xFFFF, static_cast<uint8_t>((s + n) * 3),
                       static_cast<uint8_t>(((s + n) >> 3) | 1), (s & 1) == (n & 1)};
}

// Advances first and answers afterwards, so the seed's own low byte is never used: state 0 yields
// 0x3B.
uint8_t nextGen(uint32_t& state) {
    state = (state * 0x6F1D + 0x3B) & 0xFFFF;
    return static_cast<uint8_t>(state);
}

// Keeps empty fields: "A::B" gives three and an empty key gives one. Unwrapping and scrambling
// both refuse an empty field, which would otherwise mean a modulo by zero.
std::vector<std::string> keyFields(const char* key) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = key;; ++p) {
        if (*p == ':' || *p == '\0') {
            fields.push_back(field);
            field.clear();
            if (!*p) break;
        } else {
            field += *p;
        }
    }
    return fields;
}

// Removes one field's wrap; false when its check word does not match.
bool unwrap(std::vector<uint8_t>& data, const std::string& field) {
    if (data.size() < kCheckBytes || field.empty()) return false;
    FieldPasses p = fieldPasses(field);
    // The steps of wrap are undone last to first: generator, ramp, reversal, field characters,
    // then the check word. Any other order yields different bytes.
    for (uint8_t& b : data) b = static_cast<uint8_t>(b - nextGen(p.gen));
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(b - p.rampStart);
        p.rampStart = static_cast<uint8_t>(p.rampStart + p.rampStep);
    }
    if (p.reverse) std::reverse(data.begin(), data.end());
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(data[i] - field[i % field.size()]);
    size_t body = data.size() - kCheckBytes;
    // The check covers only the bytes before it. On a mismatch the data has already been altered,
    // so the caller must discard it.
    if (get_u32le(data.data() + body) != util_Crc32(data.data(), static_cast<int32_t>(body))) return false;
    data.resize(body);
    return true;
}

void wrap(std::vector<uint8_t>& data, const std::string& field) {
    uint8_t check[kCheckBytes];
    // The check word goes on before the other steps, so they cover it too. Each wrap adds four
    // bytes, 12 for a key of three fields.
    put_u32le(check, util_Crc32(data.data(), static_cast<int32_t>(data.size())));
    data.insert(data.end(), check, check + kCheckBytes);
    FieldPasses p = fieldPasses(field);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(data[i] + field[i % field.size()]);
    if (p.reverse) std::reverse(data.begin(), data.end());
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(b + p.rampStart);
        p.rampStart = static_cast<uint8_t>(p.rampStart + p.rampStep);
    }
    for (uint8_t& b : data) b = static_cast<uint8_t>(b + nextGen(p.gen));
}

// Calls the state's log directly, so it must be callable before a query or a developer line can
// fail.
void logLine(const char* text) {
    std::string line = std::string("lkgate: ") + text;
    netsvc_State.log(line.c_str());
}

// Fills the post and label results; false when a required value is missing.
bool readPost(const char* reply, int32_t hasPassword) {
    GatewayResults& r = netsvc_State.results;
    uint32_t port = 0;
    if (gate_ParseReply(reply, "POSTIPADDRESS", GATE_ADDRESS, &r.postAddress, 0) != 0 ||
        gate_ParseReply(reply, "POSTIPPORT", GATE_NUMBER, &port, 0) != 0 || port == 0 || port > 65535)
        return false;
    r.postPort = static_cast<uint16_t>(port);
    gate_ParseReply(reply, "CUS", GATE_TEXT, r.cus, sizeof r.cus);
    gate_ParseReply(reply, "PVT", GATE_TEXT, r.pvt, sizeof r.pvt);
    // A session with a password uses PVT, one without uses CUS. Only the chosen label must be
    // non-empty; the other may be absent.
    str_Copy(r.label, sizeof r.label, hasPassword ? r.pvt : r.cus);
    return r.label[0] != 0;
}

// The monitor is optional: an incomplete set does not fail the query, but its address is then left
// unresolved.
void readMonitor(const char* reply) {
    GatewayResults& r = netsvc_State.results;
    uint32_t port = 0;
    bool all = gate_ParseReply(reply, "METIPADDRESS", GATE_TEXT, r.monitorHost, sizeof r.monitorHost) == 0 &&
               gate_ParseReply(reply, "METIPPORT", GATE_NUMBER, &port, 0) == 0 && port > 0 && port <= 65535 &&
               gate_ParseReply(reply, "METLABEL", GATE_TEXT, r.monitorLabel, sizeof r.monitorLabel) == 0;
    // An out-of-range port such as 70000 is stored as 0 rather than cut down to 16 bits.
    r.monitorPort = static_cast<uint16_t>(port <= 65535 ? port : 0);
    if (!all) return;
    r.monitorAddress = gate_Resolve(r.monitorHost);
}

}  // namespace

int32_t netsvc_QueryGateway(int32_t hasPassword) {
    // Cleared first, so a failed query cannot leave an earlier answer behind.
    netsvc_State.results = GatewayResults{};
    const GatewaySettings& g = netsvc_State.gateway;
    GateQuery* q = gate_CreateQuery(g.host, g.port, g.gameId, g.resendMs, g.timeoutMs, kGateFirstLocalPort);
    if (!q) {
        logLine("bad param, or can't allocate memory, or can't create socket");
        return -1;
    }
    if (gate_StartQuery(q) != 0) {
        gate_DestroyQuery(q);
        logLine("bad param or can't launch thread");
        return -1;
    }
    // Blocks the caller, polling every 20 ms while the status is 1 (still running).
    int32_t status;
    while ((status = gate_GetStatus(q)) == 1) sys_Sleep(20);
    gate_StopQuery(q);
    int32_t length = 0;
    // The reply is copied before the query is destroyed; the copy belongs to this function and is
    // freed once both readers are done.
    char* reply = status == 0 ? gate_CopyReply(q, &length) : nullptr;
    gate_DestroyQuery(q);
    if (status == -1) {
        logLine("timeout!");
        return -1;
    }
    if (!reply) {
        logLine("bad param, not received packet data, or can't allocate memory!");
        return -1;
    }
    bool ok = readPost(reply, hasPassword);
    if (ok) readMonitor(reply);
    mem_Free(reply);
    return ok ? 0 : -1;
}

int32_t netsvc_UnscrambleOverride(const char* file, int32_t fileLength, const char* key, char* output,
                                  int32_t capacity) {
    if (!file || !key || !output || capacity <= 0 || fileLength < 0) return -1;
    std::vector<uint8_t> data;
    int32_t low = -1;
    for (int32_t i = 0; i < fileLength; ++i) {
        unsigned char ch = static_cast<unsigned char>(file[i]);
        // Spaces, line breaks and bytes from 0x7F up are skipped, even between the two letters of
        // a byte.
        if (ch <= ' ' || ch >= 0x7F) continue;
        if (ch < 'A' || ch > 'P') return -1;
        if (low < 0) {
            low = ch - 'A';
        } else {
            // The letters "BE" give 1 | (4 << 4) = 0x41.
            data.push_back(static_cast<uint8_t>(low | ((ch - 'A') << 4)));
            low = -1;
        }
        // The bound counts wrapped bytes, check words included.
        if (static_cast<int32_t>(data.size()) > capacity) return -1;
    }
    // A letter without its partner means a cut or damaged file.
    if (low >= 0) return -1;
    std::vector<std::string> fields = keyFields(key);
    if (data.size() < kCheckBytes * fields.size()) return -1;
    // The last field was wrapped outermost, so it comes off first.
    for (auto f = fields.rbegin(); f != fields.rend(); ++f)
        if (!unwrap(data, *f)) return -1;
    // Equality is refused too, since the terminator needs one byte.
    if (static_cast<int32_t>(data.size()) >= capacity) return -1;
    std::memcpy(output, data.data(), data.size());
    output[data.size()] = '\0';
    return static_cast<int32_t>(data.size());
}

int32_t netsvc_ScrambleOverride(const char* text, const char* key, char* output, int32_t capacity) {
    if (!text || !key || !output) return -1;
    std::vector<uint8_t> data(text, text + std::strlen(text));
    for (const std::string& f : keyFields(key)) {
        if (f.empty()) return -1;
        wrap(data, f);
    }
    // Two letters per byte plus a terminator: 20 bytes need a capacity of at least 41.
    if (capacity <= 0 || data.size() * 2 >= static_cast<size_t>(capacity)) return -1;
    for (size_t i = 0; i < data.size(); ++i) {
        output[2 * i] = static_cast<char>('A' + (data[i] & 15));
        output[2 * i + 1] = static_cast<char>('A' + (data[i] >> 4));
    }
    output[data.size() * 2] = '\0';
    return static_cast<int32_t>(data.size() * 2);
}

int32_t netsvc_ApplyOverrideFile(const char* file, int32_t size) {
    if (!file || size <= 0 || size > kOverrideFileMax) return -1;
    char text[kOverrideTextMax + 1];
    // Gateway settings change only after every check word matches, so a bad file keeps the current
    // identifier.
    if (netsvc_UnscrambleOverride(file, size, kOverrideKey, text, sizeof text) < 0) return -1;
    GatewaySettings& g = netsvc_State.gateway;
    str_Copy(g.gameId, sizeof g.gameId, text);
    g.idOverridden = 1;
    return 0;
}

void netsvc_ReadGatewayOverride() {
    GatewaySettings& g = netsvc_State.gateway;
    // Loose files are preferred just for this read; the earlier setting is restored below whether
    // or not the file was usable.
    int previous = file_SetLooseFirst(1);
    int32_t size = file_FileSizeEx(kOverrideFile);
    if (size > 0 && size <= kOverrideFileMax) {
        std::vector<char> file(static_cast<size_t>(size));
        if (file_RawLoaderEx(kOverrideFile, file.data()) == size) netsvc_ApplyOverrideFile(file.data(), size);
    }
    file_SetLooseFirst(previous);
    // Applied after the scrambled file, so a developer game identifier wins over the one from that
    // file.
    if (g.hostOverride[0]) str_Copy(g.host, sizeof g.host, g.hostOverride);
    if (g.portOverride) g.port = g.portOverride;
    if (g.gameIdOverride[0]) str_Copy(g.gameId, sizeof g.gameId, g.gameIdOverride);
}

// A port 1 to 65535 written in one of the reply's number forms (the whole word), else 0.
static uint16_t portWord(const char* word) {
    uint32_t value = 0;
    int32_t used = 0;
    // Trailing characters make the word invalid, and 0 can mean failure because it is not an
    // accepted port.
    if (!gate_ParseNumber(word, &value, &used) || word[used] != '\0' || value == 0 || value > 65535) return 0;
    return static_cast<uint16_t>(value);
}

// Answers 1 when the file could not be read, 0 when its line was recorded and -1 when it was
// malformed.
int32_t netsvc_ReadDeveloperGateway() {
    char text[512];
    if (!net_ReadOptionFile(kDeveloperFile, text, sizeof text)) return 1;
    return netsvc_ParseDeveloperGateway(text, static_cast<int32_t>(strnlen(text, sizeof text)));
}

int32_t netsvc_ParseDeveloperGateway(const char* bytes, int32_t length) {
    if (!bytes || length < 0) return -1;
    char text[512], buffer[512];
    // Input past 511 bytes is ignored, and the bytes need no terminator of their own.
    const size_t n = std::min<size_t>(static_cast<size_t>(length), sizeof text - 1);
    std::memcpy(text, bytes, n);
    text[n] = '\0';
    // Only the first line counts: a host, then an optional port and an optional game identifier.
    text[std::strcspn(text, "\r\n")] = '\0';
    char* word[3] = {};
    const int count = net_SplitArgs(text, buffer, sizeof buffer, word, 3);
    GatewaySettings& g = netsvc_State.gateway;
    const uint16_t port = count > 1 ? portWord(word[1]) : 0;
    // Everything is checked before anything is stored, so a bad line leaves earlier overrides
    // intact. The word count tells a missing port, which is fine, from an invalid one.
    if (count < 1 || std::strlen(word[0]) >= sizeof g.hostOverride || (count > 1 && port == 0) ||
        (count > 2 && std::strlen(word[2]) >= sizeof g.gameIdOverride)) {
        logLine("bad \"_devlark.txt\" ignored");
        return -1;
    }
    str_Copy(g.hostOverride, sizeof g.hostOverride, word[0]);
    // Without a port word this stores 0, which netsvc_ReadGatewayOverride takes as keeping the
    // current port.
    g.portOverride = port;
    if (count > 2) str_Copy(g.gameIdOverride, sizeof g.gameIdOverride, word[2]);
    return 0;
}
