// Render-model blocks of a ".3DI" file: one level of detail each.
//
// Head, 136 bytes: 0 i32 data size; 4 slot data; 8 i32 mesh count; 12 slot meshes; 16 i32 segment
// count (= bones); 20 slot segments; 24 i32 lead count; 28 slot leads; 32..79 read by drawing (34
// i16 frame count, 58 i16 ticks per frame); 80 u32 layout flags (bit 0 skinned layout, bit 1 bone
// records); 84 slot skin head; 88 slot bones; 92 slot matrices; 96 i32 extra-batch count; 100 slot
// extra batches; 104 i32 overlay count; 108 slot overlays; 112 slot kind; 116 skinning path.
//
// Data block, in order:
//   lead records    lead count x 12
//   segments        segment count x 72: 0 slot groups, 4 i32 group count, 8 slot binding,
//                   68 fixed-function byte, 69 shader byte
//   rigid layout    every segment's groups (32 bytes: 0 slot list 1, 4 i32 count 1, 8 slot
//                   list 2, 12 i32 count 2), then for each segment and group its list 1 and
//                   list 2 batches: a 40-byte head (0 i32 mesh index, 4 i32 first index, 8 u16
//                   index count, 12 strip flag, 16 first vertex, 20 vertex range) and the u16
//                   indices
//   skinned layout  a 28-byte skin head (0 slot groups, 4 i32 group count, 8 slot binding), its
//                   groups, then each group's list 1 and list 2 batches: a 48-byte head (as
//                   above; 20 i32 vertex count, 24.. bone numbers, 47 bone count; old 'S' data
//                   holds two i32 bones at 24 and 28) and the u16 indices
//   meshes          mesh count x 152 (16 u32 flags, 20 i16 scaled, 22/23 variant count/slot, 24
//                   u32 colour, 31 three RGB variants, 40 three texture ids, 43 texture id, 44
//                   u32 second colour, 50 effect kind, 56/57 texture modes, 61 companion follows,
//                   channels at 80, 88, 96, 108, slots 116..151)
//   bone records    (layout bit 1) segment count x 92
//   extra batches   count x { 88-byte head (28 slot binding, 48 i32 mesh index, 52 i32 first
//                   index, 56 u16 index count), u16 indices }
//   overlays        count x 232 (128 i32 mesh index, slots 132, 136, 140)
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/bytes.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/model_local.h"

namespace {

// A bounded walk over the data block.
struct Walk {
    uint8_t* data;
    int64_t size;
    int64_t pos = 0;
    uint8_t* take(int64_t count, int64_t bytes) {
        if (count < 0 || count * bytes > size - pos) return nullptr;
        uint8_t* p = data + pos;
        pos += count * bytes;
        return p;
    }
};

// Lays out one batch (head and indices); false when it does not fit or is malformed.
bool takeBatch(Walk& w, IndexBatch& b, bool skinned, bool oldSkin, const RenderModel* rm, const ModelNode* node) {
    const int32_t headSize = skinned ? RMODEL_SKINBATCH_SIZE : RMODEL_BATCH_SIZE;
    b.head = w.take(1, headSize);
    if (!b.head) return false;
    b.indexCount = get_u16le(b.head + 8);
    b.indices = w.take(b.indexCount, 2);
    if (!b.indices && b.indexCount) return false;
    const int32_t mesh = get_i32le(b.head);
    if (mesh < 0 || mesh >= rm->meshCount) return false;
    // Drawing offsets the indices by the batch's first vertex; both stay inside the model.
    const int64_t first = get_i32le(b.head + 16);
    if (first < 0) return false;
    if (b.indexCount && first + model_MaxIndex(b.indices, b.indexCount) >= node->vertexCount) return false;
    if (!skinned) return true;
    if (oldSkin) {
        const uint8_t bone0 = static_cast<uint8_t>(get_i32le(b.head + 24));
        const uint8_t bone1 = static_cast<uint8_t>(get_i32le(b.head + 28));
        b.head[24] = bone0;
        b.head[25] = bone1;
        put_u32le(b.head + 20, get_u32le(b.head + 20) + 1u);  // wraps like the stored word
        b.head[47] = 2;
    }
    b.vertexCount = get_i32le(b.head + 20);
    if (b.vertexCount < 0 || b.vertexCount > node->vertexCount) return false;
    b.boneCount = b.head[47];
    b.bones = b.head + 24;
    if (b.boneCount > RMODEL_MAX_BATCH_BONES) return false;
    for (int32_t k = 0; k < b.boneCount; ++k)
        if (b.bones[k] >= rm->segmentCount) return false;
    return true;
}

// Lays out `count` groups' list heads, then their batches.
bool takeGroups(Walk& w, RenderModel* rm, BatchGroup* groups, int32_t count, bool skinned, bool oldSkin,
                const ModelNode* node) {
    for (int32_t g = 0; g < count; ++g) {
        BatchGroup& grp = groups[g];
        for (int k = 0; k < 2; ++k) {
            grp.count[k] = get_i32le(grp.raw + 4 + 8 * k);
            // every batch takes at least a head: a count beyond that cannot fit
            if (grp.count[k] < 0 || int64_t(grp.count[k]) * RMODEL_BATCH_SIZE > w.size - w.pos) return false;
        }
    }
    for (int32_t g = 0; g < count; ++g)
        for (int k = 0; k < 2; ++k) {
            BatchGroup& grp = groups[g];
            const size_t at = rm->batchStore.size();
            rm->batchStore.resize(at + size_t(grp.count[k]));
            for (int32_t b = 0; b < grp.count[k]; ++b)
                if (!takeBatch(w, rm->batchStore[at + size_t(b)], skinned, oldSkin, rm, node)) return false;
        }
    return true;
}

// Points the groups' lists at the batch store (after it stopped growing).
void linkLists(RenderModel* rm) {
    size_t at = 0;
    auto link = [&](BatchGroup* groups, int32_t count) {
        for (int32_t g = 0; g < count; ++g)
            for (int k = 0; k < 2; ++k) {
                groups[g].list[k] = groups[g].count[k] ? &rm->batchStore[at] : nullptr;
                at += size_t(groups[g].count[k]);
            }
    };
    if (rm->skin) {
        link(rm->skin->groups, rm->skin->groupCount);
    } else {
        for (int32_t s = 0; s < rm->segmentCount; ++s) link(rm->segments[s].groups, rm->segments[s].groupCount);
    }
}

bool layOut(ModelNode* node, RenderModel* rm) {
    const uint8_t* h = rm->head;
    rm->meshCount = get_i32le(h + 8);
    rm->segmentCount = get_i32le(h + 16);
    rm->leadCount = get_i32le(h + 24);
    rm->layoutFlags = get_u32le(h + 80);
    rm->extraCount = get_i32le(h + 96);
    rm->overlayCount = get_i32le(h + 104);
    rm->kind = node->kind;
    put_i32le(rm->head + 112, node->kind);
    if (rm->meshCount < 0 || rm->segmentCount < 0 || rm->segmentCount > RMODEL_MAX_SEGMENTS || rm->leadCount < 0 ||
        rm->extraCount < 0 || rm->overlayCount < 0)
        return false;

    Walk w{rm->data, rm->dataSize};
    rm->leads = w.take(rm->leadCount, RMODEL_LEAD_SIZE);
    uint8_t* segs = w.take(rm->segmentCount, RMODEL_SEGMENT_SIZE);
    if ((!rm->leads && rm->leadCount) || (!segs && rm->segmentCount)) return false;
    if (rm->leadCount == 0) rm->leads = nullptr;
    rm->segmentStore.resize(size_t(rm->segmentCount));
    rm->segments = rm->segmentCount ? rm->segmentStore.data() : nullptr;
    const bool skinned = (rm->layoutFlags & RMODEL_SKINNED) != 0;
    // Segments of the rigid layout, or the skin head, point at the model's binding.
    for (int32_t s = 0; s < rm->segmentCount; ++s)
        rm->segments[s] = ModelSegment{segs + s * RMODEL_SEGMENT_SIZE, nullptr, 0, skinned ? nullptr : &node->binding};

    const bool oldSkin = skinned && node->kind != MODEL_KIND_SKINNED;
    if (skinned) {
        uint8_t* skin = w.take(1, RMODEL_SKINHEAD_SIZE);
        if (!skin) return false;
        const int32_t groups = get_i32le(skin + 4);
        uint8_t* raw = w.take(groups, RMODEL_GROUP_SIZE);
        if (!raw && groups) return false;
        rm->groupStore.resize(size_t(groups));
        for (int32_t g = 0; g < groups; ++g) rm->groupStore[size_t(g)].raw = raw + g * RMODEL_GROUP_SIZE;
        rm->skinStore = SkinHead{skin, groups ? rm->groupStore.data() : nullptr, groups, &node->binding};
        rm->skin = &rm->skinStore;
        if (!takeGroups(w, rm, rm->skin->groups, groups, true, oldSkin, node)) return false;
    } else {
        size_t total = 0;
        for (int32_t s = 0; s < rm->segmentCount; ++s) {
            const int32_t groups = get_i32le(rm->segments[s].raw + 4);
            if (groups < 0 || int64_t(groups) * RMODEL_GROUP_SIZE > w.size - w.pos) return false;
            rm->segments[s].groupCount = groups;
            total += size_t(groups);
        }
        uint8_t* raw = w.take(int64_t(total), RMODEL_GROUP_SIZE);
        if (!raw && total) return false;
        rm->groupStore.resize(total);
        for (size_t g = 0; g < total; ++g) rm->groupStore[g].raw = raw + g * RMODEL_GROUP_SIZE;
        size_t at = 0;
        for (int32_t s = 0; s < rm->segmentCount; ++s) {
            rm->segments[s].groups = rm->segments[s].groupCount ? &rm->groupStore[at] : nullptr;
            at += size_t(rm->segments[s].groupCount);
        }
        if (!takeGroups(w, rm, rm->groupStore.data(), int32_t(total), false, false, node)) return false;
    }
    linkLists(rm);

    uint8_t* meshes = w.take(rm->meshCount, RMODEL_MESH_SIZE);
    if (!meshes && rm->meshCount) return false;
    rm->meshStore.resize(size_t(rm->meshCount));
    rm->meshes = rm->meshCount ? rm->meshStore.data() : nullptr;
    for (int32_t m = 0; m < rm->meshCount; ++m) rm->meshes[m].raw = meshes + m * RMODEL_MESH_SIZE;
    // A mesh marked as followed by its companion record must have one.
    for (int32_t m = 0; m < rm->meshCount; ++m)
        if (rm->meshes[m].raw[61] && m + 1 >= rm->meshCount) return false;

    if (rm->layoutFlags & RMODEL_HAS_BONES) {
        rm->bones = w.take(rm->segmentCount, RMODEL_BONE_SIZE);
        if (!rm->bones && rm->segmentCount) return false;
        if (!rm->segmentCount) rm->bones = nullptr;
    }

    if (int64_t(rm->extraCount) * RMODEL_EXTRA_SIZE > w.size - w.pos) return false;
    rm->extraStore.resize(size_t(rm->extraCount));
    rm->extras = rm->extraCount ? rm->extraStore.data() : nullptr;
    for (int32_t e = 0; e < rm->extraCount; ++e) {
        ExtraBatch& x = rm->extras[e];
        x.head = w.take(1, RMODEL_EXTRA_SIZE);
        if (!x.head) return false;
        x.indexCount = get_u16le(x.head + 56);
        x.indices = w.take(x.indexCount, 2);
        if (!x.indices && x.indexCount) return false;
        const int32_t mesh = get_i32le(x.head + 48);
        if (mesh < 0 || mesh >= rm->meshCount) return false;
        if (x.indexCount && model_MaxIndex(x.indices, x.indexCount) >= node->vertexCount) return false;
        x.mesh = &rm->meshes[mesh];
        x.binding = &node->binding;
    }

    uint8_t* overlays = w.take(rm->overlayCount, RMODEL_OVERLAY_SIZE);
    if (!overlays && rm->overlayCount) return false;
    rm->overlayStore.resize(size_t(rm->overlayCount));
    rm->overlays = rm->overlayCount ? rm->overlayStore.data() : nullptr;
    for (int32_t o = 0; o < rm->overlayCount; ++o) {
        MeshOverlay& ov = rm->overlays[o];
        ov.raw = overlays + o * RMODEL_OVERLAY_SIZE;
        const int32_t mesh = get_i32le(ov.raw + 128);
        if (mesh < 0 || mesh >= rm->meshCount) return false;
        ov.mesh = &rm->meshes[mesh];
    }
    return true;
}

// Numbers every batch in the model's index run and resolves its mesh.
void numberBatches(ModelNode* node, RenderModel* rm) {
    const bool skinned = rm->skin != nullptr;
    auto number = [&](uint8_t* head, int32_t& first, int32_t count) {
        first = node->indexTotal;
        put_i32le(head + 4, first);
        node->indexTotal += count;
    };
    for (IndexBatch& b : rm->batchStore) {
        b.mesh = &rm->meshes[get_i32le(b.head)];
        number(b.head, b.firstIndex, b.indexCount);
        if (skinned) {
            if (b.vertexCount > model_State.maxSkinVertices) model_State.maxSkinVertices = b.vertexCount;
            if (b.indexCount > model_State.maxSkinIndices) model_State.maxSkinIndices = b.indexCount;
        }
    }
    for (int32_t e = 0; e < rm->extraCount; ++e)
        number(rm->extras[e].head, rm->extras[e].firstIndex, rm->extras[e].indexCount);
}

// Scaled value, colour variant and texture record of every mesh.
void prepareMeshes(const ModelNode* node, RenderModel* rm) {
    const int32_t v = model_ColorVariant();
    for (int32_t m = 0; m < rm->meshCount; ++m) {
        ModelMesh& mesh = rm->meshes[m];
        uint8_t* r = mesh.raw;
        if (get_u32le(r + 16) & 0x10)
            put_i16le(r + 20, static_cast<int16_t>(static_cast<float>(get_i16le(r + 20)) * 0.62f));
        int32_t id = -1;
        if (r[56] == 2) {
            id = r[40 + v];
        } else if (r[57] == 2) {
            id = r[43];
        }
        const uint8_t* rgb = r + 31 + 3 * v;
        put_u32le(r + 24, uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
        mesh.texture = nullptr;
        for (int32_t t = 0; id >= 0 && t < node->textureCount; ++t)
            if (get_i16le(node->textures + t * MODEL_TEXREC_SIZE + 36) == id) {
                mesh.texture = node->textures + t * MODEL_TEXREC_SIZE;
                break;
            }
    }
}

void growExtent(ModelSegmentExtent& e, const float p[3]) {
    for (int a = 0; a < 3; ++a) {
        e.lo[a] = e.any ? std::min(e.lo[a], p[a]) : p[a];
        e.hi[a] = e.any ? std::max(e.hi[a], p[a]) : p[a];
    }
    e.any = true;
}

// The extent of segment `s`, its farthest child found among `info`'s `parts` parts.
ModelSegmentExtent measureSegment(const ModelNode* node, const RenderModel* rm, int32_t s, const ModelPartInfo* info,
                                  int32_t parts) {
    ModelSegmentExtent e{{0, 0, 0}, {0, 0, 0}, false, -1};
    const ModelSegment& seg = rm->segments[s];
    if (node->vertices && node->vertexSize >= 12 && seg.groups) {
        for (int32_t g = 0; g < seg.groupCount; ++g) {
            for (int l = 0; l < 2; ++l) {
                const BatchGroup& group = seg.groups[g];
                if (!group.list[l]) continue;
                for (int32_t k = 0; k < group.count[l]; ++k) {
                    const uint8_t* head = group.list[l][k].head;
                    if (!head) continue;
                    const int64_t first = get_i32le(head + 16), last = first + int64_t(get_i32le(head + 20));
                    if (first < 0 || last < first || last >= node->vertexCount) continue;
                    for (int64_t v = first; v <= last; ++v) {
                        const uint8_t* at = node->vertices + v * node->vertexSize;
                        const float p[3] = {get_f32le(at), get_f32le(at + 4), get_f32le(at + 8)};
                        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) growExtent(e, p);
                    }
                }
            }
        }
    }
    float far = -1.0f;
    for (int32_t c = s + 1; c < parts; ++c) {
        if (info[c].parent != s) continue;
        float d = 0;
        for (int a = 0; a < 3; ++a) d += (info[c].pivot[a] - info[s].pivot[a]) * (info[c].pivot[a] - info[s].pivot[a]);
        if (d > far) far = d, e.farChild = c;
    }
    return e;
}

}  // namespace

ModelSegmentExtent model_SegmentExtent(const ModelNode* node, const RenderModel* rm, int32_t s) {
    if (!node || !rm || s < 0 || s >= rm->segmentCount || !rm->segments) return ModelSegmentExtent{{}, {}, false, -1};
    if (rm->extentStore.size() == size_t(rm->segmentCount)) return rm->extentStore[size_t(s)];
    ModelPartInfo info[MODEL_MAX_BONES];
    return measureSegment(node, rm, s, info, model_GetParts(rm, info, MODEL_MAX_BONES));
}

void model_MeasureSegments(const ModelNode* node, RenderModel* rm) {
    if (!node || !rm) return;
    rm->extentStore.clear();
    if (rm->segmentCount <= 0 || !rm->segments) return;
    ModelPartInfo info[MODEL_MAX_BONES];
    const int32_t parts = model_GetParts(rm, info, MODEL_MAX_BONES);
    rm->extentStore.resize(size_t(rm->segmentCount));
    for (int32_t s = 0; s < rm->segmentCount; ++s)
        rm->extentStore[size_t(s)] = measureSegment(node, rm, s, info, parts);
}

RenderModel* model_ReadRenderModel(ModelNode* node, ModelInput& in) {
    auto* rm = new (std::nothrow) RenderModel{};
    if (!rm) return nullptr;
    const int32_t size = in.read(rm->head, RMODEL_HEAD_SIZE) ? get_i32le(rm->head) : -1;
    if (size < 0 || size > in.remaining()) {
        delete rm;
        return nullptr;
    }
    if (size) {
        rm->data = static_cast<uint8_t*>(model_HeapAlloc(size, "GPM RModel"));
        if (!rm->data || !in.read(rm->data, size)) {
            model_FreeRenderModel(rm);
            return nullptr;
        }
    }
    rm->dataSize = size;
    node->checksumRender = model_ByteSum(rm->data, size);
    if (!layOut(node, rm)) {
        model_FreeRenderModel(rm);
        return nullptr;
    }
    numberBatches(node, rm);
    prepareMeshes(node, rm);
    model_MeasureSegments(node, rm);
    return rm;
}

void model_FreeRenderModel(RenderModel* rm) {
    if (!rm) return;
    model_HeapFree(rm->data);
    delete rm;
}
