// Inside the graphics device only: the state and resource keeping that both backends share.
//
// `GfxDeviceBase` holds every state the device was given (so the Get calls answer from it), and
// keeps the bytes of every surface and buffer in memory. A backend adds what it must do with
// them: the null device records calls, the GL device mirrors resources into GL objects and
// draws.
#pragma once

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfxdev.h"
#include "platform/gfxdev_null.h"

struct MemTexture;

// Surface memory comes zeroed and its bytes are never written on construction: a block of 64 KiB
// or more is mapped straight from the system (fresh zero pages, returned on release), a smaller one
// comes from calloc. So a surface that is never drawn into or locked (a render target that lives in
// GL, a depth surface, a tile cache entry not yet used) costs neither a fill nor a page fault per
// page. Only a freshly made vector is zero: `SurfaceBytes(n)` is the way to size one (growing a
// shrunk vector within its capacity would keep old bytes).
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    static constexpr size_t kMappedBytes = size_t{64} << 10;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        const size_t bytes = (n ? n : 1) * sizeof(T);
        if (bytes >= kMappedBytes) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) return static_cast<T*>(p);
        } else if (void* p = std::calloc(1, bytes)) {
            return static_cast<T*>(p);
        }
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = (n ? n : 1) * sizeof(T);
        if (bytes >= kMappedBytes) munmap(p, bytes);
        else std::free(p);
    }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;  // default-initialised: the block is zero already
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept {
        return true;
    }
};
using SurfaceBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

struct MemSurface : GfxSurface {
    SurfaceBytes bytes;
    uint32_t pitch = 0;
    bool locked = false;
    GfxRect lockRect{};
    uint32_t glName = 0;  // GL backend: renderbuffer of a depth surface or a back buffer
    // GL backend: a texture level whose bytes live only in GL since its upload (`bytes` is empty
    // until a lock or a copy reads them back), and a level read back once, which keeps its bytes.
    bool bytesInGl = false;
    bool keepBytes = false;
    // Null backend: an area known to hold one colour since the last clear that filled it (nothing
    // has written to the surface since), so clearing it to that colour again changes no byte.
    bool solid = false;
    GfxRect solidRect{};
    uint32_t solidColour = 0;
};

struct MemTexture : GfxTexture {
    bool cube = false;
    std::vector<MemSurface*> surfaces;  // face-major: face * levels + level
    uint32_t glName = 0;
    using GfxTexture::GfxTexture;
    ~MemTexture() override {
        for (MemSurface* s : surfaces) delete s;
    }
};

// A buffer's bytes in system memory and the range its last lock opened (what its unlock hands the
// backend to copy).
struct MemVertexBuffer : GfxVertexBuffer {
    std::vector<uint8_t> bytes;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
    uint32_t glName = 0;
};

struct MemIndexBuffer : GfxIndexBuffer {
    std::vector<uint8_t> bytes;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
    uint32_t glName = 0;
};

// Bytes of one row and of the whole of a width x height surface; false for a format that has no
// memory layout here.
bool gfx_SurfaceLayout(uint32_t format, uint32_t width, uint32_t height, uint32_t* pitch, size_t* size);

// True when every one of `count` indices (2 or 4 bytes each), plus the base vertex, names a vertex
// below `vertexCount`.
bool gfx_IndicesFit(const uint8_t* indices, uint32_t count, uint32_t indexSize, uint64_t vertexCount,
                    uint32_t baseVertex);

struct VertexProgram {
    bool used = false;
    std::vector<GfxVertexElement> elements;
    std::string glsl;
    uint32_t stride = 0;
    bool software = false;  // made while software vertex processing was on
};

class GfxDeviceBase : public GfxDevice {
public:
    explicit GfxDeviceBase(const GfxPresentParams& params);
    ~GfxDeviceBase() override;

    uint32_t GetAvailableTextureMem() override { return textureMemory_; }
    void SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp) override;
    void Release(GfxObject* object) override;

    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, GfxTexture** out) override;
    GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxTexture** out) override;
    GfxResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** out) override;
    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        GfxSurface** out) override;
    GfxResult GetSurfaceLevel(GfxTexture* texture, uint32_t level, GfxSurface** out) override;
    GfxResult GetCubeMapSurface(GfxTexture* cube, uint32_t face, uint32_t level, GfxSurface** out) override;
    GfxResult LockRect(GfxSurface* surface, GfxLockedRect* out, const GfxRect* rect, uint32_t flags) override;
    GfxResult UnlockRect(GfxSurface* surface) override;
    GfxResult CopyRects(GfxSurface* src, const GfxRect* rects, uint32_t count, GfxSurface* dst,
                        const GfxPoint* points) override;

    GfxResult GetRenderTarget(GfxSurface** out) override;
    GfxResult GetDepthStencilSurface(GfxSurface** out) override;
    GfxResult SetRenderTarget(GfxSurface* color, GfxSurface* depth) override;
    GfxResult SetViewport(const GfxViewport& viewport) override;
    GfxResult GetViewport(GfxViewport* out) override;

    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 GfxVertexBuffer** out) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxIndexBuffer** out) override;
    GfxResult LockVertexBuffer(GfxVertexBuffer* vb, uint32_t offset, uint32_t size, void** data,
                               uint32_t flags) override;
    GfxResult UnlockVertexBuffer(GfxVertexBuffer* vb) override;
    GfxResult LockIndexBuffer(GfxIndexBuffer* ib, uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    GfxResult UnlockIndexBuffer(GfxIndexBuffer* ib) override;
    GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer* vb, uint32_t stride) override;
    GfxResult SetIndices(GfxIndexBuffer* ib, uint32_t baseVertex) override;

    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, uint32_t type) override;
    GfxResult SetTexture(uint32_t stage, GfxTexture* texture) override;
    GfxResult SetTransform(uint32_t type, const GfxMatrix& matrix) override;
    GfxResult GetTransform(uint32_t type, GfxMatrix* out) override;
    GfxResult SetLight(uint32_t index, const GfxLight& light) override;
    GfxResult GetLight(uint32_t index, GfxLight* out) override;
    GfxResult LightEnable(uint32_t index, bool enable) override;
    GfxResult GetLightEnable(uint32_t index, bool* out) override;
    GfxResult SetMaterial(const GfxMaterial& material) override;

    GfxResult CreateVertexShader(const GfxVertexElement* elements, uint32_t count, const GfxShaderProgram* program,
                                 uint32_t* handle) override;
    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult SetVertexShader(uint32_t fvfOrHandle) override;
    GfxResult SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) override;
    GfxResult GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count) override;
    GfxResult CreatePixelShader(const GfxShaderProgram* program, uint32_t* handle) override;
    GfxResult DeletePixelShader(uint32_t handle) override;
    GfxResult SetPixelShader(uint32_t handle) override;
    GfxResult SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count) override;
    GfxResult GetPixelShaderConstant(uint32_t reg, float* data, uint32_t count) override;

    GfxResult BeginScene() override;
    GfxResult EndScene() override;

    // Shared by the null device's recording and its tests.
    std::vector<GfxCall> calls;
    GfxGammaRamp gamma{};
    int liveObjects = 0;

protected:
    static constexpr int kMaxLights = 16;
    static constexpr int kMaxTransforms = 272;  // world matrices 256..271 (indexed blending)

    // Hooks for the backend; the defaults do nothing.
    virtual void OnCall(const GfxCall&) {}
    virtual void SurfaceChanged(MemSurface*, const GfxRect&) {}
    virtual void VertexBufferChanged(MemVertexBuffer*) {}
    virtual void IndexBufferChanged(MemIndexBuffer*) {}
    virtual void TextureCreated(MemTexture*) {}
    virtual void ObjectDestroyed(GfxObject*) {}
    // Brings a surface's memory up to date before it is read (the GL backend reads render targets
    // back from GL).
    virtual void PrepareRead(MemSurface*) {}
    // Gives back a surface the bytes the backend let go of, before a lock or a copy uses them.
    virtual void RestoreBytes(MemSurface*) {}

    // Checks a draw's vertex range against the bound buffers; false when it would read outside.
    void Record(GfxCallOp op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        OnCall(GfxCall{op, a, b, c, d});
    }
    bool CheckVertexRange(uint32_t type, uint32_t startVertex, uint32_t primCount) const;
    bool CheckIndexedRange(uint32_t type, uint32_t startIndex, uint32_t primCount) const;
    bool MakeSurfaceMemory(MemSurface* s, uint32_t width, uint32_t height, uint32_t format);
    // A surface held in memory, counted as a live object.
    GfxResult NewMemSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool, uint32_t usage,
                            GfxSurface** out);
    void ResetStates();
    void ResetTargets(const GfxPresentParams& params);
    void FreeTargets();

    GfxPresentParams params_{};
    uint32_t textureMemory_ = 64u << 20;
    uint32_t renderStates_[GFXRS_COUNT]{};
    uint32_t stageStates_[GFX_MAX_STAGES][GFXTSS_COUNT]{};
    MemTexture* textures_[GFX_MAX_STAGES]{};
    GfxMatrix transforms_[kMaxTransforms]{};
    GfxLight lights_[kMaxLights]{};
    bool lightOn_[kMaxLights]{};
    GfxMaterial material_{};
    GfxViewport viewport_{};
    MemSurface* backBuffer_ = nullptr;
    MemSurface* autoDepth_ = nullptr;
    MemSurface* colorTarget_ = nullptr;
    MemSurface* depthTarget_ = nullptr;
    MemVertexBuffer* stream_ = nullptr;
    uint32_t streamStride_ = 0;
    MemIndexBuffer* indices_ = nullptr;
    uint32_t baseVertex_ = 0;
    uint32_t vertexShader_ = 0;
    uint32_t pixelShader_ = 0;
    std::vector<VertexProgram> vertexPrograms_;  // handle = index * 2 + 1
    std::vector<std::string> pixelPrograms_;     // handle = index + 1; empty = deleted
    float vsConst_[GFX_MAX_VS_CONSTANTS][4]{};
    float psConst_[GFX_MAX_PS_CONSTANTS][4]{};
    bool inScene_ = false;

private:
    GfxResult MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, bool cube, GfxTexture** out);
    void Unbind(GfxObject* object);
};

// Backends' driver factories.
GfxDriver* gfxnull_CreateDriver();
GfxDriver* gfxgl_CreateDriver();
