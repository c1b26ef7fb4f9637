// The null graphics backend: keeps every state and byte, records calls, draws nothing.
#include "platform/gfxdev_local.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The one configuration that the drivers and devices here share. It is built on the first call,
// which keeps it clear of static initialisation order, and starts with the default adapter alone
// and its hooks empty. Callers test a hook before using it and fall back to a fixed answer.
GfxNullConfig& Config() {
    static GfxNullConfig config{{gfxnull_DefaultAdapter()}, {}, {}, {}, {}, {}, {}, {}};
    return config;
}

// Draws are checked and then logged through `Record`, which reaches `OnCall` by way of the base
// class. Only a colour clear touches pixels, in the target's system memory.
class NullDevice final : public GfxDeviceBase {
public:
    NullDevice(const GfxPresentParams& params, uint32_t textureMemory) : GfxDeviceBase(params) {
        // Replaces the base class's 64 MiB default with the figure configured for the adapter.
        textureMemory_ = textureMemory;
    }

    // The level that `Present` and `TestCooperativeLevel` report. `gfxnull_SetCooperativeLevel`
    // writes it from outside to play a lost device, and a successful `Reset` puts it back to
    // `GFX_OK`.
    GfxResult cooperative = GFX_OK;

    GfxResult TestCooperativeLevel() override { return cooperative; }

    GfxResult Reset(const GfxPresentParams& params) override {
        // A device still lost refuses before anything is recorded or changed. Any other level,
        // errors included, lets the reset go through.
        if (cooperative == GFX_ERR_DEVICELOST) return GFX_ERR_DEVICELOST;
        Record(GFXCALL_RESET, params.backBufferWidth, params.backBufferHeight);
        ResetTargets(params);
        ResetStates();
        cooperative = GFX_OK;
        return GFX_OK;
    }

    GfxResult Present(PlatWindow*) override {
        // Recorded before the trim below, so the present is the last call of the frame that stays
        // in the list, and it is recorded even when the device is lost.
        Record(GFXCALL_PRESENT);
        // The list keeps the frame just presented and forgets the ones before it, so a device that
        // runs for hours holds one frame of calls while a test still reads the frame it drew.
        calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(frameStart));
        // With 3 calls and a present, the first frame leaves 4 entries and `frameStart` 4. If the
        // next frame makes 2 calls and a present, the list reaches 7, loses its first 4, and
        // `frameStart` becomes 3.
        frameStart = calls.size();
        // Every level but `GFX_OK` comes back as lost; `TestCooperativeLevel` gives the exact one.
        return cooperative == GFX_OK ? GFX_OK : GFX_ERR_DEVICELOST;
    }

    GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override {
        // A call holds only 32-bit integers, so the depth is kept as the bit pattern of its float.
        Record(GFXCALL_CLEAR, flags, color, gfx_FloatBits(z), stencil);
        // `FillTarget` writes 4-byte pixels, so a target of another pixel size keeps its bytes.
        // Depth and stencil clears are recorded only.
        if ((flags & GFXCLEAR_TARGET) && gfx_FormatBytes(colorTarget_->format) == 4) FillTarget(count, rects, color);
        return GFX_OK;
    }

    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        GfxSurface** out) override {
        // The hook can refuse a depth format before any surface is made; without a hook the base
        // class decides.
        if (Config().depthSurface && !Config().depthSurface(format)) {
            if (out) *out = nullptr;
            return GFX_ERR_NOTAVAILABLE;
        }
        return GfxDeviceBase::CreateDepthStencilSurface(width, height, format, multiSample, out);
    }

    GfxResult ValidateDevice(uint32_t* passes) override {
        Record(GFXCALL_VALIDATE);
        uint32_t dummy;
        // Gives the hook below a valid pointer even when the caller wants no pass count. The hook
        // may replace the 1, and its result is the one returned.
        if (!passes) passes = &dummy;
        *passes = 1;
        return Config().validate ? Config().validate(this, passes) : GFX_OK;
    }

    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) override {
        // The check comes before the recording, so a refused draw leaves no entry in the list or
        // the counts.
        if (!CheckVertexRange(type, startVertex, primCount)) return GFX_ERR_INVALIDCALL;
        Record(GFXCALL_DRAW, type, primCount);
        return GFX_OK;
    }
    // The two unnamed parameters play no part: the check works from the bound buffers, the start
    // index and the primitive count.
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t, uint32_t, uint32_t startIndex,
                                   uint32_t primCount) override {
        if (!CheckIndexedRange(type, startIndex, primCount)) return GFX_ERR_INVALIDCALL;
        Record(GFXCALL_DRAW, type, primCount);
        return GFX_OK;
    }
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride) override {
        if (!vertices || stride == 0 || gfx_PrimitiveVertexCount(type, primCount) == 0) return GFX_ERR_INVALIDCALL;
        Record(GFXCALL_DRAW, type, primCount);
        return GFX_OK;
    }
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                     const void* indices, uint32_t indexFormat, const void* vertices,
                                     uint32_t stride) override {
        uint32_t n = gfx_PrimitiveVertexCount(type, primCount);
        // The vertex limit is summed in 64 bits, so a `minIndex` of 0xFFFFFFFF plus 2 vertices
        // gives 4294967297 rather than wrapping to 1. The indices are read here, so they must hold
        // `n` entries of the given size.
        if (!indices || !vertices || stride == 0 || n == 0 ||
            !gfx_IndicesFit(static_cast<const uint8_t*>(indices), n, indexFormat == GFXFMT_INDEX32 ? 4 : 2,
                            uint64_t(minIndex) + numVertices, 0))
            return GFX_ERR_INVALIDCALL;
        Record(GFXCALL_DRAW, type, primCount);
        return GFX_OK;
    }

    // Where the calls of the frame after the last present begin in `calls`.
    size_t frameStart = 0;
    // Calls of each kind since the device was made or its list cleared, over every frame.
    std::array<uint64_t, 32> opCounts{};

protected:
    void OnCall(const GfxCall& call) override {
        calls.push_back(call);
        // These totals outlive the trimming in `Present`. An operation beyond the array is still
        // listed but not counted.
        if (call.op < opCounts.size()) ++opCounts[call.op];
    }

private:
    // Any write to a surface's bytes (an unlocked write lock, a copy into it) forgets its solid area.
    void SurfaceChanged(MemSurface* s, const GfxRect&) override { s->solid = false; }

    // Fills the given rectangles, each clipped to the viewport, or the whole viewport when there
    // are none. Nothing else bounds the writes, so the viewport must lie inside the target, whose
    // pixels must be 4 bytes.
    void FillTarget(uint32_t count, const GfxRect* rects, uint32_t color) {
        MemSurface* t = colorTarget_;
        GfxRect whole{int32_t(viewport_.x), int32_t(viewport_.y), int32_t(viewport_.x + viewport_.width),
                      int32_t(viewport_.y + viewport_.height)};
        // Without rectangles the viewport is filled once, whatever count was passed.
        if (!rects) count = 1;
        for (uint32_t i = 0; i < count; ++i) {
            GfxRect r = rects ? rects[i] : whole;
            // In a 640x480 viewport at the origin, a rectangle from (-10, 20) to (100, 500)
            // becomes (0, 20) to (100, 480).
            r.left = std::max(r.left, whole.left);
            r.top = std::max(r.top, whole.top);
            r.right = std::min(r.right, whole.right);
            r.bottom = std::min(r.bottom, whole.bottom);
            if (r.left >= r.right || r.top >= r.bottom) continue;
            // A menu or a movie clears the same target to the same colour every frame: the bytes
            // already hold it unless something wrote to the surface since.
            if (!t->locked && t->solid && t->solidColour == color && r.left >= t->solidRect.left &&
                r.top >= t->solidRect.top && r.right <= t->solidRect.right && r.bottom <= t->solidRect.bottom)
                continue;
            const size_t rowBytes = size_t(r.right - r.left) * 4;
            uint8_t* first = &t->bytes[size_t(r.top) * t->pitch + size_t(r.left) * 4];
            // Only the first row is written pixel by pixel; the rows below are copied from it.
            for (size_t x = 0; x < rowBytes; x += 4) std::memcpy(first + x, &color, 4);
            for (int32_t y = r.top + 1; y < r.bottom; ++y)
                std::memcpy(&t->bytes[size_t(y) * t->pitch + size_t(r.left) * 4], first, rowBytes);
            // While the surface is locked its holder can write through the pointer unseen, so the
            // area is not remembered. Only the last rectangle filled is kept; areas are not
            // merged.
            t->solid = !t->locked;
            t->solidRect = r;
            t->solidColour = color;
        }
    }
};

// Answers from the configuration as it stands at each call, so a change shows at once in existing
// drivers. A missing hook means yes, except for multisampling, where it means not available.
class NullDriver final : public GfxDriver {
public:
    uint32_t GetAdapterCount() override { return uint32_t(Config().adapters.size()); }

    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* out) override {
        if (adapter >= GetAdapterCount() || !out) return GFX_ERR_INVALIDCALL;
        *out = Config().adapters[adapter].identifier;
        // Changes the caller's copy only; the configured identifier keeps its level.
        if (flags & GFXENUM_NO_WHQL_LEVEL) out->whqlLevel = 0;
        return GFX_OK;
    }
    GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceCaps* out) override {
        if (adapter >= GetAdapterCount() || !out) return GFX_ERR_INVALIDCALL;
        *out = Config().adapters[adapter].caps;
        return GFX_OK;
    }
    GfxResult CheckDeviceType(uint32_t adapter, uint32_t display, uint32_t back, bool windowed) override {
        if (adapter >= GetAdapterCount()) return GFX_ERR_INVALIDCALL;
        return !Config().deviceType || Config().deviceType(display, back, windowed) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }
    GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t display, uint32_t usage, uint32_t type,
                                uint32_t format) override {
        if (adapter >= GetAdapterCount()) return GFX_ERR_INVALIDCALL;
        return !Config().deviceFormat || Config().deviceFormat(display, usage, type, format) ? GFX_OK
                                                                                             : GFX_ERR_NOTAVAILABLE;
    }
    GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t display, uint32_t back, uint32_t depth) override {
        if (adapter >= GetAdapterCount()) return GFX_ERR_INVALIDCALL;
        return !Config().depthMatch || Config().depthMatch(display, back, depth) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }
    GfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed, uint32_t type) override {
        if (adapter >= GetAdapterCount()) return GFX_ERR_INVALIDCALL;
        return Config().multiSample ? Config().multiSample(format, windowed, type) : GFX_ERR_NOTAVAILABLE;
    }
    GfxResult CreateDevice(uint32_t adapter, PlatWindow* window, uint32_t behaviour, GfxPresentParams* params,
                           GfxDevice** out) override {
        if (!out || !params) return GFX_ERR_INVALIDCALL;
        *out = nullptr;
        if (adapter >= GetAdapterCount()) return GFX_ERR_INVALIDCALL;
        // `behaviour` goes no further than this hook. When the hook refuses, its own error is
        // returned, `*out` stays null and `params` is untouched.
        if (Config().createDevice) {
            GfxResult r = Config().createDevice(behaviour);
            if (r != GFX_OK) return r;
        }
        // Written into the caller's own structure, so the caller sees which window was taken.
        if (!params->deviceWindow) params->deviceWindow = window;
        *out = new NullDevice(*params, Config().adapters[adapter].textureMemory);
        return GFX_OK;
    }
};

// Null for a null pointer or another backend's device, which is why the functions below answer
// null or 0, or do nothing, for those.
NullDevice* AsNull(GfxDevice* device) { return dynamic_cast<NullDevice*>(device); }

}  // namespace

GfxNullAdapter gfxnull_DefaultAdapter() {
    // Zeroes the adapter first, so every capability not set below reads as absent.
    GfxNullAdapter a{};
    std::snprintf(a.identifier.description, sizeof a.identifier.description, "Null graphics device");
    std::snprintf(a.identifier.driver, sizeof a.identifier.driver, "null");
    // Puts 1 in the top and bottom 16-bit words. The cast is needed because an `int` cannot be
    // shifted by 48.
    a.identifier.driverVersion = (uint64_t(1) << 48) | 1;
    a.identifier.deviceIdentifier = {0x6E756C6Cu, 0x0001, 0x0001, {0, 1, 2, 3, 4, 5, 6, 7}};
    a.identifier.whqlLevel = 1;
    GfxDeviceCaps& c = a.caps;
    c.caps2 = GFXCAPS2_FULLSCREENGAMMA;
    c.devCaps = GFXDEVCAPS_DRAWPRIMTLVERTEX | GFXDEVCAPS_DRAWPRIMITIVES2 | GFXDEVCAPS_DRAWPRIMITIVES2EX |
                GFXDEVCAPS_HWTRANSFORMANDLIGHT;
    c.rasterCaps = GFXPRASTERCAPS_FOGVERTEX | GFXPRASTERCAPS_FOGTABLE | GFXPRASTERCAPS_FOGRANGE | GFXPRASTERCAPS_WFOG;
    c.textureCaps = GFXPTEXTURECAPS_CUBEMAP;
    c.textureOpCaps = 0x03FFFFFF;
    c.maxTextureWidth = c.maxTextureHeight = 4096;
    c.maxTextureAspectRatio = 8;
    c.maxTextureBlendStages = c.maxSimultaneousTextures = 4;
    c.maxActiveLights = 8;
    c.maxVertexBlendMatrices = 4;
    c.maxStreams = 1;
    c.vertexShaderVersion = GFXVS_VERSION_1_1;
    // The same constant sizes the base class's register array, so the reported limit matches the
    // storage.
    c.maxVertexShaderConst = GFX_MAX_VS_CONSTANTS;
    c.pixelShaderVersion = GFXPS_VERSION_1_1;
    a.textureMemory = 64u << 20;
    return a;
}

GfxNullConfig& gfxnull_Config() { return Config(); }
// Assigns into the same object, so references from `gfxnull_Config` stay valid. Devices already
// made keep their texture memory figure.
void gfxnull_ResetConfig() { Config() = GfxNullConfig{{gfxnull_DefaultAdapter()}, {}, {}, {}, {}, {}, {}, {}}; }

GfxDriver* gfxnull_CreateDriver() { return new NullDriver; }

// Points at the device's live list, which later calls extend and `Present` trims, so copy what
// must outlast them.
const std::vector<GfxCall>* gfxnull_Calls(GfxDevice* device) {
    NullDevice* d = AsNull(device);
    return d ? &d->calls : nullptr;
}
void gfxnull_ClearCalls(GfxDevice* device) {
    if (NullDevice* d = AsNull(device)) {
        d->calls.clear();
        // Must go back to 0 with the list, or the next `Present` would erase past its end.
        d->frameStart = 0;
        d->opCounts.fill(0);
    }
}
uint64_t gfxnull_CallCount(GfxDevice* device, GfxCallOp op) {
    NullDevice* d = AsNull(device);
    return d && op < d->opCounts.size() ? d->opCounts[op] : 0;
}
// A lost level holds until another is set here, since `Reset` refuses it; any other error is
// cleared by the next `Reset`.
void gfxnull_SetCooperativeLevel(GfxDevice* device, GfxResult level) {
    if (NullDevice* d = AsNull(device)) d->cooperative = level;
}
const GfxGammaRamp* gfxnull_GammaRamp(GfxDevice* device) {
    NullDevice* d = AsNull(device);
    return d ? &d->gamma : nullptr;
}
int gfxnull_LiveObjects(GfxDevice* device) {
    NullDevice* d = AsNull(device);
    return d ? d->liveObjects : 0;
}
