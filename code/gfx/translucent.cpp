/*
 * Collects translucent model batches during model drawing and later draws them sorted by depth
 * key. Queueing copies the world matrix and samples the animated colour and alpha at once, but
 * keeps only pointers to segment, binding, batch and mesh, so those must stay alive until the
 * flush. The flush sorts indices rather than entries, draws under a pushed render state and
 * restores it. Queue and count are shared by all functions here, without locking.
 */
#include "gfx/translucent.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"

namespace {

// Only the first g_queueCount entries are meaningful; emptying the queue resets the count and
// leaves old pointers behind.
TranslucentEntry g_queue[TRANSLUCENT_MAX];
int32_t g_queueCount = 0;

}  // namespace

void r3d_QueueTranslucent(const ModelSegment* segment, const MatrixF* world, const VBBinding* binding,
                          const IndexBatch* batch, float key, const ModelMesh* meshEnd) {
    if (g_queueCount >= TRANSLUCENT_MAX || !batch || !batch->mesh || !world || !binding) return;
    TranslucentEntry& e = g_queue[g_queueCount];
    e.segment = segment;
    e.world = *world;
    e.binding = binding;
    e.batch = batch;
    e.key = key;
    e.mesh = model_VariantMesh(batch->mesh, meshEnd);
    const uint32_t clock = model_AnimClock();
    e.alpha = model_ChannelScalar(e.mesh->raw + 108, clock);
    e.color = model_ChannelColor(e.mesh->raw + 96, clock);
    ++g_queueCount;
}

// `order` needs room for g_queueCount indices. Keys 5, 9, 5 give 1, 0, 2.
void r3d_TranslucentOrder(int32_t* order) {
    for (int32_t i = 0; i < g_queueCount; ++i) order[i] = i;
    // Largest key first; a stable sort keeps equal keys in queue order.
    std::stable_sort(order, order + g_queueCount, [](int32_t a, int32_t b) { return g_queue[a].key > g_queue[b].key; });
}

void r3d_FlushTranslucent() {
    // Without a device the entries are still dropped, so their pointers cannot linger into a later
    // flush.
    if (g_queueCount == 0 || !ghw_GetDevice()) {
        g_queueCount = 0;
        return;
    }
    std::vector<int32_t> order(static_cast<size_t>(g_queueCount));
    r3d_TranslucentOrder(order.data());

    // A copy of the state in force with colour animation off: the entries carry their own.
    const R3dState current = *r3d_CurState();
    r3d_PushState();
    *r3d_CurState() = current;
    r3d_CurState()->colorAnim = 0;
    r3d_SetShaderConstants();
    const R3dCamera& cam = r3d_Camera();
    const bool multipass = r3d_Caps().multipass != 0;
    for (int32_t idx : order) {
        const TranslucentEntry& e = g_queue[idx];
        const PassSet* normal = static_cast<const PassSet*>(e.mesh->passSet[0]);
        // The first pass decides for the whole batch: a vertex shader there selects slot 1 and
        // shader constants, otherwise slot 0 and the fixed-function world transform.
        const bool shader = normal && normal->pass[0].shader[0] != 0;
        const VBSlot& slot = e.binding->slot[shader ? 1 : 0];
        if (!slot.vb || !slot.ib) continue;
        ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, slot.software ? 1 : 0);
        if (shader) {
            r3d_SetWorldConstants(e.world, cam.viewProj);
            ghw_SetTextureFactor(r3d_LightData().sunFactor);
        } else {
            ghw_GetDevice()->SetTransform(GFXTS_WORLD, r3d_ToGfx(e.world));
        }
        for (int32_t k = 0; k < 3; ++k) {
            const ModelPass* pass = r3d_SetupMeshPass(e.mesh, k);
            if (!pass) continue;
            if (shader) {
                static const float zero[4] = {0, 0, 0, 0};
                ghw_GetDevice()->SetPixelShaderConstant(5, k == 0 ? &r3d_State.colorSrc[6].r : zero, 1);
                // Each pass has its own view-projection, so pass 2 uses depthVP[2]; in a shadow
                // pass all three use depthVP[3].
                if (multipass) r3d_SetWorldConstants(e.world, r3d_State.depthVP[r3d_CurState()->shadowPass ? 3 : k]);
            }
            // These shared sources must hold this entry's queued values before the material is
            // applied.
            r3d_State.scalarSrc[3] = e.alpha;
            r3d_State.colorSrc[4] = e.color;
            r3d_ApplyMeshMaterial(model_CurrentRecord(), pass);
            ghw_GetDevice()->SetStreamSource(0, slot.vb, uint32_t(slot.stride));
            ghw_GetDevice()->SetVertexShader(shader ? pass->shader[0] : e.binding->format);
            model_DrawBatch(slot, *e.batch);
        }
    }
    r3d_PopState();
    GfxMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    ghw_SetTexGen(0, 1, &identity);
    g_queueCount = 0;
    // The loop leaves the last drawn slot's vertex processing mode set, so it is switched back
    // here.
    ghw_GetDevice()->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 0);
}

void r3d_ClearTranslucent() { g_queueCount = 0; }
int32_t r3d_TranslucentCount() { return g_queueCount; }
const TranslucentEntry* r3d_TranslucentEntries() { return g_queue; }
