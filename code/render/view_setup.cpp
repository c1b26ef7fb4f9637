// View set-up shared by the views of a frame (see view_setup.h).
#include "render/view_setup.h"

#include <cstring>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "gfx/r3d.h"
#include "render/optics.h"
#include "render/trn_view.h"
#include "render/water.h"
#include "terrain/env.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"

int32_t render_ZoomedFov(const OpticsLook& look, const ZoomedFovs& fovs) {
    if (look.binoculars) return 20 << 16;
    if (look.sighted) return fovs.sighted;
    // A zoom of 4 with a scoped view of 80 degrees gives 5242880 / 4 = 1310720, which is 20
    // degrees; counting a zoom of 0 or less as 1 also keeps the division away from zero.
    if (look.scoped) return int32_t((1.0 / double(look.zoom > 0 ? look.zoom : 1)) * double(fovs.scoped));
    return fovs.plain;
}

OpticsLook render_OffscreenOpticsLook() {
    OpticsLook look{cmdact_State.binocularsInUse != 0, 0, 0, player_GetZoomLevel()};
    if (!look.binoculars && optics_IsActive()) {
        look.scoped = player_IsScopedIn();
        look.sighted = look.scoped ? 0 : player_IsSightedIn();
    }
    return look;
}

int32_t render_OpticsFieldOfView(int32_t fov) {
    return render_ZoomedFov(render_OffscreenOpticsLook(), {fov, 80 << 16, 64 << 16});
}

void render_FitCamera(ViewCamera* c, int32_t width, int32_t height) {
    c->viewport_width = width, c->viewport_height = height;
    c->left = c->top = 0;
    c->right = width - 1, c->bottom = height - 1;
}

TerrainView render_MainTerrainView(float lodScale, float farDistance, int32_t foliage, int32_t nearFoliage) {
    // Zeroing the record first leaves clip at 0, so a view is unclipped unless its caller sets the
    // plane, as render_SquareView does.
    TerrainView v{};
    trn_ViewFromFrustum(&view_State.current, &v);
    v.lodScale = lodScale;
    v.farDistance = farDistance;
    v.foliage = foliage;
    v.nearFoliage = nearFoliage;
    v.maxLevel = 100;
    return v;
}

TerrainView render_SquareView(ViewCamera c, int32_t edge) {
    // The camera is a by-value copy, so the new field of view and viewport do not reach the
    // caller's record.
    c.fov = render_OpticsFieldOfView(env_State.fov);
    render_FitCamera(&c, edge, edge);
    // This overwrites the shared main frustum, which render_MainTerrainView reads next, so the
    // order matters; a caller that still needs the former frustum has to set it up again.
    view_SetupFrustum(&view_State.current, &c);
    TerrainView v = render_MainTerrainView(1.0f, float(env_State.fogDistance >> 16), 1, 0);
    // A water height of 0 stands for no water; a height of 10 units clips at 9.9.
    if (env_State.waterHeight != 0) {
        v.clip = 1;
        v.clipHeight = float(double(env_State.waterHeight) / 65536.0 - 0.1);
    }
    return v;
}

TerrainView render_CullSquareView(ViewCamera c, int32_t edge) {
    const TerrainView v = render_SquareView(c, edge);
    trn_CullViewRecord(&v);
    return v;
}

void render_SetSquareCamera(const TerrainView& v, int32_t edge) {
    r3d_SetViewport(0, 0, edge, edge);
    MatrixF m;
    std::memcpy(m.m, v.matrix, sizeof v.matrix);
    r3d_SetCameraEx(&m, v.fov, 1.0f, 0.75f);
}

namespace {

ViewFog g_viewFog{};

}  // namespace

int32_t render_ViewFogDistance() { return g_viewFog.own ? g_viewFog.distance : env_State.fogDistance; }

ViewFog render_SetViewFog(int32_t distance) {
    // Handing back the replaced state lets calls nest, provided they are restored in reverse
    // order.
    const ViewFog saved = g_viewFog;
    g_viewFog = {true, distance};
    return saved;
}

void render_RestoreViewFog(const ViewFog& saved) { g_viewFog = saved; }

ViewCamera render_MainCamera() {
    const ViewFrustum& f = view_State.current;
    // Fields not copied below, the viewport among them, stay zero until render_FitCamera fills
    // them.
    ViewCamera c{};
    c.x = f.position[0];
    c.y = f.position[1];
    c.z = f.position[2];
    c.yaw = f.yaw;
    c.pitch = f.pitch;
    c.roll = f.roll;
    c.fov = f.fov;
    return c;
}
