// The terrain polygon data file: one bit-packed patch per level of detail and cell, scanned at
// load into the LOD storage and decoded one patch at a time when the patch cache needs it.
//
// File (little-endian):
//   0    4   form tag: "CPT0" = chunkless; anything else = chunked
//   4    2   unused
//   6    2   level count
//   8    152 unused (the header is 160 bytes)
//   160      chunked form: chunks, each on a 4-byte boundary: a 4-character tag; "DPTH" is followed
//            by 0x200000 bytes (the 1024 x 1024 u16 depth map, row 0 first) that replace the depth
//            map; "POLY" ends the chunks; other tags carry nothing.
//            Then (or at once in the chunkless form) the patch records, level 0 first, cells
//            row-major.
// Bit fields are read least significant bit first from the little-endian word at the current
// byte. Patch record, starting on a 4-byte boundary:
//   10, 10 bits   unused
//   16 bits       vertex count V
//   4 bits        coordinate width W
//   7 bits        strip count S
//   1 bit         shared flag F: this record serves every cell of its level (the last of it)
//   8 bits        run length N
//   V x (W bits column offset, W bits row offset)
//   align to 4 bytes (the strip position)
//   S strips, each from a byte boundary: 16 bits index count C, 15 bits vertex span, 1 bit kind
//   (1 strip, 0 list), then C indices in runs of min(N, remaining): 4 bits width P, 12 bits base,
//   P bits per index; index = base + value.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "terrain/trn.h"

namespace {

struct LodStorage {
    int32_t mapSize = TRN_MAP_SIZE;
    int32_t smallestCell = 64;
    uint16_t* depth = nullptr;
    int32_t levelCount = 0;
    LodLevel levels[TRN_LOD_MAX_LEVELS];
    uint8_t* file = nullptr;
    int32_t fileSize = 0;
    // The patch being decoded.
    int32_t runLength = 0;
    int32_t vertexCount = 0;
    int32_t stripsLeft = 0;
};

LodStorage g_lod;
LodStorageStream g_stream;

bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

// ---------------------------------------------------------------- the bit stream

void LodStorageStream::Free() {
    if (owned && buffer) mem_Free(const_cast<uint8_t*>(buffer));
    buffer = nullptr;
    owned = 0;
    size = 0;
}

void LodStorageStream::Create(int32_t n) {
    Free();
    lastWidth = bytePos = bitPos = lastMask = 0;
    failed = false;
    if (n > 0) {
        auto* b = static_cast<uint8_t*>(mem_AllocNamed(size_t(n), 0, 0, "LodStorageStream"));
        if (!b) return;
        b[0] = 0;
        buffer = b;
        size = n;
        owned = 1;
    }
}

void LodStorageStream::Attach(const uint8_t* data, int32_t n) {
    Free();
    buffer = data;
    size = data ? std::max(n, 0) : 0;
    bytePos = bitPos = 0;
    failed = false;
}

void LodStorageStream::Seek(int32_t bytes, int32_t bits) {
    if (bits > 8) {
        bytes += bits >> 3;
        bits &= 7;
    }
    bytePos = bytes;
    bitPos = std::max(bits, 0);
    if (bytePos < 0 || bytePos > size) {
        failed = true;
        bytePos = size;
        bitPos = 0;
    }
}

void LodStorageStream::Tell(int32_t* bytes, int32_t* bits) const {
    *bytes = bytePos;
    *bits = bitPos;
}

void LodStorageStream::AlignByte() {
    if (bitPos != 0) {
        ++bytePos;
        bitPos = 0;
    }
}

void LodStorageStream::Align4() {
    if (bitPos == 0 && (bytePos & 3) == 0) return;
    AlignByte();
    bytePos = (bytePos + 3) & ~3;
}

uint32_t LodStorageStream::Read(int width) {
    lastWidth = width;
    lastMask = (1 << width) - 1;
    int64_t endBit = int64_t(bytePos) * 8 + bitPos + width;
    if (failed || width < 0 || width > 16 || endBit > int64_t(size) * 8) {
        failed = true;
        return 0;
    }
    // Up to 24 bits from at most four bytes, never past the buffer.
    uint32_t word = 0;
    for (int i = 0; i < 4 && bytePos + i < size; ++i) word |= uint32_t(buffer[bytePos + i]) << (8 * i);
    uint32_t v = (word >> bitPos) & static_cast<uint32_t>(lastMask);
    bitPos += width;
    bytePos += bitPos >> 3;
    bitPos &= 7;
    return v;
}

void LodStorageStream::Skip(int64_t bits) {
    int64_t end = int64_t(bytePos) * 8 + bitPos + bits;
    if (failed || bits < 0 || end > int64_t(size) * 8) {
        failed = true;
        return;
    }
    bytePos = static_cast<int32_t>(end >> 3);
    bitPos = static_cast<int32_t>(end & 7);
}

bool LodStorageStream::ReadBytes(void* destination, int32_t n) {
    AlignByte();
    if (failed || n < 0 || int64_t(bytePos) + n > size) {
        failed = true;
        return false;
    }
    std::memcpy(destination, buffer + bytePos, size_t(n));
    bytePos += n;
    return true;
}

// ---------------------------------------------------------------- load-time scan

void trn_FreeLodStorage() {
    g_stream.Attach(nullptr, 0);
    if (g_lod.file) mem_Free(g_lod.file);
    g_lod.file = nullptr;
    g_lod.fileSize = 0;
    g_lod.levelCount = 0;
    for (LodLevel& l : g_lod.levels) l.cellCount = 0;
}

namespace {

// Scans an attached file image. 0, or -1 (a short or inconsistent file). `depthAt` becomes the
// offset of the depth chunk's samples, or -1; they replace the depth map only once the whole file
// scanned, so a refused file changes nothing.
int scanPolyData(int64_t* depthAt) {
    LodStorageStream& s = g_stream;
    *depthAt = -1;
    if (g_lod.fileSize < 160) return -1;
    const uint8_t* b = g_lod.file;
    int32_t fileLevels = get_u16le(b + 6);
    s.Seek(160, 0);
    if (!tagIs(b, "CPT0")) {
        for (;;) {
            s.Align4();
            uint8_t tag[4];
            if (!s.ReadBytes(tag, 4)) return -1;
            if (tagIs(tag, "POLY")) break;
            if (tagIs(tag, "DPTH")) {
                if (int64_t(s.bytePos) + 0x200000 > s.size) return -1;
                *depthAt = s.bytePos;
                s.Seek(s.bytePos + 0x200000, 0);
            }
        }
    }
    int32_t levels = std::min(g_lod.levelCount, fileLevels);
    for (int L = 0; L < levels; ++L) {
        LodLevel& lv = g_lod.levels[L];
        int32_t cell = g_lod.mapSize >> L;
        int32_t side = g_lod.mapSize / cell;
        int64_t cells = int64_t(side) * side;
        if (cells > TRN_LOD_MAX_CELLS) {
            std::fprintf(stderr, "Polytrn: polydata level %d has %lld cells, more than %d\n", L,
                         static_cast<long long>(cells), TRN_LOD_MAX_CELLS);
            return -1;
        }
        lv = LodLevel{};
        lv.cellSize = cell;
        for (int64_t c = 0; c < cells; ++c) {
            s.Align4();
            lv.recordPos[c] = s.bytePos;
            s.Skip(20);
            int32_t v = static_cast<int32_t>(s.Read(16));
            int32_t w = static_cast<int32_t>(s.Read(4));
            int32_t strips = static_cast<int32_t>(s.Read(7));
            int32_t shared = static_cast<int32_t>(s.Read(1));
            int32_t n = static_cast<int32_t>(s.Read(8));
            s.Skip(int64_t(v) * 2 * w);
            s.Align4();
            lv.stripPos[c] = s.bytePos;
            int64_t total = 0;
            for (int i = 0; i < strips && s.ok(); ++i) {
                s.AlignByte();
                int32_t count = static_cast<int32_t>(s.Read(16));
                s.Skip(16);
                total += count;
                for (int32_t left = count; left > 0 && s.ok();) {
                    // A run length of 0 cannot hold an index.
                    if (n <= 0) return -1;
                    int32_t run = std::min(n, left);
                    int32_t p = static_cast<int32_t>(s.Read(4));
                    s.Skip(12);
                    s.Skip(int64_t(run) * p);
                    left -= run;
                }
            }
            if (!s.ok()) return -1;
            lv.maxVertices = std::max(lv.maxVertices, v);
            lv.maxIndices = static_cast<int32_t>(std::max<int64_t>(lv.maxIndices, total));
            if (shared) {
                lv.shared = 1;
                break;
            }
        }
        lv.cellCount = static_cast<int32_t>(cells);
    }
    return 0;
}

}  // namespace

int trn_ReadPolyDataMemory(const uint8_t* data, size_t size) {
    trn_FreeLodStorage();
    if (!data || size > 0x7FFFFFF0u) return -1;
    g_lod.file = static_cast<uint8_t*>(mem_AllocNamed(size ? size : 1, 0, 0, "LodStorageStream"));
    if (!g_lod.file) return -1;
    std::memcpy(g_lod.file, data, size);
    g_lod.fileSize = static_cast<int32_t>(size);
    g_stream.Attach(g_lod.file, g_lod.fileSize);
    // The level count is restored after the scan; a failed scan leaves every level empty.
    int32_t levels = 0;
    for (int32_t s = g_lod.mapSize; s >= g_lod.smallestCell && s > 0 && levels < TRN_LOD_MAX_LEVELS; s >>= 1) ++levels;
    g_lod.levelCount = levels;
    int64_t depthAt = -1;
    if (scanPolyData(&depthAt) != 0) {
        std::fprintf(stderr, "Polytrn: polydata file is short or inconsistent\n");
        trn_FreeLodStorage();
        return -1;
    }
    if (depthAt >= 0 && g_lod.depth) {
        const uint8_t* p = g_lod.file + depthAt;
        for (size_t i = 0; i < size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE; ++i) g_lod.depth[i] = get_u16le(p + 2 * i);
    }
    g_lod.levelCount = std::min<int32_t>(levels, get_u16le(g_lod.file + 6));
    return 0;
}

int trn_ReadPolyData(const char* name) {
    trn_FreeLodStorage();
    if (!name || !name[0] || !file_Exists(name)) return 0;
    int32_t size = file_FileSizeEx(name);
    void* data = size >= 0 ? file_LoadFileEx(name) : nullptr;
    if (!data) {
        std::fprintf(stderr, "Polytrn: polydata file %s cannot be read\n", name);
        return -1;
    }
    int r = trn_ReadPolyDataMemory(static_cast<const uint8_t*>(data), size_t(size));
    mem_Free(data);
    return r;
}

int trn_InitLodStorage(int32_t mapSize, int32_t smallestCell, uint16_t* depth, const char* polyDataName) {
    g_lod.mapSize = mapSize > 0 ? mapSize : TRN_MAP_SIZE;
    g_lod.smallestCell = smallestCell > 0 ? smallestCell : 64;
    g_lod.depth = depth;
    return trn_ReadPolyData(polyDataName);
}

int32_t trn_LodLevelCount() { return g_lod.levelCount; }

const LodLevel* trn_LodLevel(int level) {
    return level >= 0 && level < g_lod.levelCount ? &g_lod.levels[level] : nullptr;
}
int trn_LodLevelExists(int level) {
    const LodLevel* l = trn_LodLevel(level);
    return l && l->cellCount != 0;
}
int32_t trn_LodMaxVertices(int level) {
    const LodLevel* l = trn_LodLevel(level);
    return l ? l->maxVertices : 0;
}
int32_t trn_LodMaxIndices(int level) {
    const LodLevel* l = trn_LodLevel(level);
    return l ? l->maxIndices : 0;
}

// ---------------------------------------------------------------- patch decoding

namespace {

// The record of a key's cell, or -1.
int32_t cellOf(int level, uint32_t key) {
    const LodLevel* l = trn_LodLevel(level);
    if (!l || l->cellCount == 0 || !g_lod.file) return -1;
    if (l->shared) return 0;
    int32_t row = static_cast<int32_t>(key & 0xFFF), col = static_cast<int32_t>((key >> 16) & 0xFFF);
    int32_t side = g_lod.mapSize / l->cellSize;
    int32_t r = row / l->cellSize, c = col / l->cellSize;
    if (r >= side || c >= side) return -1;
    return r * side + c;
}

uint16_t lodDepthAt(int32_t row, int32_t col) {
    return g_lod.depth ? g_lod.depth[size_t(row) * TRN_MAP_SIZE + col] : 0;
}

// The stream at a patch record's vertex count (after its 20-bit head); null for a patch the
// level does not hold.
LodStorageStream* openRecord(int level, uint32_t key, int32_t* cell) {
    *cell = cellOf(level, key);
    if (*cell < 0) return nullptr;
    LodStorageStream& s = g_stream;
    s.Attach(g_lod.file, g_lod.fileSize);
    s.Seek(g_lod.levels[level].recordPos[*cell], 0);
    s.Skip(20);
    return &s;
}

}  // namespace

int32_t trn_DecodePatchVertices(int level, uint32_t key, TerrainVertex* out, int32_t capacity) {
    int32_t cell;
    LodStorageStream* record = openRecord(level, key, &cell);
    if (!record) return -1;
    const LodLevel& l = g_lod.levels[level];
    LodStorageStream& s = *record;
    int32_t v = static_cast<int32_t>(s.Read(16));
    int32_t w = static_cast<int32_t>(s.Read(4));
    s.Skip(16);
    if (!s.ok() || v > capacity) return -1;
    int32_t row = static_cast<int32_t>(key & 0xFFF), col = static_cast<int32_t>((key >> 16) & 0xFFF);
    bool flat = (key & TRN_KEY_NO_TERRAIN) != 0;
    float inv = 1.0f / static_cast<float>(l.cellSize);
    for (int32_t i = 0; i < v; ++i) {
        int32_t c = static_cast<int32_t>(s.Read(w));
        int32_t r = static_cast<int32_t>(s.Read(w));
        if (!s.ok()) return -1;
        // The lock rule: a locked quadrant repeats itself across its own edge.
        int q = ((row >> 9) & 1) * 2 + ((col >> 9) & 1);
        int32_t sc = trn_State.map.lock[q][0] ? (col & 512) + ((col + c) & 511) : (col + c) & 1023;
        int32_t sr = trn_State.map.lock[q][1] ? (row & 512) + ((row + r) & 511) : (row + r) & 1023;
        TerrainVertex& o = out[i];
        o.x = static_cast<float>((row & 511) + r);
        o.y = flat ? 0.0f : static_cast<float>(lodDepthAt(sr, sc)) / 256.0f;
        o.z = static_cast<float>((col & 511) + c);
        o.diffuse = 0xFFFFFFFFu;
        o.u0 = flat ? 0.0f : static_cast<float>(c) * inv;
        o.v0 = flat ? 0.0f : static_cast<float>(r) * inv;
        o.u1 = static_cast<float>(col + c) * trn_State.detailScale;
        o.v1 = static_cast<float>(row + r) * trn_State.detailScale;
    }
    g_lod.vertexCount = v;
    return v;
}

int32_t trn_BeginPatchStrips(int level, uint32_t key) {
    int32_t cell;
    LodStorageStream* record = openRecord(level, key, &cell);
    if (!record) return -1;
    const LodLevel& l = g_lod.levels[level];
    LodStorageStream& s = *record;
    g_lod.vertexCount = static_cast<int32_t>(s.Read(16));
    s.Skip(4);
    g_lod.stripsLeft = static_cast<int32_t>(s.Read(7));
    s.Skip(1);
    g_lod.runLength = static_cast<int32_t>(s.Read(8));
    s.Seek(l.stripPos[cell], 0);
    if (!s.ok()) {
        g_lod.stripsLeft = 0;
        return -1;
    }
    return g_lod.stripsLeft;
}

int32_t trn_DecodeStrip(uint16_t* out, int32_t capacity, int32_t* span, int32_t* kind) {
    if (g_lod.stripsLeft <= 0) return -1;
    --g_lod.stripsLeft;
    LodStorageStream& s = g_stream;
    s.AlignByte();
    int32_t count = static_cast<int32_t>(s.Read(16));
    *span = static_cast<int32_t>(s.Read(15));
    *kind = static_cast<int32_t>(s.Read(1));
    if (!s.ok() || count > capacity || (count > 0 && g_lod.runLength <= 0)) {
        g_lod.stripsLeft = 0;
        return -1;
    }
    for (int32_t done = 0; done < count;) {
        int32_t run = std::min(g_lod.runLength, count - done);
        int32_t p = static_cast<int32_t>(s.Read(4));
        int32_t base = static_cast<int32_t>(s.Read(12));
        for (int32_t i = 0; i < run; ++i) {
            int32_t index = base + static_cast<int32_t>(p ? s.Read(p) : 0);
            if (index >= g_lod.vertexCount || !s.ok()) {
                g_lod.stripsLeft = 0;
                return -1;
            }
            out[done + i] = static_cast<uint16_t>(index);
        }
        done += run;
    }
    return count;
}
