// Off-screen surfaces of the graphics layer: render targets (`GTarget`, a 2D texture that is drawn
// into and then sampled) and cube maps (`GEnvCube`, filled by the processor as a normalising or a
// lit cube, or drawn into one face at a time from a point in the world).
//
// Both live in the device's default pool: the device code releases them before every reset and
// makes them again after it (cubes first, then targets); a cube's contents are lost by a reset and
// its owner fills it again.
#pragma once

#include <cstdint>

#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "gfx/texture.h"

enum : int32_t {
    GHW_ERR_TARGET_SETRENDERTARGET = -28672,
    GHW_ERR_TARGET_SETVIEWPORT = -28671,
    GHW_ERR_TARGET_DESELECT = -28670,
    GHW_ERR_TARGET_TEXTURE = -28669,
    GHW_ERR_TARGET_DEPTH = -28668,
};
// The clear colour that leaves a target's colour as it is.
constexpr uint32_t GHW_TARGET_KEEP_COLOR = 0xABCDABCDu;

class GTarget {
public:
    GResource head;
    GfxTexture* m_pTex = nullptr;  // none while released
    int32_t width = 0;
    int32_t height = 0;
    GfxSurface* depth = nullptr;  // the target's own depth surface, or none
    GfxViewport savedViewport{};
    GfxSurface* savedTarget = nullptr;
    GfxSurface* savedDepth = nullptr;
    int32_t ownDepth = 0;
    int32_t bytes = 0;                     // counted in memory category 5
    GTexture texture{GTexture::ViewOf{}};  // what materials sample of it
    GTarget* next = nullptr;

    GTarget(int32_t width, int32_t height, int32_t ownDepth);
    ~GTarget();
    GTarget(const GTarget&) = delete;
    GTarget& operator=(const GTarget&) = delete;

    // Makes the texture and, with own depth, the depth surface: 0, -28669 or -28668.
    int32_t Restore();
    // Drops the device objects (before a reset).
    void Release();
    bool TakeSharedDepth(GfxDevice* device, uint32_t colorFormat);
    int32_t Select(uint32_t clearColor, float clearDepth);
    // Copies the target's pixels: mode 1 only, as 0x00RRGGBB words (32-bit formats unchanged),
    // from the rectangle (left, top, right, bottom; clipped to the target) or the whole target,
    // row after row until `count` pixels are written. 0, or -1.
    int32_t GetSnapshot(const int32_t* rect, uint32_t* pixels, int32_t count, int32_t mode);
};

GTarget* ghw_TargetCreate(int32_t width, int32_t height);
GTarget* ghw_TargetCreateEx(int32_t width, int32_t height, int32_t ownDepth);
int32_t ghw_TargetFree(GTarget* target);
int32_t ghw_TargetSelect(GTarget* target, uint32_t clearColor, float clearDepth);
int32_t ghw_TargetDeselect(GTarget* target);
int32_t ghw_TargetSetTexture(GTarget* target, int32_t stage);
// Brackets a series of target selections: inside it selecting a target keeps the saved render
// target, and deselecting does nothing; the restore goes back to what was current before.
void ghw_SaveRenderTarget();
void ghw_RestoreRenderTarget();
// Whether a pointer is a live target.
bool ghw_TargetValid(const GTarget* target);

// The lighting entry of `GEnvCube::FillLit` (24 bytes in the original lists): the direction the
// light travels, its colour 0x00RRGGBB, its strength and the exponent of its lobe.
struct CubeLobe {
    float dir[3];
    uint32_t color;
    float strength;
    int32_t exponent;
};

class GEnvCube {
public:
    // Draws one face: the face's view matrix, the face number (0..5: +X, -X, +Y, -Y, +Z, -Z) and
    // the edge.
    using FaceDraw = void (*)(const MatrixF* view, int32_t face, int32_t edge);

    GResource head;
    GfxTexture* cube = nullptr;  // none while released
    int32_t edge = 0;
    int32_t bytes = 0;  // edge x edge x 26, counted in memory category 4
    GfxSurface* depth = nullptr;
    int32_t depthBits = 0;  // 16 or 32 when asked for, else 0
    uint32_t nextFace = 0;
    int32_t isStatic = 0;  // set: this layer neither releases, restores, fills nor draws it
    GTexture texture{GTexture::ViewOf{}};
    GEnvCube* next = nullptr;

    GEnvCube(int32_t edge, int32_t ignored, int32_t depthBits);
    ~GEnvCube();
    GEnvCube(const GEnvCube&) = delete;
    GEnvCube& operator=(const GEnvCube&) = delete;

    // Makes the cube and its depth surface, every face cleared to black: 0, -1 or -28668.
    int32_t Restore();
    void Release();
    // Each texel holds its own normalised direction as 128 + 127.5 x (x, y, z).
    void FillNormalizer();
    // Each texel lit by the lobes: per lobe with k = -(direction . lobe) above 0, colour x strength
    // x k^exponent, each channel capped at 255.
    void FillLit(const CubeLobe* lobes, int32_t count, int32_t ignored);
    // Draws the next face of the cycle from the eye through `draw` (90-degree view, near 0.5, far
    // 1000), with the render target, viewport and transforms put back after it.
    void RenderFace(float eyeX, float eyeY, float eyeZ, FaceDraw draw);
};

// The device code's steps around a reset.
void ghw_ReleaseTargetsAndCubes();
void ghw_RestoreCubesAndTargets();
