// The wakes' drawing (see water.h): each ring of the terrain's pool (terrain/wake.h) is drawn as the
// one static wake mesh moved to its centre on the water.
//
// Wake mesh: 9 concentric rings k = 0..8 of 19 vertices j = 0..18 (vertex 19 k + j; vertex 18
// repeats vertex 0), at radius (k + 0.1) x 2.5 units and angle j x 2 pi / 18, diffuse 0xFF606060,
// first texture pair (j x 2/9, k / 4), second (j / 18, k / 8). Indices: for each band k = 0..7 and
// segment j = 0..17 with d = 19 k + j, the triangles (d, d + 19, d + 20) and (d, d + 20, d + 1).
#include <cmath>
#include <cstring>

#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "render/water.h"
#include "terrain/env.h"
#include "terrain/wake.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

// The buffers live from water_BuildWakeMesh to water_ReleaseWakeMesh, the textures and material
// from water_LoadWakeTextures to water_FreeWakeTextures, so either half can be replaced without
// the other. A null pointer means not loaded, and a ring is drawn only when the material and both
// buffers exist.
struct WakeMesh {
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    GTexture* wake = nullptr;
    GTexture* gradient = nullptr;
    GMaterial* material = nullptr;
} g_mesh;

constexpr int kRingVertices = 19;

}  // namespace

void water_WakeMeshVertices(ImmediateVertex* out) {
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < kRingVertices; ++j) {
            // The 0.1 keeps the innermost ring open: radii run from 0.25 units at k = 0 to 20.25
            // at k = 8.
            const float r = (float(k) + 0.1f) * 2.5f;
            const float a = float(j) * 0.34906587f;
            ImmediateVertex& v = out[kRingVertices * k + j];
            v.x = std::sin(a) * r;
            v.y = 0.0f;
            v.z = std::cos(a) * r;
            v.diffuse = 0xFF606060u;
            v.specular = 0;
            // Vertex 18 shares vertex 0's position but has u0 = 4 and u1 = 1 instead of 0, so the
            // last segment carries the textures on across the seam instead of running them
            // backwards.
            v.u0 = float(j) * 0.22222222f;
            v.v0 = float(k) * 0.25f;
            v.u1 = float(j) * 0.055555556f;
            v.v1 = float(k) * 0.125f;
        }
}

void water_WakeMeshIndices(uint16_t* out) {
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 18; ++j) {
            // The largest d is 19 x 7 + 17 = 150, so the highest index, d + 20 = 170, is the last
            // of the 171 vertices.
            const uint16_t d = uint16_t(kRingVertices * k + j);
            const uint16_t tri[6] = {d, uint16_t(d + 19), uint16_t(d + 20), d, uint16_t(d + 20), uint16_t(d + 1)};
            std::memcpy(out, tri, sizeof tri);
            out += 6;
        }
}

void water_BuildWakeMesh() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    // Frees the buffers of an earlier build, whose pointers would otherwise be overwritten and
    // lost.
    water_ReleaseWakeMesh();
    if (dev->CreateVertexBuffer(WATER_WAKE_VERTICES * sizeof(ImmediateVertex), GFXUSAGE_WRITEONLY, R3D_SHARED_FVF,
                                GFXPOOL_DEFAULT, &g_mesh.vb) != GFX_OK)
        g_mesh.vb = nullptr;
    if (dev->CreateIndexBuffer(WATER_WAKE_INDICES * 2, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_DEFAULT,
                               &g_mesh.ib) != GFX_OK)
        g_mesh.ib = nullptr;
    void* data = nullptr;
    if (g_mesh.vb && dev->LockVertexBuffer(g_mesh.vb, 0, 0, &data, 0) == GFX_OK) {
        water_WakeMeshVertices(static_cast<ImmediateVertex*>(data));
        dev->UnlockVertexBuffer(g_mesh.vb);
    }
    if (g_mesh.ib && dev->LockIndexBuffer(g_mesh.ib, 0, 0, &data, 0) == GFX_OK) {
        water_WakeMeshIndices(static_cast<uint16_t*>(data));
        dev->UnlockIndexBuffer(g_mesh.ib);
    }
}

void water_ReleaseWakeMesh() {
    if (GfxDevice* dev = ghw_GetDevice()) {
        if (g_mesh.vb) dev->Release(g_mesh.vb);
        if (g_mesh.ib) dev->Release(g_mesh.ib);
    }
    g_mesh.vb = nullptr;
    g_mesh.ib = nullptr;
}

void water_LoadWakeTextures() {
    water_FreeWakeTextures();
    g_mesh.wake = r3d_LoadTexture("wake5.tga", 0, 0x100000);
    g_mesh.gradient = r3d_LoadTexture("wakegrad.tga", 0, 0x100000);
    // The material needs both textures; if either failed to load it stays null and no ring is
    // drawn.
    if (g_mesh.wake && g_mesh.gradient)
        g_mesh.material = ghw_MaterialCreate2Plain(g_mesh.wake, g_mesh.gradient, 1617, 2);
}

void water_FreeWakeTextures() {
    // The material goes before the two textures it was created from.
    if (g_mesh.material) ghw_MaterialFree(g_mesh.material);
    if (g_mesh.wake) ghw_TextureFree(g_mesh.wake);
    if (g_mesh.gradient) ghw_TextureFree(g_mesh.gradient);
    g_mesh.material = nullptr;
    g_mesh.wake = g_mesh.gradient = nullptr;
}

void water_DrawWakeRing(const WakeRing& ring) {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !g_mesh.material || !g_mesh.vb || !g_mesh.ib) return;
    // The mesh is flat at y = 0, so moving it to the water height lays it in the surface. A centre
    // of (65536, 131072) at height 327680 becomes (-2, 5, 1) in render space.
    const FixVec centre{ring.x, ring.y, env_State.waterHeight};
    Vec3F p;
    math_FixToD3DVector(&p, &centre);
    MatrixF world;
    math_TranslationF(&world, p.x, p.y, p.z);
    r3d_SetWorldMatrix(&world);
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFF);
    GfxMaterial m{};
    m.ambient = {0.4f, 0.4f, 0.4f, 0.0f};
    // The ring's opacity is passed as the diffuse alpha, the one material value that differs
    // between rings.
    m.diffuse = {0.0f, 0.0f, 0.0f, ring.opacity};
    dev->SetMaterial(m);
    ghw_MaterialSelect(g_mesh.material, 0x100000);
    GfxMatrix t{};
    for (int i = 0; i < 4; ++i) t.m[i][i] = 1.0f;
    // Row 2 holds the offset added to 2D texture coordinates. Both scrolls wrap on whole repeats,
    // so no jump shows: u gains 1 in 512 ticks, v loses 12 in 1024. At tick 256 the offsets are
    // 0.5 and -3.
    t.m[2][0] = float(world_State.tickCount & 511) * 0.001953125f;
    t.m[2][1] = float(world_State.tickCount & 1023) * -0.01171875f;
    ghw_SetTexGen(0, 8, &t);
    dev->SetStreamSource(0, g_mesh.vb, sizeof(ImmediateVertex));
    dev->SetIndices(g_mesh.ib, 0);
    dev->SetVertexShader(R3D_SHARED_FVF);
    r3d_DrawIndexed(GFXPT_TRIANGLELIST, 0, WATER_WAKE_VERTICES, 0, WATER_WAKE_INDICES);
    // Takes the scroll off stage 0 again so that later drawing does not inherit it.
    ghw_SetTexGen(0, 1, nullptr);
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
}

void water_DrawWakes() {
    for (const WakeRing& w : wake_State.rings) {
        // Stops at the first free slot, which relies on the pool keeping its used rings together
        // at the front.
        if (!w.inUse) break;
        water_DrawWakeRing(w);
    }
}
