// The ".3DI" model file reader.
//
// File layout (little-endian; i32 signed 32-bit, f32 IEEE single; "slot" = a 4-byte pointer slot
// that the file leaves as garbage or zero):
//
//   header, 236 bytes
//     0  "GP"            2  kind letter 'M' (1) / 'S' (2) / 'P' (3)     3  version, must be 2
//     4  i32 limit word, at most 259 (signed)                          24 block flags: bit 0 light
//     points, bit 1 tangent stream, bit 2 occluders                    28 i32 render-model count 0..4
//     96 i32 radius (16.16)   132 slot collision   136 i32 vertex count   140 slot vertices
//     144 4 slots render models   176 i32 point count   180 slot points   184 slot light points
//     188 i32 binding count   192 slot bindings   196 i32 matrix count   200 slot matrices
//     204 slot tangent stream   208 i32 occluder count   212 slot occluders; the rest is kept
//     as read and not interpreted here.
//   body, in order
//     points        count x 48: x, y, z, direction (3 x i32 16.16), i32 bone, 4 bytes, name[16] at 32
//     textures      i32 count, count x 60: name[16], second name[20] at 16, i16 id at 36, i16 flags
//                   at 38, i16 width/height at 40/42, three slots at 44/48/52 (44 and 48 zeroed
//                   on load), 4 bytes
//     collision     model_coll.cpp
//     vertices      count records, converted while read (file -> memory):
//                     'M' 44 -> 40: 0..23 (position, normal), 28..43 (two uv pairs)
//                     'S' 48 -> 44: 0..27 (position, weight, normal), 32..47 (two uv pairs)
//                     'P' 60 -> 56: 0..39 (position, 3 weights, 4 bone bytes <= 15, normal),
//                                   44..59 (two uv pairs)
//     render models count x { 136-byte head, data block } (model_rmodel.cpp)
//     bindings      count x 44: register name (zero-terminated, <= 15 chars), i32 at 16 replaced
//                   by the register's index in the program-wide table
//     matrices      count x 64 (16 f32)
//     light points  (flag bit 0) {i32 version, i32 size}, size bytes; kept from version 256 on:
//                   i32 count at block offset 36, 48-byte records from offset 60, each starting
//                   with a (kind, register) channel pair
//     tangents      (flag bit 1) {i32, i32 size, i32, i32}, size bytes (0: vertex count x 24),
//                   24 bytes per vertex; the kept block is the head and the data
//     occluders     (flag bit 2) model_coll.cpp
//
// A (kind, register) channel pair whose kind is above 112 reads a control register: its register
// byte indexes the model's own bindings and is replaced by the low byte of that binding's
// program-wide index after the file is read.
#include "gfx/model.h"

#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "gfx/ctrlreg.h"
#include "gfx/model_local.h"

namespace {

constexpr int kChunkVertices = 4096;

struct VertexForm {
    const char* heapName;
    int32_t fileSize, memSize;
};

VertexForm vertexForm(int32_t kind) {
    switch (kind) {
    case MODEL_KIND_SEGMENTED: return {"GPM RVerts", 44, 40};
    case MODEL_KIND_SKINNED_OLD: return {"GPM RPSVerts", 48, 44};
    default: return {"GPM RPSVerts", 60, 56};
    }
}

#if defined(__SSE2__)
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// Converts n file records of one kind to their memory form and adds the converted bytes to *sum;
// false on a 'P' bone index above 15.
template <int32_t Kind>
bool convertVertices(const uint8_t* src, uint8_t* out, int32_t n, uint32_t* sum) {
    constexpr int32_t fileSize = Kind == MODEL_KIND_SEGMENTED ? 44 : Kind == MODEL_KIND_SKINNED_OLD ? 48 : 60;
    constexpr int32_t memSize = fileSize - 4;
    constexpr int32_t head = Kind == MODEL_KIND_SEGMENTED ? 24 : Kind == MODEL_KIND_SKINNED_OLD ? 28 : 40;
#if defined(__SSE2__)
    if constexpr (Kind != MODEL_KIND_SKINNED_OLD) {
        // The kept bytes pass through registers once: stored, and summed with psadbw.
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = zero;
        for (int32_t i = 0; i < n; ++i, src += fileSize, out += memSize) {
            if constexpr (Kind == MODEL_KIND_SKINNED) {
                uint32_t bones;
                std::memcpy(&bones, src + 24, 4);
                if (bones & 0xF0F0F0F0u) return false;
            }
            const __m128i a = load16(src);
            const __m128i tail = load16(src + head - 8);  // the last 8 head bytes, then 8 dropped or kept
            const __m128i b = Kind == MODEL_KIND_SKINNED ? load16(src + 16) : zero;
            const __m128i last8 = _mm_srli_si128(_mm_slli_si128(tail, 8), 8);  // low 8 bytes only
            const __m128i d = load16(src + head + 4);
            store16(out, a);
            if constexpr (Kind == MODEL_KIND_SKINNED) store16(out + 16, b);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + head - 8), last8);
            store16(out + head, d);
            acc = _mm_add_epi64(acc, _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                                                   _mm_add_epi64(_mm_sad_epu8(last8, zero), _mm_sad_epu8(d, zero))));
        }
        alignas(16) uint64_t lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
        *sum += static_cast<uint32_t>(lanes[0] + lanes[1]);
        return true;
    }
#endif
    uint8_t* first = out;
    for (int32_t i = 0; i < n; ++i, src += fileSize, out += memSize) {
        if constexpr (Kind == MODEL_KIND_SKINNED) {
            uint32_t bones;
            std::memcpy(&bones, src + 24, 4);
            if (bones & 0xF0F0F0F0u) return false;
        }
        std::memcpy(out, src, head);
        std::memcpy(out + head, src + head + 4, 16);
    }
    *sum += static_cast<uint32_t>(model_ByteSum(first, out - first));
    return true;
}

// Reads and converts the vertex records in chunks and sums the converted bytes; false on a short
// file or a 'P' bone index above 15.
bool readVertices(ModelNode* node, ModelInput& in, const VertexForm& form) {
    static std::vector<uint8_t> chunk(size_t(kChunkVertices) * 60);  // reused: main thread only
    uint8_t* out = node->vertices;
    uint32_t sum = 0;
    for (int32_t done = 0; done < node->vertexCount;) {
        const int32_t n = node->vertexCount - done < kChunkVertices ? node->vertexCount - done : kChunkVertices;
        if (!in.read(chunk.data(), int64_t(n) * form.fileSize)) return false;
        bool ok = true;
        switch (node->kind) {
        case MODEL_KIND_SEGMENTED: ok = convertVertices<MODEL_KIND_SEGMENTED>(chunk.data(), out, n, &sum); break;
        case MODEL_KIND_SKINNED_OLD: ok = convertVertices<MODEL_KIND_SKINNED_OLD>(chunk.data(), out, n, &sum); break;
        default: ok = convertVertices<MODEL_KIND_SKINNED>(chunk.data(), out, n, &sum); break;
        }
        if (!ok) return false;
        out += int64_t(n) * form.memSize;
        done += n;
    }
    node->checksumVertices = static_cast<int32_t>(sum);
    return true;
}

// Light-point block: kept from version 256 on; its count must fit the block.
bool readLightPoints(ModelNode* node, ModelInput& in) {
    uint8_t head[8];
    if (!in.read(head, 8)) return false;
    const int32_t version = get_i32le(head), size = get_i32le(head + 4);
    if (size < 0 || size > in.remaining()) return false;
    if (version < 256) return in.skip(size);
    auto* block = static_cast<uint8_t*>(model_HeapAlloc(size, "GPM Lightinfo"));
    if (!block) return in.skip(size);
    node->lightPoints = block;
    node->lightPointBytes = size;
    if (!in.read(block, size) || size < MODEL_LIGHTPOINT_FIRST) return false;
    const int32_t count = get_i32le(block + 36);
    if (count < 0 || MODEL_LIGHTPOINT_FIRST + int64_t(count) * MODEL_LIGHTPOINT_SIZE > size) return false;
    node->lightPointCount = count;
    return true;
}

// Tangent stream: at least 24 bytes for every vertex.
bool readTangents(ModelNode* node, ModelInput& in) {
    uint8_t head[MODEL_TANGENT_HEAD];
    if (!in.read(head, sizeof head)) return false;
    int64_t size = get_i32le(head + 4);
    const int64_t need = int64_t(node->vertexCount) * MODEL_TANGENT_SIZE;
    if (size == 0) size = need;
    if (size < need || size > in.remaining()) return false;
    auto* block = static_cast<uint8_t*>(model_HeapAlloc(MODEL_TANGENT_HEAD + size, "GPM VStream"));
    if (!block) return in.skip(size);
    std::memcpy(block, head, sizeof head);
    node->tangents = block;
    node->tangentBytes = static_cast<int32_t>(size);
    return in.read(block + MODEL_TANGENT_HEAD, size);
}

// Replaces the register byte of a channel pair that reads a control register; false when the
// byte names no binding of the model.
bool remapPair(const ModelNode* node, uint8_t* pair) {
    if (pair[0] <= 112) return true;
    if (pair[1] >= node->ctrlBindCount) return false;
    pair[1] = static_cast<uint8_t>(get_i32le(node->ctrlBinds + pair[1] * MODEL_CTRLBIND_SIZE + 16));
    return true;
}

bool remapRegisters(ModelNode* node) {
    for (int32_t l = 0; l < node->renderModelCount; ++l) {
        RenderModel* rm = node->renderModels[l];
        for (int32_t m = 0; m < rm->meshCount; ++m)
            for (int off : {80, 88, 96, 108})
                if (!remapPair(node, rm->meshes[m].raw + off)) return false;
        if (!rm->bones) continue;
        for (int32_t b = 0; b < rm->segmentCount; ++b) {
            uint8_t* bone = rm->bones + b * RMODEL_BONE_SIZE;
            const uint32_t flags = get_u32le(bone);
            if (!(flags & 1)) continue;
            bool at[6] = {};  // pairs at 12, 20, 28, 36, 44, 52, each remapped once
            if (flags & 0x10) at[3] = true;
            if (flags & 0x20) at[3] = at[4] = at[5] = true;
            if (flags & 0x4) at[0] = at[1] = at[2] = true;
            for (int k = 0; k < 6; ++k)
                if (at[k] && !remapPair(node, bone + 12 + 8 * k)) return false;
        }
    }
    for (int32_t i = 0; i < node->lightPointCount; ++i)
        if (!remapPair(node, node->lightPoints + MODEL_LIGHTPOINT_FIRST + i * MODEL_LIGHTPOINT_SIZE)) return false;
    return true;
}

void forEachGroupBatch(BatchGroup* groups, int32_t groupCount, int lists, auto&& fn) {
    for (int32_t g = 0; g < groupCount; ++g)
        for (int k = 0; k < lists; ++k)
            for (int32_t b = 0; b < groups[g].count[k]; ++b) fn(groups[g].list[k][b]);
}

// Which segments have batches for each path, the skinning path, the modes and the two-layer flag.
void decidePaths(ModelNode* node) {
    const ModelCaps& caps = model_State.caps;
    for (int32_t l = 0; l < node->renderModelCount; ++l) {
        RenderModel* rm = node->renderModels[l];
        rm->matrices = node->matrices;
        rm->matrixCount = node->matrices ? node->matrixCount : 0;
        if (node->kind == MODEL_KIND_SEGMENTED) {
            for (int32_t s = 0; s < rm->segmentCount; ++s) {
                ModelSegment& seg = rm->segments[s];
                seg.raw[68] = caps.vertexShaders ? 0 : 1;
                seg.raw[69] = 0;
                forEachGroupBatch(seg.groups, seg.groupCount, 2, [&](const IndexBatch& b) {
                    if (caps.hwTnL && (get_u32le(b.mesh->raw + 16) & 0x200)) {
                        seg.raw[69] = 1;
                        node->shaderBatches = 1;
                    } else {
                        seg.raw[68] = 1;
                    }
                });
            }
        } else if (node->kind == MODEL_KIND_SKINNED) {
            for (int32_t s = 0; s < rm->segmentCount; ++s) {
                ModelSegment& seg = rm->segments[s];
                seg.raw[68] = 0;
                seg.raw[69] = 0;
                if (caps.vertexShaders) {
                    seg.raw[69] = 1;
                    node->shaderBatches = 1;
                    continue;
                }
                if (rm->skin && rm->skin->groupCount > 0) {
                    const BatchGroup& g = rm->skin->groups[0];
                    for (int32_t b = 0; b < g.count[0]; ++b)
                        if (static_cast<int8_t>(g.list[0][b].mesh->raw[50]) != 0) {
                            seg.raw[69] = 1;
                            node->shaderBatches = 1;
                        }
                }
                seg.raw[68] = 1;
            }
            rm->skinPath = (node->shaderBatches || caps.vertexShaders) ? 1
                           : caps.paletteSkinning                      ? 3
                           : caps.hwTnL                                ? 2
                                                                       : 3;
            put_i32le(rm->head + 116, rm->skinPath);
        }
        for (int32_t m = 0; m < rm->meshCount; ++m)
            if (rm->meshes[m].raw[61]) node->twoLayer = 1;
    }
    if (node->kind == MODEL_KIND_SKINNED) {
        if (caps.vertexShaders) {
            node->primaryMode = node->secondaryMode = MODEL_MODE_HARDWARE;
        } else if (caps.paletteSkinning) {
            node->primaryMode = MODEL_MODE_HARDWARE;
            node->secondaryMode = MODEL_MODE_SOFTWARE;
        } else {
            node->primaryMode = node->secondaryMode = MODEL_MODE_SOFTWARE;
        }
    } else if (caps.hwTnL && caps.vertexShaders) {
        node->primaryMode = node->secondaryMode = MODEL_MODE_HARDWARE;
    } else if (caps.hwTnL) {
        node->primaryMode = MODEL_MODE_HARDWARE;
        node->secondaryMode = node->shaderBatches ? MODEL_MODE_SOFTWARE : MODEL_MODE_NONE;
    } else {
        node->primaryMode = node->secondaryMode = MODEL_MODE_SOFTWARE;
    }
}

// Reads the body of an open file; false rejects it.
bool readBody(ModelNode* node, ModelInput& in) {
    ModelHeader& h = node->header;
    if (!in.read(h.bytes, MODEL_HEADER_SIZE)) return false;
    const uint8_t* b = h.bytes;
    if (b[3] != MODEL_VERSION || get_i32le(b + 4) > MODEL_LIMIT_WORD_MAX) return false;
    if (b[0] != 'G' || b[1] != 'P') return false;
    switch (b[2]) {
    case 'M': node->kind = MODEL_KIND_SEGMENTED; break;
    case 'S': node->kind = MODEL_KIND_SKINNED_OLD; break;
    case 'P': node->kind = MODEL_KIND_SKINNED; break;
    default: return false;
    }
    std::memset(h.bytes + 132, 0, 4);
    std::memset(h.bytes + 144, 0, 16);
    std::memset(h.bytes + 180, 0, 4);

    // points and texture records (general allocator)
    const int32_t points = get_i32le(b + 176);
    if (!in.fits(points, MODEL_POINT_SIZE)) return false;
    if (points) {
        node->points = new (std::nothrow) uint8_t[size_t(points) * MODEL_POINT_SIZE];
        if (!node->points || !in.read(node->points, int64_t(points) * MODEL_POINT_SIZE)) return false;
        node->pointCount = points;
    }
    uint8_t word[4];
    if (!in.read(word, 4)) return false;
    const int32_t textures = get_i32le(word);
    if (!in.fits(textures, MODEL_TEXREC_SIZE)) return false;
    if (textures) {
        node->textures = new (std::nothrow) uint8_t[size_t(textures) * MODEL_TEXREC_SIZE];
        if (!node->textures || !in.read(node->textures, int64_t(textures) * MODEL_TEXREC_SIZE)) return false;
        node->textureCount = textures;
        for (int32_t i = 0; i < textures; ++i) std::memset(node->textures + i * MODEL_TEXREC_SIZE + 44, 0, 8);
    }
    node->collision = model_ReadCollision(node, in);
    if (!node->collision) return false;

    // vertices
    const VertexForm form = vertexForm(node->kind);
    const int32_t vertices = get_i32le(b + 136);
    if (!in.fits(vertices, form.fileSize)) return false;
    node->vertexSize = form.memSize;
    node->rigid = node->kind == MODEL_KIND_SEGMENTED ? 0 : 1;
    if (vertices) {
        node->vertices = static_cast<uint8_t*>(model_HeapAlloc(int64_t(vertices) * form.memSize, form.heapName));
        if (!node->vertices) return false;
        node->vertexCount = vertices;
        if (!readVertices(node, in, form)) return false;
    }
    node->binding.vertices = node->vertices;

    // levels of detail
    const int32_t levels = get_i32le(b + 28);
    if (levels < 0 || levels > MODEL_MAX_LEVELS) return false;
    for (int32_t l = 0; l < levels; ++l) {
        node->renderModels[l] = model_ReadRenderModel(node, in);
        if (!node->renderModels[l]) return false;
        node->renderModelCount = l + 1;
    }

    // control-register bindings and matrices
    const int32_t binds = get_i32le(b + 188);
    if (!in.fits(binds, MODEL_CTRLBIND_SIZE)) return false;
    if (binds) {
        node->ctrlBinds = static_cast<uint8_t*>(model_HeapAlloc(int64_t(binds) * MODEL_CTRLBIND_SIZE, "GPM CtrlReg"));
        if (!node->ctrlBinds || !in.read(node->ctrlBinds, int64_t(binds) * MODEL_CTRLBIND_SIZE)) return false;
        node->ctrlBindCount = binds;
        for (int32_t i = 0; i < binds; ++i) {
            uint8_t* rec = node->ctrlBinds + i * MODEL_CTRLBIND_SIZE;
            char name[17] = {};
            std::memcpy(name, rec, 16);
            put_i32le(rec + 16, model_CtrlRegIndex(name));
        }
    }
    const int32_t matrices = get_i32le(b + 196);
    if (!in.fits(matrices, MODEL_MATRIX_SIZE)) return false;
    if (matrices) {
        node->matrices = static_cast<uint8_t*>(model_HeapAlloc(int64_t(matrices) * MODEL_MATRIX_SIZE, "GPM RMatrix"));
        if (!node->matrices || !in.read(node->matrices, int64_t(matrices) * MODEL_MATRIX_SIZE)) return false;
        node->matrixCount = matrices;
    }

    // optional blocks
    const uint8_t flags = b[24];
    if ((flags & 1) && !readLightPoints(node, in)) return false;
    if ((flags & 2) && !readTangents(node, in)) return false;
    if (flags & 4) {
        node->occluderCount = get_i32le(b + 208);
        if (node->occluderCount < 0) {
            node->occluderCount = 0;
            return false;
        }
        if (node->occluderCount && !model_ReadOccluders(node, in)) return false;
    }
    return true;
}

int32_t readAndFinish(ModelNode* node, ModelInput& in, bool fromFile) {
    const bool ok = readBody(node, in);
    if (fromFile) file_Close();
    if (!ok || !remapRegisters(node)) return -1;
    decidePaths(node);
    return 0;
}

}  // namespace

namespace {
constexpr int64_t kReadAhead = 32768;
uint8_t g_readAhead[kReadAhead];  // main thread only
}  // namespace

bool ModelInput::read(void* dst, int64_t n) {
    if (n < 0 || n > remaining()) return false;
    if (mem) {
        if (n) std::memcpy(dst, mem + pos, static_cast<size_t>(n));
        pos += n;
        return true;
    }
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        if (pos >= bufStart && pos < bufStart + bufLen) {
            const int64_t take = n < bufStart + bufLen - pos ? n : bufStart + bufLen - pos;
            std::memcpy(out, g_readAhead + (pos - bufStart), static_cast<size_t>(take));
            out += take;
            pos += take;
            n -= take;
            continue;
        }
        // here pos == bufStart + bufLen, the file's own position
        if (n >= kReadAhead) {
            if (file_ReadEx(out, static_cast<int32_t>(n)) != n) return false;
            pos += n;
            bufStart = pos;
            bufLen = 0;
            return true;
        }
        const int64_t len = remaining() < kReadAhead ? remaining() : kReadAhead;
        if (file_ReadEx(g_readAhead, static_cast<int32_t>(len)) != len) return false;
        bufStart = pos;
        bufLen = len;
    }
    return true;
}

bool ModelInput::skip(int64_t n) {
    if (n < 0 || n > remaining()) return false;
    pos += n;
    if (mem || pos <= bufStart + bufLen) return true;
    if (file_SeekEx(static_cast<int32_t>(pos), 0) != pos) return false;
    bufStart = pos;
    bufLen = 0;
    return true;
}

int32_t model_ByteSum(const uint8_t* p, int64_t n) {
    uint64_t sum = 0;
    int64_t i = 0;
#if defined(__SSE2__)
    // 16 bytes a step: the sum of absolute differences against zero adds them into two lanes.
    const __m128i zero = _mm_setzero_si128();
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    auto sad = [&](int64_t at) {
        return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), zero);
    };
    for (; i + 64 <= n; i += 64) {
        a0 = _mm_add_epi64(a0, sad(i));
        a1 = _mm_add_epi64(a1, sad(i + 16));
        a2 = _mm_add_epi64(a2, sad(i + 32));
        a3 = _mm_add_epi64(a3, sad(i + 48));
    }
    for (; i + 16 <= n; i += 16) a0 = _mm_add_epi64(a0, sad(i));
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(_mm_add_epi64(a0, a1), _mm_add_epi64(a2, a3)));
    sum = lanes[0] + lanes[1];
#endif
    for (; i < n; ++i) sum += p[i];
    return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

int32_t model_MaxIndex(const uint8_t* p, int32_t n) {
    int32_t i = 0;
    uint16_t best = 0;
#if defined(__SSE2__)
    // Signed 16-bit maxima of the indices with their top bit flipped, eight at a step.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    __m128i acc = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    for (; i + 8 <= n; i += 8)
        acc = _mm_max_epi16(acc, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)), flip));
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(acc, flip));
    for (uint16_t v : lanes) best = v > best ? v : best;
#endif
    for (; i < n; ++i) {
        const uint16_t v = model_BatchIndex(p, i);
        best = v > best ? v : best;
    }
    return best;
}

void* model_HeapAlloc(int64_t bytes, const char* name) {
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    return mem_AllocNamed(static_cast<size_t>(bytes), 16, 0, name);
}

void model_HeapFree(void* p) {
    if (p) mem_Free(p);
}

int32_t model_ReadFile(ModelNode* node, const char* name) {
    if (!node || !name || !file_Exists(name) || file_OpenEx(name) < 0) return -1;
    ModelInput in;
    const int32_t end = file_SeekEx(0, 2);
    if (end < 0 || file_SeekEx(0, 0) != 0) {
        file_Close();
        return -1;
    }
    in.size = end;
    return readAndFinish(node, in, true);
}

int32_t model_ReadMemory(ModelNode* node, const void* data, size_t size) {
    if (!node || (!data && size) || size > INT32_MAX) return -1;
    ModelInput in;
    static const uint8_t kEmpty = 0;
    in.mem = data ? static_cast<const uint8_t*>(data) : &kEmpty;
    in.size = static_cast<int64_t>(size);
    return readAndFinish(node, in, false);
}

void model_ReleaseNode(ModelNode* node) {
    if (!node) return;
    model_FreeCollision(node->collision);
    for (RenderModel*& rm : node->renderModels) {
        model_FreeRenderModel(rm);
        rm = nullptr;
    }
    delete[] node->points;
    delete[] node->textures;
    model_HeapFree(node->vertices);
    model_HeapFree(node->ctrlBinds);
    model_HeapFree(node->matrices);
    model_HeapFree(node->lightPoints);
    model_HeapFree(node->tangents);
    model_HeapFree(node->occluderData);
    delete[] node->occluders;
    delete[] node->textureSlots;
    node->textureSlots = nullptr;
    node->textureSlotCount = 0;
    node->collision = nullptr;
    node->points = node->textures = node->vertices = node->ctrlBinds = node->matrices = nullptr;
    node->lightPoints = node->tangents = node->occluderData = nullptr;
    node->occluders = nullptr;
    node->pointCount = node->textureCount = node->vertexCount = node->renderModelCount = 0;
    node->ctrlBindCount = node->matrixCount = node->lightPointCount = node->lightPointBytes = 0;
    node->tangentBytes = node->occluderCount = 0;
    node->binding.vertices = nullptr;
}
