// The render core's environment, sky-lobe and normalisation cubes.
#include "gfx/envcube.h"

#include <cmath>

#include "gfx/draw2d.h"
#include "gfx/material.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"

namespace {

// The environment cube's lobes before the world is drawn into it: a blue sky from above, a warm
// ground from below and three sharp sun-coloured highlights.
CubeLobe g_envLobes[5] = {
    {{0.0f, -1.0f, 0.0f}, 0x4040FF, 0.3f, 2},      {{0.0f, 1.0f, 0.0f}, 0xFFC000, 0.25f, 3},
    {{-0.15f, -1.0f, -0.2f}, 0xFFF080, 1.25f, 50}, {{-0.5f, -1.0f, -0.65f}, 0xFFF080, 1.0f, 60},
    {{-0.45f, -1.0f, 0.5f}, 0xFFF080, 1.0f, 60},
};

// A zero-length direction is left as it is, which avoids dividing by zero. A vector that already
// has unit length comes out practically the same, so repeated calls on the shared lobes are
// harmless.
void normalizeLobe(CubeLobe& lobe) {
    Vec3F v{lobe.dir[0], lobe.dir[1], lobe.dir[2]};
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0.0f) lobe.dir[0] = v.x / len, lobe.dir[1] = v.y / len, lobe.dir[2] = v.z / len;
}

bool canFill() {
    const GhwCaps& caps = r3d_Caps();
    return caps.hwTnL && caps.cubeMaps;
}

void fillEnv() {
    // The first two lobes already have unit length, so only the three highlights need scaling.
    // They are changed in place.
    for (int i = 2; i < 5; ++i) normalizeLobe(g_envLobes[i]);
    r3d_State.envCube->FillLit(g_envLobes, 5, 1);
}

void fillSkyLobes() {
    CubeLobe lobes[2] = {{{0.0f, -1.0f, 0.0f}, 0x4080FF, 0.15f, 1}, {{0.0f, 0.0f, 0.0f}, 0xFFF0A0, 1.5f, 8}};
    Vec3F sun;
    r3d_DefaultLightDir(&sun);
    // The lobe points the opposite way to the default light direction, replacing the zero
    // placeholder above. It must be set before it is normalised.
    lobes[1].dir[0] = -sun.x, lobes[1].dir[1] = -sun.y, lobes[1].dir[2] = -sun.z;
    normalizeLobe(lobes[1]);
    r3d_State.skyLobeCube->FillLit(lobes, 2, 1);
}

GEnvCube* makeCube(int32_t edge) {
    auto* cube = new GEnvCube(edge, 0, 0);
    cube->Restore();
    return cube;
}

void freeCube(GEnvCube*& cube) {
    delete cube;
    cube = nullptr;
}

}  // namespace

void r3d_CreateEnvCubes() {
    // Freeing first also empties the three system-texture slots. The new cubes are not put into
    // them here; r3d_PlaceEnvCubes does that.
    r3d_FreeEnvCubes();
    const int32_t edge = r3d_EnvCubeEdge();
    const bool fill = canFill();
    r3d_State.envCube = makeCube(edge);
    if (fill) fillEnv();
    r3d_State.skyLobeCube = makeCube(64);
    if (fill) fillSkyLobes();
    r3d_State.normCube = makeCube(edge);
    if (fill) r3d_State.normCube->FillNormalizer();
}

void r3d_RestoreEnvCubes() {
    if (r3d_State.normCube) r3d_State.normCube->FillNormalizer();
    if (r3d_State.skyLobeCube) fillSkyLobes();
    r3d_ForgetBlendMode();
}

void r3d_FreeEnvCubes() {
    freeCube(r3d_State.envCube);
    freeCube(r3d_State.skyLobeCube);
    freeCube(r3d_State.normCube);
    // The slots hold addresses inside the cube objects, so they must be rewritten as soon as the
    // cubes are deleted, or they would dangle.
    r3d_PlaceEnvCubes();
}

void r3d_RenderEnvCube(float eyeX, float eyeY, float eyeZ, GEnvCube::FaceDraw draw) {
    // Both branches below dereference the cube, fillEnv included, so this check has to cover them
    // both.
    if (!r3d_State.envCube) return;
    if (draw) r3d_State.envCube->RenderFace(eyeX, eyeY, eyeZ, draw);
    else fillEnv();
}

void r3d_DarkenView(int32_t width, int32_t height) {
    GfxDevice* d = ghw_GetDevice();
    GMaterial* material = ghw_GetSysMaterial(2);
    if (!d || !material) return;
    material->Select(0x700000);
    // With these factors the result is source times destination plus nothing. A channel of 200
    // becomes 200 x 96 / 255, about 75.
    d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_DESTCOLOR);
    d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ZERO);
    const float w = float(width), h = float(height);
    const uint32_t color = 0xFF606060u;
    // The vertices are already in screen space with a reciprocal w of 1, so width and height are
    // used directly as coordinates. The strip order is top left, top right, bottom left, bottom
    // right.
    const GScreenVertex quad[4] = {{0, 0, 0, 1, color, 0, 0, 0, 0, 0},
                                   {w, 0, 0, 1, color, 0, 0, 0, 0, 0},
                                   {0, h, 0, 1, color, 0, 0, 0, 0, 0},
                                   {w, h, 0, 1, color, 0, 0, 0, 0, 0}};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
    d->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
    d->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
}

void r3d_PlaceEnvCubes() {
    // Each slot borrows the address of the texture member and owns nothing, so call this again
    // whenever a cube is replaced.
    ghw_State.sysTextures[16] = r3d_State.normCube ? &r3d_State.normCube->texture : nullptr;
    ghw_State.sysTextures[17] = r3d_State.envCube ? &r3d_State.envCube->texture : nullptr;
    ghw_State.sysTextures[18] = r3d_State.skyLobeCube ? &r3d_State.skyLobeCube->texture : nullptr;
}
