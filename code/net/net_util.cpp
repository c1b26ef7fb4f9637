// Small services shared by the client and the server: the compact 16-bit number form of object
// network state, the connection speed table and send intervals, a word splitter for text
// commands and the log-file helpers.
//
// Compact 16-bit number (a signed 32-bit value in 16 bits):
//   bit 0       sign: 1 when the value is negative
//   bits 1-3    shift field e; the shift is s = 2e + 1 (1, 3, ... 15)
//   bits 4-15   bits 4 to 15 of (magnitude >> s)
// The magnitude of a negative value is its one's complement, so -1 to -32 read back as -1 and
// 0 to 31 as 0: the low s + 4 bits are lost.
#include "net/msg.h"
#include "net/net.h"

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

// ---- Compact numbers ---------------------------------------------------------------------------

uint16_t net_PackCompact16(int32_t value) {
    // The one's complement keeps every negative magnitude within 31 bits; negating the smallest
    // 32-bit value would not.
    uint32_t sign = value < 0 ? 1u : 0u;
    uint32_t m = sign ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // __builtin_clz is undefined for 0, so 0 and -1 leave here as 0 and 1, which unpack to the
    // same values.
    if (m == 0) return static_cast<uint16_t>(sign);
    int b = 31 - __builtin_clz(m);
    // The shift is the smallest odd number that brings the top bit to bit 15 or below. 1000000 has
    // top bit 19, so s = 5, and 1000000 >> 5 = 0x7A12 is stored as 0x7A14: low four bits dropped,
    // shift field 4 put in. It unpacks to 0x7A10 << 5 = 999936.
    uint32_t s = b < 15 ? 1u : static_cast<uint32_t>(b - 15) | 1u;
    return static_cast<uint16_t>(((m >> s) & 0xFFF0u) | (s & 0xEu) | sign);
}

int32_t net_UnpackCompact16(uint16_t packed) {
    uint32_t s = (packed & 0xEu) | 1u;
    // The largest case, 0xFFF0 << 15, stays below bit 31, so the complement of a magnitude is
    // always negative.
    uint32_t m = static_cast<uint32_t>(packed & 0xFFF0u) << s;
    return static_cast<int32_t>((packed & 1u) ? ~m : m);
}

// ---- Connection speeds -------------------------------------------------------------------------

constexpr float kCost = 1.0f / 9.0f;

namespace {

// The row with id -1 must stay last, because the search in net_RecommendedMaxPlayers stops only
// there or on a match.
const ConnectionSpeed kConnectionSpeeds[] = {
    {"MODEM", 0, 99999, 33, 99999, 0.1f},
    {"60K_ISDN", 1, 99999, 60, 99999, kCost},
    {"64K_ISDN", 2, 99999, 64, 99999, kCost},
    {"80K_ISDN", 3, 99999, 80, 99999, kCost},
    {"100K_ISDN", 4, 99999, 100, 99999, kCost},
    {"128K_CABLEMODEM_DSL", 5, 99999, 128, 99999, kCost},
    {"144K_CABLEMODEM_DSL", 6, 99999, 144, 99999, kCost},
    {"192K_CABLEMODEM_DSL", 7, 99999, 192, 99999, kCost},
    {"256K_CABLEMODEM_DSL", 8, 99999, 256, 99999, kCost},
    {"350K_CABLEMODEM_DSL", 9, 99999, 350, 99999, kCost},
    {"384K_CABLEMODEM_DSL", 10, 99999, 384, 99999, kCost},
    {"512K_CABLEMODEM_DSL", 11, 99999, 512, 99999, kCost},
    {"640K_CABLEMODEM_DSL", 12, 99999, 640, 99999, kCost},
    {"768K_CABLEMODEM_DSL", 13, 99999, 768, 99999, kCost},
    {"1MB_DSL", 14, 99999, 1000, 99999, kCost},
    {"1_1MB_DSL", 15, 99999, 1100, 99999, kCost},
    {"1_25MB_DSL", 16, 99999, 1250, 99999, kCost},
    {"1_544MB_T1", 17, 99999, 1544, 99999, kCost},
    {"44_736MB_T3", 18, 99999, 44736, 99999, kCost},
    {nullptr, -1, 0, 0, 0, 0},
};

}  // namespace

const ConnectionSpeed* net_ConnectionSpeeds() { return kConnectionSpeeds; }

// Types 1 to 6 all get a pair whose product is 12: 12 and 1, 6 and 2, or 3 and 4. Change both
// halves together to keep that. Type 0 gives 1 and 0, an unknown type 1 and 1.
int net_GetConnectionRate(int connectionType, int* second) {
    int interval = 1, tuning = 1;
    switch (connectionType) {
    case 0: tuning = 0; break;
    case 1:
    case 4:
    case 5:
    case 6:
        interval = 12;
        tuning = 1;
        break;
    case 2:
        // Only this type asks the game hooks. With no hooks installed the host answer is 0, so the
        // client pair 6 and 2 applies.
        if (!net_GameIsHost()) {
            interval = 6;
            tuning = 2;
        } else if (net_GameLanMode() == 1) {
            interval = 12;
            tuning = 1;
        } else if (net_GameLanMode() == 2) {
            interval = 6;
            tuning = 2;
        } else {
            interval = 3;
            tuning = 4;
        }
        break;
    case 3:
        interval = 6;
        tuning = 2;
        break;
    default: break;
    }
    if (second) *second = tuning;
    return interval;
}

int net_RecommendedMaxPlayers(int speedId, int halving, int dedicated) {
    const ConnectionSpeed* row = kConnectionSpeeds;
    while (row->id != -1 && row->id != speedId) ++row;
    // An unknown speed gets the lowest counts the formula below can give.
    if (row->id == -1) return dedicated ? 2 : 1;
    double f = (halving == 1 || halving == -1) ? 0.5 : 1.0;
    double cost = row->perPlayerCost;
    int a = static_cast<int>(row->capacityA * cost * f);
    // Each limit is cut to a whole number before the smallest wins: a capacityB of 512 at cost 1/9
    // without halving gives 28.4, so 28.
    int b = static_cast<int>(row->capacityB * cost * f * 0.5);
    int c = static_cast<int>(row->capacityC * cost * f * static_cast<double>(0.33333334f));
    int n = std::max(1, std::min({a, b, c}));
    if (dedicated) n += 1;
    // The cap comes after the dedicated extra, so 50 holds for both kinds of host.
    return std::min(n, 50);
}

// ---- Text --------------------------------------------------------------------------------------

int net_SplitArgs(const char* text, char* buffer, int bufferSize, char** words, int maxWords) {
    // The words point into the caller's buffer, so they last only as long as it does. Quotes are
    // dropped and merely stop spaces from splitting: a"b c"d is the single word ab cd, and an
    // empty pair of quotes yields no word.
    if (!text || !buffer || !words || bufferSize <= 0 || maxWords <= 0) return 0;
    int count = 0, used = 0;
    bool open = false, quoted = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (*p == ' ' && !quoted) {
            if (open) buffer[used++] = '\0';
            open = false;
            continue;
        }
        if (!open) {
            // A new word needs room for one character and its zero, otherwise the rest of the text
            // is dropped.
            if (count == maxWords || used + 2 > bufferSize) break;
            words[count++] = buffer + used;
            open = true;
        }
        // This check keeps used below bufferSize, so both places that write a closing zero stay in
        // bounds. With 4 bytes, "abcdef" is cut to "abc".
        if (used + 2 > bufferSize) break;  // keep room for the closing zero
        buffer[used++] = *p;
    }
    if (open) buffer[used] = '\0';
    return count;
}

int net_StrEqualNoCase(const char* a, const char* b) {
    // A null equals nothing, not even another null.
    if (!a || !b) return 0;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    // Equal only when both strings ended together; a mere prefix does not match.
    return *a == *b;
}

// ---- Files -------------------------------------------------------------------------------------

int net_FileExists(const char* name) {
    if (!name || !*name) return 0;
    // The error_code form keeps a failed lookup from throwing; it answers 0 instead.
    std::error_code ec;
    auto st = std::filesystem::status(name, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st) ? 1 : 0;
}

char* net_LoadTextFile(const char* fileName, int32_t maxSize) {
    if (!fileName || file_OpenDisk(fileName) < 0) return nullptr;
    char* text = nullptr;
    const int32_t size = file_SeekDisk(0, 2);
    // maxSize does not count the closing zero: a file of exactly maxSize bytes is accepted and
    // takes maxSize + 1. A larger one gives null.
    if (size >= 0 && size <= maxSize && file_SeekDisk(0, 0) == 0) {
        text = static_cast<char*>(mem_Alloc(static_cast<size_t>(size) + 1, 0));
        if (text && file_Read(text, size) != size) {
            mem_Free(text);
            text = nullptr;
        }
        if (text) text[size] = '\0';
    }
    // Every path after a successful open passes here, so the disk file is closed on failure too.
    // The caller owns the returned text, which comes from mem_Alloc.
    file_CloseDisk();
    return text;
}

int net_ReadOptionFile(const char* name, char* text, size_t cap) {
    if (!name || !text || cap == 0) return 0;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return 0;
    // A longer file is silently cut to cap - 1 bytes and still answers 1.
    size_t n = std::fread(text, 1, cap - 1, f);
    text[n] = '\0';
    std::fclose(f);
    return 1;
}

void net_AppendLogLine(const char* fileName, const char* line) {
    FILE* f = nullptr;
    // The file is opened and closed for each line, so no handle is held between calls; if opening
    // fails the line is dropped.
    if (net_OpenLogFile(fileName, &f, NET_LOG_APPEND) != 0) return;
    net_WriteLine(f, line);
    net_CloseLogFile(f);
}

int net_OpenLogFile(const char* fileName, FILE** handle, int mode) {
    if (!fileName || !handle || (mode != NET_LOG_READ && mode != NET_LOG_APPEND)) return -1;
    *handle = nullptr;
    FILE* f = nullptr;
    if (mode == NET_LOG_READ) {
        f = std::fopen(fileName, "rb");
        // A missing file is created empty, then reopened for reading. Append mode leaves the
        // contents alone if the file does exist, and freopen closes the old stream even when it
        // fails, so nothing leaks.
        if (!f && (f = std::fopen(fileName, "ab")) != nullptr) f = std::freopen(fileName, "rb", f);
    } else {
        f = std::fopen(fileName, "ab");
    }
    if (!f) return -1;
    if (std::fseek(f, 0, mode == NET_LOG_APPEND ? SEEK_END : SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    *handle = f;
    return 0;
}

// A line is at most 2045 characters, so with its CR LF it fits the 2048-byte line buffer.
void net_WriteLine(FILE* handle, const char* text) {
    if (!handle) return;
    char line[2048];
    size_t n = str_Format(line, sizeof line, "%.2045s\r\n", text ? text : "");
    std::fwrite(line, 1, n, handle);
}

void net_CloseLogFile(FILE* handle) {
    if (handle) std::fclose(handle);
}
