// Object drawing on the headless GL device: objects drawn through their visual classes light the
// pixels their places put them at, broken parts are left out where the class hides them, a manned
// gun's turned turret and an opened door's leaf cover new pixels, and the null device records the
// same draws.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/ctrlreg.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_shot.h"
#include "render/render_state.h"
#include "render/world_pass.h"
#include "sample_wrecks.h"
#include "shot_scene.h"
#include "units.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/objdraw.h"
#include "world/world_state.h"
#include "wreck_scene.h"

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
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return n;
}

TEST(ObjectDrawGl, ClassesPlaceAndHideTheirParts) {
    render_Reset();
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
    render_Reset();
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

// A door of the hinged sample box: its element's position turns the leaf (part 1) through the
// "DOOR_00" register, so the open door lights the left of the frame where the closed one does not;
// the null device draws the same and places the leaf the same. The barrel part is broken off.
TEST(ObjectDrawGl, AnOpenedDoorSwingsItsLeaf) {
    render_Reset();
    model_CtrlRegReset();
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
    ItemDef def{};
    def.kind.doors.numDoors = 1;
    DCB hut = at(0, 0);
    hut.def = &def;
    hut.broken_parts2 = 0x4;
    constexpr int32_t kSlot = 40;
    hut.class_state.words[kDoorSlotWord] = kSlot;
    world_State.animElements[kSlot] = AnimElement{};
    world_State.animElements[kSlot].object = &hut;

    struct Shot {
        fixtures::ShotFrame frame;
        float leafX = 0;
    };
    // The closed and the open door on one device.
    auto shoot = [&](GfxBackend backend) {
        std::array<Shot, 2> s;
        fixtures::ShotDevice device(backend, W, H);
        EXPECT_TRUE(device.ok());
        ModelNode* node = fixtures::shot_LoadModel(&bytes, W, H, 5.0f);
        EXPECT_NE(nullptr, node);
        if (!device.ok() || !node) return s;
        hut.model = node;
        for (int k = 0; k < 2; ++k) {
            world_State.animElements[kSlot].position = k * 0x10000;
            s[k].frame = fixtures::shot_DrawFrame(backend != GFX_BACKEND_NULL, W, H,
                                                  [&] { objdraw_door_draw(node->renderModels[0], nullptr, &hut, 0); });
            s[k].leafX = model_GetBoneMatrices()[1].m[3][0];
        }
        fixtures::shot_FreeModels();
        return s;
    };
    const auto [closed, open] = shoot(GFX_BACKEND_GL);
    const auto [closedNull, openNull] = shoot(GFX_BACKEND_NULL);
    world_State.animElements[kSlot] = AnimElement{};
    model_CtrlRegReset();

    const auto c = fixtures::shot_LitHalves(closed.frame, W, H), o = fixtures::shot_LitHalves(open.frame, W, H);
    EXPECT_GT(c[0], 10);
    EXPECT_GT(o[0], c[0] + 10) << "the leaf swings out to the left";
    EXPECT_EQ(c[1], o[1]) << "the body stays";
    EXPECT_EQ(2, closed.frame.draws);  // body and leaf; the broken barrel is not drawn
    EXPECT_EQ(closed.frame.draws, open.frame.draws);
    EXPECT_EQ(closed.frame.draws, closedNull.frame.draws);
    EXPECT_EQ(open.frame.draws, openNull.frame.draws);
    EXPECT_NEAR(0.0f, closed.leafX, 1e-5);
    EXPECT_NEAR(-1.0f, open.leafX, 1e-5);
    EXPECT_EQ(closed.leafX, closedNull.leafX);
    EXPECT_EQ(open.leafX, openNull.leafX);
}

}  // namespace
