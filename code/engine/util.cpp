#include "engine/util.h"

#include <cpuid.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/scramble.h"
#include "engine/util_local.h"

#if defined(__SANITIZE_ADDRESS__)
#define UTIL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UTIL_ASAN 1
#endif
#endif

#ifdef UTIL_ASAN
#include <sanitizer/asan_interface.h>
#endif

// ---------------------------------------------------------------------------------------------
// Shared loader helpers

void* util_AllocCurrent(size_t size, const char* name) {
    return name ? mem_AllocNamed(size, 16, 0, name) : mem_Alloc(size, 16);
}

int32_t util_LoadWhole(const char* path, int32_t extra, const char* name, uint8_t** block, int32_t* size,
                       LoadAllocator allocate) {
    *block = nullptr;
    *size = 0;
    int32_t n = file_FileSizeEx(path);
    if (n < 0 || n > INT32_MAX - extra) return 1;
    uint8_t* p = static_cast<uint8_t*>(allocate(static_cast<size_t>(n) + extra, name));
    if (!p) return 2;
    // A bounded read: a file that grew since it was sized cannot overrun the block.
    if (n > 0 && file_RawLoadBlockEx(path, p, 0, n) != n) {
        mem_Free(p);
        return 1;
    }
    std::memset(p + n, 0, static_cast<size_t>(extra));
    *block = p;
    *size = n;
    return 0;
}

int util_EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (util_LowerAscii(*a) != util_LowerAscii(*b)) return 0;
        if (!*a) return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Tokenizer and definition-file reader

static char g_tokenText[kTokenMaxLine + 1];
static TokenLine g_tokens;
static const char kEmptyText[] = "";

TokenLine util_Tokenize(const char* text) {
    g_tokens.count = 0;
    g_tokens.word[0] = g_tokens.word[1] = g_tokens.word[2] = kEmptyText;
    if (!text) return g_tokens;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return g_tokens;
    str_Copy(g_tokenText, sizeof g_tokenText, text);

    bool quoted = false;
    bool wordDue = true;
    for (char* p = g_tokenText; *p; ++p) {
        const char c = *p;
        if (!quoted && (c == ';' || (c == '/' && p[1] == '/'))) {
            *p = '\0';  // the rest of the line is a comment
            break;
        }
        if (c == '"' || (!quoted && (c == ' ' || c == '\t' || c == ','))) {
            if (c == '"') quoted = !quoted;
            *p = '\0';
            wordDue = true;
        } else if (wordDue) {
            g_tokens.word[g_tokens.count++] = p;
            wordDue = false;
            if (g_tokens.count == kTokenMaxWords) break;  // the last word runs to the end
        }
    }
    return g_tokens;
}

// Tokenizes one line and hands it to the callback unless it has no words or its first word begins
// with a slash. Returns the callback's result, or 0 for a line passed over.
static int32_t dispatchLine(const char* line, int32_t number, LineCallback callback) {
    TokenLine tokens = util_Tokenize(line);
    if (tokens.count < 1 || tokens.word[0][0] == '/') return 0;
    return callback(&tokens, number);
}

// Lines end at a line feed, with a carriage return before it dropped, so files written on either
// system read alike. The text must have a writable terminator at text[length].
int32_t util_ReadTextBuffer(char* text, int32_t length, LineCallback callback) {
    char* end = text + length;
    int32_t number = 0;
    for (char* line = text; line < end;) {
        char* lineEnd = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!lineEnd) lineEnd = end;
        else if (lineEnd > line && lineEnd[-1] == '\r') lineEnd[-1] = '\0';
        *lineEnd = '\0';
        if (int32_t result = dispatchLine(line, ++number, callback)) return result;
        line = lineEnd + 1;
    }
    return callback(nullptr, number + 1);
}

int32_t util_ReadTextFile(const char* path, LineCallback callback, uint32_t seed) {
    return util_ReadTextFilePasses(path, &callback, 1, seed);
}

int32_t util_ReadTextFilePasses(const char* path, const LineCallback* callbacks, int32_t passes, uint32_t seed) {
    uint8_t* block;
    int32_t size;
    // One byte more than the file, so that a last line without a line end keeps its last character.
    if (int32_t failure = util_LoadWhole(path, 1, nullptr, &block, &size)) return failure;
    char* text = reinterpret_cast<char*>(block);
    if (seed != 0 && size >= 4 && std::memcmp(block, kScrambleMark, 4) == 0) {
        text += 4;
        size -= 4;
        util_Descramble(text, size, seed);
    }
    // Every pass but the last reads a copy: the reading cuts the lines of its text in place.
    char* copy = nullptr;
    if (passes > 1) {
        copy = static_cast<char*>(mem_Alloc(static_cast<size_t>(size) + 1, 16));
        if (!copy) {
            mem_Free(block);
            return 2;
        }
    }
    int32_t result = 0;
    for (int32_t pass = 0; pass < passes && result == 0; ++pass) {
        char* read = text;
        if (pass + 1 < passes) {
            std::memcpy(copy, text, static_cast<size_t>(size) + 1);
            read = copy;
        }
        result = util_ReadTextBuffer(read, size, callbacks[pass]);
    }
    if (copy) mem_Free(copy);
    mem_Free(block);
    return result;
}

// Reads one line of at most cap - 1 characters; the rest of a longer line is dropped. False at the
// end of the file when nothing was read.
static bool readStdioLine(std::FILE* f, char* buffer, size_t cap) {
    size_t n = 0;
    int c = EOF;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n + 1 < cap) buffer[n++] = static_cast<char>(c);
    }
    if (c == '\n' && n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n] = '\0';
    return any;
}

int32_t util_ReadTextFileStdio(const char* path, LineCallback callback) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 1;
    const int32_t result = util_ReadTextStream(f, callback);
    std::fclose(f);
    return result;
}

int32_t util_ReadTextStream(std::FILE* f, LineCallback callback) {
    char line[1024];
    int32_t number = 0;
    int32_t result = 0;
    while (result == 0 && readStdioLine(f, line, sizeof line)) result = dispatchLine(line, ++number, callback);
    if (result == 0) result = callback(nullptr, number + 1);
    return result;
}

uint32_t util_Descramble(void* data, int32_t length, uint32_t seed) {
    if (!data || length <= 0) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    std::reverse(bytes, bytes + length);
    uint32_t key = seed;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t t = std::rotl(key, 11) + key;
        key = std::rotl(t, 4) ^ kScrambleConstant;
        bytes[i] ^= static_cast<uint8_t>(key);
    }
    return key;
}

// ---------------------------------------------------------------------------------------------
// File-name extensions

int util_HasExtension(const char* name, const char* extension) {
    if (!name || !extension) return !name && !extension;
    const char* dot = std::strchr(name, '.');
    return util_EqualNoCase(dot ? dot : "", extension);
}

void util_SetExtension(char* name, size_t capacity, const char* extension) {
    if (!name || capacity == 0) return;
    name[strnlen(name, capacity - 1)] = '\0';
    if (char* dot = std::strchr(name, '.')) dot[1] = '\0';
    else str_Append(name, capacity, ".");
    str_Append(name, capacity, extension ? extension : "");
}

const char* util_BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    return base;
}

bool util_IsPlainFileName(const char* name) { return name && !std::strpbrk(name, "/\\:") && !std::strstr(name, ".."); }

// ---------------------------------------------------------------------------------------------
// CRC-32/MPEG-2, sixteen bytes a step: table k holds the CRC effect of a byte followed by k zero
// bytes, so the sixteen table lookups of a step are independent of each other.

// Plain arrays, read as such: every index below is a byte, so the lookups need no bounds checks
// (which the sanitizer build would otherwise make, and instrument, sixteen times a step), and no
// accessor, which the sanitizer build could not inline into the unchecked sums below.

constexpr int kCrcSlices = 16;
struct CrcTables {
    uint32_t t[kCrcSlices][256];
};

static constexpr CrcTables makeCrcTables() {
    CrcTables c{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t crc = b << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        c.t[0][b] = crc;
    }
    for (int k = 1; k < kCrcSlices; ++k)
        for (uint32_t b = 0; b < 256; ++b) c.t[k][b] = (c.t[k - 1][b] << 8) ^ c.t[0][c.t[k - 1][b] >> 24];
    return c;
}
static constexpr CrcTables kCrc = makeCrcTables();

// The sums below index their tables only by bytes and branch on nothing in the data, so the
// sanitizer build leaves out their coverage tracing and undefined-behaviour checks, which cost far
// more than the sums themselves on every file and packet summed. They read nothing but the span
// they are given and their own constant tables, so the address checker checks that span once, up
// front (crcCheckSpan), instead of each of the sixteen table lookups and two loads of every step:
// an overrun is still reported, at the sum's entry, as the first bad byte of the span.
#if defined(__clang__)
#define UTIL_CRC_PLAIN __attribute__((no_sanitize("coverage", "undefined", "address")))
#elif defined(__GNUC__)
#define UTIL_CRC_PLAIN __attribute__((no_sanitize("address")))
#else
#define UTIL_CRC_PLAIN
#endif

// In the address checker's builds: reports a read of the span that reaches a byte it guards (past
// a block's end, freed, or never allocated) as the plain loads would have.
static void crcCheckSpan(const uint8_t* p, int32_t length) {
#ifdef UTIL_ASAN
    void* bad = __asan_region_is_poisoned(const_cast<uint8_t*>(p), static_cast<size_t>(length));
    if (bad)
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), bad, 0,
                            static_cast<size_t>(length));
#else
    (void)p;
    (void)length;
#endif
}

UTIL_CRC_PLAIN static inline uint64_t getU64be(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

// The four lookups of one big-endian word whose first byte is followed by `after` more bytes.
// The XORs are grouped in pairs so the lookups do not wait on one long chain.
UTIL_CRC_PLAIN static inline uint32_t crcWord(uint32_t w, int after) {
    return (kCrc.t[after + 3][w >> 24] ^ kCrc.t[after + 2][(w >> 16) & 0xFF]) ^
           (kCrc.t[after + 1][(w >> 8) & 0xFF] ^ kCrc.t[after][w & 0xFF]);
}

UTIL_CRC_PLAIN uint32_t util_Crc32Continue(const void* data, int32_t length, uint32_t crc) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || length <= 0) return crc;
    crcCheckSpan(p, length);
    for (; length >= kCrcSlices; p += kCrcSlices, length -= kCrcSlices) {
        const uint64_t first = getU64be(p), second = getU64be(p + 8);
        // The second eight bytes do not depend on the running CRC.
        const uint32_t tail =
            crcWord(static_cast<uint32_t>(second >> 32), 4) ^ crcWord(static_cast<uint32_t>(second), 0);
        crc = (crcWord(crc ^ static_cast<uint32_t>(first >> 32), 12) ^ crcWord(static_cast<uint32_t>(first), 8)) ^ tail;
    }
    for (; length > 0; ++p, --length) crc = (crc << 8) ^ kCrc.t[0][(crc >> 24) ^ *p];
    return crc;
}

uint32_t util_Crc32(const void* data, int32_t length) { return util_Crc32Continue(data, length, 0xFFFFFFFFu); }

// ---------------------------------------------------------------------------------------------
// Hexadecimal numbers

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t util_ParseHex(const char* text) {
    if (!text) return 0;
    while (*text == ' ') ++text;
    if (!text[0] || !text[1]) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint32_t value = 0;
    int digits = 0;
    for (; *text && *text != ' '; ++text, ++digits) {
        int d = hexDigit(*text);
        if (d < 0) return 0;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return digits ? value : 0;
}

// ---------------------------------------------------------------------------------------------
// Decimal integers

UtilInt util_ReadInt(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t first = i;
    // 64-bit sums stop growing once past the 32-bit range, so no digit count can overflow them.
    int64_t magnitude = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        if (magnitude <= int64_t{INT32_MAX} + 1) magnitude = magnitude * 10 + (text[i] - '0');
    if (i == first) return {0, UtilIntForm::NoNumber};
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;  // trailing blanks are no trailing text
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return {INT32_MAX, UtilIntForm::OutOfRange};
    if (v < INT32_MIN) return {INT32_MIN, UtilIntForm::OutOfRange};
    return {static_cast<int32_t>(v), i == length ? UtilIntForm::Whole : UtilIntForm::Trailing};
}

UtilInt util_ReadInt(const char* text) { return text ? util_ReadInt(text, std::strlen(text)) : util_ReadInt("", 0); }

double util_ReadReal(const char* text) {
    if (!text) return 0;
    // Up to 15 digits are below 2^53, so the double holds them exactly as the library's rounding does.
    const char* p = text + (*text == '-' || *text == '+');
    int64_t magnitude = 0;
    size_t digits = 0;
    for (; p[digits] >= '0' && p[digits] <= '9' && digits <= 15; ++digits)
        magnitude = magnitude * 10 + (p[digits] - '0');
    if (digits == 0 || digits > 15 || p[digits] != 0) return std::strtod(text, nullptr);
    const double v = static_cast<double>(magnitude);
    return *text == '-' ? -v : v;
}

int32_t util_SaturateInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

const char* util_IntProblem(UtilIntForm form) {
    switch (form) {
    case UtilIntForm::Trailing: return "not a whole number";
    case UtilIntForm::NoNumber: return "not a number";
    case UtilIntForm::OutOfRange: return "number out of range";
    case UtilIntForm::Whole: break;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// System query: processor identification, /proc for memory and the kernel version.

struct CpuRegs {
    uint32_t a, b, c, d;
};
static CpuRegs cpuid(uint32_t leaf) {
    CpuRegs r{};
    __cpuid(leaf, r.a, r.b, r.c, r.d);
    return r;
}

static void applyCacheDescriptor(SysInfoRecord* info, uint8_t d) {
    static const struct {
        uint8_t code;
        int kind;  // 0 code, 1 data, 2 second level
        int32_t kb;
    } kDescriptors[] = {{0x06, 0, 8},   {0x08, 0, 16},  {0x0A, 1, 8},   {0x0C, 1, 16},   {0x40, 2, 0},
                        {0x41, 2, 128}, {0x42, 2, 256}, {0x43, 2, 512}, {0x44, 2, 1024}, {0x45, 2, 2048}};
    for (const auto& e : kDescriptors) {
        if (e.code != d) continue;
        int32_t* field = e.kind == 0 ? &info->l1CodeCacheKb : e.kind == 1 ? &info->l1DataCacheKb : &info->l2CacheKb;
        *field = e.kb;
    }
}

static void readIntelCaches(SysInfoRecord* info) {
    info->cacheKnown = 1;
    const int calls = cpuid(2).a & 0xFF;
    for (int n = 0; n < calls; ++n) {
        CpuRegs r = cpuid(2);
        const uint32_t regs[4] = {r.a, r.b, r.c, r.d};
        for (int i = 0; i < 4; ++i) {
            if (regs[i] & 0x80000000u) continue;
            for (int byte = (i == 0) ? 1 : 0; byte < 4; ++byte)
                applyCacheDescriptor(info, static_cast<uint8_t>(regs[i] >> (8 * byte)));
        }
    }
}

static void readAmdCaches(SysInfoRecord* info) {
    info->amd3DNow = (cpuid(0x80000001u).d >> 31) & 1;
    info->cacheKnown = 1;
    CpuRegs l1 = cpuid(0x80000005u);
    info->l1DataCacheKb = static_cast<int32_t>(l1.c >> 24);
    info->l1CodeCacheKb = static_cast<int32_t>(l1.d >> 24);
    if (cpuid(0x80000000u).a >= 0x80000006u) info->l2CacheKb = static_cast<int32_t>(cpuid(0x80000006u).c >> 16);
}

static void readProcessor(SysInfoRecord* info) {
    CpuRegs leaf0 = cpuid(0);
    put_u32le(info->vendor, leaf0.b);
    put_u32le(info->vendor + 4, leaf0.d);
    put_u32le(info->vendor + 8, leaf0.c);
    const bool intel = std::strcmp(info->vendor, "GenuineIntel") == 0;
    const bool amd = std::strcmp(info->vendor, "AuthenticAMD") == 0;
    if (!intel && !amd) return;
    CpuRegs leaf1 = cpuid(1);
    info->processorType = static_cast<int32_t>((leaf1.a >> 12) & 3);
    info->family = static_cast<int32_t>((leaf1.a >> 8) & 15);
    info->model = static_cast<int32_t>((leaf1.a >> 4) & 15);
    info->stepping = static_cast<int32_t>(leaf1.a & 15);
    info->mmx = static_cast<int32_t>((leaf1.d >> 23) & 1);
    info->simd = static_cast<int32_t>((leaf1.d >> 25) & 1);
    info->serialNumber = static_cast<int32_t>((leaf1.d >> 18) & 1);
    if (intel && leaf0.a >= 2) readIntelCaches(info);
    if (amd) readAmdCaches(info);
}

// The first line of a small /proc file, without its line end; empty when unreadable.
static void readFirstLine(const char* path, char* out, size_t cap) {
    out[0] = '\0';
    std::FILE* f = std::fopen(path, "r");
    if (!f) return;
    if (!std::fgets(out, static_cast<int>(cap), f)) out[0] = '\0';
    out[std::strcspn(out, "\n")] = '\0';
    std::fclose(f);
}

static uint32_t clampBytes(unsigned long long kb) {
    unsigned long long bytes = kb * 1024ull;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

static void readMemory(SysInfoRecord* info) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return;
    unsigned long long total = 0, available = 0, commitLimit = 0, committed = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        char key[64];
        unsigned long long kb;
        if (std::sscanf(line, "%63[^:]: %llu", key, &kb) != 2) continue;
        if (!std::strcmp(key, "MemTotal")) total = kb;
        else if (!std::strcmp(key, "MemAvailable")) available = kb;
        else if (!std::strcmp(key, "CommitLimit")) commitLimit = kb;
        else if (!std::strcmp(key, "Committed_AS")) committed = kb;
    }
    std::fclose(f);
    info->totalPhysical = clampBytes(total);
    info->availablePhysical = clampBytes(available);
    info->totalPageFile = clampBytes(commitLimit);
    info->availablePageFile = clampBytes(commitLimit > committed ? commitLimit - committed : 0);
}

// Kernel release "major.minor.build-..." as the version numbers; the kernel's version text stands
// in the service-pack text. The platform is reported as the NT-class value 2.
static void readOperatingSystem(SysInfoRecord* info) {
    char release[128];
    readFirstLine("/proc/sys/kernel/osrelease", release, sizeof release);
    unsigned major = 0, minor = 0, build = 0;
    std::sscanf(release, "%u.%u.%u", &major, &minor, &build);
    info->osPlatform = 2;
    info->osMajor = static_cast<int32_t>(major & 0xFFFF);
    info->osMinor = static_cast<int32_t>(minor & 0xFFFF);
    info->osBuild = static_cast<int32_t>(build & 0xFFFF);
    readFirstLine("/proc/sys/kernel/version", info->servicePack, sizeof info->servicePack);
}

void sysinfo_Query(SysInfoRecord* info) {
    std::memset(info, 0, sizeof *info);
    readProcessor(info);
    info->processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    readMemory(info);
    readOperatingSystem(info);
}

// ---------------------------------------------------------------------------------------------
// Record sort

namespace {
struct SortArea {
    uint8_t* records;
    uint8_t* paired;
    int32_t size;
    int32_t pairedSize;
    SortCompare compare;
    void* user;

    uint8_t* at(int32_t i) const { return records + static_cast<size_t>(i) * size; }
    int cmp(int32_t a, int32_t b) const { return compare(at(a), at(b), user); }
    void swap(int32_t i, int32_t j) const {
        swapBytes(at(i), at(j), size);
        if (paired)
            swapBytes(paired + static_cast<size_t>(i) * pairedSize, paired + static_cast<size_t>(j) * pairedSize,
                      pairedSize);
    }
    static void swapBytes(uint8_t* a, uint8_t* b, int32_t n) {
        uint8_t scratch[64];
        std::memcpy(scratch, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, scratch, n);
    }

    // Moves the record at low to its final place and returns that place: smaller records end up
    // before it, greater ones after.
    int32_t partition(int32_t low, int32_t high) const {
        int32_t i = low, j = high;  // the pivot sits at i
        while (i < j) {
            while (i < j && cmp(i, j) < 0) --j;
            if (i < j) swap(i++, j);  // the pivot now sits at j
            while (i < j && cmp(j, i) > 0) ++i;
            if (i < j) swap(i, j--);  // back at i
        }
        return i;
    }

    // The smaller side recurses and the larger one loops, so the stack stays shallow.
    void sort(int32_t low, int32_t high) const {
        while (low < high) {
            int32_t p = partition(low, high);
            if (p - low < high - p) {
                sort(low, p - 1);
                low = p + 1;
            } else {
                sort(p + 1, high);
                high = p - 1;
            }
        }
    }
};
}  // namespace

int util_SortRecords(void* records, void* paired, int32_t count, int32_t size, int32_t pairedSize, SortCompare compare,
                     void* user) {
    if (size > 64 || (paired && pairedSize > 64)) return 0;
    if (!records || count < 2 || size <= 0) return 1;
    SortArea area{static_cast<uint8_t*>(records),
                  pairedSize > 0 ? static_cast<uint8_t*>(paired) : nullptr,
                  size,
                  pairedSize,
                  compare,
                  user};
    area.sort(0, count - 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Argument filler, GUID text, logging entry points

const char* util_ExpandArgs(const char* templ, const char* const* args, int32_t count) {
    static char buffer[4096];
    size_t n = 0;
    buffer[0] = '\0';
    for (const char* p = templ ? templ : ""; *p && n + 1 < sizeof buffer; ++p) {
        if (*p != '$') {
            buffer[n++] = *p;
            buffer[n] = '\0';
            continue;
        }
        if (!p[1]) break;  // a "$" at the very end is dropped
        const int index = p[1] - 'A';
        ++p;
        if (index >= 0 && index < 26 && index < count && args && args[index])
            n = str_Append(buffer, sizeof buffer, args[index]);
    }
    return buffer;
}

const char* util_GuidToText(const UtilGuid* guid) {
    static char buffer[40];
    const uint8_t* b = guid->data4;
    str_Format(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", guid->data1, guid->data2,
               guid->data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    return buffer;
}

int util_ErrLog(const char*) { return 0; }

void util_NoOpHook(void*, void*) {}

static UtilPlayerHooks g_playerHooks{};

void util_SetPlayerHooks(const UtilPlayerHooks* hooks) { g_playerHooks = hooks ? *hooks : UtilPlayerHooks{}; }

const FixVec* util_AimPoint(DCB* object, int32_t offsetA, int32_t offsetB) {
    if (!g_playerHooks.aimPoint) return nullptr;
    return g_playerHooks.aimPoint(object, offsetA, offsetB, kAimPointDistance);
}

int32_t util_FillHudObjectInfo(HudStatus* info, DCB* object) {
    return g_playerHooks.fillHudObjectInfo ? g_playerHooks.fillHudObjectInfo(info, object) : 0;
}
