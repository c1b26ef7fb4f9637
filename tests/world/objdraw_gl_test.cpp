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
#include "wreck_scene.h"
#include "units.h"

namespace {

 constexpr int32_t W = 64, H = 48;

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
};

// A device of one backend with the sample five-part box model loaded, the camera 5 units back
// along world x; each frame draws the model once per object through `draw`.
struct Scene {
    GfxBackend backend;
    fixtures::ShotDevice device;
    worldtest::WreckScene wreck;
    explicit Scene(GfxBackend b) : backend(b), device(b, W, H), wreck(W, H) { EXPECT_TRUE(device.ok()); }

    Frame draw(DrawFn fn, const std::vector<DCB*>& objects) {
        Frame f;
        if (!device.ok() || !wreck.node) return f;
        ghw_BeginScene();
        ghw_SetClearColor(0xFF000000);
        ghw_Clear(nullptr, 3);
        r3d_ResetFrameStats();
        for (DCB* o : objects) {
            o->model = wreck.node;
            fn(wreck.node->renderModels[0], nullptr, o, 0);
        }
        r3d_FlushTranslucent();
        int32_t triangles = 0, vertices = 0;
        r3d_GetFrameStats(&triangles, &vertices, &f.draws);
        ghw_EndScene();
        f.pixels.assign(size_t(W) * H, 0);
        if (backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, f.pixels.data(), int32_t(f.pixels.size()), 1);
        return f;
    }
};

DCB at(int32_t x, int32_t y) {
    DCB o{};
    o.pos[0] = x * U, o.pos[1] = y * U;
    return o;
}

std::array<int32_t, 2> litHalves(const Frame& f) { return worldtest::LitHalves(f.pixels, W, H); }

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
    Frame generic, building, genericNull, buildingNull;
    {
        Scene gl(GFX_BACKEND_GL);
        generic = gl.draw(objdraw_GenericDraw, {&whole});
        building = gl.draw(objdraw_bldg_draw, {&broken});
    }
    {
        Scene null(GFX_BACKEND_NULL);
        genericNull = null.draw(objdraw_GenericDraw, {&whole});
        buildingNull = null.draw(objdraw_bldg_draw, {&broken});
    }
    const auto g = litHalves(generic), b = litHalves(building);
    EXPECT_GT(g[0], 10);
    EXPECT_EQ(0, g[1]);
    EXPECT_GT(b[0], 10);
    EXPECT_EQ(0, b[1]);
    EXPECT_GT(generic.draws, building.draws);  // the broken parts are not drawn

    // The same draws on the null device.
    EXPECT_EQ(generic.draws, genericNull.draws);
    EXPECT_EQ(building.draws, buildingNull.draws);
}

TEST(ObjectDrawGl, AMannedGunTurnsItsTurret) {
    render_HiddenCells = 0;
    Scene gl(GFX_BACKEND_GL);
    DCB gun = at(0, 0), gunner{};
    const Frame idle = gl.draw(objdraw_ewpn_draw, {&gun});
    gun.rider = &gunner;
    gunner.riding = &gun;
    gunner.yaw = 0x40000000;  // a quarter turn from the gun
    const Frame turned = gl.draw(objdraw_ewpn_draw, {&gun});
    EXPECT_GT(changed(idle, turned), 10);
    gunner.riding = nullptr;  // the gunner left: the gun is drawn as before
    const Frame left = gl.draw(objdraw_ewpn_draw, {&gun});
    EXPECT_EQ(nullptr, gun.rider);
    EXPECT_EQ(0, changed(idle, left));
}

}  // namespace
