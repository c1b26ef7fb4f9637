#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "gfx/ctrlreg.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "image_fixtures.h"
#include "model_writer.h"
#include "platform/gfxdev.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "sample_models.h"
#include "sample_options.h"
#include "scratch.h"

namespace {

uint32_t g_m3Now = 0;
std::vector<uint8_t> g_m3Model;

int32_t m3ReadModel(ModelNode* node, const char*) { return model_ReadMemory(node, g_m3Model.data(), g_m3Model.size()); }

class Menu3D : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    PlatWindow* window = nullptr;
    bool device = false;
    GhwCaps lightCaps{};

    void SetUp() override {
        menu3d_Reset();
        menu3d_State.msTick = [] { return g_m3Now; };
        menu3d_State.runTime = [] { return g_m3Now; };
        menu3d_State.draw = 0;
        g_m3Now = 1000;
        g_m3Model = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
        model_SetReader(m3ReadModel);
        r3d_MissionInit(100.0f);
        model_InitSystem(0x6);
        model_CtrlRegReset();
        lightCaps.drawPrimTL = lightCaps.drawPrim2 = lightCaps.drawPrim2Ex = 1;
        light_SetCaps(&lightCaps);
        light_ResetPool();
    }
    void TearDown() override {
        menu3d_Reset();
        model_FreeAll();
        model_SetReader(nullptr);
        model_CtrlRegReset();
        light_SetCaps(nullptr);
        light_ResetPool();
        if (device) {
            ghw_DestroyDevice();
            ghw_Shutdown();
        }
        if (window) plat_WindowDestroy(window);
        ghw_SetObjectHooks(GhwObjectHooks{});
        gfxnull_ResetConfig();
    }
    // A device of one backend for drawing scenes (64 x 48).
    bool StartDevice(GfxBackend backend) {
        gfx_SetDefaultBackend(backend);
        gfxnull_ResetConfig();
        ghw_InstallObjectHooks();
        if (backend == GFX_BACKEND_NULL) window = plat_WindowCreate("m3", 0, 0, 64, 48, PLAT_WINDOW_HEADLESS);
        else if (plat_VideoStart()) window = plat_WindowCreate("m3", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0) return false;
        if (ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) != 0) {
            ghw_Shutdown();
            return false;
        }
        device = true;
        menu3d_State.draw = 1;
        r3d_MissionInit(100.0f);
        model_InitSystem(0x6);
        return true;
    }
    static MenuImage Image(const char* name) {
        MenuImage im{};
        std::snprintf(im.name, sizeof im.name, "%s", name);
        return im;
    }
    // Runs init_3di with the script lines.
    static Menu3DScene* Init(MenuImage* image, std::vector<std::string> script) {
        std::vector<char*> list;
        for (std::string& s : script) list.push_back(s.data());
        init_3di(image, "hinge.3di", static_cast<int32_t>(list.size()), list.data());
        return menu3d_FindScene(image->name);
    }
    static int32_t Reg(const char* name) { return model_State.ctrlRegs[model_CtrlRegIndex(name)]; }
    // One frame at `now` ms.
    static void Frame(MenuImage* image, uint32_t now, int32_t mouseOver = 0) {
        g_m3Now = now;
        const int32_t rect[4] = {16, 8, 48, 40};
        render_3di(0, mouseOver, 0, image, rect, 0);
    }
};

TEST_F(Menu3D, AlwaysEntriesStopOrLoopAtTheirEnd) {
    MenuImage im = Image("pic");
    Menu3DScene* s = Init(&im, {"ctrlreg=SLOT=DOOR_00;TYPE=1;START=0;END=2;DELTA=1;INITIAL=0;RATE=10;LOOP=0",
                                "CTRLREG=SLOT=DOOR_01;TYPE=1;START=5;END=6;DELTA=1;INITIAL=5;RATE=10;LOOP=1",
                                "CTRLREG=SLOT=DOOR_02;START=0;END=9;DELTA=1;INITIAL=3;RATE=0", "OTHER=1"});
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(3, s->counts[MENU3D_ALWAYS]);
    const int32_t door0[] = {0, 1, 2, 2, 2}, door1[] = {5, 6, 5, 6, 5};
    for (int i = 0; i < 5; ++i) {
        Frame(&im, 1000 + 10 * i);
        EXPECT_EQ(door0[i] << 16, Reg("DOOR_00")) << i;
        EXPECT_EQ(door1[i] << 16, Reg("DOOR_01")) << i;
        EXPECT_EQ(0, Reg("DOOR_02")) << "no TYPE never animates";
    }
    // Steps wait for their rate.
    Frame(&im, 1045);
    EXPECT_EQ(5 << 16, Reg("DOOR_01"));
}

TEST_F(Menu3D, ClickAnimationRunsOnceAndRestartsOnAnotherClick) {
    MenuImage im = Image("pic");
    Init(&im, {"LBUTTON_CTRLREG=SLOT=DOOR_00;TYPE=1;START=0;END=3;DELTA=1;RATE=0",
               "MOUSE_IN_CTRLREG=SLOT=DOOR_01;TYPE=1;START=0;END=100;DELTA=4;RATE=0"});
    Frame(&im, 1000);
    EXPECT_EQ(0, Reg("DOOR_00"));
    menu3d_OnMouse(MOUSE_EV_MOVE, 0);
    Frame(&im, 1001);
    EXPECT_EQ(0, Reg("DOOR_00"));
    menu3d_OnMouse(MOUSE_EV_LDOWN, 0);
    Frame(&im, 1002);
    Frame(&im, 1003);
    EXPECT_EQ(1 << 16, Reg("DOOR_00"));
    menu3d_OnMouse(MOUSE_EV_LDOWN, 0);  // again while running: from the start
    Frame(&im, 1004);
    EXPECT_EQ(0, Reg("DOOR_00"));
    for (uint32_t t = 1005; t < 1020; ++t) Frame(&im, t);
    EXPECT_EQ(3 << 16, Reg("DOOR_00"));
    EXPECT_EQ(0, menu3d_FindScene("pic")->armed);
    // The mouse-over list runs only while the mouse is over the picture.
    EXPECT_EQ(0, Reg("DOOR_01"));
    Frame(&im, 1020, 1);
    Frame(&im, 1021, 1);
    EXPECT_EQ(4 << 16, Reg("DOOR_01"));
}

TEST_F(Menu3D, SurplusLightsAndEntriesAreIgnored) {
    MenuImage im = Image("pic");
    std::vector<std::string> script;
    for (int i = 0; i < 20; ++i)
        script.push_back("LIGHT=RED=255;GREEN=300;BLUE=-1;X=1;Y=2;Z=99999999999;ATTENUATION=nan");
    for (int i = 0; i < 10; ++i) script.push_back("CTRLREG=SLOT=DOOR_00;TYPE=1;START=1e39;END=-1e39;DELTA=inf");
    Menu3DScene* s = Init(&im, script);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kMenu3DLights, s->lightCount);
    EXPECT_EQ(kMenu3DEntries, s->counts[MENU3D_ALWAYS]);
    const LightRec* light = light_Get(s->lights[0]);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(1 << 16, light->position[0]);
    EXPECT_EQ(int32_t(32767) << 16, light->position[2]);
    for (int i = 0; i < 5; ++i) Frame(&im, 1000 + i);  // hostile numbers never overflow
    const uint16_t first = s->lights[0];
    uninit_3di(&im);
    EXPECT_EQ(nullptr, light_Get(first));
}

TEST_F(Menu3D, TwoPicturesOfOneModelEachDrawAndRelease) {
    ASSERT_TRUE(StartDevice(GFX_BACKEND_NULL));
    MenuImage a = Image("picA"), b = Image("picB");
    Init(&a, {"CAMERA=X=0;Y=0;Z=-5;TX=0;TY=0;TZ=0;FOV=60"});
    Init(&b, {});
    ASSERT_NE(menu3d_FindScene("picA"), menu3d_FindScene("picB"));
    EXPECT_EQ(menu3d_FindScene("picA")->model, menu3d_FindScene("picB")->model);
    ghw_BeginScene();
    Frame(&a, 1000);
    EXPECT_FLOAT_EQ(60.0f, menu3d_State.last.fov);
    EXPECT_FLOAT_EQ(-5.0f, menu3d_State.last.camera.m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, menu3d_State.last.camera.m[2][2]);  // looking along +z
    Frame(&b, 1000);
    ghw_EndScene();
    EXPECT_EQ(2, menu3d_State.last.draws);
    // Without a camera: framed from the bounding box at 90 degrees, turned half about the vertical.
    EXPECT_FLOAT_EQ(90.0f, menu3d_State.last.fov);
    EXPECT_FLOAT_EQ(-1.0f, menu3d_State.last.camera.m[0][0]);
    EXPECT_FLOAT_EQ(-1.0f, menu3d_State.last.camera.m[2][2]);
    float lo[3], hi[3];
    model_GetBounds(menu3d_FindScene("picB")->model, lo, hi);
    const float radius = model_GetRadius(menu3d_FindScene("picB")->model);
    EXPECT_GT(radius, 0.0f);
    EXPECT_NEAR((lo[2] + hi[2]) * 0.5f + radius, menu3d_State.last.camera.m[3][2], 1e-4f);
    EXPECT_EQ(16, menu3d_State.last.viewport[0]);
    EXPECT_EQ(32, menu3d_State.last.viewport[2]);
    uninit_3di(&a);
    EXPECT_EQ(nullptr, menu3d_FindScene("picA"));
    ASSERT_NE(nullptr, menu3d_FindScene("picB"));
    uninit_3di(&b);
    EXPECT_EQ(nullptr, menu3d_State.head);
    EXPECT_EQ(0, menu3d_State.rendererReady);
}

// A mission started or ended behind the menus frees the whole model cache: a scene then takes its
// model again by name and draws it, instead of reading the freed one.
void m3FreeAsMissionStart() { model_InitSystem(0x6); }
void m3FreeAsMissionEnd() {
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
}

TEST_F(Menu3D, ASceneTakesItsModelAgainAfterTheCacheWasFreedBehindIt) {
    ASSERT_TRUE(StartDevice(GFX_BACKEND_NULL));
    MenuImage im = Image("pic");
    Init(&im, {"CAMERA=X=0;Y=0;Z=-5;TX=0;TY=0;TZ=0;FOV=60"});
    ghw_BeginScene();
    Frame(&im, 1000);
    int32_t draws = menu3d_State.last.draws;
    ASSERT_EQ(1, draws);
    for (void (*freeCache)() : {m3FreeAsMissionStart, m3FreeAsMissionEnd, m3FreeAsMissionStart}) {
        freeCache();
        ASSERT_EQ(0, model_State.listCount);
        Frame(&im, 1010);
        EXPECT_EQ(++draws, menu3d_State.last.draws) << "the scene draws its model read again";
        Menu3DScene* s = menu3d_FindScene("pic");
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(1, model_State.listCount);
        EXPECT_EQ(model_State.list, s->model) << "the scene holds the cache's model, not the freed one";
        EXPECT_EQ(1, menu3d_State.rendererReady);
        menu3d_ImageStill(&im, 0);
    }
    ghw_EndScene();
    uninit_3di(&im);
    EXPECT_EQ(0, model_State.listCount) << "the last scene frees the models it took again";
}

// One frame of the scene on a black 64 x 48 screen, read back whole (the scene leaves the
// viewport at the display's size, which a test never set up).
std::vector<uint32_t> m3Shot(MenuImage* image, uint32_t now) {
    g_m3Now = now;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    const int32_t rect[4] = {16, 8, 48, 40};
    render_3di(0, 0, 0, image, rect, 0);
    ghw_EndScene();
    std::vector<uint32_t> px(64 * 48, 0);
    const int32_t screen[4] = {0, 0, 64, 48};
    EXPECT_EQ(0, ghw_GetSnapshot(screen, px.data(), int32_t(px.size()), 1));
    return px;
}

TEST_F(Menu3D, SceneDrawsLitWithinItsPictureOnTheGlDevice) {
    if (!StartDevice(GFX_BACKEND_GL)) GTEST_SKIP() << "no GL device";
    MenuImage im = Image("pic");
    Init(&im, {"LIGHT=RED=255;GREEN=255;BLUE=255;X=0;Y=0;Z=-4", "CAMERA=X=0;Y=0;Z=-3;TX=0;TY=0;TZ=0"});
    struct Lit {
        int32_t inside = 0, outside = 0;
    };
    auto count = [](const std::vector<uint32_t>& px) {
        Lit n;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (px[size_t(y) * 64 + x] & 0xFFFFFF) (x >= 16 && x < 48 && y >= 8 && y < 40 ? n.inside : n.outside)++;
        return n;
    };
    const std::vector<uint32_t> far = m3Shot(&im, 1000);
    const Lit farLit = count(far);
    // The box faces the camera in the middle of the picture, lit: no fog range was ever set, so
    // nothing is fogged to black. Nothing is drawn outside the picture.
    EXPECT_EQ(1, menu3d_State.last.draws);
    EXPECT_NE(0u, far[24 * 64 + 32] & 0xFFFFFF);
    EXPECT_GT(farLit.inside, 20);
    EXPECT_EQ(0, farLit.outside);

    // The scripted camera moved closer: the box fills more of the picture, still within it.
    uninit_3di(&im);
    Init(&im, {"LIGHT=RED=255;GREEN=255;BLUE=255;X=0;Y=0;Z=-4", "CAMERA=X=0;Y=0;Z=-1.6;TX=0;TY=0;TZ=0"});
    const Lit nearLit = count(m3Shot(&im, 1000));
    EXPECT_GT(nearLit.inside, farLit.inside * 2);
    EXPECT_EQ(0, nearLit.outside);
}

// The main menu's model picture of the sample data, with the script of its menu file and the
// box's texture beside it: the box shows its blue texture, lit but not washed out by the lights.
TEST_F(Menu3D, TheMainMenuModelShowsItsTextureLitByTheScript) {
    if (!StartDevice(GFX_BACKEND_GL)) GTEST_SKIP() << "no GL device";
    std::vector<std::string> script;
    for (const fixtures::MenuFileBlock& b : fixtures::menuOptionsBlocks())
        if (b.name == "imgMenuModel")
            for (const auto& [key, value] : b.pairs)
                if (key == "INIT_DATA") script.push_back(value);
    ASSERT_FALSE(script.empty());
    const std::vector<uint8_t> tga = fixtures::makeTgaArgb(8, 8, std::vector<uint32_t>(64, fixtures::kSampleBoxColor));
    ASSERT_TRUE(testutil::writeFile(dir.file("SAMPLEBOX.TGA"), tga.data(), tga.size()));
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    MenuImage im = Image("imgMenuModel");
    Init(&im, script);
    const std::vector<uint32_t> px = m3Shot(&im, 1000);
    std::filesystem::current_path(was);
    ASSERT_EQ(1, menu3d_State.last.draws);
    EXPECT_EQ(0, model_State.list ? model_State.list->placeholderTextures : -1) << "the texture loaded";
    // Every pixel of the box keeps the texture's hue (blue above green above red) and none is
    // driven to full blue or green, which would make the box one flat bright block.
    int box = 0, off = 0;
    uint32_t firstOff = 0;
    for (int y = 8; y < 40; ++y)
        for (int x = 16; x < 48; ++x) {
            const uint32_t p = px[size_t(y) * 64 + x];
            if (!(p & 0xFFFFFF)) continue;
            ++box;
            const uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            if (b > g && g > r && b < 250 && g < 250) continue;
            if (!off++) firstOff = p;
        }
    EXPECT_GT(box, 20);
    EXPECT_EQ(0, off) << "of " << box << " pixels of the box, e.g. " << std::hex << firstOff;
}

}  // namespace
