// Whole ".3DI" files from memory: refused, or read, then packed into the vertex-buffer pools of
// the null device, given their pass sets, drawn once (segmented levels, with the translucent queue
// flushed; skinned levels by each skinning method, processor blending included) and their
// occluder volumes and footprint computed, so whatever passes the reader's checks is safe to use. Two buildings
// of the model then have their portals linked and walked, and the occlusion test run on each.
// The last byte picks the device capabilities the reader and the pools see.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/model_footprint.h"
#include "gfx/model_material.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "gfx/translucent.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "render/render_state.h"
#include "render/skin.h"
#include "render/visibility.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/tick.h"

namespace {

bool startDevice() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    if (!plat_VideoStart()) return false;
    PlatWindow* window = plat_WindowCreate("fuzz", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
    if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) != 0) return false;
    r3d_MissionInit(100.0f);
    math_InitSinTable();
    ghw_SetLogFile(nullptr);
    if (dcb_AllocArrays() != 1) return false;
    ViewCamera camera{};
    camera.z = 1 << 16;
    camera.viewport_width = 64, camera.viewport_height = 48, camera.right = 63, camera.bottom = 47;
    camera.fov = 90 << 16;
    view_SetupFrustum(&view_State.current, &camera);
    view_State.currentValid = 1;
    env_State.viewdistance = 500 << 16;
    dcb_State.indoorFlags = 2;
    model_SetSkinBlender([](const void* in, void* out, int32_t count, const float(*bones)[16], int32_t boneCount) {
        render_BlendSkinnedVertices(static_cast<const SkinnedVertexIn*>(in), static_cast<SkinnedVertexOut*>(out), count,
                                    bones, boneCount);
    });
    return true;
}

// Builds the passes of the model, draws every segmented level once at the identity pose and
// flushes what it queued, then releases the passes and textures again.
void drawOnce(ModelNode* node) {
    model_BuildMeshPasses(node);
    static MatrixF pose[MODEL_MAX_BONES];
    for (MatrixF& m : pose) {
        m = MatrixF{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    }
    for (int32_t l = 0; l < node->renderModelCount; ++l) {
        if (node->kind == MODEL_KIND_SEGMENTED) {
            model_Draw(node->renderModels[l], pose);
            continue;
        }
        // every skinning method the level could be given
        RenderModel* rm = node->renderModels[l];
        const int32_t path = rm ? rm->skinPath : 0;
        for (int32_t method = 1; rm && method <= 3; ++method) {
            rm->skinPath = method;
            model_DrawRenderModel(rm, pose);
        }
        if (rm) rm->skinPath = path;
    }
    r3d_FlushTranslucent();
    model_ClearPassSets();
    model_FreeOverlayMaterials(node);
    ghw_TextureFreeAll();
    for (GTexture*& t : ghw_State.sysTextures) t = nullptr;  // drawing placed the freed textures there
}

// Two buildings of the model a little apart, in view of a camera: their portals linked, the
// visibility built (portal walks from outside and from every cell) and each one occlusion-tested.
void visibilityOnce(ModelNode* node) {
    static ItemDef building{};
    building.category = ITEM_BUILDING;
    building.attributes = 1u << 27;  // the walk sees out of the building
    dcb_ClearAll();
    for (int i = 0; i < 2; ++i) {
        DCB* b = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
        b->def_index = 1;
        b->def = &building;
        b->model = node;
        b->radius = 8 << 16;
        b->pos[0] = (20 << 16) + i * 0x8000;
        b->pos[1] = i * 0x4000;
        math_IdentityFix(&b->matrix);
        for (int k = 0; k < 3; ++k) b->matrix.m[k][3] = b->pos[k];
    }
    render_LinkPortals();
    render_BuildVisibility();
    for (int32_t cell = 1; cell <= VIS_MAX_CELL; ++cell) {
        render_BeginWalk(&dcb_Arrays.decorations[0], cell, false, true, false);
        const float planes[1][4] = {{1, 0, 0, 0}};
        render_VPT(cell, planes, 1);
    }
    for (int32_t i = 0; i < render_State.vis.buildingCount; ++i) {
        DrawListEntry entry = render_State.vis.buildings[i];
        render_TOC(&entry);
    }
    render_ClearPortalLinks();
    dcb_ClearAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = startDevice();
    if (!ready || size > (1u << 20)) return 0;
    const uint8_t caps = size ? data[size - 1] : 0;
    model_State.caps = {caps & 1, (caps >> 1) & 1, (caps >> 2) & 1, (caps >> 3) & 1, (caps >> 6) & 1};
    model_SetColorVariant((caps >> 4) % 3);
    ModelNode* node = new ModelNode{};
    if (model_ReadMemory(node, data, size) == 0) {
        model_State.list = node;
        model_BuildPools();
        model_CreateSkinBuffers();
        drawOnce(node);
        model_ReleaseBuffers();
        model_State.list = nullptr;
        static float side[OCC_MAX_EDGES][4], cap[OCC_MAX_CAPS][4];
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
        const float eyes[2][3] = {{5, 0.5f, 0.25f}, {-3, 7, 1}};
        for (int32_t i = 0; i < node->occluderCount; ++i)
            for (const auto& eye : eyes) {
                int32_t sides = 0, caps = 0;
                model_OccluderPlanes(&node->occluders[i], m, eye, side, &sides, cap, &caps);
                if (sides < 0 || sides > OCC_MAX_EDGES || caps < 0 || caps > OCC_MAX_CAPS) std::abort();
            }
        visibilityOnce(node);
        // The map views' footprint of the occluder faces: never more than asked for.
        static float footprint[64][3][3];
        const int32_t triangles = model_GetFootprint(node, footprint, 64);
        if (triangles < 0 || triangles > 64) std::abort();
        int32_t count = 0;
        if (model_WriteIndices(node, nullptr, &count) != node->indexTotal) std::abort();
    }
    model_ReleaseNode(node);
    delete node;
    model_State.maxSkinVertices = 0;
    model_State.maxSkinIndices = 0;
    return 0;
}
