// The shared scene of the model and person shots.
#include "shot_scene.h"

#include "gfx/ghw.h"
#include "gfx/r3d.h"

namespace fixtures {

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
    if (GfxDevice* d = ghw_GetDevice()) d->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
}

}  // namespace fixtures
