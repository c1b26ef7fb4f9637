// Terrain views and the per-frame pre-pass: each view entry fills a TerrainView from the main view
// frustum with its own level-of-detail scale, far distance and foliage flags and runs a cull or a
// draw; the pre-pass renders the shadow maps, decides whether the water needs its reflection,
// refreshes the environment cube and sets the terrain and foliage light colours.
//
// Frustum angles: yaw 0 looks along world +x and a quarter turn along +y; a positive pitch looks up.
#pragma once

#include <cstdint>

struct TerrainView;
struct ViewFrustum;

// Fills the camera part of a view (matrix, render-space position, field of view) from a frustum.
void trn_ViewFromFrustum(const ViewFrustum* frustum, TerrainView* view);

void trn_PrepareCameraView();
void trn_CullView(int32_t wide);
void trn_DrawView(int32_t zoomed);
void trn_DrawCineView();
void trn_DrawSnapshotView(float xFactor, float yFactor);
void trn_DrawCineViewEx(float xFactor, float yFactor);
// The environment-cube face views take the camera the cube's face drawing has set.
void trn_CullEnvCubeView();
void trn_DrawEnvCubeView();

// The viewport and the render core's camera from the main frustum, the projection's width and
// height scaled by the factors (1, 1: as the frustum gives them).
void render_SetMainCamera(float xFactor, float yFactor);
void render_SetView();
void render_SetViewEx(float xFactor, float yFactor);
void trn_CheckWaterVisible();
void trn_WaterPass(int32_t pass, int32_t force);
void render_UpdateEnvCube();
void shadow_RenderMaps();
void trn_PrepareFrame();
// The faces-drawn counter back to 0 (mission start and a restored device).
void trn_ResetEnvCubeFaces();

// Flags kept between frames.
struct TrnViewFlags {
    int32_t waterVisible;
    int32_t waterForced;
    int32_t waterDrawn;
    int32_t lowest, highest;  // 16.16 heights of the last bounds walk
    int32_t cubeFaces;        // faces drawn since the mission start
    int32_t cubeFrozen;       // the cube position stays where it is
    float cubePosition[3];    // render space
};
