// Pixel tests of the GL device on the headless backend: what lands in the target for the states
// the graphics layer uses.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfxdev.h"
#include "platform/gfxdev_local.h"
#include "platform/window.h"

namespace {

constexpr uint32_t W = 16, H = 16;

// The members lie in the order the vertex format `kTL` describes, 40 bytes in all, and the draw
// calls pass this size as the stride. Positions are already in pixels; an `rhw` of 1 means no
// perspective.
struct TLVertex {  // XYZRHW | DIFFUSE | SPECULAR | TEX2
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr uint32_t kTL = GFXFVF_XYZRHW | GFXFVF_DIFFUSE | GFXFVF_SPECULAR | GFXFVF_TEX2;

// Without `rhw` the position goes through the device's matrices. The vertex is 36 bytes, so it
// must be drawn with `kL` and its own stride.
struct LVertex {  // XYZ | DIFFUSE | SPECULAR | TEX2
    float x, y, z;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr uint32_t kL = GFXFVF_XYZ | GFXFVF_DIFFUSE | GFXFVF_SPECULAR | GFXFVF_TEX2;

// Gives each test a hidden 16 x 16 window with a fresh device. A test sets states, draws with Rect
// or QuadAhead and checks the pixels that Read copies back. States stay set between draws within a
// test, so a helper that changes the vertex format affects the draws after it.
class GlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat_VideoStart());
        window_ = plat_WindowCreate("gfx", 0, 0, W, H, PLAT_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, window_);
        driver_ = gfx_CreateDriver(GFX_BACKEND_GL);
        ASSERT_NE(nullptr, driver_) << "no GL 3.3 context on this machine";
        GfxPresentParams pp = Params(W, H, GFXFMT_X8R8G8B8, GFXFMT_D24S8);
        ASSERT_EQ(GFX_OK, driver_->CreateDevice(0, window_, GFXCREATE_MIXED_VERTEXPROCESSING, &pp, &dev_));
        // The common starting point: no lighting, no culling, and a first stage that passes on the
        // vertex colour alone. A bound texture has no effect until a test changes the stage
        // arguments.
        dev_->SetRenderState(GFXRS_LIGHTING, 0);
        dev_->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        dev_->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
        dev_->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
        dev_->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
        dev_->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_DIFFUSE);
        dev_->SetVertexShader(kTL);
        // Black with the farthest depth, so pixels left undrawn read as 0 and the first draw meets
        // nothing nearer.
        ASSERT_EQ(GFX_OK, dev_->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0));
    }
    // A windowed back buffer with a depth surface.
    GfxPresentParams Params(uint32_t w, uint32_t h, uint32_t format, uint32_t depth) const {
        // Members not set below are zero. `window_` has to exist before this is called.
        GfxPresentParams pp{};
        pp.backBufferWidth = w;
        pp.backBufferHeight = h;
        pp.backBufferFormat = format;
        pp.backBufferCount = 1;
        pp.swapEffect = GFXSWAPEFFECT_COPY;
        pp.deviceWindow = window_;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = depth;
        return pp;
    }
    // The device goes before the driver that made it and before the window it draws to. This also
    // runs after a failed SetUp; the pointers start as null, and deleting a null pointer does
    // nothing.
    void TearDown() override {
        delete dev_;
        delete driver_;
        plat_WindowDestroy(window_);
    }

    // Pixels of a colour surface as A8R8G8B8 words, row 0 first.
    std::vector<uint32_t> Read(GfxSurface* target) {
        // The target is copied to an image surface of the same size and format, and that copy is
        // locked. Pixels are taken as four bytes each, so a 16-bit target needs its own reading
        // code, as the reset test has.
        GfxSurface* copy = nullptr;
        EXPECT_EQ(GFX_OK, dev_->CreateImageSurface(target->width, target->height, target->format, &copy));
        EXPECT_EQ(GFX_OK, dev_->CopyRects(target, nullptr, 0, copy, nullptr));
        GfxLockedRect lr{};
        EXPECT_EQ(GFX_OK, dev_->LockRect(copy, &lr, nullptr, GFXLOCK_READONLY));
        std::vector<uint32_t> px(size_t(target->width) * target->height);
        // Goes row by row because `pitch` is the distance between rows in bytes and may be larger
        // than width * 4.
        for (uint32_t y = 0; y < target->height; ++y)
            std::memcpy(&px[y * target->width], static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch,
                        target->width * 4);
        dev_->UnlockRect(copy);
        dev_->Release(copy);
        return px;
    }
    std::vector<uint32_t> ReadBack() {
        GfxSurface* rt = nullptr;
        EXPECT_EQ(GFX_OK, dev_->GetRenderTarget(&rt));
        std::vector<uint32_t> px = Read(rt);
        // Gives back the reference that GetRenderTarget handed out.
        dev_->Release(rt);
        return px;
    }
    // Drops the top byte, which carries no meaning in an X8R8G8B8 target. The index uses `W`, so
    // this suits only the 16-wide back buffer, and each call copies the whole target.
    uint32_t Pixel(int x, int y) { return ReadBack()[size_t(y) * W + x] & 0xFFFFFF; }

    // A pre-transformed rectangle from (x0, y0) to (x1, y1), as a triangle strip.
    void Rect(float x0, float y0, float x1, float y1, uint32_t diffuse, float z = 0.5f,
              uint32_t specular = 0xFF000000u) {
        // Strip order: top left, top right, bottom left, bottom right. Both texture sets run from
        // 0 to 1 across the rectangle. The default specular alpha of 0xFF means no fog. The vertex
        // format must be `kTL` at this point, since this helper does not select it.
        TLVertex v[4] = {{x0, y0, z, 1, diffuse, specular, 0, 0, 0, 0},
                         {x1, y0, z, 1, diffuse, specular, 1, 0, 1, 0},
                         {x0, y1, z, 1, diffuse, specular, 0, 1, 0, 1},
                         {x1, y1, z, 1, diffuse, specular, 1, 1, 1, 1}};
        ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)));
    }

    // A white square filling the target at eye depth 5, through a projection that divides by
    // depth (w = z) and keeps z / w at 0.1.
    void QuadAhead() {
        // Vectors are rows here: z becomes 0.1 * z and w becomes z. At depth 5 a corner at x = 5
        // lands on 5 / 5 = 1, the target's edge, and the stored depth is 0.5 / 5 = 0.1. The
        // projection and the format `kL` stay set afterwards, so a later Rect would need `kTL`
        // again.
        GfxMatrix proj = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.1f, 1}, {0, 0, 0, 0}}};
        dev_->SetTransform(GFXTS_PROJECTION, proj);
        dev_->SetVertexShader(kL);
        LVertex q[4] = {{-5, 5, 5, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                        {5, 5, 5, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                        {-5, -5, 5, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                        {5, -5, 5, 0xFFFFFFFFu, 0, 0, 0, 0, 0}};
        ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, q, sizeof(LVertex)));
    }

    // With a single texel, any texture coordinate reads the same colour. The surface reference is
    // dropped here; the texture belongs to the caller, who must release it.
    GfxTexture* SolidTexture(uint32_t argb) {
        GfxTexture* t = nullptr;
        EXPECT_EQ(GFX_OK, dev_->CreateTexture(1, 1, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t));
        GfxSurface* s = nullptr;
        dev_->GetSurfaceLevel(t, 0, &s);
        GfxLockedRect lr{};
        dev_->LockRect(s, &lr, nullptr, 0);
        std::memcpy(lr.bits, &argb, 4);
        dev_->UnlockRect(s);
        dev_->Release(s);
        return t;
    }

    PlatWindow* window_ = nullptr;
    GfxDriver* driver_ = nullptr;
    GfxDevice* dev_ = nullptr;
};

// Within 2 of each channel (8-bit rounding of the software rasteriser).
::testing::AssertionResult Near(uint32_t expected, uint32_t actual) {
    // Compares blue, green and red, and leaves alpha out.
    for (int sh = 0; sh < 24; sh += 8) {
        int e = int((expected >> sh) & 0xFF), a = int((actual >> sh) & 0xFF);
        if (std::abs(e - a) > 2)
            return ::testing::AssertionFailure() << std::hex << "expected " << expected << " got " << actual;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GlDevice, PretransformedRectCoversPixelsWithCentresInside) {
    Rect(2, 3, 6, 5, 0xFFFFFFFFu);
    std::vector<uint32_t> px = ReadBack();
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            // The far edges are exclusive: columns 2 to 5 and rows 3 to 4, eight pixels in all.
            // Exact equality also shows that the edges are not blended.
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(inside ? 0xFFFFFFu : 0u, px[y * W + x] & 0xFFFFFF) << x << "," << y;
        }
}

TEST_F(GlDevice, CombinerOperations) {
    // diffuse 0x804020 (alpha 0x40), texture 0x2080FF (alpha 0xC0), factor 0x406080 (alpha 0x80)
    GfxTexture* tex = SolidTexture(0xC02080FFu);
    dev_->SetTexture(0, tex);
    dev_->SetRenderState(GFXRS_TEXTUREFACTOR, 0x80406080u);
    struct Case {
        // `arg0` is the third argument, which only the last two operations read; the other cases
        // leave it at 0. In the lerp it weighs `arg1`: red is 0x20 * 0.25 + 0x80 * 0.75 = 0x68. In
        // the multiply-add it is the term added: 0x40 + 0x10 = 0x50. Subtraction clamps at 0, so
        // 0x40 - 0x60 gives 0. The dot product goes into all three channels.
        uint32_t op, arg1, arg2, arg0;
        uint32_t expected;
    } cases[] = {
        {GFXTOP_SELECTARG1, GFXTA_TEXTURE, 0, 0, 0x2080FF},
        {GFXTOP_SELECTARG2, 0, GFXTA_TFACTOR, 0, 0x406080},
        {GFXTOP_MODULATE, GFXTA_TEXTURE, GFXTA_DIFFUSE, 0, 0x102020},
        {GFXTOP_MODULATE2X, GFXTA_TEXTURE, GFXTA_DIFFUSE, 0, 0x204040},
        {GFXTOP_ADD, GFXTA_DIFFUSE, GFXTA_TFACTOR, 0, 0xC0A0A0},
        {GFXTOP_SUBTRACT, GFXTA_DIFFUSE, GFXTA_TFACTOR, 0, 0x400000},
        {GFXTOP_SELECTARG1, GFXTA_TEXTURE | GFXTA_ALPHAREPLICATE, 0, 0, 0xC0C0C0},
        {GFXTOP_SELECTARG1, GFXTA_TFACTOR | GFXTA_COMPLEMENT, 0, 0, 0xBF9F7F},
        {GFXTOP_DOTPRODUCT3, GFXTA_DIFFUSE, GFXTA_DIFFUSE, 0, 0xCECECE},
        {GFXTOP_BLENDTEXTUREALPHA, GFXTA_TEXTURE, GFXTA_DIFFUSE, 0, 0x3870C8},
        {GFXTOP_LERP, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTA_TFACTOR, 0x685890},
        {GFXTOP_MULTIPLYADD, GFXTA_TEXTURE, GFXTA_DIFFUSE, GFXTA_TFACTOR, 0x5080A0},
    };
    for (const Case& c : cases) {
        // Every argument is set again for each case, so none carries over from the case before.
        dev_->SetTextureStageState(0, GFXTSS_COLOROP, c.op);
        dev_->SetTextureStageState(0, GFXTSS_COLORARG1, c.arg1);
        dev_->SetTextureStageState(0, GFXTSS_COLORARG2, c.arg2);
        dev_->SetTextureStageState(0, GFXTSS_COLORARG0, c.arg0);
        // The vertex alpha of 0x40 differs from the texture's 0xC0 and the factor's 0x80, so an
        // operation that took its alpha from the wrong source would miss the expected colour.
        Rect(0, 0, W, H, 0x40804020u);
        EXPECT_TRUE(Near(c.expected, Pixel(5, 5))) << "op " << c.op;
    }
    dev_->Release(tex);
}

TEST_F(GlDevice, SecondStageTakesCurrentAndTemp) {
    GfxTexture* tex = SolidTexture(0xFF808080u);
    dev_->SetTexture(1, tex);
    // Stage 0 writes the diffuse colour to the temporary register; stage 1 modulates the texture
    // with it.
    dev_->SetTextureStageState(0, GFXTSS_RESULTARG, GFXTA_TEMP);
    dev_->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_MODULATE);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_TEMP);
    dev_->SetTextureStageState(1, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    dev_->SetTextureStageState(1, GFXTSS_ALPHAARG1, GFXTA_DIFFUSE);
    Rect(0, 0, W, H, 0xFFFF8000u);
    // The grey texel halves the vertex colour: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0 stays 0.
    EXPECT_TRUE(Near(0x804000, Pixel(1, 1)));
    dev_->Release(tex);
}

// States a program does not read do not make another one: the arguments of a disabled stage
// change nothing drawn, so the draws share the program (building one is what costs a software
// renderer); a stage that is switched on does make another, and it draws what it should.
TEST_F(GlDevice, StatesAProgramDoesNotReadShareItsProgram) {
    // The device has no call that reports its GL program, so the test asks GL itself through the
    // context that is current. Each value is read straight after a draw, before Pixel makes
    // further device calls.
    auto getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetIntegerv"));
    ASSERT_NE(nullptr, getIntegerv);
    auto program = [&] {
        GLint p = 0;
        getIntegerv(GL_CURRENT_PROGRAM, &p);
        return p;
    };
    dev_->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_CURRENT);
    Rect(0, 0, W, H, 0xFF804020u);
    const GLint first = program();
    ASSERT_NE(0, first);
    EXPECT_TRUE(Near(0x804020, Pixel(1, 1)));
    dev_->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_CURRENT);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_TEXTURE);
    Rect(0, 0, W, H, 0xFF204080u);
    // The arguments of the disabled stage were swapped since the first draw. The new vertex colour
    // shows that the draw really happened with the shared program.
    EXPECT_EQ(first, program());
    EXPECT_TRUE(Near(0x204080, Pixel(1, 1)));
    dev_->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_ADD);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG1, GFXTA_CURRENT);
    dev_->SetTextureStageState(1, GFXTSS_COLORARG2, GFXTA_TFACTOR);
    dev_->SetRenderState(GFXRS_TEXTUREFACTOR, 0xFF101010u);
    Rect(0, 0, W, H, 0xFF204080u);
    EXPECT_NE(first, program());
    // The second stage adds 0x10 to each channel of 0x204080.
    EXPECT_TRUE(Near(0x305090, Pixel(1, 1)));
    dev_->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
    Rect(0, 0, W, H, 0xFF804020u);
    // Switching the stage off leads back to the first program, although the stage's second
    // argument and the texture factor now differ from the first draw.
    EXPECT_EQ(first, program());
    EXPECT_TRUE(Near(0x804020, Pixel(1, 1)));
}

TEST_F(GlDevice, BlendFactors) {
    struct Case {
        uint32_t src, dst;
        uint32_t expected;  // source 0x80 40 C0 20 (alpha 0x80) over a target of 0x204080
    } cases[] = {
        {GFXBLEND_ONE, GFXBLEND_ZERO, 0x40C020},
        {GFXBLEND_ONE, GFXBLEND_ONE, 0x60FFA0},
        {GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, 0x308050},
        {GFXBLEND_ZERO, GFXBLEND_SRCCOLOR, 0x083010},
        {GFXBLEND_DESTCOLOR, GFXBLEND_ONE, 0x287090},
        {GFXBLEND_ZERO, GFXBLEND_INVSRCALPHA, 0x102040},
        {GFXBLEND_SRCCOLOR, GFXBLEND_ZERO, 0x109004},
    };
    dev_->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    for (const Case& c : cases) {
        // Each case blends over a fresh background, since the previous result would otherwise be
        // its destination. With source alpha over 0x204080, red is 0x40 * 0.5 + 0x20 * 0.5 = 0x30;
        // with one and one, green is 0xC0 + 0x40 = 0x100, clamped to 0xFF.
        dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF204080u, 1.0f, 0);
        dev_->SetRenderState(GFXRS_SRCBLEND, c.src);
        dev_->SetRenderState(GFXRS_DESTBLEND, c.dst);
        Rect(0, 0, W, H, 0x8040C020u);
        EXPECT_TRUE(Near(c.expected, Pixel(3, 3))) << c.src << "/" << c.dst;
    }
}

// A device made after another was released takes over its GL context (making one is the costly
// part of a device) and still starts from GL's initial state, whatever the first one left set.
TEST_F(GlDevice, NextDeviceTakesTheReleasedContextAndStartsClean) {
    // Each state here would show if it outlived the device: blending would add the background, the
    // write mask would let only red through, and the depth function would reject every pixel.
    dev_->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_ONE);
    dev_->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
    dev_->SetRenderState(GFXRS_COLORWRITEENABLE, 0x1);
    dev_->SetRenderState(GFXRS_ZFUNC, GFXCMP_NEVER);
    dev_->SetRenderState(GFXRS_CULLMODE, GFXCULL_CW);
    Rect(0, 0, W, H, 0x8040C020u);
    const SDL_GLContext first = SDL_GL_GetCurrentContext();
    ASSERT_NE(nullptr, first);
    delete dev_;
    // Keeps TearDown from deleting the old device a second time if the creation below fails.
    dev_ = nullptr;
    GfxPresentParams pp = Params(W, H, GFXFMT_X8R8G8B8, GFXFMT_D24S8);
    ASSERT_EQ(GFX_OK, driver_->CreateDevice(0, window_, GFXCREATE_MIXED_VERTEXPROCESSING, &pp, &dev_));
    EXPECT_EQ(first, SDL_GL_GetCurrentContext());
    // The new device starts from its defaults, so the part of the fixture's setup that this draw
    // depends on is repeated.
    dev_->SetRenderState(GFXRS_LIGHTING, 0);
    dev_->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    dev_->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
    dev_->SetVertexShader(kTL);
    ASSERT_EQ(GFX_OK, dev_->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFF204080u, 1.0f, 0));
    // GL's write mask applies to clears as well, so a mask left at red alone would keep green and
    // blue out of this colour. The far corner is checked too, to cover the whole target.
    EXPECT_TRUE(Near(0x204080, Pixel(3, 3)));
    EXPECT_TRUE(Near(0x204080, Pixel(W - 1, H - 1)));
    Rect(0, 0, W, H, 0x8040C020u);
    EXPECT_TRUE(Near(0x40C020, Pixel(3, 3)));  // no blending, every channel written, depth passes
    EXPECT_TRUE(Near(0x40C020, Pixel(W - 1, H - 1)));
}

TEST_F(GlDevice, AlphaTestComparesEightBitAlphaWithReference) {
    dev_->SetRenderState(GFXRS_ALPHATESTENABLE, 1);
    dev_->SetRenderState(GFXRS_ALPHAREF, 128);
    dev_->SetRenderState(GFXRS_ALPHAFUNC, GFXCMP_GREATER);
    Rect(0, 0, 8, H, 0x80FFFFFFu);  // alpha 128: not greater, dropped
    Rect(8, 0, W, H, 0x81FFFFFFu);  // alpha 129: drawn
    EXPECT_EQ(0u, Pixel(2, 2));
    EXPECT_EQ(0xFFFFFFu, Pixel(12, 2));
}

TEST_F(GlDevice, DepthTestKeepsNearerSurface) {
    dev_->SetRenderState(GFXRS_ZENABLE, 1);
    dev_->SetRenderState(GFXRS_ZFUNC, GFXCMP_LESSEQUAL);
    Rect(0, 0, W, H, 0xFFFF0000u, 0.25f);
    Rect(0, 0, W, H, 0xFF00FF00u, 0.75f);
    EXPECT_EQ(0xFF0000u, Pixel(4, 4));
    // The test itself stays on; only storing the depth stops.
    dev_->SetRenderState(GFXRS_ZWRITEENABLE, 0);
    Rect(0, 0, W, H, 0xFF0000FFu, 0.1f);  // drawn, but the depth stays 0.25
    Rect(0, 0, W, H, 0xFF00FF00u, 0.2f);  // passes only because 0.1 was not written
    EXPECT_EQ(0x00FF00u, Pixel(4, 4));
}

TEST_F(GlDevice, CullingFollowsScreenWinding) {
    // Clockwise on screen (y down): (0,0) (16,0) (0,16).
    TLVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                      {16, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                      {0, 16, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 0, 0}};
    struct Case {
        uint32_t cull;
        bool drawn;
    } cases[] = {{GFXCULL_NONE, true}, {GFXCULL_CCW, true}, {GFXCULL_CW, false}};
    for (const Case& c : cases) {
        // Clears between cases, so a culled triangle leaves black and not the white of the case
        // before.
        dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(GFXRS_CULLMODE, c.cull);
        // Culling names the winding that is dropped, so this clockwise triangle vanishes only
        // under `GFXCULL_CW`. Pixel (2, 2) lies well inside it.
        ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, cw, sizeof(TLVertex)));
        EXPECT_EQ(c.drawn ? 0xFFFFFFu : 0u, Pixel(2, 2)) << "cull " << c.cull;
    }
}

TEST_F(GlDevice, FogFromSpecularAlphaAndFromDistance) {
    dev_->SetRenderState(GFXRS_FOGENABLE, 1);
    dev_->SetRenderState(GFXRS_FOGCOLOR, 0xFF0000FFu);
    // Pre-transformed: the fog factor is the specular alpha (0x40 of the vertex colour remains).
    Rect(0, 0, W, H, 0xFFFFFFFFu, 0.5f, 0x40000000u);
    // The fog factor is the share of the vertex colour that is kept: 0x40 / 255 is a quarter of
    // white, and the other three quarters are blue. Red and green come to 0x40, and blue is full
    // in both.
    EXPECT_TRUE(Near(0x4040FF, Pixel(1, 1)));

    // Transformed, linear table fog from 0 to 10 at eye depth 5: half fog.
    dev_->SetRenderState(GFXRS_FOGTABLEMODE, GFXFOG_LINEAR);
    // Fog distances are floats passed as their 32-bit patterns. All bits zero is 0.0, while 10.0
    // has to be copied bit for bit, since a plain conversion would pass the integer 10.
    dev_->SetRenderState(GFXRS_FOGSTART, 0x00000000u);
    float end = 10.0f;
    uint32_t endBits;
    std::memcpy(&endBits, &end, 4);
    dev_->SetRenderState(GFXRS_FOGEND, endBits);
    QuadAhead();
    // The factor is (10 - 5) / (10 - 0) = 0.5. It follows the eye depth of 5; the stored depth of
    // 0.1 would give almost no fog.
    EXPECT_TRUE(Near(0x8080FF, Pixel(8, 8)));
}

TEST_F(GlDevice, RenderTargetSampledAfterwardsIsUpright) {
    GfxTexture* target = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateTexture(8, 8, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT, &target));
    GfxSurface *surface = nullptr, *back = nullptr, *depth = nullptr;
    dev_->GetSurfaceLevel(target, 0, &surface);
    // The back buffer and its depth surface are fetched first so that they can be put back once
    // the texture has been drawn to.
    dev_->GetRenderTarget(&back);
    dev_->GetDepthStencilSurface(&depth);
    ASSERT_EQ(GFX_OK, dev_->SetRenderTarget(surface, nullptr));
    dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);  // bottom half green
    Rect(0, 0, 8, 4, 0xFFFF0000u);                                   // top half red
    std::vector<uint32_t> inTarget = Read(surface);
    // Row 0 must be the top although GL counts rows from the bottom. Index 7 * 8 is the first
    // pixel of the last row.
    EXPECT_EQ(0xFFFF0000u, inTarget[0]);
    EXPECT_EQ(0xFF00FF00u, inTarget[7 * 8]);

    // The texture has to stop being the target before it is sampled; GL leaves reading a texture
    // while drawing into it undefined.
    ASSERT_EQ(GFX_OK, dev_->SetRenderTarget(back, depth));
    dev_->SetTexture(0, target);
    dev_->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    Rect(0, 0, W, H, 0xFFFFFFFFu);
    // The 8 x 8 texture is stretched to 16 x 16, so row 2 shows its red top half and row 13 its
    // green bottom half.
    EXPECT_EQ(0xFF0000u, Pixel(8, 2));
    EXPECT_EQ(0x00FF00u, Pixel(8, 13));
    dev_->Release(depth);
    dev_->Release(back);
    dev_->Release(surface);
    dev_->Release(target);
}

TEST_F(GlDevice, DrawsReadingPastTheirBuffersAreRefused) {
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateVertexBuffer(4 * sizeof(TLVertex), GFXUSAGE_WRITEONLY, kTL, GFXPOOL_MANAGED, &vb));
    ASSERT_EQ(GFX_OK, dev_->CreateIndexBuffer(6 * 2, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED, &ib));
    void* p = nullptr;
    ASSERT_EQ(GFX_OK, dev_->LockIndexBuffer(ib, 0, 0, &p, 0));
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 4};  // index 4 is past the four vertices
    std::memcpy(p, idx, sizeof idx);
    dev_->UnlockIndexBuffer(ib);
    dev_->SetStreamSource(0, vb, sizeof(TLVertex));
    dev_->SetIndices(ib, 0);
    // One triangle reads indices 0, 1 and 2, all inside the buffer. Two triangles also read index
    // 4 and are refused for the vertices. Starting at index 3, two triangles would need indices 3
    // to 8 of a buffer that holds six.
    EXPECT_EQ(GFX_OK, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 4, 0, 1));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 4, 0, 2));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 4, 3, 2));
    // A strip of two triangles takes four vertices, so from vertex 0 it just fits and from vertex
    // 1 it would read a fifth.
    EXPECT_EQ(GFX_OK, dev_->DrawPrimitive(GFXPT_TRIANGLESTRIP, 0, 2));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawPrimitive(GFXPT_TRIANGLESTRIP, 1, 2));
    dev_->Release(ib);
    dev_->Release(vb);
}

}  // namespace

namespace {

TEST_F(GlDevice, VertexAndPixelProgramsOfOurOwn) {
    // Register 0 takes the three position floats and register 1 the packed colour, in the order of
    // the vertex struct below.
    const GfxVertexElement decl[] = {{0, GFXVSDT_FLOAT3}, {1, GFXVSDT_D3DCOLOR}};
    // The source defines `gfx_vs` or `gfx_ps` and uses names it does not declare: `v0` and `v1`
    // for the inputs, `c` and `pc` for the constants of each kind.
    GfxShaderProgram vs{"void gfx_vs() { o_pos = vec4(v0.xyz * c[0].x, 1.0); o_diffuse = v1; }"};
    GfxShaderProgram ps{"vec4 gfx_ps() { return v_diffuse * pc[0]; }"};
    uint32_t vh = 0, ph = 0;
    ASSERT_EQ(GFX_OK, dev_->CreateVertexShader(decl, 2, &vs, &vh));
    ASSERT_EQ(GFX_OK, dev_->CreatePixelShader(&ps, &ph));
    EXPECT_EQ(1u, vh & 1);  // told apart from vertex formats
    dev_->SetVertexShader(vh);
    dev_->SetPixelShader(ph);
    // The scale turns corners at 0.5 into 1, the edge of the target. The tint turns white into
    // 0xFF8000.
    const float scale[4] = {2.0f, 0, 0, 0}, tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    dev_->SetVertexShaderConstant(0, scale, 1);
    dev_->SetPixelShaderConstant(0, tint, 1);
    struct V {
        float x, y, z;
        uint32_t c;
    } quad[4] = {{-0.5f, 0.5f, 0.5f, 0xFFFFFFFFu},
                 {0.5f, 0.5f, 0.5f, 0xFFFFFFFFu},
                 {-0.5f, -0.5f, 0.5f, 0xFFFFFFFFu},
                 {0.5f, -0.5f, 0.5f, 0xFFFFFFFFu}};
    ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(V)));
    EXPECT_TRUE(Near(0xFF8000, Pixel(1, 1)));  // scaled by 2: the whole target
    EXPECT_TRUE(Near(0xFF8000, Pixel(14, 14)));
    float back[4] = {};
    ASSERT_EQ(GFX_OK, dev_->GetVertexShaderConstant(0, back, 1));
    EXPECT_EQ(2.0f, back[0]);
    ASSERT_EQ(GFX_OK, dev_->GetPixelShaderConstant(0, back, 1));
    EXPECT_EQ(0.5f, back[1]);
    const float rangeTooFar[4] = {};
    // Two registers from 95 reach 96, and two from 7 reach 8. Both calls must be refused as a
    // whole, because their last register lies out of range.
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->SetVertexShaderConstant(95, rangeTooFar, 2));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->GetPixelShaderConstant(7, back, 2));
    EXPECT_EQ(GFX_OK, dev_->DeletePixelShader(ph));
    // A deleted handle must no longer be accepted.
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->SetPixelShader(ph));
}

TEST_F(GlDevice, DirectionalLightOnTransformedVertices) {
    struct V {
        float x, y, z, nx, ny, nz;
        float u, v;
    } quad[4] = {
        {-1, 1, 1, 0, 0, -1, 0, 0}, {1, 1, 1, 0, 0, -1, 0, 0}, {-1, -1, 1, 0, 0, -1, 0, 0}, {1, -1, 1, 0, 0, -1, 0, 0}};
    dev_->SetVertexShader(GFXFVF_XYZ | GFXFVF_NORMAL | GFXFVF_TEX1);
    dev_->SetRenderState(GFXRS_LIGHTING, 1);
    // Global ambient light, which still reaches the quad once the light is switched off.
    dev_->SetRenderState(GFXRS_AMBIENT, 0xFF202020u);
    GfxMaterial m{};
    m.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    dev_->SetMaterial(m);
    GfxLight l{};
    l.type = GFXLIGHT_DIRECTIONAL;
    l.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light travels along +Z and the normals point along -Z, so the surface gets the full
    // diffuse strength.
    l.direction = {0.0f, 0.0f, 1.0f};  // straight onto the quad, which faces the viewer
    dev_->SetLight(0, l);
    dev_->LightEnable(0, true);
    GfxLight got{};
    bool on = false;
    ASSERT_EQ(GFX_OK, dev_->GetLight(0, &got));
    ASSERT_EQ(GFX_OK, dev_->GetLightEnable(0, &on));
    EXPECT_EQ(1.0f, got.direction.z);
    EXPECT_TRUE(on);
    ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(V)));
    // Red is 0x20 + 0xFF, clamped to 0xFF; green is 0x20 + 0x80 = 0xA0; blue is 0x20 + 0x40 =
    // 0x60. The first stage selects the diffuse colour, which is the lit result when lighting is
    // on.
    EXPECT_TRUE(Near(0xFFA060, Pixel(8, 8)));  // ambient 0x20 + diffuse (1, 0.5, 0.25), clamped
    dev_->LightEnable(0, false);
    ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(V)));
    EXPECT_TRUE(Near(0x202020, Pixel(8, 8)));
}

}  // namespace

namespace {

TEST_F(GlDevice, ResetResizesAndPresentShowsTheFrame) {
    // Size, colour format and depth format change together, so the target fetched afterwards must
    // be a new one.
    ASSERT_EQ(GFX_OK, dev_->Reset(Params(8, 4, GFXFMT_R5G6B5, GFXFMT_D16)));
    GfxSurface* rt = nullptr;
    ASSERT_EQ(GFX_OK, dev_->GetRenderTarget(&rt));
    EXPECT_EQ(8u, rt->width);
    EXPECT_EQ(uint32_t(GFXFMT_R5G6B5), rt->format);
    dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    GfxSurface* copy = nullptr;
    // Read takes four bytes per pixel, so this 16-bit target is copied and read by hand.
    ASSERT_EQ(GFX_OK, dev_->CreateImageSurface(8, 4, GFXFMT_R5G6B5, &copy));
    ASSERT_EQ(GFX_OK, dev_->CopyRects(rt, nullptr, 0, copy, nullptr));
    GfxLockedRect lr{};
    ASSERT_EQ(GFX_OK, dev_->LockRect(copy, &lr, nullptr, GFXLOCK_READONLY));
    uint16_t first;
    std::memcpy(&first, lr.bits, 2);
    EXPECT_EQ(0xF800, first);  // red in 5:6:5
    dev_->UnlockRect(copy);
    dev_->Release(copy);
    dev_->Release(rt);
    EXPECT_EQ(GFX_OK, dev_->Present(nullptr));
}

TEST_F(GlDevice, CubeFacesAndGeneratedCoordinates) {
    // A cube map whose +Z face is green and others red, looked up along camera-space position
    // (every pixel of the quad lies ahead, at +Z).
    GfxTexture* cube = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateCubeTexture(2, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &cube));
    for (uint32_t face = 0; face < 6; ++face) {
        GfxSurface* s = nullptr;
        ASSERT_EQ(GFX_OK, dev_->GetCubeMapSurface(cube, face, 0, &s));
        GfxLockedRect lr{};
        dev_->LockRect(s, &lr, nullptr, 0);
        uint32_t c = face == GFXCUBE_POSITIVE_Z ? 0xFF00FF00u : 0xFFFF0000u;
        for (int p = 0; p < 4; ++p) std::memcpy(static_cast<uint8_t*>(lr.bits) + p * 4, &c, 4);
        dev_->UnlockRect(s);
        dev_->Release(s);
    }
    GfxSurface* none = nullptr;
    // The faces are numbered 0 to 5. A refused call must leave the output pointer as it was.
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->GetCubeMapSurface(cube, 6, 0, &none));
    EXPECT_EQ(nullptr, none);
    dev_->SetTexture(0, cube);
    dev_->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    // The coordinates come from the vertex's camera-space position, not from its texture sets. At
    // depth 5 the visible x and y stay below 5, so z is the largest part and picks the +Z face.
    dev_->SetTextureStageState(0, GFXTSS_TEXCOORDINDEX, GFXTSS_TCI_CAMERASPACEPOSITION);
    // Passes three coordinates on, which a cube lookup needs as a direction; the identity matrix
    // leaves them unchanged.
    dev_->SetTextureStageState(0, GFXTSS_TEXTURETRANSFORMFLAGS, GFXTTFF_COUNT3);
    GfxMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    dev_->SetTransform(GFXTS_TEXTURE0, identity);
    QuadAhead();
    EXPECT_EQ(0x00FF00u, Pixel(8, 8));
    dev_->Release(cube);
}

// Formats whose texture sets differ in size: each stage reads the set it names at its true place.
// The texture's left texel is red and its right one green (sampled at their centres); only the
// set a stage is pointed at leads to green.
TEST_F(GlDevice, TextureSetsOfThreeFloatsAndFourSets) {
    GfxTexture* tex = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateTexture(2, 1, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &tex));
    GfxSurface* s = nullptr;
    dev_->GetSurfaceLevel(tex, 0, &s);
    GfxLockedRect lr{};
    dev_->LockRect(s, &lr, nullptr, 0);
    const uint32_t texels[2] = {0xFFFF0000u, 0xFF00FF00u};
    std::memcpy(lr.bits, texels, 8);
    dev_->UnlockRect(s);
    dev_->Release(s);
    dev_->SetTexture(0, tex);
    // Multiplying by the vertex colour also checks that the colour is read from its true place in
    // each format.
    dev_->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    dev_->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    dev_->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);

    struct Wide {  // 0x1404C4: 64 bytes
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float s0[2], s1[3], s2[3], s3[2];
    };
    static_assert(sizeof(Wide) == 64);
    // Sets 0 and 2 point at the red texel in each vertex. Sets 1 and 3 vary with the arguments, so
    // green can come only from the set under test.
    auto wide = [](float x, float y, const float s1[3], const float s3[2]) {
        Wide v{x,
               y,
               0.5f,
               1,
               0xFFFFFFFFu,
               0xFF000000u,
               {0.25f, 0.5f},
               {s1[0], s1[1], s1[2]},
               {0.25f, 0.5f, 1},
               {s3[0], s3[1]}};
        return v;
    };
    const float red3[3] = {0.25f, 0.5f, 1}, green3[3] = {0.75f, 0.5f, 1}, red2[2] = {0.25f, 0.5f},
                green2[2] = {0.75f, 0.5f};
    // The sets hold 2, 3, 3 and 2 floats, so set 1 starts at byte 32 and set 3 at byte 56.
    // Counting two floats for each would put set 3 at byte 48, inside set 2, and miss the green
    // texel.
    dev_->SetVertexShader(0x1404C4);
    for (uint32_t set : {1u, 3u}) {
        dev_->SetTextureStageState(0, GFXTSS_TEXCOORDINDEX, set);
        const float* s1 = set == 1 ? green3 : red3;
        const float* s3 = set == 3 ? green2 : red2;
        Wide q[4] = {wide(0, 0, s1, s3), wide(W, 0, s1, s3), wide(0, H, s1, s3), wide(W, H, s1, s3)};
        ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, q, sizeof(Wide)));
        EXPECT_EQ(0x00FF00u, Pixel(8, 8)) << "set " << set;
    }
    // The third coordinate of a set divides when the stage projects.
    dev_->SetTextureStageState(0, GFXTSS_TEXCOORDINDEX, 1);
    dev_->SetTextureStageState(0, GFXTSS_TEXTURETRANSFORMFLAGS, GFXTTFF_COUNT3 | GFXTTFF_PROJECTED);
    GfxMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    dev_->SetTransform(GFXTS_TEXTURE0, identity);
    // 0.1875 / 0.25 = 0.75 is the centre of the right texel, while 0.75 / 3 = 0.25 is the centre
    // of the left one. Dividing and not dividing lead to opposite colours in both cases. The
    // second coordinate changes too, but the texture is only one row high.
    const float projected[3] = {0.1875f, 0.5f, 0.25f};  // reads u 0.75 (0.1875 undivided)
    const float halved[3] = {0.75f, 0.5f, 3.0f};        // reads u 0.25 (0.75 undivided)
    for (const float* s1 : {projected, halved}) {
        Wide q[4] = {wide(0, 0, s1, red2), wide(W, 0, s1, red2), wide(0, H, s1, red2), wide(W, H, s1, red2)};
        ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, q, sizeof(Wide)));
        EXPECT_EQ(s1 == projected ? 0x00FF00u : 0xFF0000u, Pixel(8, 8));
    }
    // Turned off again so that the last format is read without a projection.
    dev_->SetTextureStageState(0, GFXTSS_TEXTURETRANSFORMFLAGS, GFXTTFF_DISABLE);

    struct Four {  // 0x444: 52 bytes
        float x, y, z, rhw;
        uint32_t diffuse;
        float s[4][2];
    };
    static_assert(sizeof(Four) == 52);
    dev_->SetVertexShader(0x444);
    // Set 3 starts at byte 20 + 3 * 8 = 44 and is the only one that leads to green. The grey
    // vertex colour halves it to 0x008000.
    dev_->SetTextureStageState(0, GFXTSS_TEXCOORDINDEX, 3);
    auto four = [](float x, float y) {
        return Four{x, y, 0.5f, 1, 0xFF808080u, {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}, {0.75f, 0.5f}}};
    };
    Four q[4] = {four(0, 0), four(W, 0), four(0, H), four(W, H)};
    ASSERT_EQ(GFX_OK, dev_->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, q, sizeof(Four)));
    EXPECT_TRUE(Near(0x008000u, Pixel(8, 8)));
    dev_->Release(tex);
}

}  // namespace

// A texture level written once is held only by GL (its copy in memory goes after the upload); a lock
// reads it back unchanged in every format, and a level written again keeps its bytes from then on.
TEST_F(GlDevice, TextureLevelsLiveInGlAfterTheirUploadAndReadBackUnchanged) {
    // These cover pixels of one, two and four bytes. The comparison is by bytes, so the unused top
    // byte of X8R8G8B8 must come back as well.
    const uint32_t formats[] = {GFXFMT_A8R8G8B8, GFXFMT_X8R8G8B8, GFXFMT_R5G6B5, GFXFMT_A1R5G5B5,
                                GFXFMT_A4R4G4B4, GFXFMT_L8,       GFXFMT_A8L8};
    for (uint32_t format : formats) {
        GfxTexture* t = nullptr;
        ASSERT_EQ(GFX_OK, dev_->CreateTexture(8, 4, 2, 0, format, GFXPOOL_MANAGED, &t)) << format;
        GfxSurface* s = nullptr;
        ASSERT_EQ(GFX_OK, dev_->GetSurfaceLevel(t, 0, &s));
        // Looks behind the device interface to see whether the level still has its copy in memory.
        auto* mem = static_cast<MemSurface*>(s);
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, nullptr, 0));
        const size_t rowBytes = 8 * gfx_FormatBytes(format);
        std::vector<uint8_t> written;
        for (int y = 0; y < 4; ++y)
            for (size_t x = 0; x < rowBytes; ++x) {
                // Varies along both axes, so a row or byte out of place shows: y = 1, x = 2 gives
                // 37 + 22 + 5 = 64.
                const uint8_t b = uint8_t(y * 37 + x * 11 + 5);
                static_cast<uint8_t*>(lr.bits)[size_t(y) * lr.pitch + x] = b;
                written.push_back(b);
            }
        dev_->UnlockRect(s);
        EXPECT_TRUE(mem->bytes.empty()) << format << ": the copy in memory stays after the upload";
        // Locks for reading only, so the lock does not count as writing the level again. Rows are
        // gathered without the padding that `pitch` may include.
        auto readAll = [&] {
            std::vector<uint8_t> got;
            GfxLockedRect r{};
            EXPECT_EQ(GFX_OK, dev_->LockRect(s, &r, nullptr, GFXLOCK_READONLY));
            for (int y = 0; y < 4; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(r.bits) + size_t(y) * r.pitch;
                got.insert(got.end(), row, row + rowBytes);
            }
            dev_->UnlockRect(s);
            return got;
        };
        EXPECT_EQ(written, readAll()) << format;
        // A part written again: the rest as it was, and the level keeps its bytes.
        const GfxRect part{2, 1, 4, 3};
        // The rectangle covers columns 2 and 3 of rows 1 and 2. The returned pointer is at its
        // corner, so the writes below count from 0, while `written` needs the full offset: with
        // four bytes a pixel the first byte is 1 * 32 + 2 * 4 = 40.
        ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, &part, 0));
        const uint32_t bpp = gfx_FormatBytes(format);
        for (int y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2 * bpp; ++x) {
                static_cast<uint8_t*>(lr.bits)[size_t(y) * lr.pitch + x] = 0xA5;
                written[size_t(1 + y) * rowBytes + 2 * bpp + x] = 0xA5;
            }
        dev_->UnlockRect(s);
        // After a second write the level counts as one that changes, so its bytes stay in memory
        // after the upload.
        EXPECT_FALSE(mem->bytes.empty()) << format;
        EXPECT_EQ(written, readAll()) << format;
        dev_->Release(s);
        dev_->Release(t);
    }
}

// A face of a cube texture other than the first reads back its own pixels, not the first face's.
TEST_F(GlDevice, ACubeFaceHeldOnlyByGlReadsBackItsOwnPixels) {
    GfxTexture* cube = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateCubeTexture(4, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &cube));
    for (uint32_t face = 0; face < 6; ++face) {
        GfxSurface* s = nullptr;
        ASSERT_EQ(GFX_OK, dev_->GetCubeMapSurface(cube, face, 0, &s));
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, nullptr, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Puts the face in red, the row in green and the column in blue, so each of the 96
                // pixels is unique and a wrong one tells where it came from.
                const uint32_t v = 0xFF000000u | face << 16 | uint32_t(y) << 8 | uint32_t(x);
                std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch + size_t(x) * 4, &v, 4);
            }
        dev_->UnlockRect(s);
        // With no copy in memory, the later lock has to fetch the face from GL.
        EXPECT_TRUE(static_cast<MemSurface*>(s)->bytes.empty()) << face;
        dev_->Release(s);
    }
    for (uint32_t face : {5u, 2u}) {
        GfxSurface* s = nullptr;
        ASSERT_EQ(GFX_OK, dev_->GetCubeMapSurface(cube, face, 0, &s));
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, nullptr, GFXLOCK_READONLY));
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(lr.bits) + size_t(3) * lr.pitch + size_t(1) * 4, 4);
        // Row 3, column 1 of face 5 must read 0xFF050301. The first face would give 0xFF000301,
        // and upside-down rows would give 0 in green.
        EXPECT_EQ(0xFF000000u | face << 16 | 3u << 8 | 1u, v) << face;
        dev_->UnlockRect(s);
        dev_->Release(s);
    }
    dev_->Release(cube);
}
