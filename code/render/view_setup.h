// View set-up shared by the views of a frame: the main view, the night-vision view, the water's
// reflection and the save-slot thumbnail. One rule narrows the field of view through optics, one
// fits a camera record to a picture and one gives the terrain view of the main frustum.
#pragma once

#include <cstdint>

struct TerrainView;
struct ViewCamera;

// What the player looks through this frame: binoculars raised, a scoped or sighted weapon, and
// the scope's zoom level.
struct OpticsLook {
    bool binoculars;
    int32_t scoped, sighted;
    int32_t zoom;
};
// A view's own fields of view (16.16 degrees): without optics, through a scope at zoom 1 and
// through a sight.
struct ZoomedFovs {
    int32_t plain, scoped, sighted;
};
// The field of view of a view (16.16 degrees): 20 degrees while the binoculars are raised, else
// the sight's when sighted, else the scope's narrowed by the zoom level (trunc((1 / zoom) x fov),
// a zoom under 1 counting as 1) when scoped, else the plain one.
int32_t render_ZoomedFov(const OpticsLook& look, const ZoomedFovs& fovs);

// The look of the off-screen views (reflection, thumbnail): the scope and sight count only while
// optics are active, and the scope wins over a sight.
OpticsLook render_OffscreenOpticsLook();
// The off-screen views' field of view: theirs are 80 degrees through a scope and 64 through a
// sight, else `fov`.
int32_t render_OpticsFieldOfView(int32_t fov);

// Makes a camera record draw into a picture of width x height: viewport and clip 0 .. size - 1.
void render_FitCamera(ViewCamera* camera, int32_t width, int32_t height);

// The terrain view of the main frustum with a view's own level-of-detail scale, far distance
// (0 keeps the one in use) and foliage flags.
TerrainView render_MainTerrainView(float lodScale, float farDistance, int32_t foliage, int32_t nearFoliage);
// Sets the main frustum up for a camera over a square target of `edge` pixels (with the
// off-screen field of view); the terrain view for it with the fog far distance, clipped just
// under the water's height where the map has water (the ground under it is never seen).
TerrainView render_SquareView(ViewCamera camera, int32_t edge);
// The same view with the terrain culled for it: the terrain view to draw.
TerrainView render_CullSquareView(ViewCamera camera, int32_t edge);
// Viewport 0, 0, edge, edge and the render core's camera of a square view (aspect 1 : 0.75).
void render_SetSquareCamera(const TerrainView& view, int32_t edge);

// The main view's camera: its position, angles and field of view.
ViewCamera render_MainCamera();

// The fog far distance (16.16) of the view being drawn, which what a view draws (the water's fog
// colours, the scorch marks' range) reads: the environment's, unless a view call has given its
// own for the time it draws (the night-vision view draws with half the environment's).
int32_t render_ViewFogDistance();
// The fog far distance in force: a view's own, or (own false) the environment's.
struct ViewFog {
    bool own;
    int32_t distance;
};
// Gives the view being drawn its own fog far distance (16.16) and answers the one it replaces, for
// render_RestoreViewFog once the view is drawn.
ViewFog render_SetViewFog(int32_t distance);
void render_RestoreViewFog(const ViewFog& saved);
