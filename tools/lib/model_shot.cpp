/*
 * Draws one model into an offscreen frame and hands back its pixels and draw counts. ShotDevice
 * sets up the window and device once; each Render then loads the model, creates its buffers and
 * materials, sets the camera and clock, draws, reads the frame and empties the model system again.
 * The clock, skinning and variant settings are shared by the whole process, so shots have to run
 * one after another. shot_Render wraps one shot in a device of its own.
 */
#include "model_shot.h"

#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/imagefile.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "platform/window.h"
#include "render/skin.h"

namespace fixtures {

namespace {

uint32_t gShotClock = 0;

void blend(const void* in, void* out, int32_t count, const float (*bones)[16], int32_t boneCount) {
    render_BlendSkinnedVertices(static_cast<const SkinnedVertexIn*>(in), static_cast<SkinnedVertexOut*>(out), count,
                                bones, boneCount);
}

void setScene(const ShotOptions& o) {
    shot_SetScene(o.width, o.height, o.distance);
    gShotClock = o.clockMs;
    model_SetClockSource([] { return gShotClock; });
}

void drawModel(ModelNode* node, const ShotOptions& o, ShotResult* r) {
    RenderModel* rm = node->renderModels[o.level];
    // At least one matrix is made, so pose.data() points at a valid identity even for a model with
    // no segments.
    std::vector<MatrixF> pose(size_t(rm->segmentCount > 0 ? rm->segmentCount : 1), MatrixF{});
    for (MatrixF& m : pose)
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    if (node->kind == MODEL_KIND_SEGMENTED) model_Draw(rm, pose.data());
    else model_DrawRenderModel(rm, pose.data());
    // Queued translucent draws have to be issued before the counts are read and the scene ends, or
    // they would be missing from the figures and the frame.
    r3d_FlushTranslucent();
    int32_t triangles = 0, vertices = 0, draws = 0;
    r3d_GetFrameStats(&triangles, &vertices, &draws);
    r->draws = draws;
    r->triangles = triangles;
    ghw_EndScene();
    // The null device skips the read-back, which leaves this zeroed frame as the result.
    r->pixels.assign(size_t(o.width) * size_t(o.height), 0);
    if (o.backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, r->pixels.data(), int32_t(r->pixels.size()), 1);
}

}  // namespace

ShotDevice::ShotDevice(GfxBackend backend, int32_t width, int32_t height)
    : backend_(backend), width_(width), height_(height) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return;
    gfx_SetDefaultBackend(backend);
    ghw_InstallObjectHooks();
    // The null device draws nowhere: its window opens no display and no GL driver.
    if (backend == GFX_BACKEND_NULL)
        window_ = plat_WindowCreate("model_shot", 0, 0, width, height, PLAT_WINDOW_HEADLESS);
    else if (plat_VideoStart()) window_ = plat_WindowCreate("model_shot", 0, 0, width, height, PLAT_WINDOW_HIDDEN);
    if (!window_ || ghw_Init() != 0) return;
    // The destructor shuts down only when ok_ is set, so a failed device creation undoes ghw_Init
    // here; the window is still left to the destructor.
    if (ghw_CreateDevice(nullptr, window_, 0, width, height, 1, 1, 3, 0) != 0) {
        ghw_Shutdown();
        return;
    }
    ok_ = true;
}

ShotDevice::~ShotDevice() {
    // The device was created on the window, so it goes first.
    if (ok_) {
        ghw_DestroyDevice();
        ghw_Shutdown();
    }
    if (window_) plat_WindowDestroy(window_);
}

bool ShotDevice::Render(const ShotOptions& o, ShotResult* r) {
    *r = ShotResult{};
    if (!ok_ || o.backend != backend_ || o.width != width_ || o.height != height_) {
        r->error = "no device";
        return false;
    }
    r3d_MissionInit(100.0f);
    model_SetSkinBlender(blend);
    model_InitSystem(o.switches);
    model_SetColorVariant(o.variant);
    ModelNode* node = model_Load(o.model.c_str(), nullptr);
    bool ok = false;
    if (!node) {
        r->error = "cannot load " + o.model;
    } else if (o.level < 0 || o.level >= node->renderModelCount || !node->renderModels[o.level]) {
        r->error = "no level " + std::to_string(o.level);
    } else {
        model_CreateBuffers();
        model_BuildMaterials();
        setScene(o);
        drawModel(node, o, r);
        ok = true;
    }
    // Reached on failure too: the variant, materials, models and callbacks are put back so that
    // they do not carry over to the next shot on this device.
    model_SetColorVariant(0);
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    model_SetClockSource(nullptr);
    model_SetSkinBlender(nullptr);
    return ok;
}

bool shot_Render(const ShotOptions& o, ShotResult* r) {
    ShotDevice device(o.backend, o.width, o.height);
    if (!device.ok()) {
        *r = ShotResult{};
        r->error = "no device";
        return false;
    }
    return device.Render(o, r);
}

bool shot_WritePcx(const ShotResult& shot, int32_t width, int32_t height, const std::string& path) {
    // The product is taken in 64 bits so that large sizes cannot wrap, and 0x7FFF is the most the
    // 16-bit image fields hold.
    if (int64_t(width) * height != int64_t(shot.pixels.size()) || width > 0x7FFF || height > 0x7FFF) return false;
    ImageRec image{};
    image.width = int16_t(width);
    image.height = int16_t(height);
    image.pixelCount = width * height;
    std::vector<uint32_t> px(shot.pixels);
    // Sets full alpha on the copy only; the caller's shot keeps its zero top byte.
    for (uint32_t& p : px) p |= 0xFF000000u;
    image.pixels = px.data();
    return image_WritePCX(&image, path.c_str()) == 0;
}

}  // namespace fixtures
