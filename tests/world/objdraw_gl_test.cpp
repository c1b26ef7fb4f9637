// Object drawing on the headless GL device: objects drawn through their visual classes light the
// pixels their places put them at, broken parts are left out where the class hides them, a manned
// gun's turned turret covers new pixels, and the null device records the same draws.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "render/world_pass.h"
#include "sample_wrecks.h"
#include "shot_scene.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t W = 64, H = 48;

std::vector<uint8_t> g_modelBytes;
int32_t readModel(ModelNode* node, const char*) { return model_ReadMemory(node, g_modelBytes.data(), g_modelBytes.size()); }

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
};

// The sample five-part box model drawn once per object through `draw`, the camera 5 units back
// along world x.
Frame drawObjects(GfxBackend backend, DrawFn draw, const std::vector<DCB*>& objects) {
    Frame f;
    fixtures::ShotDevice device(backend, W, H);
    EXPECT_TRUE(device.ok());
    if (!device.ok()) return f;
    g_modelBytes = fixtures::mdl_Write(fixtures::sampleWreckModel());
    model_SetReader(readModel);
    r3d_MissionInit(100.0f);
    model_InitSystem(0x6);
    ModelNode* node = model_Load("SAMPLEWRECK", nullptr);
    EXPECT_NE(nullptr, node);
    if (!node) return f;
    model_CreateBuffers();
    model_BuildMaterials();
    fixtures::shot_SetScene(W, H, 5.0f);
    math_InitSinTable();
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    for (DCB* o : objects) {
        o->model = node;
        draw(node->renderModels[0], nullptr, o, 0);
    }
    r3d_FlushTranslucent();
    int32_t triangles = 0, vertices = 0;
    r3d_GetFrameStats(&triangles, &vertices, &f.draws);
    ghw_EndScene();
    f.pixels.assign(size_t(W) * H, 0);
    if (backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, f.pixels.data(), int32_t(f.pixels.size()), 1);
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    model_SetReader(nullptr);
    return f;
}

DCB at(int32_t x, int32_t y) {
    DCB o{};
    o.pos[0] = x * kUnit, o.pos[1] = y * kUnit;
    return o;
}

std::array<int32_t, 2> litHalves(const Frame& f) {
    std::array<int32_t, 2> n{0, 0};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) n[x < W / 2 ? 0 : 1] += (f.pixels[size_t(y) * W + x] & 0xFFFFFF) != 0;
    return n;
}

int32_t changed(const Frame& a, const Frame& b) {
    int32_t n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return n;
}

TEST(ObjectDrawGl, ClassesPlaceAndHideTheirParts) {
    render_HiddenCells = 0;
    // World +y is the renderer's -x: an object at y = +2 shows on the left half.
    DCB whole = at(0, 2);
    DCB broken = at(0, 2);
    broken.broken_parts2 = 0x1E;  // every part but the body
    const Frame generic = drawObjects(GFX_BACKEND_GL, objdraw_GenericDraw, {&whole});
    const Frame building = drawObjects(GFX_BACKEND_GL, objdraw_bldg_draw, {&broken});
    const auto g = litHalves(generic), b = litHalves(building);
    EXPECT_GT(g[0], 10);
    EXPECT_EQ(0, g[1]);
    EXPECT_GT(b[0], 10);
    EXPECT_EQ(0, b[1]);
    EXPECT_GT(generic.draws, building.draws);  // the broken parts are not drawn

    // The same draws on the null device.
    EXPECT_EQ(generic.draws, drawObjects(GFX_BACKEND_NULL, objdraw_GenericDraw, {&whole}).draws);
    EXPECT_EQ(building.draws, drawObjects(GFX_BACKEND_NULL, objdraw_bldg_draw, {&broken}).draws);
}

TEST(ObjectDrawGl, AMannedGunTurnsItsTurret) {
    render_HiddenCells = 0;
    DCB gun = at(0, 0), gunner{};
    const Frame idle = drawObjects(GFX_BACKEND_GL, objdraw_ewpn_draw, {&gun});
    gun.rider = &gunner;
    gunner.riding = &gun;
    gunner.yaw = 0x40000000;  // a quarter turn from the gun
    const Frame turned = drawObjects(GFX_BACKEND_GL, objdraw_ewpn_draw, {&gun});
    EXPECT_GT(changed(idle, turned), 10);
    gunner.riding = nullptr;  // the gunner left: the gun is drawn as before
    const Frame left = drawObjects(GFX_BACKEND_GL, objdraw_ewpn_draw, {&gun});
    EXPECT_EQ(nullptr, gun.rider);
    EXPECT_EQ(0, changed(idle, left));
}

}  // namespace
