// The mission frame, the environment cube's faces and the optics: when optics are active, the night-vision views' fixed values,
// the camera shake, the fields of view, the flash colours, the particle scale and the cube faces;
// then whole frames on the null device over the sample map: the order of the steps for the
// ordinary, night-vision and command-map pictures, a networked host's picture, the death camera,
// no scene and no present for an unusable
// device, a missing player or a pending load, none presented when the scene is refused, and the
// loop's new start time after the first presented frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "ai/wing.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "engine/file.h"
#include "engine/math.h"
#include "gfx/canvas.h"
#include "gfx/envcube.h"
#include "gfx/frame_report.h"
#include "gfx/r3d.h"
#include "hud/hud_frame.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "mission/mission_frame.h"
#include "net/netmode.h"
#include "platform/gfxdev_null.h"
#include "program/frame.h"
#include "program/loop.h"
#include "render/envface.h"
#include "render/frame.h"
#include "render/optics.h"
#include "render/trn_mission.h"
#include "render/view_setup.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

TEST(Optics, ActiveOnlyThroughAUsableScopeOrSight) {
    WeaponDef def{};
    InventorySlot ready{}, reloading{}, empty{};
    ready.def = reloading.def = &def;
    reloading.state = 4;
    const int32_t water = 0x40000;
    const OpticsInputs base{true, &ready, 0, 0, 0, 0, 1, 0, water + 0x10000, water};
    struct Case {
        const char* what;
        void (*change)(OpticsInputs&);
        bool active;
    };
    static InventorySlot* s_reloading;
    static InventorySlot* s_empty;
    s_reloading = &reloading, s_empty = &empty;
    const Case cases[] = {
        {"scoped", [](OpticsInputs&) {}, true},
        {"no player", [](OpticsInputs& i) { i.player = false; }, false},
        {"no slot", [](OpticsInputs& i) { i.slot = nullptr; }, false},
        {"slot without weapon", [](OpticsInputs& i) { i.slot = s_empty; }, false},
        {"reloading", [](OpticsInputs& i) { i.slot = s_reloading; }, false},
        {"dead", [](OpticsInputs& i) { i.flags = 0x4; }, false},
        {"flag 0x2000", [](OpticsInputs& i) { i.flags = 0x2000; }, false},
        {"chase camera", [](OpticsInputs& i) { i.cameraMode = 1; }, false},
        {"chase camera allowed", [](OpticsInputs& i) { i.cameraMode = 1, i.anyCamera = 1; }, true},
        {"moving, scoped", [](OpticsInputs& i) { i.motion = 0x80000; }, false},
        {"moving, sighted", [](OpticsInputs& i) { i.motion = 0x100000, i.scoped = 0, i.sighted = 1; }, true},
        {"neither scoped nor sighted", [](OpticsInputs& i) { i.scoped = 0; }, false},
        {"scope half a unit under water", [](OpticsInputs& i) { i.flags = 0x20000, i.height = i.waterHeight - 0x8000; },
         false},
        {"scope at the water limit", [](OpticsInputs& i) { i.flags = 0x20000, i.height = i.waterHeight - 29491; },
         true},
        {"scope just below the limit", [](OpticsInputs& i) { i.flags = 0x20000, i.height = i.waterHeight - 29492; },
         false},
        {"sight under water",
         [](OpticsInputs& i) { i.flags = 0x20000, i.height = i.waterHeight - 0x8000, i.scoped = 0, i.sighted = 1; },
         true},
        {"low but out of the water", [](OpticsInputs& i) { i.height = i.waterHeight - 0x8000; }, true},
    };
    for (const Case& c : cases) {
        OpticsInputs in = base;
        c.change(in);
        EXPECT_EQ(c.active, optics_Decide(in)) << c.what;
    }
}

TEST(Optics, NightViewsFixedValues) {
    struct Case {
        int32_t kind;
        bool binoculars;
        int32_t plain, zoom;
        NightViewSettings want;
    };
    const Case cases[] = {
        {OPTICS_NIGHT_PLAIN, false, 1, 2, {80.0f, 0.75f, 0, 1, 0}},
        {OPTICS_NIGHT_PLAIN, true, 0, 2, {20.0f, 0.75f, 0, 0, 0}},
        {OPTICS_NIGHT_SCOPE, false, 0, 2, {30.0f, 1.0f, 1, 0, 0}},
        {OPTICS_NIGHT_SCOPE, false, 0, 4, {15.0f, 1.0f, 1, 0, 0}},
        {OPTICS_NIGHT_SCOPE, false, 0, 0, {60.0f, 1.0f, 1, 0, 0}},  // a zero zoom counts as 1
        {OPTICS_NIGHT_SIGHT, false, 0, 2, {64.0f, 0.75f, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const NightViewSettings s = optics_NightViewSettings(c.kind, c.binoculars, c.plain, c.zoom);
        EXPECT_FLOAT_EQ(c.want.fov, s.fov) << c.kind << " " << c.zoom;
        EXPECT_FLOAT_EQ(c.want.aspectFactor, s.aspectFactor) << c.kind;
        EXPECT_EQ(c.want.terrainDetail, s.terrainDetail) << c.kind;
        EXPECT_EQ(c.want.weapon, s.weapon) << c.kind;
        EXPECT_EQ(c.want.overlays, s.overlays) << c.kind;
    }
}

TEST(Frame, ShakeOffsets) {
    struct Case {
        int32_t shake;
        int32_t x, y, z;
    };
    const Case cases[] = {{64, -15, 13, -12}, {0, 0, 0, 0}, {3, 0, 0, 0}, {-64, -15, -13, -12}};
    for (const Case& c : cases) {
        int32_t o[3];
        mission_ShakeOffsets(c.shake, o);
        EXPECT_EQ(c.x, o[0]) << c.shake;
        EXPECT_EQ(c.y, o[1]) << c.shake;
        EXPECT_EQ(c.z, o[2]) << c.shake;
    }
}

TEST(Frame, FieldsOfViewFlashesAndParticleScale) {
    // One rule serves the main view (the environment's 60 degrees, 0.8 of it sighted), the
    // off-screen views (80 through a scope, 64 through a sight) and the scope area (120).
    const int32_t env = 60 << 16;
    const ZoomedFovs mainView{env, env, int32_t(double(env) * 0.8)}, offscreen{env, 80 << 16, 64 << 16};
    const ZoomedFovs scopeArea{0, 120 << 16, 0};
    struct Fov {
        const char* what;
        OpticsLook look;
        ZoomedFovs fovs;
        int32_t want;
    };
    const Fov fovs[] = {
        {"binoculars win", {true, 1, 1, 2}, mainView, 20 << 16},
        {"binoculars off-screen", {true, 1, 0, 2}, offscreen, 20 << 16},
        {"sighted: 0.8 x 60", {false, 1, 1, 2}, mainView, 3145728},
        {"sighted off-screen", {false, 0, 1, 2}, offscreen, 64 << 16},
        {"zoom 0 counts as 1", {false, 1, 0, 0}, mainView, env},
        {"zoom -3 counts as 1", {false, 1, 0, -3}, offscreen, 80 << 16},
        {"zoom 1", {false, 1, 0, 1}, offscreen, 80 << 16},
        {"60 / 2", {false, 1, 0, 2}, mainView, 30 << 16},
        {"60 / 3", {false, 1, 0, 3}, mainView, 1310720},
        {"80 / 7 truncated", {false, 1, 0, 7}, offscreen, 748982},
        {"120 / 7 truncated", {false, 1, 0, 7}, scopeArea, 1123474},
        {"no optics", {false, 0, 0, 4}, offscreen, env},
    };
    for (const Fov& f : fovs) EXPECT_EQ(f.want, render_ZoomedFov(f.look, f.fovs)) << f.what;
    struct Flash {
        int32_t which, amount;
        uint32_t want;
    };
    const Flash flashes[] = {{0, 128, 0x80FFFFFFu}, {0, 255, 0xFFFFFFFFu}, {1, 255, 0xFFFF8080u},
                             {1, 1, 0xFFFFFFFFu},   {2, 255, 0xFF8080FFu}, {2, 100, 0xFFCDCDFFu}};
    for (const Flash& f : flashes)
        EXPECT_EQ(f.want, mission_FlashColour(f.which, f.amount)) << f.which << " " << f.amount;
    EXPECT_FLOAT_EQ(0.25f, mission_ParticleLodScale(0));
    EXPECT_FLOAT_EQ(0.5f, mission_ParticleLodScale(1));
    EXPECT_FLOAT_EQ(1.0f, mission_ParticleLodScale(2));
}

// A view's own fog distance holds until the view gives it back, nested views included (a distance
// of 0 is a distance, not "the environment's"), and the environment's record is never written.
TEST(Frame, ViewFogDistanceIsGivenBack) {
    const int32_t savedFog = env_State.fogDistance;
    env_State.fogDistance = 600 << 16;
    EXPECT_EQ(600 << 16, render_ViewFogDistance());
    const ViewFog outer = render_SetViewFog(300 << 16);
    EXPECT_EQ(300 << 16, render_ViewFogDistance());
    const ViewFog inner = render_SetViewFog(0);
    EXPECT_EQ(0, render_ViewFogDistance());
    render_RestoreViewFog(inner);
    EXPECT_EQ(300 << 16, render_ViewFogDistance());
    EXPECT_EQ(600 << 16, env_State.fogDistance);
    render_RestoreViewFog(outer);
    env_State.fogDistance = 500 << 16;  // the environment's again, as it is now
    EXPECT_EQ(500 << 16, render_ViewFogDistance());
    env_State.fogDistance = savedFog;
}

TEST(Frame, CubeFaceAngles) {
    const uint32_t want[6][2] = {{0xC0000000u, 0}, {0x40000000u, 0}, {0, 0x40000000u},
                                 {0, 0xC0000000u}, {0, 0},           {0x80000000u, 0}};
    for (int32_t f = 0; f < 6; ++f) {
        uint32_t yaw = 1, pitch = 1;
        mission_CubeFaceAngles(f, &yaw, &pitch);
        EXPECT_EQ(want[f][0], yaw) << f;
        EXPECT_EQ(want[f][1], pitch) << f;
    }
}

// The environment cube drawn face by face through the frame's face callback: on the null device
// every call switches to the next face of the cube, clears it and switches back, and the face's
// view is set up from the cube's centre along the face.
class EnvFace : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL, 32, 24); }
};

TEST_F(EnvFace, EachCallDrawsTheNextFaceAndGoesBack) {
    r3d_SetFeatureSwitches(0);
    r3d_SetEnvCubeSize(0);
    r3d_CreateEnvCubes();
    ASSERT_NE(nullptr, r3d_State.envCube);
    r3d_State.envCube->nextFace = 0;
    for (int face = 0; face < 6; ++face) {
        ClearCalls();
        r3d_RenderEnvCube(1.0f, 2.0f, 3.0f, mission_DrawEnvCubeFace);
        std::vector<GfxCall> seen;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_RENDERTARGET || c.op == GFXCALL_CLEAR) seen.push_back(c);
        ASSERT_EQ(3u, seen.size()) << face;
        EXPECT_EQ(GFXCALL_RENDERTARGET, seen[0].op);
        EXPECT_EQ(64u, seen[0].a);  // the cube's face with its depth surface
        EXPECT_EQ(1u, seen[0].c);
        EXPECT_EQ(GFXCALL_CLEAR, seen[1].op);
        EXPECT_EQ(uint32_t(GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER), seen[1].a);
        EXPECT_EQ(GFXCALL_RENDERTARGET, seen[2].op);
        EXPECT_EQ(32u, seen[2].a);  // back on the back buffer
        EXPECT_EQ(uint32_t((face + 1) % 6), r3d_State.envCube->nextFace);
        // Render space (1, 2, 3) is the world point (3, -1, 2); 90 degrees over the whole face.
        const int32_t want[3] = {3 << 16, -1 << 16, 2 << 16};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[k], view_State.current.position[k], 4) << face << " " << k;
        uint32_t yaw = 0, pitch = 0;
        mission_CubeFaceAngles(face, &yaw, &pitch);
        EXPECT_EQ(yaw, view_State.current.yaw) << face;
        EXPECT_EQ(pitch, view_State.current.pitch) << face;
        EXPECT_EQ(90 << 16, view_State.current.fov);
        EXPECT_EQ(r3d_State.envCube->edge - 1, view_State.current.right);
    }
    // Without a callback the cube is filled from its lobes again: nothing is drawn.
    ClearCalls();
    r3d_RenderEnvCube(0, 0, 0, nullptr);
    for (const GfxCall& c : Calls()) EXPECT_NE(GFXCALL_RENDERTARGET, c.op);
    r3d_FreeEnvCubes();
    r3d_SetEnvCubeSize(2);
}

// Whole frames on the null device over the sample map, the player standing on it.
class FrameOnMap : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 64, 48);
        ASSERT_TRUE(fixtures::sample_AddTerrain(dir.path()));
        file_Init();
        savedNear = r3d_SetNearPlane(0.2f);
        savedFar = r3d_SetFarPlane(1000.0f);
        r3d_MissionInit(2000.0f);
        trn_StartMission({"sample", "sample", 0, 0});
        player.def_index = 1;
        player.pos[0] = 150 << 16, player.pos[1] = -250 << 16, player.pos[2] = 40 << 16;
        localperson_State.object = &player;
        cam_Clear();
        cam_State.target = &player;
        savedScreen = draw2d_State.screen;
        draw2d_State.screen = Canvas2D{64, 48, 0, 0, 63, 47};
        optics_MissionInit();
        optics_CreateShaders();
        optics_CreateTargets();
    }
    void TearDown() override {
        optics_ReleaseTargets();
        optics_ReleaseShaders();
        localperson_State.object = nullptr;
        cmdact_State.nightVision = 0;
        cmdact_State.binocularsInUse = 0;
        server_SetNetworked(0);
        server_SetHost(0);
        localplayer_State.hasLocalPlayer = 1;
        missionclock_State.tick = 0;
        mission_State.loadPending = 0;
        cmap_SetMapMode(0);
        cam_Clear();
        trn_EndMission();
        terrain_fixture::clearMap();
        // The map's environment and lights go with it, as the next test expects the defaults.
        env_SetDefaults();
        r3d_DisableSceneLights();
        r3d_SetSceneColor(0x404040);
        draw2d_State.screen = savedScreen;
        // The frame sets the camera's planes from the map's fog distance; later tests see their own.
        r3d_SetNearPlane(savedNear);
        r3d_SetFarPlane(savedFar);
        LayerTest::TearDown();
    }
    std::vector<int32_t> Frame() {
        ClearCalls();
        mission_RenderFrame();
        return std::vector<int32_t>(frame_State.trace.steps, frame_State.trace.steps + frame_State.trace.count);
    }
    int Count(uint32_t op) const {
        const std::vector<GfxCall> calls = Calls();
        return int(std::count_if(calls.begin(), calls.end(), [op](const GfxCall& c) { return c.op == op; }));
    }
    static std::vector<int32_t> Steps(std::initializer_list<int32_t> middle) {
        std::vector<int32_t> s;
        for (int32_t i = 1; i <= 14; ++i) s.push_back(i);
        s.insert(s.end(), middle);
        for (int32_t i = 23; i <= 29; ++i) s.push_back(i);
        return s;
    }
    Canvas2D savedScreen{};
    float savedNear = 0.2f, savedFar = 1000.0f;

public:
    DCB player{};
};

TEST_F(FrameOnMap, StepOrderOfEachPicture) {
    mission_State.firstFrame = 1;
    loop_Timing.drawReset = 0;
    EXPECT_EQ(Steps({16, 18, 19, 20, 21, 22}), Frame());
    EXPECT_EQ(1, Count(GFXCALL_PRESENT));
    // The first presented frame asks the loop for a new start time, once.
    EXPECT_EQ(0, mission_State.firstFrame);
    EXPECT_EQ(1, loop_Timing.drawReset);
    loop_Timing.drawReset = 0;
    cmdact_State.nightVision = 1;
    EXPECT_EQ(Steps({16, 17, 21, 22}), Frame());
    EXPECT_EQ(1, Count(GFXCALL_PRESENT));
    EXPECT_EQ(1, frame_State.latches.lastNightVision);
    EXPECT_EQ(0, loop_Timing.drawReset);
    cmdact_State.nightVision = 0;
    cmap_SetMapMode(2);  // the command map replaces the view, the flashes and the dazzle
    EXPECT_EQ(Steps({16, 18, 22}), Frame());
    // A dead player's map moves on without drawing: 2 closes it.
    player.flags = 0x4;
    Frame();
    EXPECT_EQ(0, cmap_MapMode());
}

// A host with a local player draws the 3D picture like any client; a dead player in a networked
// game gets the turning chase camera and the profile's camera mode back when alive again; the
// binocular latch holds for a raise only.
TEST_F(FrameOnMap, NetworkedHostDeathCameraAndBinoculars) {
    localplayer_State.hasLocalPlayer = 1;
    server_SetNetworked(1);
    server_SetHost(1);
    EXPECT_EQ(Steps({16, 18, 19, 20, 21, 22}), Frame());
    EXPECT_EQ(1, Count(GFXCALL_PRESENT));
    player.flags = 0x4;
    missionclock_State.tick = 3;
    Frame();
    EXPECT_EQ(&player, cam_State.target);
    EXPECT_EQ(kCamChase, cam_State.mode);
    EXPECT_EQ(int32_t(3u << 21), cam_State.orbit_yaw);
    EXPECT_EQ(1, frame_State.latches.deathCamera);
    player.flags = 0;
    Frame();
    EXPECT_EQ(kCamEye, cam_State.mode);
    EXPECT_EQ(0, frame_State.latches.deathCamera);
    server_SetNetworked(0);
    server_SetHost(0);
    cmdact_State.binocularsInUse = 1;
    Frame();
    EXPECT_EQ(1, frame_State.latches.binoculars);
    cmdact_State.binocularsInUse = 0;
    Frame();
    EXPECT_EQ(0, frame_State.latches.binoculars);
}

// Raised binoculars turn the view by a sway of about 2.8 degrees, drawn once a raise from the
// view's own generator: the game's generator is never drawn from (frames come at their own rate),
// one view seed gives one sway, and once they come down the view and the aim leave the sway.
TEST_F(FrameOnMap, BinocularSwayTurnsTheViewFromTheViewsOwnGenerator) {
    using Turn = std::pair<int32_t, int32_t>;
    const auto turn = [] {
        return Turn{int32_t(view_State.current.yaw - uint32_t(cam_State.yaw)),
                    int32_t(view_State.current.pitch - uint32_t(cam_State.pitch))};
    };
    const auto raise = [&](uint32_t viewSeed) {
        player_SeedView(viewSeed);
        cmdact_State.binocularsInUse = 1;
        Frame();
        return turn();
    };
    const auto lower = [&] {
        cmdact_State.binocularsInUse = 0;
        Frame();
        return turn();
    };
    math_SeedRand1(77);
    const Turn first = raise(5);
    EXPECT_NEAR(double(8 << 22), std::hypot(double(first.first), double(first.second)), double(1 << 18));
    Frame();
    Frame();
    EXPECT_EQ(first, turn()) << "one sway for the whole raise";
    int32_t yaw = 0, pitch = 0;
    ASSERT_TRUE(player_GetSwayOffsets(&yaw, &pitch)) << "the aim follows the swayed view";
    EXPECT_EQ(first, Turn(yaw, pitch));
    EXPECT_EQ(Turn(0, 0), lower());
    EXPECT_FALSE(player_GetSwayOffsets(&yaw, &pitch));
    EXPECT_EQ(first, raise(5)) << "the same seed sways alike";
    lower();
    EXPECT_NE(first, raise(6));
    lower();
    uint32_t game = 77;
    EXPECT_EQ(math_RandStep(&game), math_Rand1()) << "the game's generator was not drawn from";
}

TEST_F(FrameOnMap, NoSceneAndNoPresentWhenTheFrameCannotBeDrawn) {
    struct Case {
        const char* what;
        void (*set)(FrameOnMap&);
        void (*reset)(FrameOnMap&);
    };
    const Case cases[] = {
        {"device lost", [](FrameOnMap&) { gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICELOST); },
         [](FrameOnMap&) { gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_OK); }},
        {"no player", [](FrameOnMap&) { localperson_State.object = nullptr; },
         [](FrameOnMap& t) { localperson_State.object = &t.player; }},
        {"load pending", [](FrameOnMap&) { mission_State.loadPending = 1; },
         [](FrameOnMap&) { mission_State.loadPending = 0; }},
    };
    for (const Case& c : cases) {
        c.set(*this);
        EXPECT_EQ(std::vector<int32_t>{1}, Frame()) << c.what;
        EXPECT_EQ(0, Count(GFXCALL_BEGINSCENE)) << c.what;
        EXPECT_EQ(0, Count(GFXCALL_PRESENT)) << c.what;
        c.reset(*this);
    }
    // A refused scene (one is already open) draws and presents nothing of the frame.
    ASSERT_EQ(0, ghw_BeginScene());
    const std::vector<int32_t> steps = Frame();
    EXPECT_EQ(16, steps.back());
    EXPECT_EQ(0, Count(GFXCALL_PRESENT));
    EXPECT_EQ(0, Count(GFXCALL_ENDSCENE));
    ghw_EndScene();
}

// The layers over each picture come from their owners in the frame's order, read from what the
// frame reported: the HUD (its damage bar), the squad menu, the command map, the overlays (the pause
// box) last. The night-vision picture keeps the HUD and the menu; a dead player of a network game
// loses the HUD but keeps the menu; a hidden HUD takes the menu with it; the command map on the full
// screen has neither.
TEST_F(FrameOnMap, LayersOfEachPictureInTheFrameOrder) {
    struct Case {
        const char* what;
        int32_t nightVision, networked, dead, hudHidden, mapMode;
        std::vector<std::string> layers;
    };
    const Case cases[] = {
        {"the 3D view", 0, 0, 0, 0, 0, {"hud", "squadmenu", "paused"}},
        {"night vision", 1, 0, 0, 0, 0, {"hud", "squadmenu", "paused"}},
        {"the HUD hidden", 0, 0, 0, 1, 0, {"paused"}},
        {"a dead player of a network game", 0, 1, 1, 0, 0, {"squadmenu", "paused"}},
        {"the command map in the corner", 0, 0, 0, 0, 1, {"hud", "squadmenu", "mappage", "paused"}},
        {"the command map on the full screen", 0, 0, 0, 0, 2, {"mappage", "paused"}},
    };
    framerep_Enable(true);
    const int32_t damageBar = hud_State.declutterSwitch[HDG_DMGBAR];
    hud_State.declutterSwitch[HDG_DMGBAR] = 1;
    wing_State.open = 1;
    missionclock_State.paused = 1;
    for (const Case& c : cases) {
        frame_Reset();
        cam_Clear();
        cam_State.target = &player;
        cmdact_State.nightVision = c.nightVision;
        server_SetNetworked(c.networked);
        player.flags = c.dead ? 0x4 : 0;
        hud_SetHidden(c.hudHidden);
        cmap_SetMapMode(c.mapMode);
        Frame();
        std::vector<std::string> layers;
        for (const FrameDrawNote& n : framerep_State.last) {
            if (n.kind != FDRAW_HUD && n.kind != FDRAW_OVERLAY) continue;
            const std::string name = n.kind == FDRAW_HUD ? "hud" : n.name;
            if (layers.empty() || layers.back() != name) layers.push_back(name);
        }
        EXPECT_EQ(c.layers, layers) << c.what;
        EXPECT_EQ(1, Count(GFXCALL_PRESENT)) << c.what;
    }
    missionclock_State.paused = 0;
    wing_State.open = 0;
    hud_SetHidden(0);
    hud_State.declutterSwitch[HDG_DMGBAR] = damageBar;
    player.flags = 0;
    framerep_Enable(false);
}

}  // namespace
