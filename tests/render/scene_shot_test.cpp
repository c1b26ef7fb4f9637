// The sample map through the terrain views (`tools/scene_shot`): on headless GL the colour map's
// green on the ground, a scorch where one was added and the command map's view filling its
// rectangle; the null device runs the same passes. A sample soldier drawn as the program draws
// people, in its own textures. The terrain's mission start and end on the null
// device: their call order, the dedicated host's shorter path, and no device object left after
// two missions in a row. The environment cube drawn on the first two frames only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/rec.h"
#include "client/client.h"
#include "engine/file.h"
#include "engine/startup.h"
#include "gfx/envcube.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model_material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "hud_writer.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "net/netmode.h"
#include "pff_writer.h"
#include "platform/gfxdev_null.h"
#include "render/render_mission.h"
#include "render/scar.h"
#include "render/shadow.h"
#include "render/trn_draw.h"
#include "render/trn_mission.h"
#include "render/trn_view.h"
#include "render/world_pass.h"
#include "sample_data.h"
#include "sample_optics.h"
#include "sample_scars.h"
#include "sample_sky.h"
#include "scene_shot.h"
#include "scratch.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "terrain_fixture.h"
#include "terrain_writer.h"
#include "world/mission_load.h"

namespace {

using fixtures::SceneShotOptions;
using fixtures::SceneShotResult;

int Channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 255); }
int Sum(uint32_t c) { return Channel(c, 0) + Channel(c, 1) + Channel(c, 2); }
bool Green(uint32_t c) { return Channel(c, 1) > Channel(c, 0) + 10 && Channel(c, 1) > Channel(c, 2) + 10; }

// Writes pack entries as loose files of the folder.
bool WriteLoose(const testutil::ScratchDir& dir, const std::vector<fixtures::PffWriterEntry>& entries) {
    for (const fixtures::PffWriterEntry& e : entries) {
        std::FILE* f = std::fopen(dir.file(e.name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(e.data.data(), 1, e.data.size(), f) == e.data.size();
        std::fclose(f);
        if (!ok) return false;
    }
    return true;
}

// The sample map with its sky, plant and scorch-mark pictures and models as loose files.
bool AddSampleMap(const testutil::ScratchDir& dir) {
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddSky(entries);
    fixtures::sample_AddScarData(entries);
    return fixtures::sample_AddTerrain(dir.path()) && WriteLoose(dir, entries);
}

class SceneShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AddSampleMap(dir));
        file_Init();
    }
    void TearDown() override { terrain_fixture::clearMap(); }
    // The shot on GL and on the null device; both must draw the same passes.
    SceneShotResult Shot(SceneShotOptions o) {
        SceneShotResult gl, null;
        EXPECT_TRUE(fixtures::scene_Render(o, &gl)) << gl.error;
        o.backend = GFX_BACKEND_NULL;
        EXPECT_TRUE(fixtures::scene_Render(o, &null)) << null.error;
        EXPECT_EQ(gl.patches, null.patches);
        EXPECT_EQ(gl.triangles, null.triangles);
        EXPECT_EQ(gl.tiles, null.tiles);
        EXPECT_EQ(gl.mapTriangles, null.mapTriangles);
        EXPECT_EQ(gl.foliageTiles, null.foliageTiles);
        gl.pixels.resize(size_t(o.width) * size_t(o.height));
        return gl;
    }
    static uint32_t At(const SceneShotResult& s, const SceneShotOptions& o, int x, int y) {
        return s.pixels[size_t(y) * size_t(o.width) + size_t(x)] & 0xFFFFFF;
    }
    testutil::ScratchDir dir;
};

// The last word of a report's person line: the person's height on the screen.
int reportedHeight(const std::string& line) { return std::atoi(line.substr(line.rfind(' ') + 1).c_str()); }

// A soldier of the folder's items 10 units ahead, drawn as the program draws people: through its
// visual class with its own skinned model and textures, a figure of hundreds of pixels where the
// same frame without it shows the ground and sky, no pixel of it in the greys of a texture that did
// not load, and the frame report naming it with its model and its height on the screen; the null
// device reports the same.
TEST_F(SceneShot, SampleSoldierDrawnThroughItsVisualClass) {
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    SceneShotOptions o;
    o.width = 640, o.height = 480;
    o.aboveGround = 1.7;
    o.pitchDegrees = -5;
    o.people = 1;
    // The same frame with the soldier 10 units behind the camera, out of view.
    SceneShotOptions behind = o;
    behind.peopleDistance = -10;
    SceneShotResult empty, gl, null;
    ASSERT_TRUE(fixtures::scene_Render(behind, &empty)) << empty.error;
    ASSERT_TRUE(fixtures::scene_Render(o, &gl)) << gl.error;
    SceneShotOptions n = o;
    n.backend = GFX_BACKEND_NULL;
    ASSERT_TRUE(fixtures::scene_Render(n, &null)) << null.error;
    ASSERT_EQ(1u, gl.drawnReport.size());
    EXPECT_EQ(0u, gl.drawnReport[0].find("person soldier sold01.3DI 0 ")) << gl.drawnReport[0];
    EXPECT_EQ(gl.drawnReport, null.drawnReport);
    EXPECT_TRUE(empty.drawnReport.empty());

    // The placeholder's checks are two greys, which the light shades into other greys: a soldier
    // in them is grey all over, one in its uniform only at its boots and gun.
    uint32_t grey[8] = {};
    model_PlaceholderPixels(grey, 8, 1);  // both squares of the check
    int changed = 0, placeholder = 0, neutral = 0;
    ASSERT_EQ(empty.pixels.size(), gl.pixels.size());
    for (size_t i = 0; i < gl.pixels.size(); ++i) {
        const uint32_t p = gl.pixels[i] & 0xFFFFFF;
        if (p == (empty.pixels[i] & 0xFFFFFF)) continue;
        ++changed;
        placeholder += p == (grey[0] & 0xFFFFFF) || p == (grey[4] & 0xFFFFFF);
        const int r = Channel(p, 0), g = Channel(p, 1), b = Channel(p, 2);
        neutral += std::max({r, g, b}) - std::min({r, g, b}) <= 8;
    }
    EXPECT_GE(changed, 400);
    // The report's height is the figure's from its cap to its boots, of which the ground's rise
    // hides the lower legs in the picture; twice as far off, it is half as tall.
    int firstRow = o.height, lastRow = -1;
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            if (At(gl, o, x, y) != At(empty, o, x, y)) firstRow = std::min(firstRow, y), lastRow = std::max(lastRow, y);
    const int height = reportedHeight(gl.drawnReport[0]), seen = lastRow + 1 - firstRow;
    EXPECT_LE(seen, height + 2) << firstRow << ".." << lastRow << " " << gl.drawnReport[0];
    EXPECT_GE(seen * 4, height * 3) << firstRow << ".." << lastRow << " " << gl.drawnReport[0];
    SceneShotOptions twice = o;
    twice.peopleDistance = 20;
    SceneShotResult far;
    ASSERT_TRUE(fixtures::scene_Render(twice, &far)) << far.error;
    ASSERT_EQ(1u, far.drawnReport.size());
    EXPECT_NEAR(reportedHeight(far.drawnReport[0]) * 2, height, 6) << far.drawnReport[0] << " " << height;
    EXPECT_EQ(0, placeholder);
    EXPECT_LT(neutral * 4, changed) << neutral << " of " << changed << " pixels grey";
}

// A person behind the building's occluder is never drawn; one beside it is, and one in its front
// room seen through the open door; the null device draws the same list.
TEST_F(SceneShot, WorldPassHidesAPersonBehindTheBuilding) {
    SceneShotOptions o;
    o.objects = true;
    o.pitchDegrees = 0;
    o.aboveGround = 2.0;
    SceneShotResult gl, null;
    ASSERT_TRUE(fixtures::scene_Render(o, &gl)) << gl.error;
    SceneShotOptions n = o;
    n.backend = GFX_BACKEND_NULL;
    ASSERT_TRUE(fixtures::scene_Render(n, &null)) << null.error;
    EXPECT_EQ((std::vector<std::string>{"house", "house", "seen", "inside"}), gl.drawList);
    EXPECT_EQ(gl.drawList, null.drawList);
    auto magenta = [&](const float at[2]) {
        const int x = int(at[0]), y = int(at[1]);
        if (x < 0 || y < 0 || x >= o.width || y >= o.height) return false;
        return At(gl, o, x, y) == (fixtures::kSceneMarkerColor & 0xFFFFFF);
    };
    EXPECT_TRUE(magenta(gl.seenScreen)) << gl.seenScreen[0] << " " << gl.seenScreen[1] << " " << std::hex
                                        << At(gl, o, int(gl.seenScreen[0]), int(gl.seenScreen[1]));
    EXPECT_TRUE(magenta(gl.insideScreen)) << gl.insideScreen[0] << " " << gl.insideScreen[1];
    ASSERT_GE(gl.hiddenScreen[0], 0);
    EXPECT_FALSE(magenta(gl.hiddenScreen)) << gl.hiddenScreen[0] << " " << gl.hiddenScreen[1];
}

TEST_F(SceneShot, GroundColoursScorchAndMapView) {
    SceneShotOptions o;
    o.scorch = true;
    o.mapView = true;
    o.mapRect[1] = 4;             // the rows above it show the sky
    detailcfg_State.foliage = 0;  // bare ground around the decal
    const SceneShotResult s = Shot(o);
    detailcfg_State.foliage = 1;
    EXPECT_GT(s.patches, 0);
    EXPECT_GT(s.tiles, 0);
    EXPECT_EQ(s.decals, 1);
    // The colour map's green on the ground below the map view.
    for (int x : {4, o.width / 2, o.width - 5})
        EXPECT_TRUE(Green(At(s, o, x, o.height - 3))) << std::hex << At(s, o, x, o.height - 3);
    // The scorch darkens its spot against the ground a little to either side of it.
    const int sx = int(s.scorchScreen[0]), sy = int(s.scorchScreen[1]);
    ASSERT_TRUE(sx > 12 && sx < o.width - 12 && sy > 0 && sy < o.height) << sx << " " << sy;
    EXPECT_LT(Sum(At(s, o, sx, sy)) * 2, Sum(At(s, o, sx - 12, sy))) << std::hex << At(s, o, sx, sy);
    EXPECT_LT(Sum(At(s, o, sx, sy)) * 2, Sum(At(s, o, sx + 12, sy))) << std::hex << At(s, o, sx, sy);
    // The map view: the colour map inside its rectangle, the sky's clear colour just outside.
    EXPECT_GT(s.mapTriangles, 0);
    const float* r = o.mapRect;
    for (int y = int(r[1]) + 1; y < int(r[3]); y += 6)
        for (int x = int(r[0]) + 1; x < int(r[2]); x += 6) EXPECT_TRUE(Green(At(s, o, x, y))) << x << "," << y;
    const uint32_t sky = At(s, o, 2, 2);
    EXPECT_FALSE(Green(sky));
    EXPECT_EQ(At(s, o, int(r[0] + r[2]) / 2, int(r[1]) - 2), sky);
    EXPECT_EQ(At(s, o, int(r[2]) + 2, int(r[1]) + 1), sky);
}

// Looking up, the cloud dome's cover above the camera; standing low in the planted corner, the
// plants in front of the camera where the ground alone shows without foliage.
TEST_F(SceneShot, CloudsOverheadAndPlantsNearTheCamera) {
    SceneShotOptions up;
    up.pitchDegrees = 60;
    const SceneShotResult sky = Shot(up);
    const uint32_t fog = 0x8090A0;  // the sample's fog colour, the clear colour
    int lowest = 765, highest = 0;
    for (int x = 0; x < up.width; ++x) {
        const uint32_t p = At(sky, up, x, 0);
        EXPECT_NE(p, fog) << x;
        EXPECT_GT(Channel(p, 2), Channel(p, 0)) << std::hex << p;  // blue sky, white puffs
        lowest = std::min(lowest, Sum(p)), highest = std::max(highest, Sum(p));
    }
    EXPECT_GT(highest - lowest, 40) << "the puffs of the cloud map";

    SceneShotOptions low;
    low.aboveGround = 3;
    const SceneShotResult plants = Shot(low);
    EXPECT_GT(plants.foliageTiles, 0);
    detailcfg_State.foliage = 0;
    SceneShotResult bare;
    const bool drawn = fixtures::scene_Render(low, &bare);
    detailcfg_State.foliage = 1;
    ASSERT_TRUE(drawn) << bare.error;
    EXPECT_EQ(bare.foliageTiles, 0);
    int near = 0, sky_ = 0;
    for (int y = 0; y < low.height; ++y)
        for (int x = 0; x < low.width; ++x) {
            const bool differs = At(plants, low, x, y) != At(bare, low, x, y);
            (y < low.height / 8 ? sky_ : near) += differs;
            if (differs && y >= low.height * 3 / 4) {
                EXPECT_TRUE(Green(At(plants, low, x, y))) << x << "," << y;
            }
        }
    EXPECT_GT(near, 200) << "plants cover the ground in front";
    EXPECT_EQ(sky_, 0);
}

// The folder's packs are mounted before the map and its foliage load, as the program mounts them:
// with the map, the plant's model and its picture only in a pack, the plants still stand in front of
// the camera.
TEST(SceneShotPacks, PlantsFromAPackAreDrawn) {
    testutil::ScratchDir dir;
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddSky(entries);
    fixtures::sample_AddScarData(entries);
    const std::string loose = dir.file("loose");
    ASSERT_TRUE(std::filesystem::create_directory(loose));
    ASSERT_TRUE(fixtures::sample_AddTerrain(loose));
    for (const auto& f : std::filesystem::directory_iterator(loose))
        entries.push_back({f.path().filename().string(), testutil::readFile(f.path().string()), false});
    std::filesystem::remove_all(loose);
    ASSERT_TRUE(fixtures::pff_WriteFile(dir.file("sample.pff"), entries));
    file_Init();
    SceneShotOptions low;
    low.aboveGround = 3;
    SceneShotResult plants, bare;
    ASSERT_TRUE(fixtures::scene_Render(low, &plants)) << plants.error;
    detailcfg_State.foliage = 0;
    const bool drawn = fixtures::scene_Render(low, &bare);
    detailcfg_State.foliage = 1;
    terrain_fixture::clearMap();
    ASSERT_TRUE(drawn) << bare.error;
    int differs = 0;
    const size_t end =
        std::min(size_t(low.width) * size_t(low.height), std::min(plants.pixels.size(), bare.pixels.size()));
    for (size_t i = size_t(low.width) * size_t(low.height / 2); i < end; ++i)
        differs += (plants.pixels[i] & 0xFFFFFF) != (bare.pixels[i] & 0xFFFFFF);
    EXPECT_GT(differs, 200) << "plants cover the ground in front";
}

// Looking down into the sample's hollow: the lake at its water height shows the reflection where
// the ground lies below it, bluer than the grass it covers, and nowhere else (the banks above the
// water hide it); without water the same pixels are grass. The null device draws the same passes.
TEST_F(SceneShot, SampleLakeShowsInTheHollowOnly) {
    SceneShotOptions o;
    o.x = 100, o.y = -140, o.z = 60;
    o.yawDegrees = 90;
    o.pitchDegrees = -45;
    const SceneShotResult lake = Shot(o);
    o.waterHeight = 0;
    const SceneShotResult dry = Shot(o);
    int changed = 0;
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x) {
            const uint32_t w = At(lake, o, x, y), g = At(dry, o, x, y);
            if (w == g) continue;
            ++changed;
            EXPECT_TRUE(Green(g)) << x << "," << y << " " << std::hex << g;
            EXPECT_GE(Channel(w, 2), Channel(g, 2) + 20) << x << "," << y << " " << std::hex << w << " over " << g;
            EXPECT_GE(Channel(w, 2), Channel(w, 0)) << x << "," << y << " " << std::hex << w;
        }
    // The hollow is a patch of the picture, not all of it.
    EXPECT_GT(changed, o.width * o.height / 20);
    EXPECT_LT(changed, o.width * o.height / 4);
    for (int x : {0, o.width - 1}) EXPECT_EQ(At(dry, o, x, 0), At(lake, o, x, 0)) << x;
}

// Whole frames through the mission frame from a player's own view: the ordinary picture (sky and
// green ground), night vision (everything green, the sky too), a raised scope (the dark mask in
// the corners, the reticle's bar, the scene inside the lens) and binoculars with night vision (the
// overlay's frame over the green picture); the null device passes the same steps.
TEST_F(SceneShot, WholeFramesOrdinaryNightVisionAndScope) {
    using Frame = SceneShotOptions::Frame;
    ASSERT_TRUE(fixtures::sample_WriteOptics(dir.path()));
    SceneShotOptions o;
    o.width = 160, o.height = 120;
    o.frame = Frame::Normal;
    o.moreFrames = {Frame::Night, Frame::Scope, Frame::NightBinoculars};
    SceneShotResult gl, null;
    ASSERT_TRUE(fixtures::scene_Render(o, &gl)) << gl.error;
    ASSERT_EQ(3u, gl.more.size());
    SceneShotOptions n = o;
    n.backend = GFX_BACKEND_NULL;
    n.frame = Frame::Night;
    n.moreFrames.clear();
    ASSERT_TRUE(fixtures::scene_Render(n, &null)) << null.error;
    EXPECT_EQ(gl.more[0].frameSteps, null.frameSteps);
    const SceneShotResult& plain = gl;
    const SceneShotResult& night = gl.more[0];
    const SceneShotResult& scope = gl.more[1];
    const SceneShotResult& binoculars = gl.more[2];
    for (const SceneShotResult* r : {&plain, &night, &scope, &binoculars})
        EXPECT_EQ(29, r->frameSteps.empty() ? 0 : r->frameSteps.back());

    const int cx = o.width / 2, cy = o.height / 2;
    EXPECT_FALSE(Green(At(plain, o, cx, 4))) << std::hex << At(plain, o, cx, 4);
    EXPECT_TRUE(Green(At(plain, o, cx, o.height - 6))) << std::hex << At(plain, o, cx, o.height - 6);

    for (int y : {4, o.height - 6})
        for (int x : {6, cx, o.width - 6})
            EXPECT_TRUE(Green(At(night, o, x, y))) << x << "," << y << " " << std::hex << At(night, o, x, y);

    for (int x : {2, cx, o.width - 3})
        EXPECT_LT(Sum(At(scope, o, x, 2)), 120) << x << " " << std::hex << At(scope, o, x, 2);
    EXPECT_LT(Sum(At(scope, o, cx + 40, cy)), 60) << std::hex << At(scope, o, cx + 40, cy);  // the reticle's right bar
    EXPECT_TRUE(Green(At(scope, o, cx + 20, cy + 20))) << std::hex << At(scope, o, cx + 20, cy + 20);

    // The overlay's black frame over the green picture, which shows through its lenses.
    EXPECT_EQ(0u, At(binoculars, o, 1, 1));
    EXPECT_EQ(0u, At(binoculars, o, cx, 2));
    EXPECT_TRUE(Green(At(binoculars, o, int(o.width * 0.3), cy)))
        << std::hex << At(binoculars, o, int(o.width * 0.3), cy);
}

std::vector<std::string> g_steps;
void record(const char* name) { g_steps.emplace_back(name); }

class TerrainMission : public gfxtest::LayerTest {
protected:
    // No dynamic-light drawing left hooked in by other tests (their materials went with their device).
    void SetUp() override {
        light_SetObjectHooks(nullptr);
        light_ResetPool();
        Start(GFX_BACKEND_NULL, 32, 24);
        ASSERT_TRUE(AddSampleMap(dir));
        file_Init();
        r3d_MissionInit(2000.0f);
        header = MissionHeader{};
        std::strcpy(header.terrain, "sample");
        std::strcpy(header.terrain2, "sample");
    }
    void TearDown() override {
        trn_SetStepListener(nullptr);
        server_SetNetworked(0);
        server_SetHost(0);
        localplayer_State.hasLocalPlayer = 1;
        terrain_fixture::clearMap();
        LayerTest::TearDown();
    }
    std::vector<std::string> Run(bool start) {
        g_steps.clear();
        trn_SetStepListener(record);
        if (start) render_MissionStart(header);
        else render_MissionEnd();
        trn_SetStepListener(nullptr);
        return g_steps;
    }
    // The steps called directly by the whole start or end, in order (their own calls left out).
    MissionHeader header{};
    static std::vector<std::string> Top(const std::vector<std::string>& all, const std::vector<std::string>& tops) {
        std::vector<std::string> out;
        for (const std::string& s : all)
            if (std::find(tops.begin(), tops.end(), s) != tops.end()) out.push_back(s);
        return out;
    }
};

TEST_F(TerrainMission, StartAndEndCallOrders) {
    const std::vector<std::string> start = Run(true);
    const std::vector<std::string> tops = {"trn_LoadConfig",      "trn_Load",
                                           "trn_MissionTargets",  "trn_MissionBuffers",
                                           "trn_MissionTextures", "trn_FinishMissionLoad"};
    EXPECT_EQ(Top(start, tops), (std::vector<std::string>{tops[0], tops[1], tops[2], tops[3], tops[4], tops[4], tops[4],
                                                          tops[4], tops[4], tops[5]}));
    const std::vector<std::string> inner = {"trn_CreateTileTargets", "trn_RecreateBuffers",
                                            "sky_CreateDomeBuffers", "trn_CreateTextures",
                                            "sky_LoadCloudTextures", "light_Init",
                                            "trn_LoadMapIcon",       "env_ResetColors",
                                            "env_StartMission",      "wac_Load",
                                            "sky_ApplyEnvironment"};
    EXPECT_EQ(Top(start, inner), inner);
    EXPECT_NE(trn_MapIcon(), nullptr);
    // The environment starts at its file values: the fog reaches its level at once (a fog distance
    // left at 0 would put the far plane one unit from the eye and hide the whole world).
    EXPECT_NE(0, env_State.fogLevel);
    EXPECT_EQ(env_State.fogLevel, env_State.fogDistance);
    EXPECT_EQ(env_State.sky.target, env_State.sky.current);

    const std::vector<std::string> end = Run(false);
    const std::vector<std::string> endSteps = {"light_Release",       "sky_FreeCloudTextures",
                                               "trn_ReleaseTextures", "sky_ReleaseDomeBuffers",
                                               "trn_ReleaseBuffers",  "render_NoOp",
                                               "trn_FreeTileTargets", "trn_FreeMapData",
                                               "wac_Unload",          "render_NoOp"};
    EXPECT_EQ(Top(end, endSteps), endSteps);
    EXPECT_EQ(trn_State.map.depth, nullptr);
}

// The mission start runs the whole start in two halves: the map data alone first (the ground the
// objects are loaded over answers its queries), the render resources later; together the same steps.
TEST_F(TerrainMission, TheMapLoadsAheadOfTheRenderResources) {
    const std::vector<std::string> whole = Run(true);
    Run(false);
    g_steps.clear();
    trn_SetStepListener(record);
    render_MissionLoadTerrain(header);
    const std::vector<std::string> map = g_steps;
    EXPECT_GT(trn_GetSurfaceType(10 << 16, -(10 << 16)), 0) << "the ground is there before the resources";
    render_MissionResources();
    trn_SetStepListener(nullptr);
    EXPECT_EQ(whole, g_steps);
    EXPECT_EQ((std::vector<std::string>{"trn_LoadConfig", "trn_Load"}),
              Top(map, {"trn_LoadConfig", "trn_Load", "trn_MissionTargets", "trn_MissionTextures"}));
    Run(false);
}

TEST_F(TerrainMission, DedicatedHostLoadsOnlyWhatItsQueriesNeed) {
    server_SetNetworked(1);
    server_SetHost(1);
    localplayer_State.hasLocalPlayer = 0;
    const std::vector<std::string> start = Run(true);
    for (const char* absent : {"trn_MissionTargets", "trn_MissionBuffers", "trn_CreateTileTargets", "light_Init"})
        EXPECT_EQ(std::find(start.begin(), start.end(), absent), start.end()) << absent;
    EXPECT_NE(std::find(start.begin(), start.end(), "trn_CreateTextures"), start.end());
    EXPECT_NE(trn_State.map.colorMap, nullptr);
    EXPECT_GT(trn_GetSurfaceType(10 << 16, -(10 << 16)), 0);
    const std::vector<std::string> end = Run(false);
    EXPECT_EQ(std::find(end.begin(), end.end(), "trn_ClearBuffers"), end.end());
    EXPECT_NE(std::find(end.begin(), end.end(), "trn_ClearMapData"), end.end());
    // A listen host draws: it takes every step.
    localplayer_State.hasLocalPlayer = 1;
    const std::vector<std::string> listen = Run(true);
    EXPECT_NE(std::find(listen.begin(), listen.end(), "trn_MissionTargets"), listen.end());
    Run(false);
}

// Each map file of the terrain cut short (or, where its size is fixed, one byte too long) is refused
// whole with a log line naming it and a start-up error, which fails the mission start; the start
// and the end still run through, and the intact files give no error at all.
TEST_F(TerrainMission, CutMapFilesAreRefusedLoggedAndFailTheStart) {
    struct Case {
        const char* file;  // null: the intact sample
        int64_t delta;     // bytes added (> 0) or cut (< 0); 0 cuts the file to half its size
        const char* logged;
        const char* error;
        bool (*refused)();
    };
    const auto flat = [] {
        return trn_State.map.depth &&
               std::all_of(trn_State.map.depth, trn_State.map.depth + 1024 * 1024, [](uint16_t v) { return v == 0; });
    };
    const Case cases[] = {
        {nullptr, 0, "", "", nullptr},
        {"sample.dep", -(1024 * 1024 - 1000), "depth map sample.dep has the wrong size (1000 bytes", "depthmap", flat},
        {"sample.dep", -1, "depth map sample.dep has the wrong size", "depthmap", flat},
        {"sample.dep", 1, "depth map sample.dep has the wrong size (1048577 bytes", "depthmap", flat},
        {"sample_s.pcx", 0, "charmap sample_s.pcx cannot be read", "charmap", [] { return !trn_State.map.charMap; }},
        {"sample_f.pcx", 0, "foliagemap sample_f.pcx cannot be read", "foliagemap",
         [] { return !trn_State.map.foliageMap; }},
        {"sample_c.tga", 0, "colour map sample_c.tga cannot be read", "colormap",
         [] { return !trn_State.map.colorMap; }},
        {"sample.smp", 0, "shadow map sample.smp", "shadowmap", [] { return !trn_State.map.shadow; }},
        {"sample.pcd", 0, "polydata file is short", "polydata", [] { return trn_LodLevelCount() == 0; }},
        {"sample.TIL", -1, "tile file announces 2 records", "tiledata", [] { return trn_State.map.tiles.count == 0; }},
    };
    char savedName[sizeof mission_Name];
    std::memcpy(savedName, mission_Name, sizeof savedName);
    std::snprintf(missionclock_State.name, sizeof missionclock_State.name,
                  "sample");  // the shadow map is "<mission>.smp"
    for (const Case& c : cases) {
        const std::string what = c.file ? c.file + std::string(" ") + std::to_string(c.delta) : "intact";
        ASSERT_TRUE(AddSampleMap(dir));
        const std::vector<uint8_t> shadow = fixtures::buildGreyPcx24(1024, 1024, std::vector<uint8_t>(1024 * 1024, 3));
        ASSERT_TRUE(testutil::writeFile(dir.file("sample.smp"), shadow.data(), shadow.size()));
        if (c.file) {
            std::vector<uint8_t> bytes = testutil::readFile(dir.file(c.file));
            ASSERT_FALSE(bytes.empty()) << what;
            ASSERT_LT(-c.delta, int64_t(bytes.size())) << what;
            if (c.delta > 0) bytes.insert(bytes.end(), size_t(c.delta), 7);
            else bytes.resize(c.delta < 0 ? bytes.size() - size_t(-c.delta) : bytes.size() / 2);
            ASSERT_TRUE(testutil::writeFile(dir.file(c.file), bytes.data(), bytes.size()));
        }
        file_Init();
        main_ClearStartupErrors();
        testing::internal::CaptureStderr();
        Run(true);
        const std::string log = testing::internal::GetCapturedStderr();
        std::vector<std::string> errors;
        for (int i = 0; i < main_GetStartupErrorCount(); ++i) errors.emplace_back(main_GetStartupErrorText(i));
        if (!c.file) {
            EXPECT_TRUE(errors.empty()) << what << ": " << errors.front();
            EXPECT_EQ(std::string::npos, log.find("Polytrn")) << log;
            EXPECT_NE(trn_State.map.shadow, nullptr);
            EXPECT_EQ(trn_State.map.tiles.count, 2);
        } else {
            const std::string expected = std::string("Polytrn: Critical file not found - '") + c.error + "'";
            EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end()) << what;
            EXPECT_NE(std::string::npos, log.find(std::string("Polytrn: ") + c.logged)) << what << ": " << log;
            EXPECT_TRUE(c.refused()) << what << ": the file's data was taken";
        }
        Run(false);
        EXPECT_EQ(trn_State.map.depth, nullptr) << what;
        terrain_fixture::clearMap();
    }
    main_ClearStartupErrors();
    std::memcpy(missionclock_State.name, savedName, sizeof savedName);
}

// The live graphics-layer objects by kind, "GTexture 3 GMaterial 5 ..." (kinds with none left out).
std::string liveKinds() {
    std::string out;
    for (int32_t k = 0; k < GHW_KIND_COUNT; ++k)
        if (const int32_t n = ghw_LiveCount(k)) out += std::string(ghw_KindName(k)) + " " + std::to_string(n) + " ";
    return out;
}

TEST_F(TerrainMission, TwoMissionsInARowLeaveNoDeviceObject) {
    // The lights keep their shared textures and materials from one mission to the next; how many
    // materials they make follows the device's capabilities, which the first mission after another
    // test's device may still see as that device's. Two missions settle them.
    for (int warm = 0; warm < 2; ++warm) {
        Run(true);
        Run(false);
    }
    const int32_t objects = gfxnull_LiveObjects(ghw_GetDevice()), layer = ghw_LiveTotal();
    const std::string kinds = liveKinds();
    for (int32_t shadows : {0, 2}) {
        detailcfg_State.shadowCount = shadows;
        for (int mission = 0; mission < 2; ++mission) {
            SCOPED_TRACE(shadows);
            Run(true);
            EXPECT_GT(gfxnull_LiveObjects(ghw_GetDevice()), objects + 72);  // at least the tile targets
            EXPECT_NE(scar_State.textures[0].material, nullptr) << "the scorch marks' textures came with the mission";
            if (shadows) {
                EXPECT_NE(shadow_Target(11), nullptr);
                EXPECT_TRUE(shadow_GridBuffersLive());
                EXPECT_EQ(ghw_State.sysTextures[SHADOW_ZTEX_SLOT], ghw_TextureFind("shadowztex"));
                EXPECT_NE(ghw_State.sysTextures[SHADOW_ZTEX_SLOT], nullptr);
            }
            Run(false);
            EXPECT_EQ(scar_State.textures[0].texture, nullptr);
            EXPECT_EQ(gfxnull_LiveObjects(ghw_GetDevice()), objects) << "mission " << mission;
            EXPECT_EQ(ghw_LiveTotal(), layer) << "mission " << mission << ": " << liveKinds() << "against " << kinds;
            for (const char* name : {"Colormap0", "PolyTrnClip", "PolyTrnNoise", "PolyTrnTemp", "shadowztex"})
                EXPECT_EQ(ghw_TextureFind(name), nullptr) << name;
            EXPECT_EQ(trn_MapIcon(), nullptr);
        }
    }
    detailcfg_State.shadowCount = 0;
}

TEST_F(TerrainMission, EachDynamicLightOnAPatchAddsAPass) {
    Run(true);
    ViewCamera c{};
    c.x = 150 << 16;
    c.y = -250 << 16;
    c.z = 35 << 16;
    c.viewport_width = c.right = 32;
    c.viewport_height = c.bottom = 24;
    c.fov = 60 << 16;
    view_SetupFrustum(&view_State.current, &c);
    ASSERT_EQ(0, ghw_BeginScene());
    trn_CullView(0);
    auto draws = [&] {
        ClearCalls();
        trn_DrawView(0);
        int n = 0;
        for (const GfxCall& call : Calls()) n += call.op == GFXCALL_DRAW;
        return n;
    };
    const int plain = draws();
    ASSERT_GT(plain, 0);
    const int32_t at[3] = {170 << 16, -250 << 16, 22 << 16};  // just ahead of the camera, on the ground
    const uint16_t light = light_Alloc(at, 4 << 16, 0xFFFFFF, 0, 0);
    ASSERT_NE(light, 0);
    const int lit = draws();
    EXPECT_GT(lit, plain);
    EXPECT_LT(lit, plain * 2);  // only the patches the light reaches
    light_Free(light);
    EXPECT_EQ(draws(), plain);
    ghw_EndScene();
    Run(false);
}

// The frame's light mode follows the lighting setting, and the cube's faces leave it as it was;
// the world pass starts with the colour-variant selectors cleared.
TEST_F(TerrainMission, LightModeAndPerPassSelectors) {
    Run(true);
    ViewCamera c{};
    c.x = 150 << 16, c.y = -250 << 16, c.z = 35 << 16;
    c.viewport_width = c.right = 32, c.viewport_height = c.bottom = 24;
    c.fov = 60 << 16;
    view_SetupFrustum(&view_State.current, &c);
    view_State.currentValid = 1;
    r3d_CreateEnvCubes();
    for (int32_t setting : {1, 0}) {
        detailcfg_State.fixedLightList = setting;
        trn_ResetEnvCubeFaces();
        trn_PrepareFrame();
        EXPECT_GT(trndraw_State.viewFlags.cubeFaces, 0);
        EXPECT_EQ(light_FixedList(), setting);
    }
    r3d_FreeEnvCubes();
    r3d_State.variantSel[5] = 9;
    ASSERT_EQ(0, ghw_BeginScene());
    render_World(&view_State.current);
    ghw_EndScene();
    EXPECT_EQ(r3d_State.variantSel[5], 0);
    Run(false);
}

TEST_F(TerrainMission, EnvironmentCubeOnTheFirstTwoFramesOnly) {
    r3d_CreateEnvCubes();
    trn_ResetEnvCubeFaces();
    auto frame = [&] {
        ClearCalls();
        render_UpdateEnvCube();
        int targets = 0;
        for (const GfxCall& c : Calls()) targets += c.op == GFXCALL_RENDERTARGET;
        return targets;
    };
    EXPECT_GT(frame(), 0);
    EXPECT_EQ(trndraw_State.viewFlags.cubeFaces, 6);
    EXPECT_GT(frame(), 0);
    EXPECT_EQ(trndraw_State.viewFlags.cubeFaces, 12);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(trndraw_State.viewFlags.cubeFaces, 12);
    rec_State.captureFlags = 2;  // capturing: every frame
    EXPECT_GT(frame(), 0);
    rec_State.captureFlags = 0;
    // Without hardware transform and lighting (or cube maps) the cube is never drawn.
    trn_ResetEnvCubeFaces();
    r3d_SetFeatureSwitches(R3D_SWITCH_NO_TNL);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(trndraw_State.viewFlags.cubeFaces, 0);
    r3d_SetFeatureSwitches(0);
    r3d_FreeEnvCubes();
}

// What the mission header gives the terrain's start.
TEST(MissionHeaderTerrain, NamesWaterAndNight) {
    struct Case {
        const char* terrain;
        uint32_t flags;
        uint16_t level;
        bool named;
        uint32_t water;
        int32_t night;
    } cases[] = {
        {"sample", 0, 20, true, 0, 0},
        {"sample", 0x1, 20, true, 0x80000000u | (20u << 15), 0},  // 20 half units: water at 10.0
        {"sample", 0x10, 0, false, 0, 0},                         // the mission has no terrain
        {"", 0, 0, false, 0, 0},
        {"sample", 0x100000, 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        MissionHeader h{};
        std::strcpy(h.terrain, c.terrain);
        std::strcpy(h.terrain2, "night_env");
        h.flags = c.flags;
        h.raw[152] = uint8_t(c.level), h.raw[153] = uint8_t(c.level >> 8);
        const TrnMissionInfo info = render_TerrainInfo(h);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(info.settingsName != nullptr, c.named);
        if (c.named) {
            EXPECT_STREQ(info.settingsName, c.terrain);
            EXPECT_STREQ(info.environmentName, "night_env");
        }
        EXPECT_EQ(info.waterOverride, c.water);
        EXPECT_EQ(info.nightFlag, c.night);
    }
}

}  // namespace

// The HUD over a whole frame, laid out by the folder's "hudpos.def": the damage bar filled to the
// player's 3/4 health in the HUD colour and the map inside the HUD with the threat ring around it; the null
// device runs the same frame steps.
TEST_F(SceneShot, WholeFrameWithTheHudAtItsLayoutPlaces) {
    using Frame = SceneShotOptions::Frame;
    const std::vector<uint8_t> pos = fixtures::hudDefFile(fixtures::hudPosLines(false), true);
    std::FILE* f = std::fopen(dir.file("hudpos.def").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(pos.size(), std::fwrite(pos.data(), 1, pos.size(), f));
    std::fclose(f);
    SceneShotOptions o;
    o.width = 256, o.height = 192;
    o.frame = Frame::Normal;
    o.hud = true;
    SceneShotResult gl, null, plain;
    ASSERT_TRUE(fixtures::scene_Render(o, &gl)) << gl.error;
    SceneShotOptions n = o;
    n.backend = GFX_BACKEND_NULL;
    ASSERT_TRUE(fixtures::scene_Render(n, &null)) << null.error;
    EXPECT_EQ(gl.frameSteps, null.frameSteps);
    SceneShotOptions h = o;
    h.hud = false;
    ASSERT_TRUE(fixtures::scene_Render(h, &plain)) << plain.error;
    // Damage bar: canvas (20, 720) 200 x 14 is screen (5, 180) to (55, 183); filled to 3/4.
    EXPECT_EQ(0xFFFFFFu, At(gl, o, 30, 181)) << std::hex << At(gl, o, 30, 181);
    EXPECT_NE(0xFFFFFFu, At(plain, o, 30, 181));
    EXPECT_NE(0xFFFFFFu, At(gl, o, 50, 181)) << std::hex << At(gl, o, 50, 181);
    EXPECT_EQ(0xFFFFFFu, At(gl, o, 55, 182)) << std::hex << At(gl, o, 55, 182);  // the outline's right edge
    // Threat ring: canvas (844, 20) to (1004, 180) is screen (211, 5) to (251, 45), radius 19.
    int changed = 0;
    for (int x = 211; x <= 251; ++x)
        for (int y = 5; y <= 45; ++y) changed += At(gl, o, x, y) != At(plain, o, x, y);
    EXPECT_GT(changed, 40);
    EXPECT_NE(At(gl, o, 231, 25), At(plain, o, 231, 25));  // the map inside the HUD fills the ring's middle
}
