// The null graphics device: it keeps bytes, checks every range it is given and can be lost.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gfxdev_null.h"

namespace {

class NullDevice : public ::testing::Test {
protected:
    void SetUp() override {
        gfxnull_ResetConfig();
        driver_ = gfx_CreateDriver(GFX_BACKEND_NULL);
        GfxPresentParams pp{};
        pp.backBufferWidth = 8;
        pp.backBufferHeight = 4;
        pp.backBufferFormat = GFXFMT_X8R8G8B8;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = GFXFMT_D24S8;
        ASSERT_EQ(GFX_OK, driver_->CreateDevice(0, nullptr, 0, &pp, &dev_));
    }
    void TearDown() override {
        EXPECT_EQ(0, gfxnull_LiveObjects(dev_));  // every test releases what it made
        delete dev_;
        delete driver_;
    }
    GfxDriver* driver_ = nullptr;
    GfxDevice* dev_ = nullptr;
};

TEST(VertexFormat, StrideCountsEachTextureSetBySize) {
    struct Case {
        uint32_t fvf, stride;
    } cases[] = {
        {0x1C4, 32},         // screen position, diffuse, specular, one 2D set
        {0x2C2, 36},         // position, diffuse, specular, two 2D sets
        {0x444, 52},         // screen position, diffuse, four 2D sets
        {0x1404C4, 64},      // four sets, the middle two of three floats
        {0x30104, 16 + 4},   // one set of one float (size code 3)
        {0x20104, 16 + 16},  // one set of four floats (size code 2)
        {0x500, 0},          // no position
        {0x504, 0},          // five sets
    };
    for (const Case& c : cases) EXPECT_EQ(c.stride, gfx_FvfStride(c.fvf)) << std::hex << c.fvf;
}

TEST_F(NullDevice, TextureLevelsKeepTheirBytes) {
    GfxTexture* t = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateTexture(8, 2, 0, 0, GFXFMT_A4R4G4B4, GFXPOOL_MANAGED, &t));
    EXPECT_EQ(4u, t->levels);  // 8x2, 4x1, 2x1, 1x1
    GfxSurface* s = nullptr;
    ASSERT_EQ(GFX_OK, dev_->GetSurfaceLevel(t, 1, &s));
    EXPECT_EQ(4u, s->width);
    EXPECT_EQ(1u, s->height);
    GfxLockedRect lr{};
    ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, nullptr, 0));
    EXPECT_EQ(8, lr.pitch);
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->LockRect(s, &lr, nullptr, 0));  // already locked
    std::memcpy(lr.bits, "ABCDEFGH", 8);
    dev_->UnlockRect(s);
    GfxRect r{2, 0, 4, 1};
    ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, &r, GFXLOCK_READONLY));
    EXPECT_EQ(0, std::memcmp(lr.bits, "EFGH", 4));
    dev_->UnlockRect(s);
    dev_->Release(s);
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->GetSurfaceLevel(t, 4, &s));
    EXPECT_EQ(nullptr, s);
    dev_->Release(t);
}

TEST_F(NullDevice, RectanglesOutsideASurfaceAreRefused) {
    GfxSurface *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateImageSurface(4, 4, GFXFMT_A8R8G8B8, &a));
    ASSERT_EQ(GFX_OK, dev_->CreateImageSurface(2, 2, GFXFMT_A8R8G8B8, &b));
    ASSERT_EQ(GFX_OK, dev_->CreateImageSurface(4, 4, GFXFMT_R5G6B5, &c));
    GfxLockedRect lr{};
    const GfxRect bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 1}, {2, 2, 2, 3}, {3, 1, 1, 2}};
    for (const GfxRect& r : bad) EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->LockRect(a, &lr, &r, 0));
    GfxRect inside{1, 1, 3, 3};
    GfxPoint origin{0, 0}, tooFar{1, 1};
    EXPECT_EQ(GFX_OK, dev_->CopyRects(a, &inside, 1, b, &origin));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->CopyRects(a, &inside, 1, b, &tooFar));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->CopyRects(a, nullptr, 0, b, nullptr));  // 4x4 into 2x2
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->CopyRects(a, nullptr, 0, c, nullptr));  // formats differ
    GfxSurface* empty = nullptr;
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->CreateImageSurface(0, 4, GFXFMT_A8R8G8B8, &empty));
    EXPECT_EQ(nullptr, empty);
    for (GfxSurface* s : {a, b, c}) dev_->Release(s);
}

TEST_F(NullDevice, BuffersAndDrawRanges) {
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(GFX_OK, dev_->CreateVertexBuffer(3 * 40, GFXUSAGE_WRITEONLY, 0x2C4, GFXPOOL_DEFAULT, &vb));
    ASSERT_EQ(GFX_OK, dev_->CreateIndexBuffer(8, 0, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &ib));
    void* p = nullptr;
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->LockVertexBuffer(vb, 100, 40, &p, 0));
    ASSERT_EQ(GFX_OK, dev_->LockIndexBuffer(ib, 0, 0, &p, GFXLOCK_DISCARD));
    const uint16_t idx[4] = {0, 1, 2, 3};
    std::memcpy(p, idx, sizeof idx);
    dev_->UnlockIndexBuffer(ib);
    dev_->SetStreamSource(0, vb, 40);
    dev_->SetIndices(ib, 0);
    EXPECT_EQ(GFX_OK, dev_->DrawPrimitive(GFXPT_TRIANGLELIST, 0, 1));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawPrimitive(GFXPT_TRIANGLELIST, 1, 1));
    EXPECT_EQ(GFX_OK, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 3, 0, 1));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 3, 1, 1));  // index 3
    dev_->SetIndices(ib, 1);  // the base vertex moves index 2 past the end
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 3, 0, 1));
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawPrimitive(99, 0, 1));
    const uint16_t far[3] = {0, 1, 7};
    uint8_t verts[3 * 40] = {};
    EXPECT_EQ(GFX_ERR_INVALIDCALL,
              dev_->DrawIndexedPrimitiveUP(GFXPT_TRIANGLELIST, 0, 3, 1, far, GFXFMT_INDEX16, verts, 40));
    dev_->Release(ib);  // releasing a bound buffer unbinds it
    EXPECT_EQ(GFX_ERR_INVALIDCALL, dev_->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 3, 0, 1));
    dev_->Release(vb);
}

TEST_F(NullDevice, LossAndResetAreInjected) {
    EXPECT_EQ(GFX_OK, dev_->TestCooperativeLevel());
    gfxnull_SetCooperativeLevel(dev_, GFX_ERR_DEVICELOST);
    EXPECT_EQ(GFX_ERR_DEVICELOST, dev_->TestCooperativeLevel());
    GfxPresentParams pp{};
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    EXPECT_EQ(GFX_ERR_DEVICELOST, dev_->Reset(pp));
    gfxnull_SetCooperativeLevel(dev_, GFX_ERR_DEVICENOTRESET);
    dev_->SetRenderState(GFXRS_LIGHTING, 0);
    EXPECT_EQ(GFX_OK, dev_->Reset(pp));
    EXPECT_EQ(GFX_OK, dev_->TestCooperativeLevel());
    EXPECT_EQ(1u, dev_->GetRenderState(GFXRS_LIGHTING));  // states start over
    GfxViewport v{};
    dev_->GetViewport(&v);
    EXPECT_EQ(16u, v.width);
}

// A device that presents frame after frame keeps only the frame last presented and the one being
// drawn: the list does not grow with the run, and a test still reads every call of the last frame
// and the count of each kind of call over the run.
TEST_F(NullDevice, CallListHoldsTheLastFrameOnly) {
    const float verts[3 * 4] = {};
    auto drawFrame = [&](uint32_t frame) {
        dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u | frame, 1.0f, 0);
        dev_->BeginScene();
        for (uint32_t i = 0; i < 1 + frame % 7; ++i) dev_->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, verts, 16);
        dev_->EndScene();
    };
    const uint32_t frames = 20000;
    size_t largest = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        drawFrame(f);
        ASSERT_EQ(GFX_OK, dev_->Present(nullptr));
        largest = std::max(largest, gfxnull_Calls(dev_)->capacity());
    }
    EXPECT_LE(largest, 64u) << "the list grew with the run";
    auto expectFrame = [&](const std::vector<GfxCall>& calls, size_t from, uint32_t frame) {
        ASSERT_EQ(from + 4 + 1 + frame % 7, calls.size());
        EXPECT_EQ(GFXCALL_CLEAR, calls[from].op);
        EXPECT_EQ(0xFF000000u | frame, calls[from].b);
        EXPECT_EQ(GFXCALL_BEGINSCENE, calls[from + 1].op);
        for (size_t i = from + 2; i < calls.size() - 2; ++i) EXPECT_EQ(GFXCALL_DRAW, calls[i].op);
        EXPECT_EQ(GFXCALL_ENDSCENE, calls[calls.size() - 2].op);
        EXPECT_EQ(GFXCALL_PRESENT, calls.back().op);
    };
    expectFrame(*gfxnull_Calls(dev_), 0, frames - 1);
    // The counts by kind still cover the whole run.
    EXPECT_EQ(frames, gfxnull_CallCount(dev_, GFXCALL_PRESENT));
    EXPECT_EQ(frames, gfxnull_CallCount(dev_, GFXCALL_CLEAR));
    // While the next frame is drawn the last one stays readable in front of it.
    drawFrame(frames);
    const size_t lastSize = 4 + 1 + (frames - 1) % 7;
    ASSERT_LT(lastSize, gfxnull_Calls(dev_)->size());
    EXPECT_EQ(GFXCALL_PRESENT, (*gfxnull_Calls(dev_))[lastSize - 1].op);
    EXPECT_EQ(0xFF000000u | frames, (*gfxnull_Calls(dev_))[lastSize].b);
    ASSERT_EQ(GFX_OK, dev_->Present(nullptr));
    expectFrame(*gfxnull_Calls(dev_), 0, frames);
    // A clear starts the list over; the next frame is all it then holds.
    gfxnull_ClearCalls(dev_);
    drawFrame(3);
    ASSERT_EQ(GFX_OK, dev_->Present(nullptr));
    expectFrame(*gfxnull_Calls(dev_), 0, 3);
    EXPECT_EQ(1u, gfxnull_CallCount(dev_, GFXCALL_PRESENT));
    EXPECT_EQ(4u, gfxnull_CallCount(dev_, GFXCALL_DRAW));
}

// Every surface starts with zero bytes, small or large, made new or remade by a reset after the
// old one was drawn into; a large one is not even in memory until something writes it.
TEST_F(NullDevice, NewSurfacesAreZeroAndUntouchedUntilWritten) {
    auto allZero = [](const GfxLockedRect& lr, uint32_t rows, uint32_t rowBytes) {
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < rowBytes; ++x)
                if (static_cast<const uint8_t*>(lr.bits)[size_t(y) * size_t(lr.pitch) + x]) return false;
        return true;
    };
    struct Case {
        uint32_t width, height;
    } cases[] = {{4, 4}, {300, 200}, {2048, 2048}};
    for (const Case& c : cases) {
        GfxTexture* t = nullptr;
        ASSERT_EQ(GFX_OK, dev_->CreateTexture(c.width, c.height, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &t));
        GfxSurface* s = nullptr;
        ASSERT_EQ(GFX_OK, dev_->GetSurfaceLevel(t, 0, &s));
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(s, &lr, nullptr, GFXLOCK_READONLY));
        if (c.width == 2048) {  // 16 MB: none of its pages is resident before it is touched
            const long page = sysconf(_SC_PAGESIZE);
            const auto bits = reinterpret_cast<uintptr_t>(lr.bits);
            const uintptr_t start = bits / uintptr_t(page) * uintptr_t(page);
            const size_t length = bits + size_t(lr.pitch) * c.height - start;
            std::vector<unsigned char> resident(length / size_t(page) + 2);
            ASSERT_EQ(0, mincore(reinterpret_cast<void*>(start), length, resident.data()));
            size_t count = 0;
            for (unsigned char r : resident) count += r & 1;
            EXPECT_LT(count, 4u) << "pages of an untouched surface were filled";
        }
        EXPECT_TRUE(allZero(lr, c.height, c.width * 4)) << c.width << "x" << c.height;
        dev_->UnlockRect(s);
        dev_->Release(s);
        dev_->Release(t);
    }
    // The back buffer written, then remade by a reset at another size and at the same size again.
    GfxSurface* back = nullptr;
    ASSERT_EQ(GFX_OK, dev_->GetRenderTarget(&back));
    ASSERT_EQ(GFX_OK, dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF336699u, 1.0f, 0));
    dev_->Release(back);
    for (uint32_t side : {16u, 16u}) {
        GfxPresentParams pp{};
        pp.backBufferWidth = pp.backBufferHeight = side;
        pp.backBufferFormat = GFXFMT_X8R8G8B8;
        ASSERT_EQ(GFX_OK, dev_->Reset(pp));
        ASSERT_EQ(GFX_OK, dev_->GetRenderTarget(&back));
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(back, &lr, nullptr, GFXLOCK_READONLY));
        EXPECT_TRUE(allZero(lr, side, side * 4));
        dev_->UnlockRect(back);
        ASSERT_EQ(GFX_OK, dev_->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF336699u, 1.0f, 0));
        dev_->Release(back);
    }
}

// A clear of the same area to the same colour again may skip the fill, so every other write to
// the target between the two must still show up as cleared: each case writes through one path and
// reads the 8 x 4 target back after the second clear.
TEST_F(NullDevice, RepeatedClearsFillWhatWasWrittenSince) {
    constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kInk = 0xFF00FF00u;
    auto target = [this] {
        GfxSurface* t = nullptr;
        EXPECT_EQ(GFX_OK, dev_->GetRenderTarget(&t));
        return t;
    };
    auto pixels = [&] {
        std::vector<uint32_t> out(32);
        GfxSurface* t = target();
        GfxLockedRect lr{};
        EXPECT_EQ(GFX_OK, dev_->LockRect(t, &lr, nullptr, GFXLOCK_READONLY));
        for (int y = 0; y < 4; ++y) std::memcpy(&out[size_t(y) * 8], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, 32);
        dev_->UnlockRect(t);
        dev_->Release(t);
        return out;
    };
    auto clear = [this](uint32_t colour, const GfxRect* r = nullptr) {
        dev_->Clear(r ? 1 : 0, r, GFXCLEAR_TARGET, colour, 1.0f, 0);
    };
    auto poke = [&] {  // one pixel written through a lock
        GfxSurface* t = target();
        GfxLockedRect lr{};
        ASSERT_EQ(GFX_OK, dev_->LockRect(t, &lr, nullptr, 0));
        std::memcpy(static_cast<uint8_t*>(lr.bits) + lr.pitch + 12, &kInk, 4);
        dev_->UnlockRect(t);
        dev_->Release(t);
    };
    const GfxRect corner{0, 0, 2, 2};
    struct Case {
        const char* name;
        std::function<void()> between;
        uint32_t colour;  // of the second clear
        std::vector<uint32_t> expected;
    };
    const std::vector<uint32_t> allRed(32, kRed), allBlue(32, kBlue);
    const Case cases[] = {
        {"nothing between", [] {}, kRed, allRed},
        {"a write lock", [&] { poke(); }, kRed, allRed},
        {"a copy into the target",
         [&] {
             GfxSurface* src = nullptr;
             ASSERT_EQ(GFX_OK, dev_->CreateImageSurface(8, 4, GFXFMT_X8R8G8B8, &src));
             GfxSurface* t = target();
             dev_->CopyRects(src, nullptr, 0, t, nullptr);
             dev_->Release(t);
             dev_->Release(src);
         },
         kRed, allRed},
        {"another colour", [] {}, kBlue, allBlue},
        {"a small clear of another colour", [&] { clear(kBlue, &corner); }, kRed, allRed},
        {"a reset",
         [&] {
             GfxPresentParams pp{};
             pp.backBufferWidth = 8;
             pp.backBufferHeight = 4;
             pp.backBufferFormat = GFXFMT_X8R8G8B8;
             ASSERT_EQ(GFX_OK, dev_->Reset(pp));
         },
         kRed, allRed},
    };
    for (const Case& c : cases) {
        clear(0);
        clear(kRed);
        c.between();
        clear(c.colour);
        EXPECT_EQ(c.expected, pixels()) << c.name;
    }
    // Only the area a clear filled is known: a whole clear after a corner one fills the rest.
    clear(kBlue);
    clear(kRed, &corner);
    clear(kRed);
    EXPECT_EQ(allRed, pixels());
}

// The depth test starts on exactly when the device has an automatic depth buffer, whether the
// device is new or reset.
TEST(NullDeviceStart, DepthTestFollowsTheAutomaticDepthBuffer) {
    gfxnull_ResetConfig();
    GfxDriver* driver = gfx_CreateDriver(GFX_BACKEND_NULL);
    for (const uint32_t depth : {1u, 0u}) {
        GfxPresentParams pp{};
        pp.backBufferWidth = 8;
        pp.backBufferHeight = 4;
        pp.backBufferFormat = GFXFMT_X8R8G8B8;
        pp.enableAutoDepthStencil = depth;
        pp.autoDepthStencilFormat = GFXFMT_D24S8;
        GfxDevice* dev = nullptr;
        ASSERT_EQ(GFX_OK, driver->CreateDevice(0, nullptr, 0, &pp, &dev));
        EXPECT_EQ(depth ? uint32_t(GFXZB_TRUE) : uint32_t(GFXZB_FALSE), dev->GetRenderState(GFXRS_ZENABLE)) << depth;
        pp.enableAutoDepthStencil = 1 - depth;
        ASSERT_EQ(GFX_OK, dev->Reset(pp));
        EXPECT_EQ(depth ? uint32_t(GFXZB_FALSE) : uint32_t(GFXZB_TRUE), dev->GetRenderState(GFXRS_ZENABLE)) << depth;
        delete dev;
    }
    delete driver;
}

}  // namespace
