// Foliage (see foliage.h).
//
// A kind's buffers hold `slotCount` batches: slot s owns vertices from s x verticesPerBatch and
// indices from s x indicesPerBatch, and its indices count from the slot's first vertex, so a
// batch stays within 16-bit indices. Instance placement reads only the terrain's map queries, so
// the same key gives the same plants whatever was placed before.
#include "render/foliage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/bytes.h"
#include "gfx/ghw.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "terrain/trn_cells.h"

namespace {

// Marks a slot without a batch. Requests carrying this value are skipped, since it would match
// empty slots.
constexpr uint32_t kEmpty = 0xFFFFFFFFu;
// Top bit of a tile key. Such a tile gets no plants, yet it still takes a slot as an empty batch.
constexpr uint32_t kFlat = 0x80000000u;
// The largest draw, 65535, adds just under 1.8 units. With plants 2.6 apart from 1.0, the last
// grid place ends at 13 + 1 + 1.8 = 15.8, inside the 16-unit tile.
constexpr float kOffsetStep = 0.00002746582f;  // 1.8 units over 65536
constexpr float kAngleStep = 0.00009587372f;   // a full turn over 65536
uint32_t g_lightFactor = 0;

bool validKind(int32_t kind) { return kind >= 0 && kind < TRN_FOLIAGE_KINDS; }

// The pointers and sizes are cleared even without a device. With slotCount 0 the slot loops do
// nothing, so keys still standing in the slots can't be taken for cached batches.
void releaseBuffers(FoliageKind& k) {
    if (GfxDevice* dev = ghw_GetDevice()) {
        if (k.vb) dev->Release(k.vb);
        if (k.ib) dev->Release(k.ib);
    }
    k.vb = nullptr;
    k.ib = nullptr;
    k.slotCount = 0;
    k.verticesPerBatch = k.indicesPerBatch = 0;
}

// The sector index held in five key bits, as a signed value.
inline int32_t sectorOf(uint32_t bits5) { return static_cast<int32_t>(bits5 << 27) >> 27; }

#if !defined(__SSE2__)
// The average of four colours per byte (rounded down), high and low nibbles summed apart so
// nothing carries into the next byte.
inline uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Each high nibble is divided by 4 before adding, so a byte reaches at most 4 x 0x3C = 0xF0.
    // The low nibbles add up to at most 0x3C and are divided afterwards: four bytes of 0xFF give
    // 0xF0 + 0x0F = 0xFF.
    const uint32_t high =
        ((a >> 2) & 0x3C3C3C3Cu) + ((b >> 2) & 0x3C3C3C3Cu) + ((c >> 2) & 0x3C3C3C3Cu) + ((d >> 2) & 0x3C3C3C3Cu);
    const uint32_t low = (a & 0x0F0F0F0Fu) + (b & 0x0F0F0F0Fu) + (c & 0x0F0F0F0Fu) + (d & 0x0F0F0F0Fu);
    return high + ((low >> 2) & 0x0F0F0F0Fu);
}
#endif

// The average of the tinted colours of the colour-map block at rows r0, r1 and columns c0, c1:
// per channel the tinted values summed and divided by 4, as average4 of trn_TintColour gives.
inline uint32_t tintedBlock(const uint32_t* map, size_t r0, size_t r1, size_t c0, size_t c1, uint32_t tint) {
    // The two rows are passed separately because they needn't be neighbours in memory: at the
    // map's edge r0 is 1023 and r1 is 0.
    const uint32_t* a = map + r0 * TRN_MAP_SIZE;
    const uint32_t* b = map + r1 * TRN_MAP_SIZE;
#if defined(__SSE2__)
    // Four pixels in 16-bit lanes times the tint (alpha times 128), >> 7, capped at 255, summed.
    const __m128i px = _mm_set_epi32(int(b[c1]), int(b[c0]), int(a[c1]), int(a[c0]));
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_set1_epi32(int((tint & 0x00FFFFFFu) | 0x80000000u)), zero);
    const __m128i cap = _mm_set1_epi16(255);
    // A product is at most 255 x 255 = 65025, which fits an unsigned lane, and the logical shift
    // leaves at most 508, so the signed minimum is correct. A channel of 200 with tint 192 gives
    // 38400 >> 7 = 300, capped to 255.
    const __m128i lo = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), t), 7), cap);
    const __m128i hi = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), t), 7), cap);
    __m128i sum = _mm_add_epi16(lo, hi);
    // Folds the upper pixel onto the lower one, so the low four lanes hold the sums of all four
    // pixels, at most 1020 per channel.
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    const __m128i avg = _mm_srli_epi16(sum, 2);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(avg, avg)));
#else
    return average4(trn_TintColour(a[c0], tint), trn_TintColour(a[c1], tint), trn_TintColour(b[c0], tint),
                    trn_TintColour(b[c1], tint));
#endif
}

// Mode 0 keeps the ground colour with alpha 0. Mode 1 halves it and adds 0x40, so channels run
// from 0x40 to 0xBF without a carry. Mode 2 makes a grey from the averaged alpha: 0x80 gives
// 0xFF808080. Other modes give one fixed colour.
inline uint32_t colourByMode(int32_t mode, uint32_t avg) {
    switch (mode) {
    case 0: return avg & 0x00FFFFFFu;
    case 1: return 0xFF000000u | (((avg >> 1) & 0x7F7F7Fu) + 0x404040u);
    case 2: return 0xFF000000u | ((avg >> 24) * 0x010101u);
    default: return 0xFFFF2020u;
    }
}

// World units to 16.16 fixed point, cut towards zero: 1.5 gives 98304. The value must stay within
// about +-32768 units.
inline int32_t toFix(float v) { return static_cast<int32_t>(v * 65536.0f); }

}  // namespace

uint32_t trn_FoliageSeed(uint32_t key) {
    // The low five bits of the map row choose the rotation, so neighbouring rows start from very
    // different states. Key 1 gives 1 + 0x4AB63DDB = 0x4AB63DDC.
    const uint32_t k = key & ~kFlat;
    return k + std::rotl(0xA55B1EEDu, int(k & 31));
}

uint32_t trn_FoliageStep(uint32_t* state) {
    *state = std::rotl(std::rotl(*state, 11) + *state, 4) ^ 1u;
    // The caller gets 16 bits while all 32 carry on in the state. The xor above turns a zero state
    // into 1, so the sequence can't stay at zero.
    return *state & 0xFFFF;
}

// The old plant is dropped before the new model is checked, so a refused model leaves the kind
// empty. Success fills the vertex and index copies but makes no buffers; trn_InitFoliageKind must
// follow.
int32_t trn_SetFoliageModel(int32_t kind, ModelNode* model) {
    if (!validKind(kind)) return -1;
    FoliageKind& k = trndraw_State.foliageKinds[kind];
    releaseBuffers(k);
    k.model = nullptr;
    k.mesh = nullptr;
    k.vertices.clear();
    k.indices.clear();
    k.spots.clear();
    k.spotOf.clear();
    k.vertexCount = k.indexCount = 0;
    // The vertices are copied as raw 40-byte records and later read as floats, so a model with
    // another vertex size can't be used.
    if (!model || model->kind != MODEL_KIND_SEGMENTED || model->vertexSize != TRN_MODEL_VERTEX_SIZE ||
        model->renderModelCount < 1 || !model->renderModels[0] || !model->vertices)
        return -1;
    const RenderModel* rm = model->renderModels[0];
    if (rm->meshCount < 1 || !rm->meshes) return -1;
    const ModelMesh* first = &rm->meshes[0];
    // The first mesh's triangles over every segment's batches, as whole-model vertex numbers.
    std::vector<int64_t> whole;
    for (int32_t s = 0; s < rm->segmentCount; ++s) {
        const ModelSegment& seg = rm->segments[s];
        for (int32_t g = 0; g < seg.groupCount; ++g)
            for (int list = 0; list < 2; ++list)
                for (int32_t b = 0; b < seg.groups[g].count[list]; ++b) {
                    const IndexBatch& batch = seg.groups[g].list[list][b];
                    if (batch.mesh != first || batch.head[12] != 0) continue;  // lists only
                    // A batch's indices count from a base vertex stored in its head. Adding it
                    // gives whole-model numbers, kept in 64 bits so the sum can't overflow before
                    // the range check.
                    const int64_t base = get_i32le(batch.head + 16);
                    for (int32_t i = 0; i + 2 < batch.indexCount; i += 3)
                        for (int j = 0; j < 3; ++j) whole.push_back(base + model_BatchIndex(batch.indices, i + j));
                }
    }
    if (whole.empty()) return -1;
    const int64_t low = *std::min_element(whole.begin(), whole.end());
    const int64_t high = *std::max_element(whole.begin(), whole.end());
    // The reader keeps every batch inside the model's vertices; a mesh needing more than one
    // batch's worth of 16-bit indices is refused.
    if (low < 0 || high >= model->vertexCount || high - low >= TRN_FOLIAGE_VERTEX_LIMIT) return -1;
    // The copied range runs from the lowest to the highest vertex used, including unused ones
    // between. With low 100 and high 139 it is 40 vertices, and index 105 becomes 5.
    k.vertexCount = static_cast<int32_t>(high - low + 1);
    k.indexCount = static_cast<int32_t>(whole.size());
    k.vertices.assign(model->vertices + low * TRN_MODEL_VERTEX_SIZE,
                      model->vertices + (high + 1) * TRN_MODEL_VERTEX_SIZE);
    k.indices.reserve(whole.size());
    for (int64_t v : whole) k.indices.push_back(static_cast<uint16_t>(v - low));
    // Vertices with exactly equal x and z share a spot whatever their height, so a blade's top and
    // foot can take height and colour from one lookup.
    for (int32_t i = 0; i < k.vertexCount; ++i) {
        float xz[3];
        std::memcpy(xz, &k.vertices[size_t(i) * TRN_MODEL_VERTEX_SIZE], sizeof xz);
        size_t spot = 0;
        while (spot < k.spots.size() / 2 && (k.spots[2 * spot] != xz[0] || k.spots[2 * spot + 1] != xz[2])) ++spot;
        if (spot == k.spots.size() / 2) {
            k.spots.push_back(xz[0]);
            k.spots.push_back(xz[2]);
        }
        k.spotOf.push_back(static_cast<uint16_t>(spot));
    }
    // Set last, since trn_InitFoliageKind takes a model here as the sign of a usable plant. Both
    // pointers are borrowed, so trn_ForgetFoliage has to run before the model is freed.
    k.model = model;
    k.mesh = first;
    return 0;
}

void trn_InitFoliage(int32_t, int32_t, const uint16_t*) {
    for (int32_t kind = 0; kind < TRN_FOLIAGE_KINDS; ++kind) {
        trn_SetFoliageModel(kind, nullptr);
        const char* name = trn_State.foliage[kind].graphic;
        // A kind without a graphic stays empty, as trn_SetFoliageModel has just cleared it.
        if (!name[0]) continue;
        model_SetLoadOptions(0x40000, 0x30000F);
        ModelNode* model = model_Load(name, nullptr);
        // The options are set back to zero straight after the load, before the failure check, so
        // they don't carry over to later model loads on either path.
        model_SetLoadOptions(0, 0);
        if (!model) {
            std::fprintf(stderr, "Polytrn: foliage model %s not found\n", name);
            continue;
        }
        model_MarkNoChecksum(model);
        if (trn_SetFoliageModel(kind, model) != 0) {
            std::fprintf(stderr, "Polytrn: foliage model %s has no rigid triangle mesh of at most %d vertices\n", name,
                         TRN_FOLIAGE_VERTEX_LIMIT);
            continue;
        }
        trn_InitFoliageKind(kind);
    }
}

// Works from the stored plant alone, so it can run again after trn_ReleaseFoliage without loading
// the model. On failure the kind keeps its plant but has no buffers, and requests for it do
// nothing.
void trn_InitFoliageKind(int32_t kind) {
    if (!validKind(kind)) return;
    FoliageKind& k = trndraw_State.foliageKinds[kind];
    releaseBuffers(k);
    if (!k.model || k.vertexCount <= 0 || k.indexCount <= 0) return;
    const int64_t perBatchV = int64_t{k.vertexCount} * TRN_FOLIAGE_INSTANCES;
    const int64_t perBatchI = int64_t{k.indexCount} * TRN_FOLIAGE_INSTANCES;
    // The slots must fit the vertex limit together. A plant of 40 vertices needs 1440 per batch,
    // so 45 slots fit (64800) and a 46th doesn't (66240). A plant of 4 vertices would fit 455 and
    // stops at 128; the largest plant that gets a slot has 1820 vertices.
    int64_t slots = 0;
    while (slots < TRN_FOLIAGE_SLOTS && (slots + 1) * perBatchV <= TRN_FOLIAGE_VERTEX_LIMIT) ++slots;
    // A plant too large for one 16-bit indexed batch gets no buffer at all, never an empty one.
    if (slots == 0) {
        std::fprintf(stderr, "Polytrn: foliage kind %d: 36 plants of %d vertices exceed %d vertices; not drawn\n", kind,
                     k.vertexCount, TRN_FOLIAGE_VERTEX_LIMIT);
        return;
    }
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    k.dynamic = ghw_CurrentCaps().staticVBOk != 0;
    const uint32_t usage = GFXUSAGE_WRITEONLY | (k.dynamic ? GFXUSAGE_DYNAMIC : 0u);
    const int64_t vbBytes = slots * perBatchV * int64_t{sizeof(FoliageVertex)};
    const int64_t ibBytes = slots * perBatchI * 2;
    // The index size is checked before it is narrowed to 32 bits; the vertex size is already
    // bounded by the vertex limit. If the second buffer can't be made, releaseBuffers frees the
    // first.
    if (ibBytes > (int64_t{1} << 30) ||
        dev->CreateVertexBuffer(uint32_t(vbBytes), usage, TRN_FOLIAGE_FVF, GFXPOOL_DEFAULT, &k.vb) != GFX_OK ||
        dev->CreateIndexBuffer(uint32_t(ibBytes), usage, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &k.ib) != GFX_OK) {
        releaseBuffers(k);
        return;
    }
    // The sizes are set after both buffers exist, so a nonzero slotCount implies a full pair.
    k.verticesPerBatch = static_cast<int32_t>(perBatchV);
    k.indicesPerBatch = static_cast<int32_t>(perBatchI);
    k.slotCount = static_cast<int32_t>(slots);
    // New buffers hold no plants, so keys from an earlier pair must not survive. A lastUse of 0
    // also makes these slots the first to be filled.
    for (FoliageSlot& s : k.slots) s = FoliageSlot{kEmpty, 0, 0, 0, 0, 0};
}

void trn_RequestFoliage(int32_t kind, const uint32_t* tileKeys, int32_t count) {
    if (!validKind(kind)) return;
    const FoliageKind& k = trndraw_State.foliageKinds[kind];
    if (!k.model || !k.vb || !k.ib) return;
    trn_FillFoliageKind(kind, tileKeys, count);
}

// First marks the cached slots that this call wants, then places the missing keys in the others.
// All keys a kind needs in a frame must come in one call: a second call clears the marks and may
// replace batches the first one asked for.
void trn_FillFoliageKind(int32_t kind, const uint32_t* keys, int32_t count) {
    if (!validKind(kind) || !keys || count <= 0) return;
    FoliageKind& k = trndraw_State.foliageKinds[kind];
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !k.vb || !k.ib || k.slotCount <= 0) return;
    ++k.frame;
    for (int32_t s = 0; s < k.slotCount; ++s) k.slots[s].usedThisFrame = 0;
    // This pass must finish before a slot is replaced; otherwise an early missing key could evict
    // a batch that a later key in the list still needs.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t s = 0; s < k.slotCount; ++s)
            if (k.slots[s].key == keys[i] && keys[i] != kEmpty) {
                k.slots[s].usedThisFrame = 1;
                k.slots[s].lastUse = k.frame;
            }
    // No-overwrite leaves the rest of the buffer as it is and is valid here because the locked
    // range belongs to a slot this call doesn't want.
    const uint32_t flags = k.dynamic ? GFXLOCK_NOOVERWRITE : 0u;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t key = keys[i];
        // A key repeated in the list is handled at its first place, so it can't fill two slots or
        // be tried twice after a failed lock.
        if (key == kEmpty || std::find(keys, keys + i, key) != keys + i) continue;
        bool cached = false;
        for (int32_t s = 0; s < k.slotCount && !cached; ++s) cached = k.slots[s].key == key;
        if (cached) continue;
        // The oldest slot not wanted this frame; with every slot wanted the key waits a frame.
        int32_t victim = -1;
        // Starting at -1 lets a slot of age 0 qualify. The comparison is strict, so among equally
        // old slots the lowest number is taken.
        int64_t oldest = -1;
        for (int32_t s = 0; s < k.slotCount; ++s) {
            if (k.slots[s].usedThisFrame) continue;
            const int64_t age = int64_t(k.frame) - k.slots[s].lastUse;
            if (age > oldest) {
                oldest = age;
                victim = s;
            }
        }
        // Slots filled below are marked as used, so once none is free none will be for the
        // remaining keys either.
        if (victim < 0) break;
        FoliageSlot& slot = k.slots[victim];
        // The key is cleared before the buffers are touched. If a lock fails, the slot stays empty
        // instead of naming a tile whose plants it no longer holds, and the mark keeps it from
        // being picked again in this call.
        slot = FoliageSlot{kEmpty, k.frame, 1, 0, 0, 0};
        void* v = nullptr;
        void* ix = nullptr;
        const uint32_t vStride = sizeof(FoliageVertex);
        if (dev->LockVertexBuffer(k.vb, uint32_t(victim) * uint32_t(k.verticesPerBatch) * vStride,
                                  uint32_t(k.verticesPerBatch) * vStride, &v, flags) != GFX_OK)
            continue;
        if (dev->LockIndexBuffer(k.ib, uint32_t(victim) * uint32_t(k.indicesPerBatch) * 2u,
                                 uint32_t(k.indicesPerBatch) * 2u, &ix, flags) != GFX_OK) {
            dev->UnlockVertexBuffer(k.vb);
            continue;
        }
        int32_t vertices = 0, indices = 0;
        trn_PlaceFoliage(kind, key, static_cast<FoliageVertex*>(v), static_cast<uint16_t*>(ix), &vertices, &indices);
        dev->UnlockIndexBuffer(k.ib);
        dev->UnlockVertexBuffer(k.vb);
        // The key is stored even when no plant was placed, so a bare tile counts as cached and
        // isn't worked out again each frame.
        slot = FoliageSlot{key, k.frame, 1, victim * k.indicesPerBatch, vertices, indices};
    }
}

// Walks the 6 x 6 grid, draws an offset and a turn for each place, drops places the terrain rules
// out and writes the rest one after another. The counts are zeroed first, so a refused call
// reports an empty batch.
void trn_PlaceFoliage(int32_t kind, uint32_t key, FoliageVertex* out, uint16_t* outIndices, int32_t* vertexCount,
                      int32_t* indexCount) {
    *vertexCount = 0;
    *indexCount = 0;
    if (!validKind(kind) || (key & kFlat) || !out || !outIndices) return;
    const FoliageKind& k = trndraw_State.foliageKinds[kind];
    const int32_t nv = k.vertexCount, ni = k.indexCount;
    if (nv <= 0 || ni <= 0 || int64_t{nv} * TRN_FOLIAGE_INSTANCES > TRN_FOLIAGE_VERTEX_LIMIT) return;
    const TerrainFoliageEntry& entry = trn_State.foliage[kind];
    // Bits 0 to 9 are the map row and bits 16 to 25 the map column. Bits 10 to 14 hold the sector
    // for X and bits 26 to 30 the one for -Y. Key 0x00200410 has row 16, column 32 and X sector 1,
    // so tileX is 512 + 32 = 544 and tileNegY is 16.
    const int32_t mapRow = int32_t(key & 1023), mapCol = int32_t((key >> 16) & 1023);
    const float tileX = float(sectorOf((key >> 10) & 31) * 512 + (mapCol & 511));
    const float tileNegY = float(sectorOf((key >> 26) & 31) * 512 + (mapRow & 511));
    const float localRow = float(mapRow & 511), localCol = float(mapCol & 511);
    const int32_t bit = 1 << kind;
    // This bit skips the stamp test; the foliage mask still applies.
    const bool forceOn = (entry.attrib & 1) != 0;
    const uint32_t* colours = trn_State.map.colorMap;
    struct Spot {
        float row, col, height;
        uint32_t colour;
    };
    // At most one spot per vertex; the common plant has a handful.
    Spot local[16];
    std::vector<Spot> many;
    const size_t spotCount = k.spots.size() / 2;
    // Plants with more than 16 spots use the heap, once per tile and not once per instance.
    if (spotCount > 16) many.resize(spotCount);
    Spot* spot = spotCount > 16 ? many.data() : local;
    const uint32_t tint = trn_State.map.tint;
    uint32_t state = trn_FoliageSeed(key);
    int32_t placed = 0;
    for (int e = 0; e < TRN_FOLIAGE_INSTANCES; ++e) {
        // All three numbers are drawn before a place can be rejected. Otherwise a stamp on one
        // place would shift the sequence and move the plants after it.
        const uint32_t r1 = trn_FoliageStep(&state), r2 = trn_FoliageStep(&state), r3 = trn_FoliageStep(&state);
        const float o = float(e % 6) * 2.6f + 1.0f + float(r1) * kOffsetStep;
        const float p = float(e / 6) * 2.6f + 1.0f + float(r2) * kOffsetStep;
        const float a = float(r3) * kAngleStep;
        if (!forceOn && trn_TileHasStamp(toFix(tileX + o), toFix(-(tileNegY + p)), 0x20000)) continue;
        // The mask holds one bit per kind, so kind 2 grows where bit 4 is set.
        if (!(trn_GetFoliageMaskMap(toFix(float(mapCol) + o), toFix(-(float(mapRow) + p))) & bit)) continue;
        const float c = std::cos(a), s = std::sin(a);
        // Each ground spot once: its offsets, height (world units) and colour average.
        for (size_t q = 0; q < spotCount; ++q) {
            // Turns the spot about the plant's origin, then moves it to the plant's place. A wide
            // plant may reach past the tile's edge, so the lookups use the turned position and not
            // the tile's own cell.
            const float x = k.spots[2 * q], z = k.spots[2 * q + 1];
            const float o2 = c * x - s * z + o;
            const float p2 = s * x + c * z + p;
            Spot& sp = spot[q];
            sp.row = localRow + p2;
            sp.col = localCol + o2;
            sp.height =
                float(trn_GetHeightMap(toFix(float(mapCol) + o2), toFix(float(mapRow) + p2))) * (1.0f / 65536.0f);
            // The tinted colours at (x +- 0.5, y +- 0.5) around the world point: a 2 x 2 block of
            // the colour map, as trn_GetTintedColour reads it.
            sp.colour = 0;
            if (colours) {
                const int32_t wx = toFix(tileX + o2), ny = toFix(tileNegY + p2);
                // Half a unit is taken off before flooring, which centres the block on the point:
                // x 10.25 gives 9.75, columns 9 and 10. The mask wraps at the map's edge, so
                // column 1023 pairs with 0 and x -0.25 also lands on 1023.
                const size_t c0 = size_t((wx - 0x8000) >> 16) & 1023, c1 = (c0 + 1) & 1023;
                const size_t r0 = size_t((ny - 0x8000) >> 16) & 1023, r1 = (r0 + 1) & 1023;
                sp.colour = tintedBlock(colours, r0, r1, c0, c1, tint);
            }
        }
        // Uses the number placed and not the grid number, so skipped places leave no gaps in the
        // batch.
        FoliageVertex* dst = out + int64_t{placed} * nv;
        const uint8_t* src = k.vertices.data();
        for (int32_t i = 0; i < nv; ++i, src += TRN_MODEL_VERTEX_SIZE) {
            float m[8];
            std::memcpy(m, src, sizeof m);  // position, normal, u, v
            const Spot& sp = spot[k.spotOf[size_t(i)]];
            FoliageVertex& fv = dst[i];
            fv.x = sp.row;
            // The plant stands on its spot's ground height at half its modelled height.
            fv.y = sp.height + 0.5f * m[1];
            fv.z = sp.col;
            fv.nx = m[3];
            fv.ny = m[4];
            fv.nz = m[5];
            fv.u = m[6];
            fv.v = m[7];
            // The height test uses the model's own height before halving: a vertex at 0.2 takes
            // the upper colour mode, one at 0.1 the lower.
            fv.diffuse = colourByMode(m[1] > 0.125f ? entry.colorUpper : entry.colorLower, sp.colour);
        }
        uint16_t* di = outIndices + int64_t{placed} * ni;
        // The vertex limit tested at the top keeps this within 16 bits. For a plant of 40 vertices
        // the third instance has base 80, and its index 5 becomes 85.
        const uint16_t base = static_cast<uint16_t>(placed * nv);
        for (int32_t i = 0; i < ni; ++i) di[i] = static_cast<uint16_t>(k.indices[size_t(i)] + base);
        ++placed;
    }
    *vertexCount = placed * nv;
    *indexCount = placed * ni;
}

int32_t trn_GetFoliageBatch(int32_t kind, uint32_t key, FoliageBatch* out) {
    if (!validKind(kind) || key == kEmpty) return -1;
    const FoliageKind& k = trndraw_State.foliageKinds[kind];
    if (!k.vb || !k.ib) return -1;
    for (int32_t s = 0; s < k.slotCount; ++s) {
        const FoliageSlot& slot = k.slots[s];
        if (slot.key != key) continue;
        // A cached bare tile also returns 0, with an index count of 0, so callers must allow for
        // an empty batch.
        if (out) *out = {k.vb, k.ib, s * k.verticesPerBatch, slot.vertexCount, slot.firstIndex, slot.indexCount, 0};
        r3d_SetupMeshPass(k.mesh, 0);
        return 0;
    }
    return -1;
}

void trn_SetFoliageColours(uint32_t sun, uint32_t sky) {
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        // A sky channel of 128 with a sun channel of 255 gives (0.502 + 0.707) x 0.6666667 x 255 =
        // 205.5, stored as 205. Both at 255 would give 290 and are capped.
        const float f =
            (float((sky >> sh) & 255) / 255.0f + float((sun >> sh) & 255) / 255.0f * 0.707f) * 0.6666667f * 255.0f;
        out |= uint32_t(std::min(f, 255.0f)) << sh;
    }
    g_lightFactor = out;
}

uint32_t trn_FoliageLightFactor() { return g_lightFactor; }

void trn_ReleaseFoliage() {
    // The plants and their models stay, which is what lets trn_RecreateFoliage build the buffers
    // again. The cached tiles are lost and are placed anew when requested.
    for (FoliageKind& k : trndraw_State.foliageKinds) releaseBuffers(k);
}

void trn_RecreateFoliage() {
    for (int32_t kind = 0; kind < TRN_FOLIAGE_KINDS; ++kind) trn_InitFoliageKind(kind);
}

void trn_ForgetFoliage() {
    for (int32_t kind = 0; kind < TRN_FOLIAGE_KINDS; ++kind) trn_SetFoliageModel(kind, nullptr);
}
