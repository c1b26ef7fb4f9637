// The shared scene of the model and person shots.
#include "shot_scene.h"

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"

namespace fixtures {

// The view matrix is an identity rotation with the distance in its translation row, so a point at
// the origin lands that far in front of the camera.
void shot_SetScene(int width, int height, float distance) {
    MatrixF view{};
    for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
    view.m[3][2] = distance;
    r3d_SetViewport(0, 0, width, height);
    r3d_SetCamera(&view, 60.0f);
    SceneLightSetup lights{};
    for (int i = 0; i < 3; ++i) lights.sky[i] = lights.ground[i] = 1.0f;
    r3d_SetSceneLights(lights);
    r3d_SetSceneColor(0x404040);
    r3d_SetFog(500.0f, 1000.0f, 0);
    // Without a device the cull mode is skipped, but the r3d state above is set either way.
    if (GfxDevice* d = ghw_GetDevice()) d->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
}

namespace {
const std::vector<uint8_t>* g_modelBytes = nullptr;
// Ignores the requested name and serves the bytes held in g_modelBytes, or returns 0 when none are
// set.
int32_t readShotModel(ModelNode* node, const char*) {
    return g_modelBytes ? model_ReadMemory(node, g_modelBytes->data(), g_modelBytes->size()) : 0;
}
}  // namespace

// The bytes and the reader must be in place before model_Load, which fetches its data through
// them. A failed load returns early with both still installed; shot_FreeModels clears them.
ModelNode* shot_LoadModel(const std::vector<uint8_t>* bytes, int width, int height, float distance) {
    g_modelBytes = bytes;
    model_SetReader(readShotModel);
    r3d_MissionInit(100.0f);
    model_InitSystem(0x6);
    ModelNode* node = model_Load("SHOTMODEL", nullptr);
    if (!node) return nullptr;
    model_CreateBuffers();
    model_BuildMaterials();
    shot_SetScene(width, height, distance);
    math_InitSinTable();
    return node;
}

void shot_FreeModels() {
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    model_SetReader(nullptr);
    g_modelBytes = nullptr;
}

ShotFrame shot_DrawFrame(bool readPixels, int width, int height, const std::function<void()>& draw) {
    ShotFrame f;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    draw();
    // Flushed before the statistics are read, so that queued translucent draws count too.
    r3d_FlushTranslucent();
    int32_t triangles = 0, vertices = 0;
    r3d_GetFrameStats(&triangles, &vertices, &f.draws);
    ghw_EndScene();
    // Without a read-back the pixels stay zero, and shot_LitHalves then gives 0 and 0.
    f.pixels.assign(size_t(width) * height, 0);
    if (readPixels) ghw_GetSnapshot(nullptr, f.pixels.data(), int32_t(f.pixels.size()), 1);
    return f;
}

// An odd width gives its middle column to the right half: width 5 splits into columns 0..1 and
// 2..4. The mask drops alpha, which the clear colour sets.
std::array<int32_t, 2> shot_LitHalves(const ShotFrame& f, int width, int height) {
    std::array<int32_t, 2> n{0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n[x < width / 2 ? 0 : 1] += (f.pixels[size_t(y) * width + x] & 0xFFFFFF) != 0;
    return n;
}

}  // namespace fixtures
