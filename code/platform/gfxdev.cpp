// The parts of the graphics device that every backend shares: format and vertex-format sizes,
// resource memory, state keeping and the backend choice.
#include "platform/gfxdev_local.h"

#include <algorithm>

// Holds the part of a graphics device that does not depend on how drawing is done: resource memory
// kept as plain bytes, the state tables, and the range checks for draws. A typical setter checks
// its arguments, stores the value and passes the call to Record, while hooks such as
// TextureCreated, SurfaceChanged and VertexBufferChanged announce new or changed resources.
// Written bytes are announced at unlock or after a copy, not while a lock is held. The tables hold
// bare pointers without references, so Release has to run Unbind before it deletes an object. The
// size functions at the top feed both allocation and checks.
static GfxBackend g_defaultBackend = GFX_BACKEND_GL;

void gfx_SetDefaultBackend(GfxBackend backend) { g_defaultBackend = backend; }
GfxBackend gfx_DefaultBackend() { return g_defaultBackend; }

// The stored default is not consulted here; a caller that wants it passes gfx_DefaultBackend(). A
// value other than GFX_BACKEND_NULL gets the GL driver.
GfxDriver* gfx_CreateDriver(GfxBackend backend) {
    return backend == GFX_BACKEND_NULL ? gfxnull_CreateDriver() : gfxgl_CreateDriver();
}

// Block-compressed formats fall to the default and give 0. LockRect and CopyRects read 0 as
// "cannot be addressed pixel by pixel", so giving a DXT format a size here would break both.
uint32_t gfx_FormatBytes(uint32_t format) {
    switch (format) {
    case GFXFMT_A8R8G8B8:
    case GFXFMT_X8R8G8B8:
    case GFXFMT_D32:
    case GFXFMT_D24S8:
    case GFXFMT_D24X8:
    case GFXFMT_D24X4S4:
    case GFXFMT_INDEX32: return 4;
    case GFXFMT_R8G8B8: return 3;
    case GFXFMT_R5G6B5:
    case GFXFMT_X1R5G5B5:
    case GFXFMT_A1R5G5B5:
    case GFXFMT_A4R4G4B4:
    case GFXFMT_X4R4G4B4:
    case GFXFMT_A8P8:
    case GFXFMT_A8L8:
    case GFXFMT_D16:
    case GFXFMT_D15S1:
    case GFXFMT_D16_LOCKABLE:
    case GFXFMT_INDEX16:
    case GFXFMT_A8R3G3B2: return 2;
    case GFXFMT_P8:
    case GFXFMT_L8:
    case GFXFMT_A8:
    case GFXFMT_A4L4:
    case GFXFMT_R3G3B2: return 1;
    default: return 0;
    }
}

// Bytes of one 4x4 block; 0 means the format is not block-compressed, which is how
// gfx_SurfaceLayout picks between its two layouts.
static uint32_t BlockBytes(uint32_t format) {
    switch (format) {
    case GFXFMT_DXT1: return 8;
    case GFXFMT_DXT2:
    case GFXFMT_DXT3:
    case GFXFMT_DXT4:
    case GFXFMT_DXT5: return 16;
    default: return 0;
    }
}

// Computes the row pitch and total bytes of one surface, and writes the outputs only on success.
// Rows are packed without padding: R8G8B8 at width 10 has a pitch of 30. The 16384 limit also
// keeps the 32-bit pitch arithmetic from wrapping.
bool gfx_SurfaceLayout(uint32_t format, uint32_t width, uint32_t height, uint32_t* pitch, size_t* size) {
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // Partial blocks count as whole ones, so both sides round up. DXT1 at 10x6 takes 3 blocks by
    // 2: pitch 24, size 48. A 1x1 level still takes a full 8-byte block. Here the pitch is the
    // distance between block rows, not pixel rows.
    if (uint32_t block = BlockBytes(format)) {
        *pitch = (width + 3) / 4 * block;
        *size = size_t(*pitch) * ((height + 3) / 4);
        return true;
    }
    uint32_t bpp = gfx_FormatBytes(format);
    // Formats that are listed in the header but have no size here, such as GFXFMT_V8U8 or
    // GFXFMT_UYVY, are refused at this point, so no surface memory is made for them.
    if (bpp == 0) return false;
    *pitch = width * bpp;
    *size = size_t(*pitch) * height;
    return true;
}

// Adds up the parts the format bits name. XYZ, normal, diffuse and one two-float coordinate set
// give 12 + 12 + 4 + 8 = 36 bytes. In the XYZB forms each blend value adds 4 bytes to the 12 of
// the position.
uint32_t gfx_FvfStride(uint32_t fvf) {
    uint32_t bytes;
    switch (fvf & GFXFVF_POSITION_MASK) {
    case GFXFVF_XYZ: bytes = 12; break;
    case GFXFVF_XYZRHW: bytes = 16; break;
    case GFXFVF_XYZB1: bytes = 16; break;
    case GFXFVF_XYZB2: bytes = 20; break;
    case GFXFVF_XYZB3: bytes = 24; break;
    default: return 0;
    }
    if (fvf & GFXFVF_NORMAL) bytes += 12;
    if (fvf & GFXFVF_DIFFUSE) bytes += 4;
    if (fvf & GFXFVF_SPECULAR) bytes += 4;
    uint32_t sets = (fvf & GFXFVF_TEXCOUNT_MASK) >> GFXFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but gfx_FvfTexCoordSize wraps its set number at 4, so a
    // larger count would be measured with the wrong size bits.
    if (sets > 4) return 0;
    for (uint32_t i = 0; i < sets; ++i) bytes += gfx_FvfTexCoordSize(fvf, i) * 4;
    return bytes;
}

uint32_t gfx_PrimitiveVertexCount(uint32_t type, uint32_t primCount) {
    // Without this test a strip or fan of no primitives would still count 1 or 2 vertices. The
    // range checks rely on 0 to refuse an empty draw.
    if (primCount == 0) return 0;
    // Lists use fresh vertices for each primitive, while strips and fans share them: 4 triangles
    // read 12 vertices as a list but 6 as a strip or fan.
    switch (type) {
    case GFXPT_POINTLIST: return primCount;
    case GFXPT_LINELIST: return primCount * 2;
    case GFXPT_LINESTRIP: return primCount + 1;
    case GFXPT_TRIANGLELIST: return primCount * 3;
    case GFXPT_TRIANGLESTRIP:
    case GFXPT_TRIANGLEFAN: return primCount + 2;
    default: return 0;
    }
}

// ---- device base

// The targets first: the starting states depend on the parameters (the depth test is on only
// with an automatic depth buffer).
GfxDeviceBase::GfxDeviceBase(const GfxPresentParams& params) {
    ResetTargets(params);
    ResetStates();
}

GfxDeviceBase::~GfxDeviceBase() { FreeTargets(); }

// Deletes directly because Release ignores these two surfaces. The constructor gets here before
// anything is made, so both pointers must start out null. Afterwards there is no colour target
// until ResetTargets makes one.
void GfxDeviceBase::FreeTargets() {
    delete backBuffer_;
    delete autoDepth_;
    backBuffer_ = autoDepth_ = nullptr;
    colorTarget_ = depthTarget_ = nullptr;
}

void GfxDeviceBase::ResetTargets(const GfxPresentParams& params) {
    FreeTargets();
    params_ = params;
    // Settled before the allocation, since an unknown format has no layout and the back buffer
    // would get no memory.
    if (params_.backBufferFormat == GFXFMT_UNKNOWN) params_.backBufferFormat = GFXFMT_X8R8G8B8;
    backBuffer_ = new MemSurface;
    backBuffer_->usage = GFXUSAGE_RENDERTARGET;
    // A width or height of 0 becomes 1, because gfx_SurfaceLayout refuses empty surfaces.
    MakeSurfaceMemory(backBuffer_, std::max(1u, params_.backBufferWidth), std::max(1u, params_.backBufferHeight),
                      params_.backBufferFormat);
    colorTarget_ = backBuffer_;
    // Without the automatic buffer depthTarget_ stays null, as FreeTargets left it.
    if (params_.enableAutoDepthStencil) {
        autoDepth_ = new MemSurface;
        autoDepth_->usage = GFXUSAGE_DEPTHSTENCIL;
        // The size comes from the back buffer rather than the parameters, so the two still match
        // when a 0 was raised to 1.
        MakeSurfaceMemory(autoDepth_, backBuffer_->width, backBuffer_->height, params_.autoDepthStencilFormat);
        depthTarget_ = autoDepth_;
    }
    viewport_ = {0, 0, backBuffer_->width, backBuffer_->height, 0.0f, 1.0f};
}

// The defaults a freshly made or reset device starts from.
void GfxDeviceBase::ResetStates() {
    // States not set below start at 0, which leaves alpha test, blending, fog and stencil off.
    std::memset(renderStates_, 0, sizeof renderStates_);
    renderStates_[GFXRS_ZENABLE] = params_.enableAutoDepthStencil ? GFXZB_TRUE : GFXZB_FALSE;
    renderStates_[GFXRS_FILLMODE] = 3;
    renderStates_[GFXRS_SHADEMODE] = 2;
    renderStates_[GFXRS_ZWRITEENABLE] = 1;
    renderStates_[GFXRS_LASTPIXEL] = 1;
    renderStates_[GFXRS_SRCBLEND] = GFXBLEND_ONE;
    renderStates_[GFXRS_DESTBLEND] = GFXBLEND_ZERO;
    renderStates_[GFXRS_CULLMODE] = GFXCULL_CCW;
    renderStates_[GFXRS_ZFUNC] = GFXCMP_LESSEQUAL;
    renderStates_[GFXRS_ALPHAFUNC] = GFXCMP_ALWAYS;
    // The table holds 32-bit integers, so float states go in as their bits: 1.0f is stored as
    // 0x3F800000, not as 1.
    renderStates_[GFXRS_FOGSTART] = gfx_FloatBits(0.0f);
    renderStates_[GFXRS_FOGEND] = gfx_FloatBits(1.0f);
    renderStates_[GFXRS_FOGDENSITY] = gfx_FloatBits(1.0f);
    renderStates_[GFXRS_STENCILFAIL] = GFXSTENCILOP_KEEP;
    renderStates_[GFXRS_STENCILZFAIL] = GFXSTENCILOP_KEEP;
    renderStates_[GFXRS_STENCILPASS] = GFXSTENCILOP_KEEP;
    renderStates_[GFXRS_STENCILFUNC] = GFXCMP_ALWAYS;
    renderStates_[GFXRS_STENCILMASK] = 0xFFFFFFFFu;
    renderStates_[GFXRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    renderStates_[GFXRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    renderStates_[GFXRS_CLIPPING] = 1;
    renderStates_[GFXRS_LIGHTING] = 1;
    renderStates_[GFXRS_COLORVERTEX] = 1;
    renderStates_[GFXRS_LOCALVIEWER] = 1;
    renderStates_[GFXRS_DIFFUSEMATERIALSOURCE] = GFXMCS_COLOR1;
    renderStates_[GFXRS_SPECULARMATERIALSOURCE] = GFXMCS_COLOR2;
    renderStates_[GFXRS_COLORWRITEENABLE] = 0xF;
    renderStates_[GFXRS_BLENDOP] = 1;
    for (uint32_t s = 0; s < GFX_MAX_STAGES; ++s) {
        uint32_t* t = stageStates_[s];
        std::memset(t, 0, sizeof stageStates_[s]);
        // Only stage 0 starts active: its colour is texture times current and its alpha is the
        // texture's. The later stages are disabled until a caller sets them up.
        t[GFXTSS_COLOROP] = s == 0 ? GFXTOP_MODULATE : GFXTOP_DISABLE;
        t[GFXTSS_COLORARG1] = GFXTA_TEXTURE;
        t[GFXTSS_COLORARG2] = GFXTA_CURRENT;
        t[GFXTSS_ALPHAOP] = s == 0 ? GFXTOP_SELECTARG1 : GFXTOP_DISABLE;
        t[GFXTSS_ALPHAARG1] = GFXTA_TEXTURE;
        t[GFXTSS_ALPHAARG2] = GFXTA_CURRENT;
        // Each stage reads the coordinate set of its own number by default.
        t[GFXTSS_TEXCOORDINDEX] = s;
        t[GFXTSS_ADDRESSU] = t[GFXTSS_ADDRESSV] = t[GFXTSS_ADDRESSW] = GFXTADDRESS_WRAP;
        t[GFXTSS_MAGFILTER] = t[GFXTSS_MINFILTER] = GFXTEXF_POINT;
        t[GFXTSS_MAXANISOTROPY] = 1;
        t[GFXTSS_COLORARG0] = t[GFXTSS_ALPHAARG0] = t[GFXTSS_RESULTARG] = GFXTA_CURRENT;
        // Bindings are simply forgotten here and no reference is dropped, because binding a
        // resource never took one. The same goes for the stream and index buffers below.
        textures_[s] = nullptr;
    }
    static const GfxMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (GfxMatrix& m : transforms_) m = identity;
    std::memset(lights_, 0, sizeof lights_);
    std::memset(lightOn_, 0, sizeof lightOn_);
    material_ = {};
    stream_ = nullptr;
    indices_ = nullptr;
    streamStride_ = baseVertex_ = 0;
    // This selects no program but deletes none: the program lists and shader constants are left as
    // they were, so existing handles stay valid.
    vertexShader_ = pixelShader_ = 0;
    inScene_ = false;
}

// Fills in size, format and bytes. On failure the surface is left unchanged, which lets
// NewMemSurface delete it and report the error.
bool GfxDeviceBase::MakeSurfaceMemory(MemSurface* s, uint32_t width, uint32_t height, uint32_t format) {
    size_t size = 0;
    uint32_t pitch = 0;
    if (!gfx_SurfaceLayout(format, width, height, &pitch, &size)) return false;
    s->width = width;
    s->height = height;
    s->format = format;
    s->pitch = pitch;
    s->bytes = SurfaceBytes(size);  // zero, untouched until written
    s->solid = false;
    return true;
}

void GfxDeviceBase::SetGammaRamp(uint32_t, const GfxGammaRamp& ramp) {
    gamma = ramp;
    // The whole ramp is kept in gamma; the recorded call carries just the last red entry.
    Record(GFXCALL_GAMMA, ramp.red[255]);
}

// Drops bindings to an object that is going away, so no state keeps a dangling pointer.
void GfxDeviceBase::Unbind(GfxObject* object) {
    for (MemTexture*& t : textures_)
        if (t == object) t = nullptr;
    if (stream_ == object) stream_ = nullptr;
    if (indices_ == object) indices_ = nullptr;
    // A lost colour target falls back to the back buffer, so a target is still in place for later
    // viewport checks. The depth fallback may be null when there is no automatic buffer.
    if (colorTarget_ == object) colorTarget_ = backBuffer_;
    if (depthTarget_ == object) depthTarget_ = autoDepth_;
    // A render target points at one surface of a texture, not at the texture, so comparing with
    // the texture itself would miss it. The surfaces must still exist at this point.
    if (auto* tex = dynamic_cast<MemTexture*>(object)) {
        for (MemSurface* s : tex->surfaces) {
            if (colorTarget_ == s) colorTarget_ = backBuffer_;
            if (depthTarget_ == s) depthTarget_ = autoDepth_;
        }
    }
}

// Drops one reference and destroys the object when none is left. A null object is ignored.
void GfxDeviceBase::Release(GfxObject* object) {
    if (!object) return;
    if (object == backBuffer_ || object == autoDepth_) return;  // owned by the device
    if (object->kind == GFXOBJ_SURFACE) {
        auto* s = static_cast<MemSurface*>(object);
        // A surface of a texture carries no count of its own: GetCubeMapSurface added the
        // reference to the texture, so it is dropped there. That may destroy the texture, hence
        // the immediate return without touching the surface again.
        if (s->container) {
            Release(s->container);
            return;
        }
    }
    if (--object->refs > 0) return;
    Unbind(object);
    // Runs while the object is still whole, after the state has let go of it and before its memory
    // is freed.
    ObjectDestroyed(object);
    --liveObjects;
    delete object;
}

// Builds 2D and cube textures alike, with one MemSurface per face and level. Layout is checked for
// level 0 alone: the smaller levels share its format and never shrink below 1, so they pass as
// well.
GfxResult GfxDeviceBase::MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                     uint32_t pool, bool cube, GfxTexture** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    uint32_t pitch;
    size_t size;
    if (!gfx_SurfaceLayout(format, width, height, &pitch, &size)) return GFX_ERR_INVALIDCALL;
    uint32_t full = 1;
    // Counts the levels down to 1x1, halving each side and stopping it at 1. A 64x16 texture goes
    // 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1, so full is 7.
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
    // A request of 0 asks for the full chain, and one that is too long is cut to it.
    if (levels == 0 || levels > full) levels = full;
    if (usage & GFXUSAGE_RENDERTARGET) levels = 1;
    auto* tex = new MemTexture(cube ? GFXOBJ_CUBETEXTURE : GFXOBJ_TEXTURE);
    tex->width = width;
    tex->height = height;
    tex->levels = levels;
    tex->format = format;
    tex->usage = usage;
    tex->pool = pool;
    tex->cube = cube;
    // Surfaces are stored face by face, with the levels of a face together. GetCubeMapSurface
    // computes its index from this order, so the loops must not be swapped.
    for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face) {
        for (uint32_t l = 0; l < levels; ++l) {
            auto* s = new MemSurface;
            MakeSurfaceMemory(s, std::max(1u, width >> l), std::max(1u, height >> l), format);
            s->usage = usage;
            s->pool = pool;
            // A plain back pointer that adds no reference; otherwise a texture would keep itself
            // alive.
            s->container = tex;
            s->level = l;
            s->face = face;
            tex->surfaces.push_back(s);
        }
    }
    // The texture counts as one live object and its surfaces as none, matching the single
    // decrement in Release.
    ++liveObjects;
    // Comes last so that the hook sees a texture with its fields and surfaces complete.
    TextureCreated(tex);
    *out = tex;
    return GFX_OK;
}

GfxResult GfxDeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool, GfxTexture** out) {
    return MakeTexture(width, height, levels, usage, format, pool, false, out);
}

GfxResult GfxDeviceBase::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                           uint32_t pool, GfxTexture** out) {
    return MakeTexture(edge, edge, levels, usage, format, pool, true, out);
}

GfxResult GfxDeviceBase::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** out) {
    return NewMemSurface(width, height, format, GFXPOOL_SYSTEMMEM, 0, out);
}

// The multisample argument is unnamed and has no effect.
GfxResult GfxDeviceBase::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                                   GfxSurface** out) {
    return NewMemSurface(width, height, format, GFXPOOL_DEFAULT, GFXUSAGE_DEPTHSTENCIL, out);
}

// Makes a surface that belongs to no texture, so its own reference count governs its life and it
// counts as a live object.
GfxResult GfxDeviceBase::NewMemSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage,
                                       GfxSurface** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    auto* s = new MemSurface;
    if (!MakeSurfaceMemory(s, width, height, format)) {
        delete s;
        return GFX_ERR_INVALIDCALL;
    }
    s->pool = pool;
    s->usage = usage;
    ++liveObjects;
    *out = s;
    return GFX_OK;
}

// Uses face 0, which a plain texture also has. On a cube map this gives the positive X face.
GfxResult GfxDeviceBase::GetSurfaceLevel(GfxTexture* texture, uint32_t level, GfxSurface** out) {
    return GetCubeMapSurface(texture, 0, level, out);
}

GfxResult GfxDeviceBase::GetCubeMapSurface(GfxTexture* texture, uint32_t face, uint32_t level, GfxSurface** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    auto* tex = static_cast<MemTexture*>(texture);
    if (!tex || level >= tex->levels || face >= (tex->cube ? 6u : 1u)) return GFX_ERR_INVALIDCALL;
    // The reference goes to the texture, so it outlives the caller's use of the surface; Release
    // on the surface drops it again.
    ++tex->refs;
    *out = tex->surfaces[face * tex->levels + level];
    return GFX_OK;
}

// Hands out a pointer straight into the surface's bytes. One lock may be open at a time, and a
// refused call leaves the surface unlocked.
GfxResult GfxDeviceBase::LockRect(GfxSurface* surface, GfxLockedRect* out, const GfxRect* rect, uint32_t flags) {
    auto* s = static_cast<MemSurface*>(surface);
    if (!s || !out || s->locked) return GFX_ERR_INVALIDCALL;
    // Must come before the empty test, which judges the bytes as they stand after this call.
    RestoreBytes(s);
    if (s->bytes.empty()) return GFX_ERR_INVALIDCALL;
    GfxRect r = rect ? *rect : GfxRect{0, 0, int32_t(s->width), int32_t(s->height)};
    // Empty and inverted rectangles are refused along with those that reach outside the surface.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > int32_t(s->width) ||
        r.bottom > int32_t(s->height))
        return GFX_ERR_INVALIDCALL;
    size_t offset;
    if (uint32_t bpp = gfx_FormatBytes(s->format)) {
        offset = size_t(r.top) * s->pitch + size_t(r.left) * bpp;
    } else {  // compressed: addressed by whole 4x4 blocks
        // The two low bits of left and top must be clear, so the pointer lands on a block start.
        // Right and bottom may fall inside a block. In a 64-wide DXT1 surface (pitch 128), left 8
        // and top 4 give 128 + 2 * 8 = 144.
        if ((r.left | r.top) & 3) return GFX_ERR_INVALIDCALL;
        offset = size_t(r.top / 4) * s->pitch + size_t(r.left / 4) * BlockBytes(s->format);
    }
    PrepareRead(s);
    out->pitch = int32_t(s->pitch);
    out->bits = s->bytes.data() + offset;
    s->locked = true;
    // A read-only lock stores an empty rectangle, which UnlockRect takes as nothing to announce.
    s->lockRect = (flags & GFXLOCK_READONLY) ? GfxRect{0, 0, 0, 0} : r;
    return GFX_OK;
}

GfxResult GfxDeviceBase::UnlockRect(GfxSurface* surface) {
    auto* s = static_cast<MemSurface*>(surface);
    if (!s || !s->locked) return GFX_ERR_INVALIDCALL;
    s->locked = false;
    // Announces just the locked rectangle, and does so after the lock flag is cleared.
    if (s->lockRect.right > s->lockRect.left) SurfaceChanged(s, s->lockRect);
    return GFX_OK;
}

// Copies row by row between two different, unlocked surfaces of one format. Compressed formats are
// refused because they have no bytes per pixel.
GfxResult GfxDeviceBase::CopyRects(GfxSurface* srcSurface, const GfxRect* rects, uint32_t count, GfxSurface* dstSurface,
                                   const GfxPoint* points) {
    auto* src = static_cast<MemSurface*>(srcSurface);
    auto* dst = static_cast<MemSurface*>(dstSurface);
    if (!src || !dst || src == dst || src->format != dst->format || src->locked || dst->locked)
        return GFX_ERR_INVALIDCALL;
    uint32_t bpp = gfx_FormatBytes(src->format);
    if (bpp == 0) return GFX_ERR_INVALIDCALL;
    GfxRect whole{0, 0, int32_t(src->width), int32_t(src->height)};
    // With no rectangle list the caller's count is ignored and the whole source is copied once.
    if (!rects) count = 1;
    // Checks the full list before a byte is moved, so one bad rectangle refuses the call and
    // leaves the destination as it was.
    for (uint32_t i = 0; i < count; ++i) {
        GfxRect r = rects ? rects[i] : whole;
        GfxPoint p = points ? points[i] : GfxPoint{r.left, r.top};
        int32_t w = r.right - r.left, h = r.bottom - r.top;
        if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > int32_t(src->width) ||
            r.bottom > int32_t(src->height) || p.x < 0 || p.y < 0 || p.x + w > int32_t(dst->width) ||
            p.y + h > int32_t(dst->height))
            return GFX_ERR_INVALIDCALL;
    }
    RestoreBytes(src);
    RestoreBytes(dst);
    if (src->bytes.empty() || dst->bytes.empty()) return GFX_ERR_INVALIDCALL;
    PrepareRead(src);
    for (uint32_t i = 0; i < count; ++i) {
        GfxRect r = rects ? rects[i] : whole;
        GfxPoint p = points ? points[i] : GfxPoint{r.left, r.top};
        // Source row y goes to destination row p.y + y - r.top. With r.top 4 and p.y 10, row 6
        // lands on row 12. The two pitches are applied separately, as the surfaces may differ in
        // width.
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(&dst->bytes[size_t(p.y + y - r.top) * dst->pitch + size_t(p.x) * bpp],
                        &src->bytes[size_t(y) * src->pitch + size_t(r.left) * bpp], size_t(r.right - r.left) * bpp);
        SurfaceChanged(dst, GfxRect{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top});
    }
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetRenderTarget(GfxSurface** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = colorTarget_;
    // For a texture level the reference goes to its texture. The back buffer needs none, since
    // Release ignores it.
    if (colorTarget_->container) ++colorTarget_->container->refs;
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetDepthStencilSurface(GfxSurface** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = depthTarget_;
    if (!depthTarget_) return GFX_ERR_NOTFOUND;
    if (depthTarget_->container) ++depthTarget_->container->refs;
    else if (depthTarget_ != autoDepth_) ++depthTarget_->refs;
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetRenderTarget(GfxSurface* color, GfxSurface* depth) {
    auto* c = static_cast<MemSurface*>(color);
    if (c && !(c->usage & GFXUSAGE_RENDERTARGET)) return GFX_ERR_INVALIDCALL;
    // A null colour surface keeps the current target, whereas a null depth surface takes depth
    // away. Neither binding adds a reference.
    if (c) colorTarget_ = c;
    depthTarget_ = static_cast<MemSurface*>(depth);
    // A change of target discards the old viewport, so callers that want a smaller one must set it
    // afterwards.
    viewport_ = {0, 0, colorTarget_->width, colorTarget_->height, 0.0f, 1.0f};
    Record(GFXCALL_RENDERTARGET, colorTarget_->width, colorTarget_->height, depth != nullptr);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetViewport(const GfxViewport& v) {
    // The sums are made in 64 bits; in 32 bits an x of 0xFFFFFFFF with width 2 would wrap to 1 and
    // pass.
    if (uint64_t(v.x) + v.width > colorTarget_->width || uint64_t(v.y) + v.height > colorTarget_->height)
        return GFX_ERR_INVALIDCALL;
    viewport_ = v;
    Record(GFXCALL_VIEWPORT, v.x, v.y, v.width, v.height);
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetViewport(GfxViewport* out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = viewport_;
    return GFX_OK;
}

// Shared by vertex and index buffers. The lock flags do not reach it, so old contents are still
// there whatever the caller asked for.
template <typename Buffer>
static GfxResult LockBuffer(Buffer* b, uint32_t offset, uint32_t size, void** data) {
    if (!b || !data || b->locked) return GFX_ERR_INVALIDCALL;
    // Size 0 means up to the end: length 100 and offset 60 give 40. The min keeps an offset past
    // the end from wrapping below zero, and the next line then refuses that offset.
    if (size == 0) size = b->length - std::min(offset, b->length);
    // Compares with the space left instead of adding offset and size, which could wrap.
    if (offset > b->length || size > b->length - offset) return GFX_ERR_INVALIDCALL;
    b->locked = true;
    b->lockOffset = offset;
    b->lockSize = size;
    *data = b->bytes.data() + offset;
    return GFX_OK;
}

// Buffers live in system memory; the backend copies them to the device when they are unlocked.
static constexpr uint32_t kMaxBufferBytes = 256u << 20;

template <class Buffer>
static Buffer* NewMemBuffer(uint32_t length, uint32_t usage, uint32_t pool) {
    auto* b = new Buffer;
    b->length = length;
    b->usage = usage;
    b->pool = pool;
    // A buffer drawn before its first lock therefore reads as zeros.
    b->bytes.assign(length, 0);
    return b;
}

GfxResult GfxDeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                            GfxVertexBuffer** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || length > kMaxBufferBytes) return GFX_ERR_INVALIDCALL;
    auto* vb = NewMemBuffer<MemVertexBuffer>(length, usage, pool);
    vb->fvf = fvf;
    ++liveObjects;
    *out = vb;
    return GFX_OK;
}

GfxResult GfxDeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                           GfxIndexBuffer** out) {
    if (!out) return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    // Limiting the format to these two lets CheckIndexedRange take anything other than
    // GFXFMT_INDEX32 as two bytes wide.
    if (length == 0 || length > kMaxBufferBytes || (format != GFXFMT_INDEX16 && format != GFXFMT_INDEX32))
        return GFX_ERR_INVALIDCALL;
    auto* ib = NewMemBuffer<MemIndexBuffer>(length, usage, pool);
    ib->format = format;
    ++liveObjects;
    *out = ib;
    return GFX_OK;
}

GfxResult GfxDeviceBase::LockVertexBuffer(GfxVertexBuffer* vb, uint32_t offset, uint32_t size, void** data, uint32_t) {
    return LockBuffer(static_cast<MemVertexBuffer*>(vb), offset, size, data);
}

GfxResult GfxDeviceBase::UnlockVertexBuffer(GfxVertexBuffer* vb) {
    auto* b = static_cast<MemVertexBuffer*>(vb);
    if (!b || !b->locked) return GFX_ERR_INVALIDCALL;
    b->locked = false;
    // Called on every successful unlock; unlike surfaces, buffers have no read-only case.
    VertexBufferChanged(b);
    return GFX_OK;
}

GfxResult GfxDeviceBase::LockIndexBuffer(GfxIndexBuffer* ib, uint32_t offset, uint32_t size, void** data, uint32_t) {
    return LockBuffer(static_cast<MemIndexBuffer*>(ib), offset, size, data);
}

GfxResult GfxDeviceBase::UnlockIndexBuffer(GfxIndexBuffer* ib) {
    auto* b = static_cast<MemIndexBuffer*>(ib);
    if (!b || !b->locked) return GFX_ERR_INVALIDCALL;
    b->locked = false;
    IndexBufferChanged(b);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetStreamSource(uint32_t stream, GfxVertexBuffer* vb, uint32_t stride) {
    // There is a single vertex stream. A null buffer unbinds it, and a stride of 0 is accepted
    // here; in both cases the range checks later refuse the draw.
    if (stream != 0) return GFX_ERR_INVALIDCALL;
    stream_ = static_cast<MemVertexBuffer*>(vb);
    streamStride_ = stride;
    Record(GFXCALL_STREAMSOURCE, stream, stride);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetIndices(GfxIndexBuffer* ib, uint32_t baseVertex) {
    indices_ = static_cast<MemIndexBuffer*>(ib);
    baseVertex_ = baseVertex;
    Record(GFXCALL_INDICES, baseVertex);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetRenderState(uint32_t state, uint32_t value) {
    // Only the index is checked; the value is stored as given.
    if (state >= GFXRS_COUNT) return GFX_ERR_INVALIDCALL;
    renderStates_[state] = value;
    Record(GFXCALL_RENDERSTATE, state, value);
    return GFX_OK;
}

// An unknown state answers 0, the same as a known state that holds 0.
uint32_t GfxDeviceBase::GetRenderState(uint32_t state) { return state < GFXRS_COUNT ? renderStates_[state] : 0; }

GfxResult GfxDeviceBase::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= GFX_MAX_STAGES || type >= GFXTSS_COUNT) return GFX_ERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    Record(GFXCALL_STAGESTATE, stage, type, value);
    return GFX_OK;
}

uint32_t GfxDeviceBase::GetTextureStageState(uint32_t stage, uint32_t type) {
    return stage < GFX_MAX_STAGES && type < GFXTSS_COUNT ? stageStates_[stage][type] : 0;
}

GfxResult GfxDeviceBase::SetTexture(uint32_t stage, GfxTexture* texture) {
    if (stage >= GFX_MAX_STAGES) return GFX_ERR_INVALIDCALL;
    // Takes no reference. If the texture is destroyed while bound, Unbind clears the stage.
    textures_[stage] = static_cast<MemTexture*>(texture);
    Record(GFXCALL_TEXTURE, stage, texture != nullptr);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetTransform(uint32_t type, const GfxMatrix& matrix) {
    if (type >= kMaxTransforms) return GFX_ERR_INVALIDCALL;
    transforms_[type] = matrix;
    Record(GFXCALL_TRANSFORM, type);
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetTransform(uint32_t type, GfxMatrix* out) {
    if (type >= kMaxTransforms || !out) return GFX_ERR_INVALIDCALL;
    *out = transforms_[type];
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetLight(uint32_t index, const GfxLight& light) {
    if (index >= kMaxLights) return GFX_ERR_INVALIDCALL;
    lights_[index] = light;
    Record(GFXCALL_LIGHT, index);
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetLight(uint32_t index, GfxLight* out) {
    if (index >= kMaxLights || !out) return GFX_ERR_INVALIDCALL;
    *out = lights_[index];
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetLightEnable(uint32_t index, bool* out) {
    if (index >= kMaxLights || !out) return GFX_ERR_INVALIDCALL;
    *out = lightOn_[index];
    return GFX_OK;
}

GfxResult GfxDeviceBase::LightEnable(uint32_t index, bool enable) {
    if (index >= kMaxLights) return GFX_ERR_INVALIDCALL;
    lightOn_[index] = enable;
    Record(GFXCALL_LIGHTENABLE, index, enable);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetMaterial(const GfxMaterial& material) {
    material_ = material;
    Record(GFXCALL_MATERIAL);
    return GFX_OK;
}

// Turns a declaration, with or without program text, into an odd handle. The record is built
// locally and added once all elements pass, so a refused call uses up no handle.
GfxResult GfxDeviceBase::CreateVertexShader(const GfxVertexElement* elements, uint32_t count,
                                            const GfxShaderProgram* program, uint32_t* handle) {
    if (!elements || !handle || count == 0 || count > 16) return GFX_ERR_INVALIDCALL;
    VertexProgram p;
    p.used = true;
    for (uint32_t i = 0; i < count; ++i) {
        static const uint32_t kBytes[] = {4, 8, 12, 16, 4, 4};
        // The type is checked before it indexes kBytes. The stride is the packed sum of the
        // elements: FLOAT3, D3DCOLOR and FLOAT2 give 12 + 4 + 8 = 24.
        if (elements[i].reg >= 16 || elements[i].type > GFXVSDT_UBYTE4) return GFX_ERR_INVALIDCALL;
        p.stride += kBytes[elements[i].type];
        p.elements.push_back(elements[i]);
    }
    if (program && program->glsl) p.glsl = program->glsl;
    // Fixed at creation: changing the render state later does not alter this program.
    p.software = renderStates_[GFXRS_SOFTWAREVERTEXPROCESSING] != 0;
    // Copied out before p is moved from, since both are needed for the record below.
    const uint32_t stride = p.stride, software = p.software;
    vertexPrograms_.push_back(std::move(p));
    *handle = uint32_t(vertexPrograms_.size() - 1) * 2 + 1;
    Record(GFXCALL_CREATEVS, *handle, count, stride, software);
    return GFX_OK;
}

GfxResult GfxDeviceBase::DeleteVertexShader(uint32_t handle) {
    uint32_t i = handle / 2;
    if (!(handle & 1) || i >= vertexPrograms_.size() || !vertexPrograms_[i].used) return GFX_ERR_INVALIDCALL;
    // The slot is emptied but stays in the list; removing it would shift later programs away from
    // their handles. Slots are not reused.
    vertexPrograms_[i] = VertexProgram{};
    if (vertexShader_ == handle) vertexShader_ = 0;
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetVertexShader(uint32_t fvfOrHandle) {
    if (fvfOrHandle & 1) {
        uint32_t i = fvfOrHandle / 2;
        if (i >= vertexPrograms_.size() || !vertexPrograms_[i].used) return GFX_ERR_INVALIDCALL;
    }
    vertexShader_ = fvfOrHandle;
    Record(GFXCALL_VERTEXSHADER, fvfOrHandle);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) {
    // Written as a subtraction so that a huge count cannot wrap. With 96 registers, reg 90 takes
    // up to 6. The same form guards the other constant calls.
    if (!data || reg > GFX_MAX_VS_CONSTANTS || count > GFX_MAX_VS_CONSTANTS - reg) return GFX_ERR_INVALIDCALL;
    // One register is four floats, 16 bytes. Constant writes are not passed to Record.
    std::memcpy(vsConst_[reg], data, size_t(count) * 16);
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count) {
    if (!data || reg > GFX_MAX_VS_CONSTANTS || count > GFX_MAX_VS_CONSTANTS - reg) return GFX_ERR_INVALIDCALL;
    std::memcpy(data, vsConst_[reg], size_t(count) * 16);
    return GFX_OK;
}

GfxResult GfxDeviceBase::CreatePixelShader(const GfxShaderProgram* program, uint32_t* handle) {
    // Empty program text is refused because an empty entry is what marks a deleted program.
    if (!program || !program->glsl || !*program->glsl || !handle) return GFX_ERR_INVALIDCALL;
    pixelPrograms_.emplace_back(program->glsl);
    *handle = uint32_t(pixelPrograms_.size());
    Record(GFXCALL_CREATEPS, *handle);
    return GFX_OK;
}

GfxResult GfxDeviceBase::DeletePixelShader(uint32_t handle) {
    if (handle == 0 || handle > pixelPrograms_.size() || pixelPrograms_[handle - 1].empty()) return GFX_ERR_INVALIDCALL;
    pixelPrograms_[handle - 1].clear();
    if (pixelShader_ == handle) pixelShader_ = 0;
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetPixelShader(uint32_t handle) {
    if (handle > pixelPrograms_.size() || (handle && pixelPrograms_[handle - 1].empty())) return GFX_ERR_INVALIDCALL;
    pixelShader_ = handle;
    Record(GFXCALL_PIXELSHADER, handle);
    return GFX_OK;
}

GfxResult GfxDeviceBase::SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count) {
    if (!data || reg > GFX_MAX_PS_CONSTANTS || count > GFX_MAX_PS_CONSTANTS - reg) return GFX_ERR_INVALIDCALL;
    std::memcpy(psConst_[reg], data, size_t(count) * 16);
    return GFX_OK;
}

GfxResult GfxDeviceBase::GetPixelShaderConstant(uint32_t reg, float* data, uint32_t count) {
    if (!data || reg > GFX_MAX_PS_CONSTANTS || count > GFX_MAX_PS_CONSTANTS - reg) return GFX_ERR_INVALIDCALL;
    std::memcpy(data, psConst_[reg], size_t(count) * 16);
    return GFX_OK;
}

GfxResult GfxDeviceBase::BeginScene() {
    // Scenes do not nest: a second begin is refused until EndScene, and an end without a begin is
    // refused too.
    if (inScene_) return GFX_ERR_INVALIDCALL;
    inScene_ = true;
    Record(GFXCALL_BEGINSCENE);
    return GFX_OK;
}

GfxResult GfxDeviceBase::EndScene() {
    if (!inScene_) return GFX_ERR_INVALIDCALL;
    inScene_ = false;
    Record(GFXCALL_ENDSCENE);
    return GFX_OK;
}

// Every vertex a draw reads must lie inside the bound vertex buffer; a draw that would read past
// it is refused.
bool GfxDeviceBase::CheckVertexRange(uint32_t type, uint32_t startVertex, uint32_t primCount) const {
    uint32_t n = gfx_PrimitiveVertexCount(type, primCount);
    // A count of 0 stands for an unknown type or no primitives, and both are refused.
    if (n == 0 || !stream_ || streamStride_ == 0) return false;
    // A 320-byte buffer with stride 32 holds 10 vertices. Three listed triangles read 9, so start
    // 1 passes and start 2 does not. A partial vertex at the end is not counted.
    return uint64_t(startVertex) + n <= stream_->length / streamStride_;
}

// The indices a draw reads must lie inside the bound index buffer, and every vertex they name
// (after the base vertex) inside the bound vertex buffer. Index data comes from files, so each
// index is looked at.
bool GfxDeviceBase::CheckIndexedRange(uint32_t type, uint32_t startIndex, uint32_t primCount) const {
    uint32_t n = gfx_PrimitiveVertexCount(type, primCount);
    if (n == 0 || !stream_ || streamStride_ == 0 || !indices_) return false;
    uint32_t isize = indices_->format == GFXFMT_INDEX32 ? 4 : 2;
    // Must pass before the indices are read, since gfx_IndicesFit has no knowledge of the buffer's
    // length.
    if ((uint64_t(startIndex) + n) * isize > indices_->length) return false;
    return gfx_IndicesFit(indices_->bytes.data() + size_t(startIndex) * isize, n, isize,
                          stream_->length / streamStride_, baseVertex_);
}

bool gfx_IndicesFit(const uint8_t* indices, uint32_t count, uint32_t indexSize, uint64_t vertexCount,
                    uint32_t baseVertex) {
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v;
        if (indexSize == 4) {
            // memcpy lets the index data start at an address that is not aligned for its type.
            std::memcpy(&v, indices + size_t(i) * 4, 4);
        } else {
            uint16_t h;
            std::memcpy(&h, indices + size_t(i) * 2, 2);
            v = h;
        }
        highest = std::max(highest, v);
    }
    // Testing the highest index covers the rest. With 10 vertices and base 4, index 5 names vertex
    // 9 and fits, while 6 does not. The 64-bit sum keeps a large base from wrapping.
    return uint64_t(baseVertex) + highest < vertexCount;
}
