#include "scene_shot.h"

#include <cmath>

#include "model_shot.h"

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/util.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/r3d.h"
#include "mission/mission_env.h"
#include "render/env.h"
#include "render/trn.h"
#include "render/trn_draw.h"
#include "render/trn_lod.h"
#include "render/trn_mission.h"
#include "render/trn_view.h"
#include "world/view.h"

namespace fixtures {

namespace {

uint32_t angleWord(double degrees) { return uint32_t(int64_t(std::llround(degrees / 360.0 * 4294967296.0))); }
int32_t fix(double units) { return int32_t(std::llround(units * 65536.0)); }

void setCamera(const SceneShotOptions& o) {
    ViewCamera c{};
    c.x = fix(o.x);
    c.y = fix(o.y);
    c.z = fix(o.z);
    c.yaw = angleWord(o.yawDegrees);
    c.pitch = angleWord(o.pitchDegrees);
    c.viewport_width = o.width;
    c.viewport_height = o.height;
    c.left = 0;
    c.top = 0;
    c.right = o.width - 1;
    c.bottom = o.height - 1;
    c.fov = fix(o.fovDegrees);
    view_SetupFrustum(&view_Current, &c);
    view_CurrentValid = 1;
}

// The screen point of a world point through the camera the terrain view left set.
void project(double x, double y, double z, const SceneShotOptions& o, float out[2]) {
    const MatrixF& m = r3d_Camera().viewProj;
    const float p[4] = {float(-y), float(z), float(x), 1.0f};
    float r[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += p[k] * m.m[k][c];
    if (!(r[3] > 0.0f)) return;
    out[0] = (r[0] / r[3] * 0.5f + 0.5f) * float(o.width);
    out[1] = (0.5f - r[1] / r[3] * 0.5f) * float(o.height);
}

void drawFrame(const SceneShotOptions& o, SceneShotResult* r) {
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000u | (env_State.fog.current & 0xFFFFFF));
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    trn_PrepareFrame();
    render_SetView();
    trn_CullView(0);
    trn_DrawView(0);
    for (int l = 0; l < 8; ++l) r->patches += trn_Draw.patchesDrawn[l];
    r->triangles = trn_Draw.triangles;
    if (o.scorch) project(o.scorchX, o.scorchY, double(trn_GetHeight(fix(o.scorchX), fix(o.scorchY))) / 65536.0, o, r->scorchScreen);
    if (o.mapView) {
        const int32_t centre[3] = {fix(o.x), fix(o.y), 0};
        TrnMapViewRecord mv{centre, o.mapRect, o.mapScale, 0x40000000u, 0, 0xFFFFFFFFu};
        r->mapTriangles = trn_DrawMapView(&mv);
    }
    ghw_EndScene();
    r->pixels.assign(size_t(o.width) * size_t(o.height), 0);
    if (o.backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, r->pixels.data(), int32_t(r->pixels.size()), 1);
}

}  // namespace

bool scene_Render(const SceneShotOptions& o, SceneShotResult* r) {
    *r = SceneShotResult{};
    if (o.width < 1 || o.height < 1 || o.width > 4096 || o.height > 4096) {
        r->error = "bad size";
        return false;
    }
    static bool heaps = [] {
        mem_SetHeapSizes(160u << 20, 16u << 20, 16u << 20);
        math_InitSinTable();
        return true;
    }();
    (void)heaps;
    ShotDevice device(o.backend, o.width, o.height);
    if (!device.ok()) {
        r->error = "no device";
        return false;
    }
    file_Init();
    r3d_MissionInit(2000.0f);
    str_Copy(mission_Name, sizeof mission_Name, o.map.c_str());
    trn_StartMission({o.map.c_str(), o.map.c_str(), 0, 0});
    env_StartMission();
    bool ok = false;
    if (!trn_Map.depth || trn_LodLevelCount() <= 0) {
        r->error = "cannot load map " + o.map;
    } else {
        setCamera(o);
        if (o.scorch) trn_AddScorch(fix(o.scorchX), fix(o.scorchY), 2);
        r->decals = trn_Draw.decalCount;
        drawFrame(o, r);
        r->tiles = trn_Draw.tilesRendered;
        ok = true;
    }
    trn_EndMission();
    return ok;
}

}  // namespace fixtures
