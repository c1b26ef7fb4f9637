// Model vertex-buffer pools (see model_pool.h).
//
// Pool vertex layouts (bytes of one vertex in the buffer, from the model's converted vertices):
//   "Segmented1"  32  the first 32 bytes of the 40-byte 'M' vertex (position, normal, uv 0)   FVF 0x112
//   "Segmented2"  40  the whole 40-byte 'M' vertex                                            FVF 0x212
//   "SegTangent"  64  the 40-byte vertex, then its 24 tangent bytes (zeros without a stream)  rigid declaration
//   "Skinned Old" 44  the 44-byte 'S' vertex                                                  FVF 0x216
//   "Skinned"     56  the 56-byte 'P' vertex                                                  skinned declaration
//   "SkinTangent" 80  the 56-byte vertex, then its 24 tangent bytes                          skinned tangent declaration
#include "gfx/model_pool.h"

#include <cstdio>
#include <cstring>

#include "gfx/ghw.h"

namespace {

// Indexed by MODEL_LAYOUT_ value, so the rows must keep the order of those constants. The third
// number goes into each buffer pair's table entry and is not the row index: "Skinned Old" is the
// last row but carries 3.
const ModelPoolInfo kPools[MODEL_LAYOUT_COUNT] = {
    {"Segmented1", 32, 1}, {"Segmented2", 40, 1},  {"SegTangent", 64, 2},
    {"Skinned", 56, 4},    {"SkinTangent", 80, 5}, {"Skinned Old", 44, 3},
};

// Work lists by memory pool and layout, filled by model_AssignPools and emptied again by
// model_BuildPools. They hold borrowed model pointers.
std::vector<ModelNode*> g_pools[2][MODEL_LAYOUT_COUNT];
// Owns every pooled buffer pair until model_ReleaseBuffers; the bindings in the models only point
// at these buffers.
std::vector<ModelBufferPair> g_table;
uint32_t g_decl[3];  // rigid, skinned, skinned tangent
GDynamicVB g_skinVB;
GDynamicIB g_skinIB;

// Gives an FVF code or a declaration handle, depending on the layout. The handles are read when a
// model is bound, so model_SetDeclarations has to run before the pools are built.
uint32_t formatOf(int32_t layout) {
    switch (layout) {
    case MODEL_LAYOUT_SEGMENTED1: return 0x112;
    case MODEL_LAYOUT_SEGMENTED2: return 0x212;
    case MODEL_LAYOUT_SEGTANGENT: return g_decl[0];
    case MODEL_LAYOUT_SKINNED: return g_decl[1];
    case MODEL_LAYOUT_SKINTANGENT: return g_decl[2];
    default: return 0x216;
    }
}

// The old skinned layout stays in system memory whatever the mode. The other layouts follow the
// mode, and the software "Skinned" buffer is the only one created without the write-only flag.
void usageOf(int32_t layout, int32_t mode, uint32_t* usage, uint32_t* pool) {
    if (layout == MODEL_LAYOUT_SKINNED_OLD) {
        *usage = GFXUSAGE_WRITEONLY | GFXUSAGE_SOFTWAREPROCESSING;
        *pool = GFXPOOL_SYSTEMMEM;
    } else if (mode == MODEL_MODE_HARDWARE) {
        *usage = GFXUSAGE_WRITEONLY;
        *pool = GFXPOOL_DEFAULT;
    } else {
        *usage = layout == MODEL_LAYOUT_SKINNED ? GFXUSAGE_SOFTWAREPROCESSING
                                                : GFXUSAGE_WRITEONLY | GFXUSAGE_SOFTWAREPROCESSING;
        *pool = GFXPOOL_SYSTEMMEM;
    }
}

// Writes a model's vertices in the pool's layout.
void writeVertices(const ModelNode* m, int32_t layout, uint8_t* out) {
    const int32_t stride = kPools[layout].stride;
    const uint8_t* src = m->vertices;
    const bool tangent = layout == MODEL_LAYOUT_SEGTANGENT || layout == MODEL_LAYOUT_SKINTANGENT;
    // One block copy is enough only when the source vertex already has the pool's size.
    // "Segmented1" takes the loop instead, keeping 32 of every 40 source bytes.
    if (!tangent && stride == m->vertexSize) {
        std::memcpy(out, src, size_t(m->vertexCount) * size_t(stride));
        return;
    }
    // A tangent layout takes the whole source vertex and appends the tangent after it: 40 + 24 =
    // 64 bytes for rigid, 56 + 24 = 80 for skinned. The stride must equal that sum.
    const int32_t copy = tangent ? m->vertexSize : stride;
    const uint8_t* tan = m->tangents ? m->tangents + MODEL_TANGENT_HEAD : nullptr;
    for (int32_t i = 0; i < m->vertexCount; ++i, src += m->vertexSize, out += stride) {
        std::memcpy(out, src, size_t(copy));
        if (!tangent) continue;
        if (tan) std::memcpy(out + copy, tan + i * MODEL_TANGENT_SIZE, MODEL_TANGENT_SIZE);
        else std::memset(out + copy, 0, MODEL_TANGENT_SIZE);
    }
}

// One builder: packs the pool's models into buffer pairs of at most 32766 vertices.
void buildPool(std::vector<ModelNode*>& pool, int32_t layout, int32_t mode) {
    GfxDevice* dev = ghw_GetDevice();
    const ModelPoolInfo& info = kPools[layout];
    uint32_t usage = 0, memPool = 0;
    usageOf(layout, mode, &usage, &memPool);
    size_t head = 0;
    while (head < pool.size()) {
        ModelNode* big = pool[head];
        // A model that can't go into any buffer is stepped over here. Without this the packing
        // loop below would take nothing and head would never advance.
        if (big->vertexCount > MODEL_POOL_MAX_VERTICES || big->vertexCount == 0) {
            if (big->vertexCount) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "model_BuildPools: \"%.31s\" has %d vertices, more than %d: not drawn\n", big->name,
                              big->vertexCount, MODEL_POOL_MAX_VERTICES);
                ghw_Log(line);
            }
            ++head;
            continue;
        }
        std::vector<ModelNode*> taken;
        int64_t vertices = 0, indices = 0;
        // Packs greedily in list order and stops at the first model that doesn't fit. With 20000,
        // 10000 and 5000 vertices the first two share a pair (30000) and the third opens the next,
        // since 35000 exceeds the limit. An empty or oversized model also ends the run and is
        // handled by the check above on the next round.
        while (head < pool.size() && pool[head]->vertexCount > 0 &&
               vertices + pool[head]->vertexCount <= MODEL_POOL_MAX_VERTICES) {
            ModelNode* m = pool[head++];
            m->hasBuffers = 1;
            vertices += m->vertexCount;
            // indexTotal sizes the index buffer, so it must cover everything model_WriteIndices
            // later writes for the model; that copy has no bounds check.
            indices += m->indexTotal;
            taken.push_back(m);
        }
        GfxVertexBuffer* vb = nullptr;
        GfxIndexBuffer* ib = nullptr;
        const uint32_t vbBytes = uint32_t(vertices * info.stride);
        // Indices are 16 bits each. A run without indices still asks for 2 bytes, so a zero-sized
        // buffer is never requested.
        const uint32_t ibBytes = uint32_t(indices > 0 ? indices * 2 : 2);
        if (!dev || dev->CreateVertexBuffer(vbBytes, usage, 0, memPool, &vb) != GFX_OK ||
            dev->CreateIndexBuffer(ibBytes, usage, GFXFMT_INDEX16, memPool, &ib) != GFX_OK) {
            // The vertex buffer may exist although the index buffer failed, and it isn't in the
            // table yet, so it is released here. Clearing hasBuffers lets model_AssignPools pick
            // these models up again on a later call. The rest of this pool is left unbuilt.
            if (dev && vb) dev->Release(vb);
            for (ModelNode* m : taken) m->hasBuffers = 0;
            return;
        }
        // Recorded before the locks, so model_ReleaseBuffers frees the pair even if a lock fails.
        g_table.push_back(
            {vb, ib, int32_t(vbBytes), int32_t(ibBytes), mode == MODEL_MODE_HARDWARE ? 1 : 0, info.tableLayout});
        void* vdata = nullptr;
        void* idata = nullptr;
        const bool vLocked = dev->LockVertexBuffer(vb, 0, 0, &vdata, 0) == GFX_OK;
        const bool iLocked = dev->LockIndexBuffer(ib, 0, 0, &idata, 0) == GFX_OK;
        if (vLocked && iLocked) {
            // vpos counts vertices and ipos counts indices, not bytes. After a first model with
            // 100 vertices and 300 indices, the second is bound at base vertex 100 and first index
            // 300. Indices are copied unchanged, relative to their own model, so drawing depends
            // on that base vertex.
            int32_t vpos = 0, ipos = 0;
            for (ModelNode* m : taken) {
                writeVertices(m, layout, static_cast<uint8_t*>(vdata) + size_t(vpos) * size_t(info.stride));
                int32_t n = 0;
                model_WriteIndices(m, static_cast<uint16_t*>(idata) + ipos, &n);
                model_SetBinding(m, vb, vpos, ib, ipos, info.stride, formatOf(layout), mode);
                vpos += m->vertexCount;
                ipos += n;
            }
        }
        if (vLocked) dev->UnlockVertexBuffer(vb);
        if (iLocked) dev->UnlockIndexBuffer(ib);
    }
}

}  // namespace

const std::vector<ModelBufferPair>& model_BufferPairs() { return g_table; }

void model_SetDeclarations(uint32_t rigid, uint32_t skinned, uint32_t skinTangent) {
    g_decl[0] = rigid;
    g_decl[1] = skinned;
    g_decl[2] = skinTangent;
}

// Tangents count only with hardware transform and lighting, and they take precedence over
// twoLayer. The old skinned kind ignores them.
int32_t model_LayoutOf(const ModelNode* m) {
    const bool tangent = m->tangents && model_State.caps.hwTnL;
    switch (m->kind) {
    case MODEL_KIND_SKINNED: return tangent ? MODEL_LAYOUT_SKINTANGENT : MODEL_LAYOUT_SKINNED;
    case MODEL_KIND_SKINNED_OLD: return MODEL_LAYOUT_SKINNED_OLD;
    default: return tangent ? MODEL_LAYOUT_SEGTANGENT : m->twoLayer ? MODEL_LAYOUT_SEGMENTED2 : MODEL_LAYOUT_SEGMENTED1;
    }
}

// Queues each model that has no buffers yet and isn't excluded. A model whose two modes differ
// goes into both pools and gets two copies; with equal modes it is queued once, and
// model_SetBinding fills both slots from that copy. A mode that is neither software nor hardware
// queues nothing.
void model_AssignPools() {
    for (ModelNode* m = model_State.list; m; m = m->next) {
        if (m->hasBuffers || m->excludeBuffers) continue;
        const int32_t layout = model_LayoutOf(m);
        auto poolOf = [&](int32_t mode) -> std::vector<ModelNode*>* {
            if (mode == MODEL_MODE_SOFTWARE) return &g_pools[MODEL_POOL_SYS][layout];
            if (mode == MODEL_MODE_HARDWARE) return &g_pools[MODEL_POOL_VID][layout];
            return nullptr;
        };
        if (auto* p = poolOf(m->secondaryMode)) p->push_back(m);
        if (m->primaryMode != m->secondaryMode)
            if (auto* p = poolOf(m->primaryMode)) p->push_back(m);
    }
}

void model_BuildSegmented1(std::vector<ModelNode*>& pool, int32_t mode) {
    buildPool(pool, MODEL_LAYOUT_SEGMENTED1, mode);
}
void model_BuildSegmented2(std::vector<ModelNode*>& pool, int32_t mode) {
    buildPool(pool, MODEL_LAYOUT_SEGMENTED2, mode);
}
void model_BuildSegTangent(std::vector<ModelNode*>& pool, int32_t mode) {
    buildPool(pool, MODEL_LAYOUT_SEGTANGENT, mode);
}
void model_BuildSkinned(std::vector<ModelNode*>& pool, int32_t mode) { buildPool(pool, MODEL_LAYOUT_SKINNED, mode); }
void model_BuildSkinTangent(std::vector<ModelNode*>& pool, int32_t mode) {
    buildPool(pool, MODEL_LAYOUT_SKINTANGENT, mode);
}
void model_BuildSkinnedOld(std::vector<ModelNode*>& pool, int32_t mode) {
    buildPool(pool, MODEL_LAYOUT_SKINNED_OLD, mode);
}

void model_BuildPools() {
    model_AssignPools();
    for (int32_t p : {MODEL_POOL_VID, MODEL_POOL_SYS}) {
        const int32_t mode = p == MODEL_POOL_VID ? MODEL_MODE_HARDWARE : MODEL_MODE_SOFTWARE;
        model_BuildSegmented1(g_pools[p][MODEL_LAYOUT_SEGMENTED1], mode);
        model_BuildSegmented2(g_pools[p][MODEL_LAYOUT_SEGMENTED2], mode);
        model_BuildSegTangent(g_pools[p][MODEL_LAYOUT_SEGTANGENT], mode);
        model_BuildSkinned(g_pools[p][MODEL_LAYOUT_SKINNED], mode);
        model_BuildSkinTangent(g_pools[p][MODEL_LAYOUT_SKINTANGENT], mode);
        model_BuildSkinnedOld(g_pools[p][MODEL_LAYOUT_SKINNED_OLD], mode);
        // The lists outlive the call, so leftovers would be packed a second time by the next
        // build.
        for (auto& pool : g_pools[p]) pool.clear();
    }
}

// Concatenates the indices of each render model in order, its batches first and then its extras.
// With a null dest it only counts. The total is returned and also stored in count when that is
// given.
int32_t model_WriteIndices(const ModelNode* model, uint16_t* dest, int32_t* count) {
    int32_t n = 0;
    auto copy = [&](const uint8_t* indices, int32_t k) {
        if (dest && k) std::memcpy(dest + n, indices, size_t(k) * 2);
        n += k;
    };
    for (int32_t l = 0; l < model->renderModelCount; ++l) {
        const RenderModel* rm = model->renderModels[l];
        for (const IndexBatch& b : rm->batchStore) copy(b.indices, b.indexCount);
        for (int32_t e = 0; e < rm->extraCount; ++e) copy(rm->extras[e].indices, rm->extras[e].indexCount);
    }
    if (count) *count = n;
    return n;
}

// Called once per copy of a model: the mode decides whether the primary slot (0), the secondary
// slot (1) or both receive it. Format and source vertices are shared by the two slots, which works
// because a model has the same layout in either pool.
void model_SetBinding(ModelNode* model, GfxVertexBuffer* vb, int32_t baseVertex, GfxIndexBuffer* ib, int32_t firstIndex,
                      int32_t stride, uint32_t format, int32_t mode) {
    const VBSlot slot = {vb, ib, baseVertex, firstIndex, stride, mode == MODEL_MODE_SOFTWARE ? 1 : 0};
    if (model->primaryMode == mode) model->binding.slot[0] = slot;
    if (model->secondaryMode == mode) model->binding.slot[1] = slot;
    model->binding.format = format;
    model->binding.vertices = model->vertices;
}

// Sizes the dynamic skinning buffers for the largest counts recorded in model_State, with a floor
// for vertices. The index buffer is created only when some indices are needed. A failure there
// gives -1; otherwise the vertex buffer's result is returned.
int32_t model_CreateSkinBuffers() {
    const int32_t vertices =
        model_State.maxSkinVertices > MODEL_SKIN_MIN_VERTICES ? model_State.maxSkinVertices : MODEL_SKIN_MIN_VERTICES;
    int32_t r = g_skinVB.Create(MODEL_SKIN_FVF, MODEL_SKIN_STRIDE, vertices);
    if (model_State.maxSkinIndices > 0 && g_skinIB.Create(model_State.maxSkinIndices) != 0) r = -1;
    return r;
}

GDynamicVB& model_SkinVB() { return g_skinVB; }
GDynamicIB& model_SkinIB() { return g_skinIB; }

void model_ReleaseBuffers() {
    GfxDevice* dev = ghw_GetDevice();
    // Newest pair first, index buffer before vertex buffer. Without a device nothing is released
    // one by one and the table is simply emptied.
    for (auto it = g_table.rbegin(); it != g_table.rend() && dev; ++it) {
        dev->Release(it->ib);
        dev->Release(it->vb);
    }
    g_table.clear();
    g_skinVB.Release();
    g_skinIB.Release();
}
