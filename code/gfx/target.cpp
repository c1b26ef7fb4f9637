// Render targets and cube maps.
#include "gfx/target.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/ghw_local.h"
#include "gfx/r3d.h"

namespace {

// Heads of two linked lists threaded through the objects' own `next` fields. The constructors push
// to the front and the destructors unlink; validity checks and the device-reset walks rely on
// every living object being listed.
GTarget* g_targets = nullptr;
GEnvCube* g_cubes = nullptr;

// The saved state of a series of target selections.
struct Series {
    // While set, Select no longer saves the current targets and Deselect leaves its target bound;
    // only ghw_RestoreRenderTarget puts the outer ones back.
    bool active = false;
    GfxViewport viewport{};
    GfxSurface* target = nullptr;
    GfxSurface* depth = nullptr;
} g_series;

// Depth surfaces that targets of one size share. A target with its own depth clears it at every
// selection, so what one target left in it is never read by another: one surface serves them
// all, except a target selected while another of its size is drawing (that one gets a surface of
// its own). The terrain's tile cache holds dozens of equal targets, each of which had its own.
struct SharedDepth {
    int32_t width = 0, height = 0;
    // The colour format of the targets served, not the depth format makeDepth settled on; it is
    // part of the lookup key.
    uint32_t format = 0;
    GfxSurface* surface = nullptr;
    // Targets whose `depth` points at this surface. The entry is erased and the surface released
    // when it falls to zero.
    int32_t users = 0;
    const GTarget* drawing = nullptr;  // the target selected on it and not yet deselected
};
// Held by value, so push_back and erase move the entries: a SharedDepth pointer is good only until
// the next change to this vector.
std::vector<SharedDepth> g_sharedDepths;

// Recognises sharing by comparing surfaces, so a target with a private depth surface, or with
// none, gives null.
SharedDepth* sharedDepthOf(const GTarget* t) {
    for (SharedDepth& sd : g_sharedDepths)
        if (sd.surface && sd.surface == t->depth) return &sd;
    return nullptr;
}

// The two limits also keep the byte counts within int32_t: 8192 * 8192 * 8 = 536,870,912 for a
// target and 4096 * 4096 * 26 = 436,207,616 for a cube.
constexpr int32_t kMaxTargetSide = 8192;
constexpr int32_t kMaxCubeEdge = 4096;

template <class T>
void unlink(T** list, T* item) {
    // Walks the links rather than the items, so removing the head needs no case of its own. An
    // item not in the list changes nothing.
    for (T** p = list; *p; p = &(*p)->next)
        if (*p == item) {
            *p = item->next;
            return;
        }
}

template <class T>
bool listed(const T* list, const T* item) {
    // Compares addresses and never reads through `item`, so a pointer to an object already deleted
    // can be asked about.
    for (const T* t = list; t; t = t->next)
        if (t == item) return true;
    return false;
}

// Takes the pointer by reference and clears it, so a second call does nothing. With no device the
// pointer is dropped without a Release call.
void releaseSurface(GfxDevice* d, GfxSurface*& s) {
    if (d && s) d->Release(s);
    s = nullptr;
}

// The render target and depth surface current now, each with a reference held (none when the
// device has no depth surface).
void saveTargets(GfxDevice* d, GfxSurface** target, GfxSurface** depth) {
    // Callers may pass uninitialised pointers, as Restore and RenderFace of the cube do, so a
    // failed query must write null here before anything is released or bound.
    if (d->GetRenderTarget(target) != GFX_OK) *target = nullptr;
    if (d->GetDepthStencilSurface(depth) != GFX_OK) *depth = nullptr;
}

// A target's colour format: A8R8G8B8 over an X8R8G8B8 back buffer or where the adapter can
// render into it, else the back buffer's own.
uint32_t targetFormat() {
    const GhwDevice& gd = ghw_Device();
    const uint32_t back = gd.present.backBufferFormat;
    if (back == GFXFMT_X8R8G8B8) return GFXFMT_A8R8G8B8;
    if (gd.m_pD3D && gd.m_pD3D->CheckDeviceFormat(gd.adapter, gd.displayFormat, GFXUSAGE_RENDERTARGET, GFXRTYPE_TEXTURE,
                                                  GFXFMT_A8R8G8B8) == GFX_OK)
        return GFXFMT_A8R8G8B8;
    return back;
}

// A depth surface for a colour format, the formats tried in order; false when none can be made.
bool makeDepth(GfxDevice* d, uint32_t width, uint32_t height, uint32_t colorFormat, GfxSurface** out) {
    static const uint32_t kWide[] = {GFXFMT_D24S8, GFXFMT_D24X8, GFXFMT_D32, GFXFMT_D16};
    static const uint32_t kNarrow[] = {GFXFMT_D16, GFXFMT_D15S1};
    // Only A8R8G8B8 selects the wide list. A target passes targetFormat() here, while a cube
    // passes the back buffer's format unchanged.
    const bool wide = colorFormat == GFXFMT_A8R8G8B8;
    const uint32_t* list = wide ? kWide : kNarrow;
    const int n = wide ? 4 : 2;
    for (int i = 0; i < n; ++i)
        if (d->CreateDepthStencilSurface(width, height, list[i], GFXMULTISAMPLE_NONE, out) == GFX_OK && *out)
            return true;
    *out = nullptr;
    return false;
}

// Face i of a cube (+X, -X, +Y, -Y, +Z, -Z): its normal A and up vector B.
constexpr float kFaceNormal[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The Y faces need a Z up vector: with Y up it would be parallel to the normal, and the cross
// products in lookAtLH and fillCube would be zero.
constexpr float kFaceUp[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalize(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero.
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= len;
}

// The left-handed view from the eye toward `at` with the given up vector.
MatrixF lookAtLH(const float eye[3], const float at[3], const float up[3]) {
    // Builds the axes in the order z, x, y, each from those before it. For an eye at (2,0,0)
    // looking along +X with Y up, z = (1,0,0), x = (0,0,-1) and y = (0,1,0).
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    normalize(z);
    float x[3];
    cross(up, z, x);
    normalize(x);
    float y[3];
    cross(z, x, y);
    auto dot = [&](const float* a) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
    MatrixF m{};
    // The axes go in as columns and the translation as row 3, the layout for row vectors
    // multiplied from the left. In the example above m[3][2] is -2, so the eye itself lands at
    // depth 2 - 2 = 0.
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = x[r];
        m.m[r][1] = y[r];
        m.m[r][2] = z[r];
    }
    m.m[3][0] = -dot(x);
    m.m[3][1] = -dot(y);
    m.m[3][2] = -dot(z);
    m.m[3][3] = 1.0f;
    return m;
}

// k raised to a whole power by squaring (the lobes' exponents are small whole numbers).
double wholePower(double k, int32_t n) {
    const bool invert = n < 0;
    // Widened to 64 bits before negating, since the lowest int32_t has no positive counterpart in
    // 32 bits.
    uint64_t e = invert ? uint64_t(-int64_t(n)) : uint64_t(n);
    double result = 1.0;
    // Each set bit of the exponent multiplies in the matching square: for n = 5 (binary 101) the
    // result takes k, skips k^2 and takes k^4. n = 0 gives 1.
    for (double b = k; e; e >>= 1, b *= b)
        if (e & 1) result *= b;
    return invert ? 1.0 / result : result;
}

// Clamps first because converting a double outside the range of uint32_t is undefined; the
// fraction is then cut off, so 200.9 becomes 200.
uint32_t byteChannel(double sum) { return uint32_t(std::clamp(sum, 0.0, 255.0)); }

}  // namespace

// ---- GTarget

GTarget::GTarget(int32_t w, int32_t h, int32_t own)
    : head(GHW_KIND_TARGET), width(w), height(h), ownDepth(own ? 1 : 0) {
    // Only registers the object. The texture and depth surface come from Restore, which makeTarget
    // calls and the device reset repeats.
    next = g_targets;
    g_targets = this;
}

GTarget::~GTarget() {
    // Takes back what makeTarget added to the same memory counter. Release does not touch the
    // saved surfaces, so those of a selection never deselected are given up separately below.
    ghw_MemAdd(5, -bytes);
    Release();
    GfxDevice* d = ghw_GetDevice();
    releaseSurface(d, savedTarget);
    releaseSurface(d, savedDepth);
    unlink(&g_targets, this);
}

// Drops the device objects but keeps the target listed with its size, so Restore can rebuild it.
// Calling it twice is harmless, as every pointer is cleared.
void GTarget::Release() {
    GfxDevice* d = ghw_GetDevice();
    if (d && m_pTex) d->Release(m_pTex);
    m_pTex = nullptr;
    // Must run while `depth` still names the shared surface, which is how the entry is found.
    // Clearing `depth` here makes the later releaseSurface do nothing, so a surface others still
    // use survives.
    if (SharedDepth* sd = sharedDepthOf(this)) {
        if (sd->drawing == this) sd->drawing = nullptr;
        depth = nullptr;
        if (--sd->users <= 0) {
            releaseSurface(d, sd->surface);
            // Turns the pointer into an index for erase; `sd` must not be used after this.
            g_sharedDepths.erase(g_sharedDepths.begin() + (sd - g_sharedDepths.data()));
        }
    }
    releaseSurface(d, depth);
    texture.texture = nullptr;
}

// The shared depth surface of the target's size and format, made on first use; false when none
// can be made.
bool GTarget::TakeSharedDepth(GfxDevice* d, uint32_t format) {
    for (SharedDepth& sd : g_sharedDepths)
        if (sd.width == width && sd.height == height && sd.format == format) {
            ++sd.users;
            depth = sd.surface;
            return true;
        }
    // Filled in a local and added only once the surface exists, so the list never holds an entry
    // without one.
    SharedDepth sd;
    if (!makeDepth(d, uint32_t(width), uint32_t(height), format, &sd.surface)) return false;
    sd.width = width;
    sd.height = height;
    sd.format = format;
    sd.users = 1;
    g_sharedDepths.push_back(sd);
    depth = sd.surface;
    return true;
}

// Makes only what is missing, so it can be repeated on a complete target. A depth failure is
// reported but leaves the colour texture in place.
int32_t GTarget::Restore() {
    GfxDevice* d = ghw_GetDevice();
    if (!d) return GHW_ERR_TARGET_TEXTURE;
    const uint32_t format = targetFormat();
    if (!m_pTex && d->CreateTexture(uint32_t(width), uint32_t(height), 1, GFXUSAGE_RENDERTARGET, format,
                                    GFXPOOL_DEFAULT, &m_pTex) != GFX_OK)
        m_pTex = nullptr;
    // Copied before the failure check, so the public texture record holds null rather than an old
    // pointer when creation failed.
    texture.texture = m_pTex;
    texture.width = width;
    texture.height = height;
    if (!m_pTex) return GHW_ERR_TARGET_TEXTURE;
    if (ownDepth && !depth && !TakeSharedDepth(d, format)) return GHW_ERR_TARGET_DEPTH;
    return 0;
}

// Chooses the depth surface, remembers what was bound, binds the texture's level 0 and clears it.
// Returns 0 on success; the texture must already have been made by Restore.
int32_t GTarget::Select(uint32_t clearColor, float clearDepth) {
    GfxDevice* d = ghw_GetDevice();
    if (!m_pTex) {
        ghw_Log("GTarget::Select()   m_pTex is NULL\n");
        return -1;
    }
    if (!d) return -1;
    if (SharedDepth* sd = sharedDepthOf(this)) {
        // Say A and B are both 256x256 and B is selected before A is deselected: sharing would let
        // B's depth clear wipe A's. B leaves the entry (users 2 to 1) and keeps its private
        // surface until Release. The count cannot reach zero here, since the drawing target is
        // still a user.
        if (sd->drawing && sd->drawing != this) {
            // Another target of this size is drawing on the shared surface: this one takes its own.
            GfxSurface* own = nullptr;
            if (!makeDepth(d, uint32_t(width), uint32_t(height), targetFormat(), &own)) return GHW_ERR_TARGET_DEPTH;
            --sd->users;
            depth = own;
        } else {
            sd->drawing = this;
        }
    }
    d->GetViewport(&savedViewport);
    // Inside a series the outer surfaces are already held by g_series. Otherwise the old pair is
    // released first, so selecting twice without a deselect does not leak references.
    if (!g_series.active) {
        releaseSurface(d, savedTarget);
        releaseSurface(d, savedDepth);
        saveTargets(d, &savedTarget, &savedDepth);
    }
    // Starts from the current viewport so that the fields not set here carry over.
    GfxViewport viewport = savedViewport;
    viewport.x = viewport.y = 0;
    viewport.width = uint32_t(width);
    viewport.height = uint32_t(height);
    GfxSurface* level = nullptr;
    GfxResult r = d->GetSurfaceLevel(m_pTex, 0, &level);
    if (r == GFX_OK) r = d->SetRenderTarget(level, depth);
    // Gives back the reference from GetSurfaceLevel whether or not binding worked; `level` is null
    // if that call failed.
    releaseSurface(d, level);
    if (r != GFX_OK) {
        ghw_Logf("GTarget::Select()   Error calling SetRenderTarget()   (%08x)\n", uint32_t(r));
        return GHW_ERR_TARGET_SETRENDERTARGET;
    }
    r = d->SetViewport(viewport);
    if (r != GFX_OK) {
        ghw_Logf("GTarget::Select()   Error calling SetViewport()   (%08x)\n", uint32_t(r));
        return GHW_ERR_TARGET_SETVIEWPORT;
    }
    const bool keepColor = clearColor == GHW_TARGET_KEEP_COLOR;
    // A target with its own depth clears it at each selection even when the colour is kept, which
    // is what makes sharing the surface possible.
    if (ownDepth) {
        d->Clear(0, nullptr, keepColor ? GFXCLEAR_ZBUFFER : GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER,
                 keepColor ? 0 : clearColor, clearDepth, 0);
    } else {
        // With no depth surface of its own the target draws with depth testing off. Deselect, or
        // ghw_RestoreRenderTarget at the end of a series, turns it on again.
        d->SetRenderState(GFXRS_ZENABLE, GFXZB_FALSE);
        if (!keepColor) d->Clear(0, nullptr, GFXCLEAR_TARGET, clearColor, clearDepth, 0);
    }
    return 0;
}

int32_t GTarget::GetSnapshot(const int32_t* rect, uint32_t* pixels, int32_t count, int32_t mode) {
    if (!pixels || count <= 0) return -1;
    ghw_Log("Taking Snapshot\n");
    GfxDevice* d = ghw_GetDevice();
    GfxSurface* level = nullptr;
    if (!d || !m_pTex || d->GetSurfaceLevel(m_pTex, 0, &level) != GFX_OK) {
        ghw_Log("GTarget::GetSnapshot()   Error calling GetSurfaceLevel()\n");
        return -1;
    }
    // A null `rect` means the whole target. A given one is passed on without being clipped to the
    // target's size.
    const GfxRect area = rect ? GfxRect{rect[0], rect[1], rect[2], rect[3]} : GfxRect{0, 0, width, height};
    const int32_t result = ghw_CopySurfacePixels(level, area, pixels, count, mode, nullptr);
    d->Release(level);
    return result;
}

static GTarget* makeTarget(int32_t width, int32_t height, int32_t ownDepth, int32_t bytesPerPixel) {
    // Checked before anything is multiplied or allocated; a size outside 1..8192 gives null.
    if (width < 1 || height < 1 || width > kMaxTargetSide || height > kMaxTargetSide) return nullptr;
    auto* t = new GTarget(width, height, ownDepth);
    t->bytes = width * height * bytesPerPixel;
    ghw_MemAdd(5, t->bytes);
    // The result is not passed on: the caller gets the object even if the device could not make
    // its texture. Select then returns -1 until a later Restore succeeds.
    t->Restore();
    return t;
}

GTarget* ghw_TargetCreate(int32_t width, int32_t height) { return makeTarget(width, height, 1, 8); }

GTarget* ghw_TargetCreateEx(int32_t width, int32_t height, int32_t ownDepth) {
    return makeTarget(width, height, ownDepth, ownDepth ? 8 : 4);
}

bool ghw_TargetValid(const GTarget* target) { return target && listed(g_targets, target); }

int32_t ghw_TargetFree(GTarget* target) {
    // A pointer no longer listed is refused before it is read, so freeing the same target twice
    // returns -1.
    if (!ghw_TargetValid(target)) return -1;
    delete target;
    return 0;
}

int32_t ghw_TargetSelect(GTarget* target, uint32_t clearColor, float clearDepth) {
    return ghw_TargetValid(target) ? target->Select(clearColor, clearDepth) : -1;
}

int32_t ghw_TargetDeselect(GTarget* target) {
    if (!ghw_TargetValid(target) || !target->m_pTex) return -1;
    // Done before the series check, so within a series the next target of this size can take over
    // the shared surface instead of making its own.
    if (SharedDepth* sd = sharedDepthOf(target); sd && sd->drawing == target) sd->drawing = nullptr;
    if (g_series.active) return 0;
    GfxDevice* d = ghw_GetDevice();
    if (!d) return -1;
    const GfxResult r = d->SetRenderTarget(target->savedTarget, target->savedDepth);
    // Released before the result is examined, so a failed restore does not keep the references.
    releaseSurface(d, target->savedTarget);
    releaseSurface(d, target->savedDepth);
    if (r != GFX_OK || d->SetViewport(target->savedViewport) != GFX_OK) return GHW_ERR_TARGET_DESELECT;
    if (!target->ownDepth) d->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
    return 0;
}

int32_t ghw_TargetSetTexture(GTarget* target, int32_t stage) {
    GfxDevice* d = ghw_GetDevice();
    // A negative stage is refused because the cast to unsigned would turn it into a huge index.
    if (!d || !ghw_TargetValid(target) || stage < 0) return GFX_ERR_INVALIDCALL;
    return d->SetTexture(uint32_t(stage), target->m_pTex);
}

void ghw_SaveRenderTarget() {
    GfxDevice* d = ghw_GetDevice();
    if (!d) return;
    // A second call without a restore between replaces the saved state; the references of the
    // first are released here.
    releaseSurface(d, g_series.target);
    releaseSurface(d, g_series.depth);
    d->GetViewport(&g_series.viewport);
    saveTargets(d, &g_series.target, &g_series.depth);
    g_series.active = true;
}

void ghw_RestoreRenderTarget() {
    GfxDevice* d = ghw_GetDevice();
    if (!d) return;
    if (g_series.active) {
        // If binding fails the series stays active with its surfaces still held, so the call can
        // be repeated.
        if (d->SetRenderTarget(g_series.target, g_series.depth) != GFX_OK) return;
        releaseSurface(d, g_series.target);
        releaseSurface(d, g_series.depth);
        if (d->SetViewport(g_series.viewport) != GFX_OK) return;
    }
    // Runs even when no series was active: depth testing is switched on outright, not put back to
    // an earlier value.
    d->SetRenderState(GFXRS_ZENABLE, GFXZB_TRUE);
    g_series.active = false;
}

// ---- GEnvCube

GEnvCube::GEnvCube(int32_t e, int32_t, int32_t bits) : head(GHW_KIND_ENVCUBE), edge(e) {
    // An edge out of range counts as no memory. The object is still listed, but Restore refuses to
    // make a cube for it.
    bytes = e > 0 && e <= kMaxCubeEdge ? e * e * 26 : 0;
    ghw_MemAdd(4, bytes);
    depthBits = bits == 16 || bits == 32 ? bits : 0;
    next = g_cubes;
    g_cubes = this;
}

GEnvCube::~GEnvCube() {
    // Release returns at once for a static cube, so the flag must be cleared first or the device
    // objects would never be given up.
    isStatic = 0;
    Release();
    ghw_MemAdd(4, -bytes);
    unlink(&g_cubes, this);
}

void GEnvCube::Release() {
    if (isStatic) return;
    GfxDevice* d = ghw_GetDevice();
    releaseSurface(d, depth);
    if (d && cube) d->Release(cube);
    cube = nullptr;
    texture.texture = nullptr;
}

int32_t GEnvCube::Restore() {
    // A static cube kept its objects through Release, so there is nothing to remake.
    if (isStatic) return 0;
    GfxDevice* d = ghw_GetDevice();
    if (!d || edge < 1 || edge > kMaxCubeEdge) return -1;
    const uint32_t format = ghw_Device().present.backBufferFormat;
    if (!cube &&
        d->CreateCubeTexture(uint32_t(edge), 1, GFXUSAGE_RENDERTARGET, format, GFXPOOL_DEFAULT, &cube) != GFX_OK)
        cube = nullptr;
    texture.texture = cube;
    texture.width = texture.height = edge;
    if (!cube) return -1;
    // A new cube's faces hold nothing defined; one that is never filled must not show it.
    GfxViewport viewport{};
    // Clearing the faces rebinds the device, so viewport and targets are saved and put back around
    // the loop. The clear also runs when the cube already existed, so calling Restore on a filled
    // cube blanks it.
    d->GetViewport(&viewport);
    GfxSurface *savedTarget, *savedDepth;
    saveTargets(d, &savedTarget, &savedDepth);
    for (uint32_t f = 0; f < 6; ++f) {
        GfxSurface* face = nullptr;
        if (d->GetCubeMapSurface(cube, f, 0, &face) != GFX_OK) continue;
        if (d->SetRenderTarget(face, nullptr) == GFX_OK) d->Clear(0, nullptr, GFXCLEAR_TARGET, 0, 1.0f, 0);
        d->Release(face);
    }
    d->SetRenderTarget(savedTarget, savedDepth);
    d->SetViewport(viewport);
    releaseSurface(d, savedTarget);
    releaseSurface(d, savedDepth);
    // Made last, so a depth error still leaves a cleared cube that can be sampled and filled.
    if (!depth && !makeDepth(d, uint32_t(edge), uint32_t(edge), format, &depth)) return GHW_ERR_TARGET_DEPTH;
    return 0;
}

// Both fills share the walk over the faces: `shade` gives each texel's pixel from its normalised
// direction, and the face goes to the cube through a system-memory copy in the cube's format.
template <class Shade>
static void fillCube(GEnvCube& cube, bool centre, Shade shade) {
    GfxDevice* d = ghw_GetDevice();
    if (cube.isStatic || !cube.cube || !d) return;
    const int32_t n = cube.edge;
    GfxTexture* staging = nullptr;
    if (d->CreateTexture(uint32_t(n), uint32_t(n), 1, 0, cube.cube->format, GFXPOOL_SYSTEMMEM, &staging) != GFX_OK)
        return;
    GfxSurface* stage = nullptr;
    d->GetSurfaceLevel(staging, 0, &stage);
    std::vector<uint32_t> pixels(size_t(n) * size_t(n));
    // `off` picks the sample point within a texel. With n = 4, h is 2: the first and last columns
    // give u = 0.75 and -0.75 at the centres, but 1 and -0.5 at the corners.
    const double h = double(n / 2), off = centre ? 0.5 : 0.0;
    for (int32_t f = 0; f < 6 && stage; ++f) {
        const float* a = kFaceNormal[f];
        const float* b = kFaceUp[f];
        float c[3];
        // The third axis points to the face's left, which is why u falls as the column grows. For
        // +X, (1,0,0) x (0,1,0) = (0,0,1), so column 0 lies toward +Z.
        cross(a, b, c);
        for (int32_t r = 0; r < n; ++r) {
            const double v = (h - (r + off)) / h;
            for (int32_t col = 0; col < n; ++col) {
                const double u = (h - (col + off)) / h;
                // A point on the cube's surface, one unit out along the normal. Its length is
                // therefore at least 1 and the division below cannot be by zero.
                double dir[3] = {a[0] + v * b[0] + u * c[0], a[1] + v * b[1] + u * c[1], a[2] + v * b[2] + u * c[2]};
                const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
                for (double& x : dir) x /= len;
                pixels[size_t(r) * n + col] = shade(dir);
            }
        }
        GfxLockedRect lr{};
        // Leaves the loop rather than the function, so the staging surface and texture are still
        // released; the remaining faces keep their old contents.
        if (d->LockRect(stage, &lr, nullptr, 0) != GFX_OK) break;
        // Packed row by row because the locked surface's pitch may be larger than a row of pixels.
        for (int32_t r = 0; r < n; ++r)
            ghw_PackPixels(stage->format, &pixels[size_t(r) * n], n,
                           static_cast<uint8_t*>(lr.bits) + size_t(r) * lr.pitch);
        d->UnlockRect(stage);
        GfxSurface* face = nullptr;
        if (d->GetCubeMapSurface(cube.cube, uint32_t(f), 0, &face) == GFX_OK) {
            d->CopyRects(stage, nullptr, 0, face, nullptr);
            d->Release(face);
        }
    }
    if (stage) d->Release(stage);
    d->Release(staging);
}

void GEnvCube::FillNormalizer() {
    fillCube(*this, false, [](const double* dir) {
        // Maps -1..1 to a byte: -1 gives 0.5, cut to 0; 0 gives 128; 1 gives 255.5, cut to 255.
        // Reading the texel as 2x - 1 gives the direction back to within rounding.
        auto c = [](double x) { return uint32_t(x * 127.5 + 128.0); };
        return 0xFF000000u | c(dir[0]) << 16 | c(dir[1]) << 8 | c(dir[2]);
    });
}

void GEnvCube::FillLit(const CubeLobe* lobes, int32_t count, int32_t) {
    // With no lobes the sums stay zero and the cube is filled with opaque black.
    if (!lobes || count < 0) count = 0;
    fillCube(*this, true, [lobes, count](const double* dir) {
        double r = 0, g = 0, b = 0;
        for (int32_t i = 0; i < count; ++i) {
            const CubeLobe& l = lobes[i];
            // The sign is turned because a lobe's `dir` runs opposite to the texels it lights: the
            // strongest is the one facing straight against it.
            const double k = -(dir[0] * l.dir[0] + dir[1] * l.dir[1] + dir[2] * l.dir[2]);
            // Skips texels facing away, which an even exponent would otherwise light, and keeps
            // zero from reaching a negative exponent. Written as a negation so that a NaN is
            // skipped too.
            if (!(k > 0)) continue;
            const double w = wholePower(k, l.exponent) * l.strength;
            r += w * double(l.color >> 16 & 0xFF);
            g += w * double(l.color >> 8 & 0xFF);
            b += w * double(l.color & 0xFF);
        }
        // Clamped only after all lobes are added, so two lobes giving 200 each in red end at 255
        // instead of spilling into the next channel.
        return 0xFF000000u | byteChannel(r) << 16 | byteChannel(g) << 8 | byteChannel(b);
    });
}

void GEnvCube::RenderFace(float eyeX, float eyeY, float eyeZ, FaceDraw draw) {
    GfxDevice* d = ghw_GetDevice();
    if (isStatic || !cube || !d) return;
    // One face is drawn per call and the counter wraps, so six calls refresh the whole cube and
    // its faces can come from different moments.
    const uint32_t f = nextFace % 6;
    nextFace = (nextFace + 1) % 6;
    GfxViewport savedViewport{};
    d->GetViewport(&savedViewport);
    GfxMatrix savedWorld, savedView, savedProj;
    d->GetTransform(gfx_WorldMatrix(0), &savedWorld);
    d->GetTransform(GFXTS_VIEW, &savedView);
    d->GetTransform(GFXTS_PROJECTION, &savedProj);
    GfxSurface *savedTarget, *savedDepth;
    saveTargets(d, &savedTarget, &savedDepth);

    GfxViewport viewport = savedViewport;
    viewport.width = viewport.height = uint32_t(edge);
    GfxSurface* face = nullptr;
    if (d->GetCubeMapSurface(cube, f, 0, &face) == GFX_OK) {
        d->SetRenderTarget(face, depth);
        d->Release(face);
    }
    d->SetViewport(viewport);
    const float eye[3] = {eyeX, eyeY, eyeZ};
    // One unit along the face normal from the eye, so the view's z axis is exactly that normal.
    const float at[3] = {eyeX + kFaceNormal[f][0], eyeY + kFaceNormal[f][1], eyeZ + kFaceNormal[f][2]};
    const MatrixF view = lookAtLH(eye, at, kFaceUp[f]);
    MatrixF world;
    math_IdentityF(&world);
    d->SetTransform(GFXTS_VIEW, r3d_ToGfx(view));
    // A 90 degree field of view with aspect 1 makes the six views meet at the cube's edges without
    // gap or overlap.
    d->SetTransform(GFXTS_PROJECTION, r3d_ToGfx(r3d_PerspectiveFovLH(3.14159265f / 2.0f, 1.0f, 0.5f, 1000.0f)));
    d->SetTransform(gfx_WorldMatrix(0), r3d_ToGfx(world));
    // No stencil state is written while the face is drawn.
    GhwDevice& gd = ghw_Device();
    const int32_t stencilBits = gd.stencilBits;
    gd.stencilBits = 0;
    if (draw) draw(&view, int32_t(f), edge);
    gd.stencilBits = stencilBits;

    // The targets go back before the viewport, which describes an area of the target bound.
    d->SetRenderTarget(savedTarget, savedDepth);
    releaseSurface(d, savedTarget);
    releaseSurface(d, savedDepth);
    d->SetTransform(gfx_WorldMatrix(0), savedWorld);
    d->SetTransform(GFXTS_VIEW, savedView);
    d->SetTransform(GFXTS_PROJECTION, savedProj);
    d->SetViewport(savedViewport);
}

// ---- around a device reset

void ghw_ReleaseTargetsAndCubes() {
    // Release leaves the objects in their lists, so following `next` afterwards is valid. Once all
    // targets have released, no shared depth entry is left.
    for (GTarget* t = g_targets; t; t = t->next) t->Release();
    for (GEnvCube* c = g_cubes; c; c = c->next) c->Release();
}

void ghw_RestoreCubesAndTargets() {
    // Cubes that are not static come back cleared and must be filled or drawn again. Failures are
    // not reported here; the object simply stays without its texture or depth.
    for (GEnvCube* c = g_cubes; c; c = c->next) c->Restore();
    for (GTarget* t = g_targets; t; t = t->next) t->Restore();
}
