// The render core: state stack, camera, fog, scene lights, frame counters, switches, mission start
// and the device-loss callbacks.
#include "gfx/r3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx/draw2d.h"
#include "gfx/envcube.h"
#include "gfx/ghw_local.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model_device.h"
#include "gfx/translucent.h"

// Keeps the shared state of 3D drawing and passes the camera, light, fog and viewport parts of it
// on to the graphics device. A setter writes the record in this file first and then the device, so
// without a device the record is still kept while the device call is skipped. Mission start reads
// the device capabilities, which decide what a camera set-up computes, and it clears the camera
// and light data; planes and viewport come next, then the camera, since projections are built from
// them. Model drawing reads the top of the state stack, the camera, the light data and the sources
// in r3d_State.
R3dCoreState r3d_State;

// Resets this record only; the state stack, camera and light data stay as they are. Colour source
// 1 and scalar source 1 also drop to zero, and r3d_MissionInit is what sets them back to one.
void r3d_Reset() { r3d_State = R3dCoreState{}; }

namespace {

constexpr float kViewportMaxZ = 0.999969482421875f;  // the float 0x3F7FFE00
constexpr float kFrontMaxZ = 0.1f;
// In world units, about 0.000488. It is added to both planes for each material layer, so with a
// near plane of 0.2 layer 1 uses 0.200488.
constexpr float kDepthStep = 1.0f / 2048.0f;

// Initialised by position, so the values must follow the field order of R3dState. Models start
// with variants, their own materials, their own alpha test and both kinds of animation on, and
// with the special modes off.
constexpr R3dState kInitialState = {R3D_EXCLUDE_DEFAULT, 0, 1, 1, nullptr, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0};

// Only the bottom entry needs a start value; a higher one is overwritten by a copy of the entry
// below before it becomes current.
R3dState g_stack[R3D_STATE_DEPTH] = {kInitialState};
int32_t g_top = 0;
int32_t g_overflow = 0;
bool g_overflowLogged = false;

// The planes need usable values even before the first mission start, because a projection divides
// by far minus near.
R3dCamera g_cam = [] {
    R3dCamera c{};
    c.nearPlane = 0.2f;
    c.farPlane = 1000.0f;
    return c;
}();

SceneLightSetup g_lights{};
R3dLightData g_lightData{};
uint32_t g_sceneColor = 0xFFFFFF;
float g_drawAlpha = 1.0f;
int32_t g_cullClockwise = 0;

// The running counters, those of the frame before, and a single saved copy. With one save slot, a
// second save before the restore replaces the first.
R3dFrameStats g_stats{}, g_prevStats{}, g_savedStats{};

GTexture* g_face[2] = {};
uint32_t g_r3dSwitches = 0;
// All zero until r3d_SetFeatureSwitches runs. A camera set before that skips the depth-offset
// matrices and leaves the reflection slot at identity.
GhwCaps g_r3dCaps{};
int32_t g_envCubeOption = 2;
int32_t g_drawRenderModel = 1;
int32_t g_modelDraw = 1;

R3dDeviceHooks g_r3dHooks{};
GDynamicVB g_sharedVB;
GDynamicIB g_sharedIB;

// a b for any 4x4 matrices (projections included).
MatrixF matMul(const MatrixF& a, const MatrixF& b) {
    // Vectors are rows, so the product applies a first and b second; swapping the arguments gives
    // a different transform.
    MatrixF r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

MatrixF transpose(const MatrixF& a) {
    MatrixF r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
    return r;
}

MatrixF perspective(float fovY, float aspect, float zn, float zf) { return r3d_PerspectiveFovLH(fovY, aspect, zn, zf); }

MatrixF ortho(float halfSize, float zScale, float zOffset) {
    MatrixF p{};
    // Maps x and y from -halfSize..halfSize to -1..1. Depth becomes z * zScale + zOffset, and w
    // stays 1, so size does not change with distance.
    p.m[0][0] = p.m[1][1] = 1.0f / halfSize;
    p.m[2][2] = zScale;
    p.m[3][2] = zOffset;
    p.m[3][3] = 1.0f;
    return p;
}

void setTransform(uint32_t type, const MatrixF& m) {
    if (GfxDevice* d = ghw_GetDevice()) d->SetTransform(type, r3d_ToGfx(m));
}

// Texture-matrix slot 2: the camera's rotation (for reflection coordinates), or identity when
// the device cannot transform generated coordinates.
void setCameraRotationSlot() {
    MatrixF r = r3d_IdentityF();
    if (g_r3dCaps.texMatrixReflection) {
        r = g_cam.viewInverse;
        // Reflection vectors are directions, so the camera's position must not shift them.
        r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
        r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
        r.m[3][3] = 1.0f;
    }
    ghw_State.texMatrices[2] = r3d_ToGfx(r);
}

// View-projection, its transpose and the depth-offset variants from the view and projection.
void finishCamera(float fovY, float aspect, bool perspectiveDepth) {
    g_cam.viewProj = matMul(g_cam.view, g_cam.proj);
    g_cam.viewProjT = transpose(g_cam.viewProj);
    if (g_r3dCaps.multipass) {
        r3d_State.depthVP[0] = g_cam.viewProj;
        // Moving both planes outward slightly lowers the depth of the same point, so a later layer
        // lands just in front of the one under it instead of fighting with it. With planes 0.2 and
        // 1000, a point 10 units away goes from depth 0.980196 to about 0.980148 for k = 1.
        // Orthographic cameras get four equal matrices.
        for (int k = 1; k < 4; ++k)
            r3d_State.depthVP[k] = perspectiveDepth
                                       ? matMul(g_cam.view, perspective(fovY, aspect, g_cam.nearPlane + k * kDepthStep,
                                                                        g_cam.farPlane + k * kDepthStep))
                                       : g_cam.viewProj;
    }
    setCameraRotationSlot();
}

void viewportSize(float* w, float* h) {
    GfxViewport vp = g_cam.viewport;
    // A mission start zeroes the stored viewport, so until one is set the device is asked for its
    // own. A size still zero becomes 1, which keeps the aspect divisions finite.
    if ((vp.width == 0 || vp.height == 0) && ghw_GetDevice()) ghw_GetDevice()->GetViewport(&vp);
    *w = vp.width ? float(vp.width) : 1.0f;
    *h = vp.height ? float(vp.height) : 1.0f;
}

void setCamera(const MatrixF* view, float fovDegrees, float xScale, float yScale) {
    g_cam.view = *view;
    g_cam.viewInverse = math_InvertF(view);
    setTransform(GFXTS_VIEW, g_cam.view);
    float w, h;
    viewportSize(&w, &h);
    w *= xScale;
    h *= yScale;
    // The angle passed in is horizontal, and the vertical one follows from the viewport's shape.
    // For 90 degrees at 640 by 480, tan 45 is 1, times 0.75, giving about 73.7 degrees. The
    // horizontal field therefore stays at fovDegrees whatever the scales are; they change only the
    // vertical extent, and equal scales cancel out.
    const float fovY = 2.0f * std::atan(std::tan(fovDegrees * float(M_PI) / 360.0f) * h / w);
    const float aspect = w / h;
    g_cam.proj = perspective(fovY, aspect, g_cam.nearPlane, g_cam.farPlane);
    setTransform(GFXTS_PROJECTION, g_cam.proj);
    finishCamera(fovY, aspect, true);
}

// The caller must have put its view into g_cam already; it is sent to the device here, together
// with the projection.
void setOrthoProjection(float halfSize, float zScale, float zOffset) {
    g_cam.proj = ortho(halfSize, zScale, zOffset);
    setTransform(GFXTS_VIEW, g_cam.view);
    setTransform(GFXTS_PROJECTION, g_cam.proj);
    finishCamera(0.0f, 1.0f, false);
}

// (channels / 255, alpha 0) of 0xRRGGBB.
// A float colour times 255 as 0x00RRGGBB, each channel truncated and kept within a byte.
uint32_t packTimes255(const float c[3]) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Clamping comes before the conversion because turning a negative float into an unsigned
        // integer is undefined. For example {1, 0.5, 0} packs to 0xFF7F00, as 127.5 truncates to
        // 127.
        float v = std::clamp(c[i] * 255.0f, 0.0f, 255.0f);
        out = out << 8 | uint32_t(v);
    }
    return out;
}

void directional(uint32_t index, const float color[3], Vec3F dir) {
    GfxDevice* d = ghw_GetDevice();
    if (!d) return;
    GfxLight l{};
    l.type = GFXLIGHT_DIRECTIONAL;
    l.diffuse = {color[0], color[1], color[2], 0.0f};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A zero vector is passed on unchanged, since dividing by its length would give NaN.
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    l.direction = {dir.x, dir.y, dir.z};
    l.range = 100000.0f;
    l.attenuation0 = 1.0f;
    d->SetLight(index, l);
    d->LightEnable(index, true);
}

void lightOff(uint32_t index) {
    if (GfxDevice* d = ghw_GetDevice()) d->LightEnable(index, false);
}

void call(void (*step)()) {
    if (step) step();
}

}  // namespace

// ---- state stack

R3dState* r3d_CurState() { return &g_stack[g_top]; }
int32_t r3d_StateDepth() { return g_top; }
int32_t r3d_StateOverflow() { return g_overflow; }

// A copy of the current state one level up. A stack already full counts the push instead (and
// says so once), so the matching pops come back to the right state; the caller's changes then
// land on the top state, the least harm a runaway nesting can do.
static R3dState* pushCopy() {
    // The bottom state takes one entry, so 255 nested pushes are real and the 256th is the first
    // to be counted.
    if (g_top + 1 >= R3D_STATE_DEPTH) {
        if (!g_overflowLogged)
            ghw_Logf("r3d: render-state stack full (%d states), deeper pushes ignored\n", R3D_STATE_DEPTH);
        g_overflowLogged = true;
        ++g_overflow;
        return &g_stack[g_top];
    }
    g_stack[g_top + 1] = g_stack[g_top];
    return &g_stack[++g_top];
}

void r3d_PushState() { pushCopy()->fixedFunction = 1; }

void r3d_PushStateShadow() {
    R3dState* s = pushCopy();
    // The bit is added to the inherited mask, so meshes excluded by an outer pass stay excluded.
    s->excludeMask |= R3D_EXCLUDE_SHADOW;
    s->colorAnim = 0;
    s->shadowPass = 1;
}

void r3d_PushStateWaterLine(const MatrixF* matrix) {
    R3dState* s = pushCopy();
    s->translucentNow = 1;
    s->waterLineMode = 1;
    s->alphaRef = 128;
    // This slot lies outside the stack: popping the state does not bring the old matrix back, and
    // a null matrix leaves the slot as it was.
    if (matrix) ghw_State.texMatrices[12] = r3d_ToGfx(*matrix);
}

void r3d_PopState() {
    // Counted pushes were the innermost ones, so their pops come first and must not touch the real
    // stack.
    if (g_overflow > 0) {
        --g_overflow;
        return;
    }
    if (g_top > 0) --g_top;
}

// ---- camera

const R3dCamera& r3d_Camera() { return g_cam; }

void r3d_SetCamera(const MatrixF* view, float fovDegrees) { setCamera(view, fovDegrees, 1.0f, 1.0f); }

void r3d_SetCameraEx(const MatrixF* view, float fovDegrees, float xScale, float yScale) {
    setCamera(view, fovDegrees, xScale, yScale);
}

float r3d_SetNearPlane(float nearPlane) { return std::exchange(g_cam.nearPlane, nearPlane); }
float r3d_SetFarPlane(float farPlane) { return std::exchange(g_cam.farPlane, farPlane); }

static void setViewport(int32_t x, int32_t y, int32_t width, int32_t height, float maxZ) {
    // The stored copy also gives the next camera its aspect ratio, so a viewport change must come
    // before the camera set-up. Coordinates are converted to unsigned and must not be negative.
    g_cam.viewport = GfxViewport{uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), 0.0f, maxZ};
    if (GfxDevice* d = ghw_GetDevice()) d->SetViewport(g_cam.viewport);
}

void r3d_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    setViewport(x, y, width, height, kViewportMaxZ);
}

void r3d_SetViewportFront(int32_t x, int32_t y, int32_t width, int32_t height) {
    setViewport(x, y, width, height, kFrontMaxZ);
}

void r3d_SetWorldMatrix(const MatrixF* matrix) { setTransform(gfx_WorldMatrix(0), *matrix); }

bool r3d_ScreenRows(const float lo[3], const float hi[3], const MatrixF& world, float* top, float* bottom) {
    const MatrixF m = matMul(world, g_cam.viewProj);
    float clip[8][4];
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the corner: bit 0 takes the high x, bit 1 the high y, bit 2 the
        // high z. Corner 5 is thus high x, low y, high z.
        const float v[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
        for (int k = 0; k < 4; ++k) clip[c][k] = v[0] * m.m[0][k] + v[1] * m.m[1][k] + v[2] * m.m[2][k] + m.m[3][k];
    }
    // The box cut at the near plane (clip z = 0) is the hull of its corners in front and of the
    // points where its edges cross the plane; its extent on the screen is theirs.
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    const auto take = [&](const float* p) {
        // Dividing by a zero or negative w would mirror the point or send it to infinity, so such
        // points add nothing to the extent.
        if (!(p[3] > 1e-6f)) return;
        const float x = p[0] / p[3], y = p[1] / p[3];
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (int c = 0; c < 8; ++c) {
        if (clip[c][2] >= 0.0f) take(clip[c]);
        for (int axis = 1; axis < 8; axis <<= 1) {
            const int d = c | axis;
            // An edge is visited once, from the corner that lacks the axis bit, and it counts only
            // when its ends lie on different sides of the near plane.
            if (d == c || (clip[c][2] >= 0.0f) == (clip[d][2] >= 0.0f)) continue;
            // The signs differ, so the divisor cannot be zero. With depths 3 and -1, t is 3 / 4,
            // and the interpolated depth is 3 - 0.75 * 4 = 0.
            const float t = clip[c][2] / (clip[c][2] - clip[d][2]);
            float p[4];
            for (int k = 0; k < 4; ++k) p[k] = clip[c][k] + t * (clip[d][k] - clip[c][k]);
            take(p);
        }
    }
    // When no point was taken, the minimum is still +infinity and the maximum -infinity, so the
    // first test fails and the box counts as out of view.
    if (!(minY <= maxY) || maxX < -1.0f || minX > 1.0f || maxY < -1.0f || minY > 1.0f) return false;
    float w, h;
    viewportSize(&w, &h);
    // Clip y grows upward and rows grow downward, so the largest y gives the top row. In a
    // viewport 480 high at y 0, clip y from -0.5 to 0.5 covers rows 120 to 360.
    const float y0 = float(g_cam.viewport.y);
    *top = y0 + (1.0f - std::min(maxY, 1.0f)) * 0.5f * h;
    *bottom = y0 + (1.0f - std::max(minY, -1.0f)) * 0.5f * h;
    return true;
}

void r3d_SetOrthoCamera(const Vec3F* look, float halfSize) {
    g_cam.view = math_LookMatrixF(look);
    g_cam.viewInverse = math_InvertF(&g_cam.view);
    // Set after the inverse is taken, so viewInverse does not contain this shift. It pushes the
    // scene forward by 2 * halfSize: for half-size 10 the depth at view z 0 is 20 * 0.0002 -
    // 0.00004 = 0.00396.
    g_cam.view.m[3][2] = 2.0f * halfSize;
    setOrthoProjection(halfSize, 0.0002f, -0.00004f);
}

void r3d_SetOrthoCameraDir(const Vec3F* direction, float halfSize) {
    Vec3F d = *direction;
    if (float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z); len > 0.0f) d = {d.x / len, d.y / len, d.z / len};
    // This view is a shear rather than a rotation: a point (x, y, z) goes to (z + y * d.z, -x - y
    // * d.x, y * d.y). Points at height 0 keep their place on the ground plan, higher ones slide
    // along the direction, and depth comes from height alone. With d.y at 0 the matrix has no
    // inverse, so the direction must not be horizontal.
    MatrixF v{};
    v.m[0][1] = -1.0f;
    v.m[1][0] = d.z;
    v.m[1][1] = -d.x;
    v.m[1][2] = d.y;
    v.m[2][0] = 1.0f;
    v.m[3][3] = 1.0f;
    g_cam.view = v;
    g_cam.viewInverse = math_InvertF(&v);
    g_cam.view.m[3][2] += 0.1f;
    setOrthoProjection(halfSize, 0.0005f, -0.00005f);
}

// A look matrix scaled by a and placed so that the origin maps to 0, optionally taking camera-space
// positions.
static MatrixF shadowFrame(const Vec3F* look, float a, const Vec3F* origin, int32_t cameraSpace) {
    MatrixF m = math_LookMatrixF(look);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= a;
    // Uses the axes already scaled above, so this must follow the scaling for the origin to land
    // exactly on 0.
    for (int c = 0; c < 3; ++c) m.m[3][c] = -(origin->x * m.m[0][c] + origin->y * m.m[1][c] + origin->z * m.m[2][c]);
    // Camera-space input is first taken back to world space by viewInverse, so the result fits
    // only the camera in force at this moment.
    return cameraSpace ? matMul(g_cam.viewInverse, m) : m;
}

void r3d_ShadowMatrices(MatrixF* outA, MatrixF* outB, const Vec3F* firstLook, float halfSize, const Vec3F* origin,
                        const Vec3F* secondLook, int32_t cameraSpace) {
    // Makes the shadow square one texture wide. With halfSize 4, a is 0.125, and a point 4 units
    // from the origin along the light's x lands at 0.5 + 0.5 = 1, the texture's edge.
    const float a = 0.5f / halfSize;
    const MatrixF first = shadowFrame(firstLook, a, origin, cameraSpace);
    const MatrixF second = shadowFrame(secondLook, a, origin, cameraSpace);
    MatrixF A = first;
    // Texture rows grow downward while the light frame's y grows upward, hence the flip. It must
    // come before the half is added, or the centre would move to -0.5.
    for (int r = 0; r < 4; ++r) A.m[r][1] = -A.m[r][1];
    A.m[3][0] += 0.5f;
    A.m[3][1] += 0.5f;
    MatrixF B{};
    for (int r = 0; r < 4; ++r) {
        B.m[r][0] = second.m[r][2];
        B.m[r][1] = first.m[r][2] * 0.333f * a;
    }
    B.m[3][0] += 0.5f;
    B.m[3][1] += 0.5f;
    B.m[3][3] = 0.0f;
    *outA = A;
    *outB = B;
}

void r3d_SetShadowProjection(const Vec3F* firstLook, float halfSize, const Vec3F* origin, const Vec3F* secondLook) {
    MatrixF a, b;
    // The texture slots take camera-space positions and the vertex programs world-space ones, so
    // the pair is built twice. The camera that draws the receivers must be set before this call;
    // the orthographic shadow cameras replace viewInverse too.
    r3d_ShadowMatrices(&a, &b, firstLook, halfSize, origin, secondLook, 1);
    ghw_State.texMatrices[10] = r3d_ToGfx(a);
    ghw_State.texMatrices[11] = r3d_ToGfx(b);
    r3d_ShadowMatrices(&a, &b, firstLook, halfSize, origin, secondLook, 0);
    if (GfxDevice* d = ghw_GetDevice()) {
        // The constants hold one matrix column per register, which is why the rows are transposed
        // first.
        const MatrixF at = transpose(a), bt = transpose(b);
        d->SetVertexShaderConstant(32, &at.m[0][0], 4);
        d->SetVertexShaderConstant(36, &bt.m[0][0], 4);
    }
}

void r3d_SetFog(float start, float end, int32_t type) {
    // For types 2 and 3 the start passed in is ignored. With an end of 800, type 2 starts at 400
    // and type 3 at 200, and the adjusted start is what the camera record keeps.
    if (type == 2) start = end * 0.5f;
    else if (type == 3) start = end * 0.25f;
    ghw_SetFogRange(start, end, type != 0 ? 1 : 0);
    g_cam.fogStart = start;
    g_cam.fogEnd = end;
}

void r3d_ResetFogMode() {
    ghw_SetFogMode(-1);
    ghw_SetFogMode(0);
}

void r3d_LightingOff() {
    if (GfxDevice* d = ghw_GetDevice()) d->SetRenderState(GFXRS_LIGHTING, 0);
}

void r3d_SetCullClockwise(int32_t flag) {
    g_cullClockwise = flag;
    ghw_SetCullClockwise(flag);
}

// ---- scene lights and colours

const R3dLightData& r3d_LightData() { return g_lightData; }
const SceneLightSetup& r3d_SceneLights() { return g_lights; }

// Works on its own copy of the setup, completes it and stores it last, so r3d_SceneLights returns
// the adjusted values. Device light 0 is the sun, 1 the fill, and 2 and 3 the hemisphere pair; a
// light not wanted is switched off explicitly because the device keeps its lights between calls.
void r3d_SetSceneLights(SceneLightSetup s) {
    s.sunReserved = s.fillReserved = 0.0f;
    s.sky[3] = s.ground[3] = 0.0f;
    R3dLightData& out = g_lightData;
    if (s.sunOn) {
        Vec3F dir;
        r3d_DefaultLightDir(&dir);
        // The default direction points toward the sun, while a device light needs the way the
        // light travels.
        directional(0, s.sun, {-dir.x, -dir.y, -dir.z});
        out.sun[0] = s.sun[0], out.sun[1] = s.sun[1], out.sun[2] = s.sun[2], out.sun[3] = 0.0f;
    } else {
        lightOff(0);
        std::fill(std::begin(out.sun), std::end(out.sun), 0.0f);
    }
    r3d_State.colorSrc[9] = {out.sun[0], out.sun[1], out.sun[2], out.sun[3]};
    if (s.fillOn) directional(1, s.fill, {-0.15f, -1.0f, -1.2f});
    else lightOff(1);
    for (int i = 0; i < 4; ++i) s.ambient[i] = (s.sky[i] + s.ground[i]) * 0.5f;
    r3d_State.colorSrc[6] = {s.ambient[0], s.ambient[1], s.ambient[2], s.ambient[3]};
    // The strength blends from flat ambient to the full sky and ground colours. With sky 0.6,
    // ground 0.2 and strength 0.5, ambient is 0.4, the effective sky 0.5 and the effective ground
    // 0.3.
    const float t = std::min(s.hemiStrength, 1.0f);
    for (int i = 0; i < 4; ++i) {
        out.ambient[i] = s.ambient[i];
        out.sky[i] = t > 0.0f ? s.ambient[i] + (s.sky[i] - s.ambient[i]) * t : s.ambient[i];
        out.ground[i] = t > 0.0f ? s.ambient[i] + (s.ground[i] - s.ambient[i]) * t : s.ambient[i];
    }
    if (t > 0.0f) {
        float up[3], down[3];
        for (int i = 0; i < 3; ++i) {
            // These are differences from ambient, so one of the pair is normally negative and
            // darkens. In the same example faces turned up gain 0.1 and faces turned down lose
            // 0.1.
            up[i] = (s.sky[i] - s.ambient[i]) * t;
            down[i] = (s.ground[i] - s.ambient[i]) * t;
        }
        directional(2, up, {0.0f, -1.0f, 0.0f});
        directional(3, down, {0.0f, 1.0f, 0.0f});
    } else {
        lightOff(2);
        lightOff(3);
    }
    out.sunFactor = packTimes255(out.sun);
    float skyLift[3];
    // Where the ground is brighter than the sky this is negative, and packing turns it into 0.
    for (int i = 0; i < 3; ++i) skyLift[i] = out.sky[i] - out.ambient[i];
    out.skyFactor = packTimes255(skyLift);
    g_lights = s;
}

void r3d_SetSceneColor(uint32_t packed) {
    uint32_t out = 0;
    // For example 0x204080 becomes 0x80FFFF: 0x20 times 4 is 0x80, and the other two channels
    // reach the limit.
    for (int shift = 16; shift >= 0; shift -= 8) out = out << 8 | std::min<uint32_t>((packed >> shift & 255) * 4, 255);
    g_sceneColor = out;
    r3d_State.colorSrc[10] = r3d_UnpackRgb(out);
}
uint32_t r3d_SceneColor() { return g_sceneColor; }

void r3d_SetWeatherColors(uint32_t packedA, uint32_t packedB) {
    r3d_State.colorSrc[7] = r3d_UnpackRgb(packedA);
    r3d_State.colorSrc[8] = r3d_UnpackRgb(packedB);
}

void r3d_SetDrawAlpha(float value) { g_drawAlpha = value; }
float r3d_DrawAlpha() { return g_drawAlpha; }

void r3d_DisableSceneLights() {
    // Only the device lights go off; the light data and colour sources that materials read keep
    // their values.
    for (uint32_t i = 0; i < 4; ++i) lightOff(i);
}

void r3d_DefaultLightDirFixed(int32_t out[3]) {
    constexpr uint32_t kAngle = 0x9FFFF600u;
    constexpr int64_t kLevel = 64540;  // cos of the sun's height, 16.16
    int32_t s, c;
    math_SinCos(kAngle, &s, &c);
    // The product can reach about 4.2 billion, beyond 32 bits, so it is formed in 64 bits before
    // the shift.
    out[0] = int32_t((int64_t(s >> 6) * kLevel) >> 16);
    // This is 0.17364 in 16.16, and 0.17364 squared plus 0.98480 (64540) squared is 1, so the two
    // constants must change together to keep a unit vector. r3d_DefaultLightDir repeats this
    // component as a float literal, with its sign reversed.
    out[1] = 11380;
    out[2] = -int32_t((int64_t(c >> 6) * kLevel) >> 16);
}

void r3d_DefaultLightDir(Vec3F* out) {
    int32_t w[3];
    r3d_DefaultLightDirFixed(w);
    *out = {-0.17364502f, float(w[2]) / 65536.0f, float(w[0]) / 65536.0f};
}

// ---- frame statistics

void r3d_ResetFrameStats() {
    g_prevStats = g_stats;
    g_stats = {};
    r3d_ClearTranslucent();
}
void r3d_SaveFrameStats() { g_savedStats = g_stats; }
void r3d_RestoreFrameStats() { g_stats = g_savedStats; }
const R3dFrameStats& r3d_PrevFrameStats() { return g_prevStats; }

void r3d_GetFrameStats(int32_t* triangles, int32_t* vertices, int32_t* drawCalls) {
    if (triangles) *triangles = g_stats.triangles;
    if (vertices) *vertices = g_stats.vertices;
    if (drawCalls) *drawCalls = g_stats.listCalls + g_stats.stripCalls;
}

int32_t r3d_DrawIndexed(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                        uint32_t indexCount) {
    const bool strip = type == GFXPT_TRIANGLESTRIP;
    if (type != GFXPT_TRIANGLELIST && !strip) return GHW_ERR_FAILED;
    // Six indices make four strip triangles or two list triangles; leftover list indices are
    // dropped. A draw too short for one triangle returns the failure code and is not counted.
    const uint32_t prims = strip ? (indexCount >= 2 ? indexCount - 2 : 0) : indexCount / 3;
    GfxDevice* d = ghw_GetDevice();
    if (!d || prims == 0) return GHW_ERR_FAILED;
    // Counted before the device call, so a draw the device refuses is included.
    g_stats.triangles += int32_t(prims);
    g_stats.vertices += int32_t(numVertices);
    ++(strip ? g_stats.stripCalls : g_stats.listCalls);
    return d->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, prims) == GFX_OK ? 0 : GHW_ERR_FAILED;
}

void r3d_ClearVariantSel() { std::fill(std::begin(r3d_State.variantSel), std::end(r3d_State.variantSel), 0); }

// The left-handed perspective projection of a vertical field of view (radians).
MatrixF r3d_PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    MatrixF p{};
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    p.m[0][0] = yScale / aspect;
    p.m[1][1] = yScale;
    // Together with the offset below, depth is 0 at zn and 1 at zf after the division by w, which
    // is the view-space z. The planes must differ.
    p.m[2][2] = zf / (zf - zn);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -zn * zf / (zf - zn);
    return p;
}

// ---- face textures, switches, toggles

void r3d_SetFaceTexture1(GTexture* texture) { g_face[0] = texture; }
void r3d_SetFaceTexture2(GTexture* texture) { g_face[1] = texture; }
GTexture* r3d_FaceTexture(int32_t which) { return which == 1 || which == 2 ? g_face[which - 1] : nullptr; }

void r3d_SetFeatureSwitches(uint32_t word) {
    g_r3dSwitches = word;
    // Starts from a fresh copy of the capabilities, so clearing a switch bit brings its feature
    // back.
    ghw_GetCaps(&g_r3dCaps);
    if (word & R3D_SWITCH_NO_TNL) g_r3dCaps.hwTnL = 0;
    if (word & R3D_SWITCH_NO_VS) g_r3dCaps.hwVertexShaders = 0;
    if (word & R3D_SWITCH_NO_PS) g_r3dCaps.hwPixelShaders = 0;
    if (word & R3D_SWITCH_NO_PALETTE) g_r3dCaps.paletteSkinning = 0;
}
const GhwCaps& r3d_Caps() { return g_r3dCaps; }

void r3d_SetEnvCubeSize(int32_t option) { g_envCubeOption = option; }
int32_t r3d_EnvCubeEdge() {
    switch (g_envCubeOption) {
    case 0: return 64;
    case 1: return 128;
    default: return 256;
    }
}

void r3d_ToggleDrawRenderModel() { g_drawRenderModel ^= 1; }
void r3d_ToggleModelDraw() { g_modelDraw ^= 1; }
int32_t r3d_DrawRenderModelOn() { return g_drawRenderModel; }
int32_t r3d_ModelDrawOn() { return g_modelDraw; }

bool r3d_DebugCommand(int32_t command) {
    if (command == 490) r3d_ToggleDrawRenderModel();
    else if (command == 491) r3d_ToggleModelDraw();
    else return false;
    return true;
}

// ---- mission and device

void r3d_MissionInit(float farPlane) {
    g_cam.nearPlane = 0.2f;
    // The lower limit keeps the far plane beyond the near plane of 0.2.
    g_cam.farPlane = std::max(farPlane, 1.0f);
    r3d_SetFeatureSwitches(g_r3dSwitches);
    // The same value as the far end of the normal viewport range, so cleared pixels lie at the
    // depth of the far plane.
    ghw_SetClearDepth(kViewportMaxZ);
    // Drops states left pushed from earlier, together with their overflow count.
    g_top = 0;
    g_overflow = 0;
    g_stack[0] = kInitialState;
    const float nearPlane = g_cam.nearPlane, far = g_cam.farPlane;
    // Also clears the fog range and the viewport, so both have to be set again after this call;
    // the planes are carried across.
    g_cam = R3dCamera{};
    g_cam.nearPlane = nearPlane;
    g_cam.farPlane = far;
    for (MatrixF& m : r3d_State.depthVP) m = MatrixF{};
    g_lightData = R3dLightData{};
    ghw_State.texMatrices[0] = ghw_State.texMatrices[1] = r3d_ToGfx(r3d_IdentityF());
    r3d_State.colorSrc[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    r3d_State.colorSrc[1] = {1.0f, 1.0f, 1.0f, 1.0f};
    r3d_State.scalarSrc[0] = 0.0f;
    r3d_State.scalarSrc[1] = 1.0f;
    g_drawAlpha = 1.0f;
}

R3dDeviceHooks& r3d_DeviceHooks() { return g_r3dHooks; }
GDynamicVB& r3d_SharedVB() { return g_sharedVB; }
GDynamicIB& r3d_SharedIB() { return g_sharedIB; }

int32_t r3d_CreateSharedBuffers() {
    // Both buffers are attempted even if the first fails; the vertex buffer's error is the one
    // reported first.
    const int32_t v = g_sharedVB.Create(R3D_SHARED_FVF, R3D_SHARED_STRIDE, R3D_SHARED_VERTICES);
    const int32_t i = g_sharedIB.Create(R3D_SHARED_INDICES);
    return v < 0 ? v : i;
}

// The restore runs these steps in exactly the reverse order, so a new resource needs its release
// and creation at mirrored places in the two functions.
void r3d_DeviceLost() {
    light_ReleaseDevice();
    call(g_r3dHooks.skyReleaseDomeBuffers);
    call(g_r3dHooks.waterReleaseDynamicBuffer);
    call(g_r3dHooks.shadowReleaseGridBuffers);
    g_sharedIB.Release();
    g_sharedVB.Release();
    call(g_r3dHooks.wakeReleaseMesh);
    call(g_r3dHooks.scarReleaseBuffers);
    call(g_r3dHooks.pfxReleaseGfx);
    model_DeviceLost();
    call(g_r3dHooks.trnDeviceLost);
    call(g_r3dHooks.opticsReleaseTargets);
}

void r3d_DeviceRestored() {
    call(g_r3dHooks.opticsCreateTargets);
    call(g_r3dHooks.trnDeviceRestored);
    model_DeviceRestored();
    call(g_r3dHooks.pfxInitGfx);
    call(g_r3dHooks.scarCreateBuffers);
    call(g_r3dHooks.waterBuildWakeMesh);
    r3d_CreateSharedBuffers();
    call(g_r3dHooks.shadowDeviceRestored);
    call(g_r3dHooks.waterCreateDynamicBuffer);
    call(g_r3dHooks.skyCreateDomeBuffers);
    // This step and the next two have no counterpart in r3d_DeviceLost. The terrain's cube faces
    // are reset before the cubes are restored, and the lights come last.
    r3d_EndModelDraw();
    call(g_r3dHooks.trnResetEnvCubeFaces);
    r3d_RestoreEnvCubes();
    light_RestoreDevice();
}

void r3d_RegisterDeviceCallbacks() { ghw_SetDeviceCallbacks(r3d_DeviceLost, r3d_DeviceRestored); }
