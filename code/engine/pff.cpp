#include "engine/pff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/file_local.h"
#include "engine/mem.h"
#include "engine/pff_key.h"
#include "platform/diskfile.h"

namespace {

constexpr int kRecordFields = 16;  // flags, offset, length, unused word

void reject(const char* path, const char* why) { std::fprintf(stderr, "pff_Open: %s: %s\n", path, why); }

void upperCase(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// Upper-cased pffLookup key without trailing blanks (never below one character), NUL-padded like
// the names in the table; false when no stored name can be that long.
bool makeKey(const char* name, char (&key)[kPffNameSize]) {
    size_t n = std::strlen(name);
    while (n > 1 && name[n - 1] == ' ') --n;
    if (n >= sizeof key) return false;
    std::memset(key, 0, sizeof key);
    std::memcpy(key, name, n);
    upperCase(key);
    return true;
}

uint64_t word(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Stored names are NUL-padded to the full field, so comparing whole fields as big-endian words
// gives the same unsigned byte order as comparing the texts, with no search for the terminator.
int compareFields(const char* a, const char* b) {
    static_assert(kPffNameSize == 20);
    uint64_t x = word(a), y = word(b);
    if (x == y) x = word(a + 8), y = word(b + 8);
    if (x == y) x = word(a + 12), y = word(b + 12);  // bytes 16..19 (12..15 are equal by now)
    return x < y ? -1 : x > y;
}

// Binary search without unpredictable branches; both possible next probes are fetched early,
// so the table's cache misses overlap.
const PffEntry* lowerBound(const PffEntry* base, size_t n, const char* key) {
    if (n == 0) return base;
    while (n > 1) {
        size_t half = n / 2;
        __builtin_prefetch(&base[half / 2]);
        __builtin_prefetch(&base[half + half / 2]);
        base = compareFields(base[half].name, key) < 0 ? base + half : base;
        n -= half;
    }
    return base + (compareFields(base->name, key) < 0);
}

PffEntry* pffLookup(const char* name, PffArchive* a) {
    char key[kPffNameSize];
    PffEntry* hit = nullptr;
    if (name && makeKey(name, key)) {
        const size_t count = a->header[2];
        const PffEntry* e = lowerBound(a->entries, count, key);
        if (e != a->entries + count && compareFields(e->name, key) == 0) hit = a->entries + (e - a->entries);
    }
    a->notFound = hit == nullptr;
    a->current = hit;
    return hit;
}

// A successful pffLookup that opens the entry: logged, the archive's handle current, position 0.
PffEntry* select(const char* name, PffArchive* a) {
    if (!a || !pffLookup(name, a)) return nullptr;
    file_LogOpen(name, 1);
    file_SetCurrentHandle(a->handle);
    a->position = 0;
    return a->current;
}

bool seekInEntry(PffArchive* a, int64_t position) {
    if (plat_FileSeek(a->handle, a->current->offset + position, 0) < 0) return false;
    a->position = static_cast<int32_t>(position);
    return true;
}

// Reads from the current entry at its position, never beyond its end; bytes read or -1.
int32_t readEntry(PffArchive* a, void* buffer, int32_t count) {
    const PffEntry* e = a->current;
    int64_t left = int64_t{e->length} - a->position;
    if (a->position < 0 || left <= 0 || count <= 0) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, left));
    if (!seekInEntry(a, a->position)) return -1;
    n = plat_FileRead(a->handle, buffer, n);
    if (n > 0) a->position += n;
    return n;
}

// Rotating a 32-bit key by 7 bits returns to the start after 32 steps, so the stream is a
// 32-byte pattern that can be applied a vector at a time.
struct StreamPattern {
    uint8_t bytes[32];
};
constexpr StreamPattern makeStreamPattern() {
    StreamPattern p{};
    uint32_t key = kPffKey;
    for (uint8_t& b : p.bytes) {
        key = (key << 7) | (key >> 25);
        b = static_cast<uint8_t>(key);
    }
    return p;
}
constexpr StreamPattern g_streamPattern = makeStreamPattern();

constexpr size_t kStreamBlock = 128;  // bytes a step of the loops below

// Writes src XORed with the pattern to dst over whole blocks, a vector of V at a time (src may be
// dst). Compiled for the baseline processor (16-byte vectors) and for AVX2 (32-byte ones), which
// unscrambleCopy picks at run time.
template <typename V>
inline __attribute__((always_inline)) void xorStreamBlocks(uint8_t* dst, const uint8_t* src, size_t length) {
    constexpr size_t kLanes = sizeof g_streamPattern.bytes / sizeof(V);
    V k[kLanes];
    std::memcpy(k, g_streamPattern.bytes, sizeof k);
    for (size_t i = 0; i < length; i += kStreamBlock)
        for (size_t v = 0; v < kStreamBlock; v += sizeof(V)) {
            V x;
            std::memcpy(&x, src + i + v, sizeof x);
            x ^= k[v / sizeof(V) % kLanes];
            std::memcpy(dst + i + v, &x, sizeof x);
        }
}
using Stream16 = uint8_t __attribute__((vector_size(16)));
void xorStream(uint8_t* dst, const uint8_t* src, size_t length) { xorStreamBlocks<Stream16>(dst, src, length); }
#if defined(__x86_64__)
using Stream32 = uint8_t __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void xorStreamAvx2(uint8_t* dst, const uint8_t* src, size_t length) {
    xorStreamBlocks<Stream32>(dst, src, length);
}
#endif

// dst gets src's length bytes unscrambled, the stream starting at src[0]; src may be dst.
void unscrambleCopy(uint8_t* dst, const uint8_t* src, size_t length) {
    const size_t whole = length / kStreamBlock * kStreamBlock;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) xorStreamAvx2(dst, src, whole);
    else
#endif
        xorStream(dst, src, whole);
    for (size_t i = whole; i < length; ++i) dst[i] = src[i] ^ g_streamPattern.bytes[i % 32];
}

// Without a view of the pack, flagged entries are read in chunks this size and each is
// unscrambled in place as soon as it arrives, while it is still in the last-level cache:
// unscrambling a large entry after reading it whole would fetch it all from memory a second
// time. Chunks much smaller cost more in read calls than they save. A multiple of the 32-byte
// stream period, so every chunk starts the stream afresh.
constexpr int32_t kUnscrambleChunk = 4 << 20;
static_assert(kUnscrambleChunk % 32 == 0);

// Reads the whole current entry into buffer, unscrambled when flagged; the position ends at the
// entry's end. A flagged entry is unscrambled on its way out of the pack's view, one pass over
// the bytes: a read would have the system copy them into the buffer first, and the unscrambling
// pass over the buffer after it costs a load about a quarter more than the read alone.
bool readWhole(PffArchive* a, void* buffer) {
    const PffEntry* e = a->current;
    const bool scrambled = e->flags & 1;
    const int64_t want = e->length;
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    bool ok = want <= INT32_MAX;
    if (ok && scrambled && a->view) {
        // The view faults on bytes the file no longer holds: it may have shrunk since it was opened.
        ok = plat_FileSize(a->handle) >= int64_t{e->offset} + want && seekInEntry(a, want);
        if (ok) {
            plat_FileViewWillRead(a->view, e->offset, want);
            unscrambleCopy(dst, a->view + e->offset, static_cast<size_t>(want));
        }
    } else {
        ok = ok && seekInEntry(a, 0);
        for (int64_t done = 0; ok && done < want;) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(scrambled ? kUnscrambleChunk : want, want - done));
            ok = plat_FileRead(a->handle, dst + done, n) == n;
            if (!ok) break;
            if (scrambled) unscrambleCopy(dst + done, dst + done, static_cast<size_t>(n));
            done += n;
            a->position = static_cast<int32_t>(done);
        }
    }
    if (!ok) {
        std::fprintf(stderr, "pffmgr: Error reading %s in PFF file %s.\n", e->name, a->path);
        return false;
    }
    a->notFound = 0;
    return true;
}

// Header fields and table extent, checked against the file size.
bool readHeader(PffArchive* a) {
    uint8_t raw[kPffHeaderSize];
    if (plat_FileRead(a->handle, raw, 4) != 4) return reject(a->path, "no header"), false;
    if (get_u32le(raw) < kPffHeaderSize) return reject(a->path, "header too short"), false;
    if (plat_FileSeek(a->handle, 0, 0) != 0 || plat_FileRead(a->handle, raw, kPffHeaderSize) != kPffHeaderSize)
        return reject(a->path, "header cut short"), false;
    for (int i = 0; i < 5; ++i) a->header[i] = get_u32le(raw + 4 * i);
    a->fileSize = plat_FileSeek(a->handle, 0, 2);
    uint32_t count = a->header[2], recordLength = a->header[3], table = a->header[4];
    if (recordLength < kRecordFields || recordLength > kPffMaxRecord)
        return reject(a->path, "bad entry record length"), false;
    if (uint64_t{table} + uint64_t{count} * recordLength > static_cast<uint64_t>(a->fileSize))
        return reject(a->path, "entry table beyond the end of the file"), false;
    return true;
}

PffEntry decodeRecord(const uint8_t* r, uint32_t recordLength) {
    PffEntry e{};
    e.flags = get_u32le(r);
    e.offset = get_u32le(r + 4);
    e.length = get_u32le(r + 8);
    e.reserved = get_u32le(r + 12);
    std::memcpy(e.name, r + kRecordFields, std::min<size_t>(recordLength - kRecordFields, kPffNameSize - 1));
    size_t len = std::strlen(e.name);
    std::memset(e.name + len, 0, kPffNameSize - len);
    upperCase(e.name);
    return e;
}

// Reads the table in chunks of whole records; every entry must lie inside the file.
bool pffReadTable(PffArchive* a) {
    const uint32_t count = a->header[2], recordLength = a->header[3];
    a->entries = static_cast<PffEntry*>(mem_AllocSys(sizeof(PffEntry) * std::max<size_t>(count, 1), "PFF ENTRIES"));
    if (!a->entries) return reject(a->path, "no memory for the entry table"), false;
    if (plat_FileSeek(a->handle, a->header[4], 0) < 0) return reject(a->path, "cannot seek to the table"), false;
    uint8_t chunk[16384];
    const uint32_t perChunk = sizeof chunk / recordLength;
    for (uint32_t done = 0; done < count;) {
        uint32_t n = std::min(perChunk, count - done);
        int32_t bytes = static_cast<int32_t>(n * recordLength);
        if (plat_FileRead(a->handle, chunk, bytes) != bytes) return reject(a->path, "entry table cut short"), false;
        for (uint32_t i = 0; i < n; ++i) {
            PffEntry e = decodeRecord(chunk + i * recordLength, recordLength);
            if (uint64_t{e.offset} + e.length > static_cast<uint64_t>(a->fileSize))
                return reject(a->path, "an entry lies beyond the end of the file"), false;
            a->entries[done + i] = e;
        }
        done += n;
    }
    std::sort(a->entries, a->entries + count,
              [](const PffEntry& x, const PffEntry& y) { return pff_CompareEntries(&x, &y) < 0; });
    return true;
}

}  // namespace

PffArchive* pff_Open(const char* path) {
    if (!path || std::strlen(path) >= kPffPathSize || !file_ExistsOnDisk(path)) return nullptr;
    PffArchive* a = static_cast<PffArchive*>(mem_AllocSys(sizeof(PffArchive), "PFF STRUCT"));
    if (!a) return nullptr;
    *a = PffArchive{};
    str_Copy(a->path, sizeof a->path, path);
    a->handle = file_OpenDisk(path);
    if (a->handle < 0) {
        mem_FreeSys(a);
        return nullptr;
    }
    if (!readHeader(a) || !pffReadTable(a)) {
        pff_Close(a);
        return nullptr;
    }
    a->view = plat_FileOpenView(a->handle, a->fileSize);  // loads read instead when refused
    a->open = 1;
    return a;
}

void pff_Close(PffArchive* a) {
    if (!a) return;
    file_ForgetArchive(a);
    plat_FileCloseView(a->view, a->fileSize);
    file_SetCurrentHandle(a->handle);
    file_CloseDisk();
    mem_FreeSys(a->entries);
    mem_FreeSys(a);
}

int pff_Exists(const char* name, PffArchive* a) { return a && pffLookup(name, a) ? 1 : 0; }

int pff_OpenEntry(const char* name, PffArchive* a) { return select(name, a) && seekInEntry(a, 0) ? 1 : 0; }

int32_t pff_Read(void* buffer, int32_t count, PffArchive* a) {
    return a && a->current ? readEntry(a, buffer, count) : 0;
}

int32_t pff_Seek(int32_t offset, int origin, PffArchive* a) {
    if (!a) return -1;
    const PffEntry* e = a->current;
    if (!e && origin >= 0 && origin <= 2) return -1;
    int64_t start = e ? e->offset : 0;
    int64_t base = origin == 0 ? start : origin == 1 ? start + a->position : origin == 2 ? start + e->length : 0;
    int64_t position = base + offset - start;
    if (base + offset < 0 || position < INT32_MIN || position > INT32_MAX) return -1;
    if (plat_FileSeek(a->handle, base + offset, 0) < 0) return -1;
    a->position = static_cast<int32_t>(position);
    a->notFound = 0;
    return a->position;
}

void* pff_LoadEntry(const char* name, PffArchive* a) {
    const PffEntry* e = select(name, a);
    if (!e) return nullptr;
    void* p = mem_AllocNamed(e->length, 0, 0, "PFF LOADED FILE");
    if (p && !readWhole(a, p)) {
        mem_Free(p);
        return nullptr;
    }
    return p;
}

int32_t pff_LoadEntryInto(const char* name, void* buffer, PffArchive* a) {
    const PffEntry* e = select(name, a);
    if (!e || e->length > INT32_MAX) return -1;
    if (buffer && !readWhole(a, buffer)) return -1;
    return static_cast<int32_t>(e->length);
}

int32_t pff_LoadEntryBlock(const char* name, void* buffer, int32_t offset, int32_t count, PffArchive* a) {
    if (!select(name, a)) return -1;
    a->position = offset;
    return readEntry(a, buffer, count);
}

int32_t pff_EntrySize(const char* name, PffArchive* a) {
    const PffEntry* e = select(name, a);
    if (!e || e->length > INT32_MAX || !seekInEntry(a, e->length)) return -1;
    return static_cast<int32_t>(e->length);
}

int pff_CompareEntries(const PffEntry* a, const PffEntry* b) { return compareFields(a->name, b->name); }

int pff_CompareName(const char* name, const PffEntry* entry) { return std::strcmp(name, entry->name); }

void pff_Unscramble(void* data, size_t length) {
    unscrambleCopy(static_cast<uint8_t*>(data), static_cast<const uint8_t*>(data), length);
}
