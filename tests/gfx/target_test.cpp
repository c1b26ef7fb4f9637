// Render targets, cube maps and the render core's environment cubes: what the null device recorded
// and, on the headless GL device, the pixels that reach the textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/envcube.h"
#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "gfx_fixture.h"
#include "objects_fixture.h"
#include "platform/gfxdev_local.h"

namespace {

// The back buffer is 32 wide, unlike the targets and cubes drawn into below (at most 16), so a
// viewport width alone tells which of them is current.
constexpr int SW = 32, SH = 24;

// One texel of level 0 of a texture (face 0) or of a cube face, as stored.
uint32_t Texel(GfxTexture* texture, uint32_t face, int x, int y) {
    // GetCubeMapSurface serves plain textures too, with face 0. A surface that cannot be had or
    // locked gives 0xDEADBEEF, a value no test expects, so a failed read cannot pass for a black
    // texel.
    GfxDevice* d = ghw_GetDevice();
    GfxSurface* s = nullptr;
    if (d->GetCubeMapSurface(texture, face, 0, &s) != GFX_OK) return 0xDEADBEEF;
    GfxLockedRect lr{};
    uint32_t v = 0xDEADBEEF;
    if (d->LockRect(s, &lr, nullptr, GFXLOCK_READONLY) == GFX_OK) {
        // The pitch is in bytes and may exceed width * 4, so rows are stepped by pitch and only
        // the texels by 4. This holds for 32-bit formats alone.
        std::memcpy(&v, static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch + size_t(x) * 4, 4);
        d->UnlockRect(s);
    }
    d->Release(s);
    return v;
}

// Drops the top byte, for checks where the alpha that was stored does not matter.
uint32_t Rgb(uint32_t v) { return v & 0xFFFFFF; }

// Keeps the calls of one kind in the order they were recorded, so a test can count them and index
// the first.
std::vector<GfxCall> Only(const std::vector<GfxCall>& calls, GfxCallOp op) {
    std::vector<GfxCall> out;
    for (const GfxCall& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

class Targets : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL, SW, SH); }
    // The render target now, compared by identity.
    GfxSurface* Current() {
        GfxSurface* s = nullptr;
        ghw_GetDevice()->GetRenderTarget(&s);
        // The reference is given back at once, so callers own nothing: the pointer is good for
        // comparing, not for use.
        ghw_GetDevice()->Release(s);
        return s;
    }
};

TEST_F(Targets, CreationCountsMemoryAndFreeingGivesItBack) {
    const uint32_t before = ghw_MemCounter(5);
    struct Case {
        int32_t ownDepth;  // -1: ghw_TargetCreate
        uint32_t bytes;
        bool depth;
    };
    // 16 x 8 texels take 4 bytes each for colour and 4 more for depth: 1024 bytes with depth, 512
    // without. The -1 row shows that ghw_TargetCreate counts the same as ghw_TargetCreateEx with
    // 1.
    for (const Case& c : {Case{-1, 16 * 8 * 8, true}, Case{1, 16 * 8 * 8, true}, Case{0, 16 * 8 * 4, false}}) {
        GTarget* t = c.ownDepth < 0 ? ghw_TargetCreate(16, 8) : ghw_TargetCreateEx(16, 8, c.ownDepth);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(before + c.bytes, ghw_MemCounter(5));
        EXPECT_NE(nullptr, t->m_pTex);
        EXPECT_EQ(c.depth, t->depth != nullptr);
        EXPECT_EQ(1, ghw_LiveCount(GHW_KIND_TARGET));
        EXPECT_EQ(0, ghw_TargetFree(t));
        EXPECT_EQ(before, ghw_MemCounter(5));
        EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TARGET));
    }
    // Freeing null reports -1, and a zero width or a height of 100000 yields no target at all.
    EXPECT_EQ(-1, ghw_TargetFree(nullptr));
    EXPECT_EQ(nullptr, ghw_TargetCreate(0, 8));
    EXPECT_EQ(nullptr, ghw_TargetCreate(16, 100000));
}

TEST_F(Targets, SelectClearsAsAskedAndDeselectGoesBack) {
    struct Case {
        int32_t ownDepth;
        uint32_t color;
        int64_t clearFlags;  // -1: no clear
        uint32_t clearColor;
        int64_t zenable;  // ZENABLE written by the select, -1 none
    };
    // A target with its own depth has that depth cleared at every select, even when the colour is
    // kept. One without depth has the depth test switched off instead, and with the colour kept
    // there is nothing left to clear.
    const Case cases[] = {
        {1, GHW_TARGET_KEEP_COLOR, GFXCLEAR_ZBUFFER, 0, -1},
        {1, 0x00112233, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0x00112233, -1},
        {0, GHW_TARGET_KEEP_COLOR, -1, 0, GFXZB_FALSE},
        {0, 0x00112233, GFXCLEAR_TARGET, 0x00112233, GFXZB_FALSE},
    };
    // Taken before any select, so each pass can prove that the deselect returned to this very
    // surface.
    GfxSurface* back = Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own depth " << c.ownDepth << " colour " << std::hex << c.color);
        GTarget* t = ghw_TargetCreateEx(16, 8, c.ownDepth);
        // Drops what creation recorded; from here the list holds the select's calls only.
        ClearCalls();
        ASSERT_EQ(0, ghw_TargetSelect(t, c.color, 1.0f));
        std::vector<GfxCall> clears = Only(Calls(), GFXCALL_CLEAR);
        if (c.clearFlags < 0) {
            EXPECT_TRUE(clears.empty());
        } else {
            ASSERT_EQ(1u, clears.size());
            EXPECT_EQ(uint32_t(c.clearFlags), clears[0].a);
            EXPECT_EQ(c.clearColor, clears[0].b);
            // The null device records the clear depth as the bits of the float, so the expected
            // 1.0f is converted the same way.
            EXPECT_EQ(gfx_FloatBits(1.0f), clears[0].c);
        }
        EXPECT_EQ(c.zenable, LastRenderState(GFXRS_ZENABLE));
        std::vector<GfxCall> switches = Only(Calls(), GFXCALL_RENDERTARGET);
        ASSERT_EQ(1u, switches.size());
        // The switch records width, height and whether a depth surface is bound, which here equals
        // ownDepth (1 or 0).
        EXPECT_EQ((std::vector<uint32_t>{16, 8, uint32_t(c.ownDepth)}),
                  (std::vector<uint32_t>{switches[0].a, switches[0].b, switches[0].c}));
        GfxViewport vp{};
        ghw_GetDevice()->GetViewport(&vp);
        EXPECT_EQ(16u, vp.width);
        EXPECT_EQ(8u, vp.height);

        // Cleared again so that a ZENABLE found below can only come from the deselect, not from
        // the select before it.
        ClearCalls();
        EXPECT_EQ(0, ghw_TargetDeselect(t));
        EXPECT_EQ(back, Current());
        // Only a target without depth turned ZENABLE off, so only its deselect has to write it
        // back; with own depth no write is expected and the lookup gives -1.
        EXPECT_EQ(c.ownDepth ? -1 : int64_t(GFXZB_TRUE), LastRenderState(GFXRS_ZENABLE));
        ghw_GetDevice()->GetViewport(&vp);
        EXPECT_EQ(uint32_t(SW), vp.width);
        ghw_TargetFree(t);
    }
}

TEST_F(Targets, ASeriesEndsOnTheTargetBeforeIt) {
    GTarget* a = ghw_TargetCreate(16, 16);
    GTarget* b = ghw_TargetCreateEx(8, 8, 0);
    GfxSurface* back = Current();
    // Opens a series: until ghw_RestoreRenderTarget, selects follow one another directly and the
    // way back is taken once, at the end.
    ghw_SaveRenderTarget();
    ASSERT_EQ(0, ghw_TargetSelect(a, 0, 1.0f));
    ClearCalls();
    EXPECT_EQ(0, ghw_TargetDeselect(a));  // does nothing inside a series
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(0, ghw_TargetSelect(b, 0, 1.0f));
    EXPECT_NE(back, Current());
    ghw_RestoreRenderTarget();
    EXPECT_EQ(back, Current());
    // Selecting b, which has no depth, left ZENABLE off, so ending the series must also turn it on
    // again or later drawing would lose its depth test.
    EXPECT_EQ(int64_t(GFXZB_TRUE), LastRenderState(GFXRS_ZENABLE));
    // After the series a deselect goes back again.
    ASSERT_EQ(0, ghw_TargetSelect(a, 0, 1.0f));
    EXPECT_EQ(0, ghw_TargetDeselect(a));
    EXPECT_EQ(back, Current());
    ghw_TargetFree(a);
    ghw_TargetFree(b);
}

// Targets of one size with their own depth clear it at every selection, so they share one depth
// surface; a target selected while another of its size is drawing takes one of its own.
TEST_F(Targets, TargetsOfOneSizeShareOneDepthSurfaceUnlessOneIsDrawingOnIt) {
    int made = 0;
    // Counts every depth surface the device is asked for; returning true lets the creation go
    // ahead.
    gfxnull_Config().depthSurface = [&](uint32_t) {
        ++made;
        return true;
    };
    GTarget* a = ghw_TargetCreate(16, 16);
    GTarget* b = ghw_TargetCreate(16, 16);
    GTarget* c = ghw_TargetCreateEx(16, 16, 1);
    GTarget* other = ghw_TargetCreate(8, 16);
    ASSERT_TRUE(a && b && c && other);
    // a, b and c are all 16 x 16 and share one surface; other is 8 x 16 and needs a second.
    EXPECT_EQ(2, made) << "one depth surface a size";
    EXPECT_NE(nullptr, a->depth);
    EXPECT_EQ(a->depth, b->depth);
    EXPECT_EQ(a->depth, c->depth);
    EXPECT_NE(a->depth, other->depth);
    // One after the other: the shared surface serves each.
    for (GTarget* t : {a, b}) {
        ASSERT_EQ(0, ghw_TargetSelect(t, GHW_TARGET_KEEP_COLOR, 1.0f));
        ASSERT_EQ(0, ghw_TargetDeselect(t));
    }
    EXPECT_EQ(a->depth, b->depth);
    // b selected while a draws: b's depth must not be a's.
    ASSERT_EQ(0, ghw_TargetSelect(a, GHW_TARGET_KEEP_COLOR, 1.0f));
    ASSERT_EQ(0, ghw_TargetSelect(b, GHW_TARGET_KEEP_COLOR, 1.0f));
    // Selecting b clears its depth. On the shared surface that would wipe the depth a is still
    // drawing against, so b has moved to a surface of its own, the third one made.
    EXPECT_NE(a->depth, b->depth);
    EXPECT_NE(nullptr, b->depth);
    EXPECT_EQ(3, made);
    // Nested selections are undone in reverse order: b goes back to a, then a to the back buffer.
    ASSERT_EQ(0, ghw_TargetDeselect(b));
    ASSERT_EQ(0, ghw_TargetDeselect(a));
    // c still shares with a, and a target freed or released gives its use back.
    ASSERT_EQ(0, ghw_TargetSelect(c, GHW_TARGET_KEEP_COLOR, 1.0f));
    EXPECT_EQ(a->depth, c->depth);
    ASSERT_EQ(0, ghw_TargetDeselect(c));
    const int live = static_cast<GfxDeviceBase*>(ghw_GetDevice())->liveObjects;
    EXPECT_EQ(0, ghw_TargetFree(a));
    EXPECT_EQ(0, ghw_TargetFree(c));
    EXPECT_EQ(0, ghw_TargetFree(b));
    // The shared surface goes only when its last user does: a and c both still use it, while b
    // left it when it was selected inside a.
    EXPECT_EQ(live - 5, static_cast<GfxDeviceBase*>(ghw_GetDevice())->liveObjects)
        << "three textures, b's own depth and the shared one released";
    // After a reset the remaining target makes its surface again.
    ghw_ReleaseTargetsAndCubes();
    EXPECT_EQ(nullptr, other->depth);
    // Reporting that the device needs a reset makes ghw_CheckDevice perform one and then restore
    // the targets that are still registered.
    gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICENOTRESET);
    ghw_CheckDevice();
    EXPECT_NE(nullptr, other->depth);
    ghw_TargetFree(other);
}

TEST_F(Targets, DepthFormatsAreTriedInOrderAndNoneFailsTheRestore) {
    struct Case {
        bool wideColor;  // the adapter renders into A8R8G8B8 textures
        std::vector<uint32_t> tried;
    };
    const Case cases[] = {
        {true, {GFXFMT_D24S8, GFXFMT_D24X8, GFXFMT_D32, GFXFMT_D16}},
        {false, {GFXFMT_D16, GFXFMT_D15S1}},
    };
    for (const Case& c : cases) {
        // A 16-bit back buffer, so the colour format follows the adapter's answer.
        ghw_DestroyDevice();
        ghw_Shutdown();
        gfxnull_ResetConfig();
        std::vector<uint32_t> tried;
        // Refusing every format makes the search run through its whole list, so tried ends up
        // holding the complete order.
        gfxnull_Config().depthSurface = [&](uint32_t format) {
            tried.push_back(format);
            return false;
        };
        const bool wide = c.wideColor;
        // Says no to one question only, A8R8G8B8 as a render-target texture, and only in the
        // narrow case; every other format query is granted.
        gfxnull_Config().deviceFormat = [wide](uint32_t, uint32_t usage, uint32_t type, uint32_t format) {
            return wide || !(usage == GFXUSAGE_RENDERTARGET && type == GFXRTYPE_TEXTURE && format == GFXFMT_A8R8G8B8);
        };
        // Both hooks are in place before ghw_Init and ghw_CreateDevice, so whatever these ask of
        // the adapter already gets the case's answers.
        ASSERT_EQ(0, ghw_Init());
        ASSERT_EQ(0, ghw_CreateDevice(nullptr, window, 0, SW, SH, 1, 0, 16, 0));
        // Forgets the formats tried while the device was created, leaving those of the target
        // alone.
        tried.clear();
        GTarget* t = ghw_TargetCreate(8, 8);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.tried, tried);
        // Creation still hands out a target when no depth format works, with its texture but a
        // null depth; it is Restore that reports the failure.
        EXPECT_EQ(nullptr, t->depth);
        EXPECT_EQ(GHW_ERR_TARGET_DEPTH, t->Restore());
        EXPECT_EQ(c.wideColor ? uint32_t(GFXFMT_A8R8G8B8) : uint32_t(GFXFMT_R5G6B5), t->m_pTex->format);
        ghw_TargetFree(t);
    }
}

TEST_F(Targets, ATargetWithoutTextureIsRefusedAndComesBackAfterAReset) {
    GTarget* t = ghw_TargetCreate(8, 8);
    // The cube lives on the stack, yet ghw_ReleaseTargetsAndCubes and ghw_CheckDevice reach it
    // without being passed it.
    GEnvCube cube(16, 0, 0);
    ASSERT_EQ(0, cube.Restore());
    ghw_ReleaseTargetsAndCubes();
    EXPECT_EQ(nullptr, t->m_pTex);
    EXPECT_EQ(nullptr, t->texture.texture);
    EXPECT_EQ(-1, ghw_TargetSelect(t, 0, 1.0f));
    EXPECT_EQ(-1, ghw_TargetDeselect(t));
    // Two calls were refused but the log has one line, since only the select writes this message.
    EXPECT_EQ(1, gfxtest::CountOf(testutil::readText(dir.file("ghw.txt")), "GTarget::Select()   m_pTex is NULL\n"));
    // A device reset makes both again.
    gfxnull_SetCooperativeLevel(ghw_GetDevice(), GFX_ERR_DEVICENOTRESET);
    ghw_CheckDevice();
    EXPECT_NE(nullptr, t->m_pTex);
    // The texture wrapper that materials are built on must follow m_pTex to the new texture, or
    // they would go on using the released one.
    EXPECT_EQ(t->m_pTex, t->texture.texture);
    EXPECT_NE(nullptr, t->depth);
    EXPECT_NE(nullptr, cube.cube);
    EXPECT_EQ(0, ghw_TargetSelect(t, 0, 1.0f));
    EXPECT_EQ(0, ghw_TargetDeselect(t));
    ghw_TargetFree(t);
}

TEST_F(Targets, SnapshotCopiesTheClippedRectangle) {
    GTarget* t = ghw_TargetCreateEx(4, 3, 0);
    ASSERT_EQ(0, ghw_TargetSelect(t, 0x80112233, 1.0f));
    ghw_TargetDeselect(t);
    // Longer than the 4 x 3 = 12 texels and filled with a marker, so any write past the expected
    // end shows up.
    std::vector<uint32_t> px(20, 0xDEADBEEF);
    struct Case {
        std::vector<int32_t> rect;  // empty: none
        int32_t count;
        int32_t written;
    };
    // A rectangle is left, top, right, bottom. {2, 1, 10, 10} is cut to columns 2-3 and rows 1-2,
    // so 4 texels; {-5, -5, 1, 1} leaves just texel (0, 0). The texels are packed from the start
    // of the buffer.
    const Case cases[] = {
        {{}, 20, 12},             // the whole target
        {{2, 1, 10, 10}, 20, 4},  // clipped to 2 x 2
        {{-5, -5, 1, 1}, 20, 1},
        {{}, 5, 5},  // stops at the count
    };
    for (const Case& c : cases) {
        std::fill(px.begin(), px.end(), 0xDEADBEEF);
        ASSERT_EQ(0, t->GetSnapshot(c.rect.empty() ? nullptr : c.rect.data(), px.data(), c.count, 1));
        for (int i = 0; i < 20; ++i) EXPECT_EQ(i < c.written ? 0x80112233u : 0xDEADBEEFu, px[size_t(i)]) << i;
    }
    // A null buffer or a count of 0 is refused with -1, unlike an unknown mode, which returns 0
    // and writes nothing.
    EXPECT_EQ(-1, t->GetSnapshot(nullptr, nullptr, 4, 1));
    EXPECT_EQ(-1, t->GetSnapshot(nullptr, px.data(), 0, 1));
    std::fill(px.begin(), px.end(), 0xDEADBEEF);
    EXPECT_EQ(0, t->GetSnapshot(nullptr, px.data(), 20, 2));  // only mode 1 copies
    EXPECT_EQ(0xDEADBEEFu, px[0]);
    ghw_TargetFree(t);
}

TEST_F(Targets, CubeFillsGiveTheDirectionsAndTheLobes) {
    const uint32_t before = ghw_MemCounter(4);
    GEnvCube cube(64, 0, 24);
    // The constructor already counts the memory, 64 * 64 * 26 = 106496 bytes, before Restore is
    // called.
    EXPECT_EQ(before + 64u * 64 * 26, ghw_MemCounter(4));
    EXPECT_EQ(0, cube.depthBits);
    ASSERT_EQ(0, cube.Restore());
    cube.FillNormalizer();
    // The texel straight along each axis at the centre of its face.
    const uint32_t axis[6] = {0xFF8080, 0x008080, 0x80FF80, 0x800080, 0x8080FF, 0x808000};
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(axis[f], Rgb(Texel(cube.cube, f, 32, 32))) << f;
    // Corner texel (0, 0) of +X: (1, 1, 1) normalised.
    EXPECT_EQ(0xC9C9C9u, Rgb(Texel(cube.cube, 0, 0, 0)));

    // The sky lobe of the environment cube lights the texels facing up; the ground lobe those
    // facing down.
    const CubeLobe lobes[2] = {{{0, -1, 0}, 0x4040FF, 0.3f, 2}, {{0, 1, 0}, 0xFFC000, 0.25f, 3}};
    // With a count of 1 only the sky lobe is used, so the downward face comes out opaque black.
    cube.FillLit(lobes, 1, 1);
    EXPECT_EQ(0xFF13134Cu, Texel(cube.cube, GFXCUBE_POSITIVE_Y, 32, 32));  // (19, 19, 76)
    EXPECT_EQ(0xFF000000u, Texel(cube.cube, GFXCUBE_NEGATIVE_Y, 32, 32));
    cube.FillLit(lobes, 2, 1);
    // (63, 47, 0): the texel centre lies half a texel off the axis, so k^3 = 0.99927.
    EXPECT_EQ(0xFF3F2F00u, Texel(cube.cube, GFXCUBE_NEGATIVE_Y, 32, 32));
    // Sideways both lobes miss (k = 0 is not lit).
    EXPECT_EQ(0xFF000000u, Texel(cube.cube, GFXCUBE_POSITIVE_X, 32, 32));
    // A strong lobe is capped at 255.
    const CubeLobe bright = {{0, -1, 0}, 0xFFFFFF, 10.0f, 1};
    // 255 * 10 would be 2550 a channel; without the cap it would spill over into the neighbouring
    // channels.
    cube.FillLit(&bright, 1, 1);
    EXPECT_EQ(0xFFFFFFFFu, Texel(cube.cube, GFXCUBE_POSITIVE_Y, 32, 32));
    cube.isStatic = 1;  // a static cube is left alone
    cube.FillNormalizer();
    EXPECT_EQ(0xFFFFFFFFu, Texel(cube.cube, GFXCUBE_POSITIVE_Y, 32, 32));
}

// One entry in each list for every callback, so the same index in all of them describes one face.
struct FaceLog {
    std::vector<int32_t> faces;
    std::vector<int32_t> edges;
    std::vector<int32_t> stencilBits;
    std::vector<MatrixF> views;
    std::vector<uint32_t> targetWidths;
};
// The callback has no argument for the caller's data, so LogFace writes to this global; a test
// must empty it before rendering.
FaceLog g_faceLog;

void LogFace(const MatrixF* view, int32_t face, int32_t edge) {
    g_faceLog.faces.push_back(face);
    g_faceLog.edges.push_back(edge);
    // State is sampled inside the callback because RenderFace puts it back before returning;
    // afterwards there would be nothing to see.
    g_faceLog.stencilBits.push_back(ghw_Device().stencilBits);
    g_faceLog.views.push_back(*view);
    GfxViewport vp{};
    ghw_GetDevice()->GetViewport(&vp);
    g_faceLog.targetWidths.push_back(vp.width);
}

TEST_F(Targets, SixRenderFaceCallsDrawEveryFaceInTurnAndPutEverythingBack) {
    GEnvCube cube(16, 0, 0);
    ASSERT_EQ(0, cube.Restore());
    // Starting at 4 makes the run cross the end of the list: 4, 5, then 0 to 3.
    cube.nextFace = 4;
    GfxDevice* d = ghw_GetDevice();
    // A scaling by 2 rather than the identity, so a view that was merely reset is not mistaken for
    // one put back.
    const GfxMatrix view0 = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
    d->SetTransform(GFXTS_VIEW, view0);
    // Nonzero on purpose: the callbacks must see 0, and 8 must be back afterwards.
    ghw_Device().stencilBits = 8;
    GfxSurface* back = Current();
    g_faceLog = {};
    for (int i = 0; i < 6; ++i) cube.RenderFace(1.0f, 2.0f, 3.0f, LogFace);
    EXPECT_EQ((std::vector<int32_t>{4, 5, 0, 1, 2, 3}), g_faceLog.faces);
    EXPECT_EQ(std::vector<int32_t>(6, 16), g_faceLog.edges);
    EXPECT_EQ(std::vector<int32_t>(6, 0), g_faceLog.stencilBits);
    EXPECT_EQ(std::vector<uint32_t>(6, 16u), g_faceLog.targetWidths);
    // Each view looks along its face's normal from the eye: eye + normal lands one unit ahead.
    const float normal[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (size_t i = 0; i < 6; ++i) {
        const int f = g_faceLog.faces[i];
        const float p[3] = {1.0f + normal[f][0], 2.0f + normal[f][1], 3.0f + normal[f][2]};
        const MatrixF& v = g_faceLog.views[i];
        float out[3];
        // Row vector times matrix, with the translation in row 3. For face 0 the point is (2, 2,
        // 3), and the view must take it to (0, 0, 1).
        for (int c = 0; c < 3; ++c) out[c] = p[0] * v.m[0][c] + p[1] * v.m[1][c] + p[2] * v.m[2][c] + v.m[3][c];
        EXPECT_NEAR(0.0f, out[0], 1e-5f) << f;
        EXPECT_NEAR(0.0f, out[1], 1e-5f) << f;
        EXPECT_NEAR(1.0f, out[2], 1e-5f) << f;
    }
    EXPECT_EQ(back, Current());
    EXPECT_EQ(8, ghw_Device().stencilBits);
    GfxMatrix now{};
    d->GetTransform(GFXTS_VIEW, &now);
    EXPECT_EQ(0, std::memcmp(&view0, &now, sizeof now));
    GfxViewport vp{};
    d->GetViewport(&vp);
    EXPECT_EQ(uint32_t(SW), vp.width);
}

TEST_F(Targets, EnvironmentCubesFollowTheSizeOptionAndFreeOnce) {
    r3d_SetFeatureSwitches(0);
    // The sizes are 128, 256 and 64, so the cubes both grow and shrink. Nothing is freed between
    // passes, and the live count staying at 3 shows that creating replaces the earlier cubes.
    for (int option : {1, 2, 0}) {
        r3d_SetEnvCubeSize(option);
        r3d_CreateEnvCubes();
        ASSERT_NE(nullptr, r3d_State.envCube);
        EXPECT_EQ(64 << option, r3d_State.envCube->edge);
        EXPECT_EQ(64 << option, r3d_State.normCube->edge);
        EXPECT_EQ(64, r3d_State.skyLobeCube->edge);
        EXPECT_EQ(3, ghw_LiveCount(GHW_KIND_ENVCUBE));
        // Filled: the normalisation cube's +X centre and the environment cube's sky.
        EXPECT_EQ(0xFF8080u, Rgb(Texel(r3d_State.normCube->cube, 0, 32 << option, 32 << option)));
        // Creating does not bind: this call puts the current cubes into system texture slots 16 to
        // 18, and is repeated after each creation because the old pointers are then stale.
        r3d_PlaceEnvCubes();
        EXPECT_EQ(r3d_State.normCube->cube, ghw_State.sysTextures[16]->texture);
        EXPECT_EQ(r3d_State.envCube->cube, ghw_State.sysTextures[17]->texture);
        EXPECT_EQ(r3d_State.skyLobeCube->cube, ghw_State.sysTextures[18]->texture);
    }
    r3d_FreeEnvCubes();
    EXPECT_EQ(nullptr, r3d_State.envCube);
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_ENVCUBE));
    // A second free finds null pointers and does nothing; placing after it empties the slots
    // instead of leaving freed cubes in them.
    r3d_FreeEnvCubes();
    r3d_PlaceEnvCubes();
    EXPECT_EQ(nullptr, ghw_State.sysTextures[17]);
    r3d_SetEnvCubeSize(2);
}

// ---- pixels on the GL device

class TargetPixels : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_GL, SW, SH);
        r3d_SetFeatureSwitches(0);
    }
    // A rectangle of one colour through system material 1 (the vertex colour).
    void Fill(float l, float t, float r, float b, uint32_t color) {
        ghw_GetSysMaterial(1)->Select(0x700000);
        // Strip order is top left, top right, bottom left, bottom right, in pixels of the current
        // target.
        const GScreenVertex v[4] = {{l, t, 0, 1, color, 0, 0, 0, 0, 0},
                                    {r, t, 0, 1, color, 0, 0, 0, 0, 0},
                                    {l, b, 0, 1, color, 0, 0, 0, 0, 0},
                                    {r, b, 0, 1, color, 0, 0, 0, 0, 0}};
        ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, v, 4);
    }
};

TEST_F(TargetPixels, ATargetDrawnIntoIsSampledUpright) {
    GTarget* t = ghw_TargetCreateEx(16, 16, 0);
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(0, ghw_BeginScene());
    ASSERT_EQ(0, ghw_TargetSelect(t, 0xFF0000FF, 1.0f));  // blue
    Fill(0, 0, 16, 8, 0xFFFF0000);                        // the top half red
    ASSERT_EQ(0, ghw_TargetDeselect(t));
    ghw_EndScene();
    // Read back directly: row 0 is the top.
    std::vector<uint32_t> px(256);
    ASSERT_EQ(0, t->GetSnapshot(nullptr, px.data(), 256, 1));
    // Row 3, column 5 lies in the red half (rows 0 to 7), and row 12 in the blue one.
    EXPECT_EQ(0xFF0000u, Rgb(px[3 * 16 + 5]));
    EXPECT_EQ(0x0000FFu, Rgb(px[12 * 16 + 5]));

    // Sampled onto the back buffer through a material on the target's texture.
    BeginCleared(0xFF000000);
    GMaterial* m = ghw_MaterialCreate(&t->texture, 0x430);
    ASSERT_NE(nullptr, m);
    ghw_MaterialSelect(m, 0x700000);
    // Both rectangles are left, top, right, bottom; the whole 16 x 16 texture lands on 16 x 16
    // pixels, one texel a pixel.
    const float uv[4] = {0, 0, 1, 1}, screen[4] = {0, 0, 16, 16};
    ghw_DrawTexturedRect(uv, screen);
    std::vector<uint32_t> shot = EndAndSnapshot();
    // Row 2 must be red and row 13 blue; an upside-down sample would swap them.
    EXPECT_EQ(0xFF0000u, Rgb(shot[2 * SW + 4]));
    EXPECT_EQ(0x0000FFu, Rgb(shot[13 * SW + 4]));
    // The material is built on t->texture, so it goes before the target that owns it.
    ghw_MaterialFree(m);
    ghw_TargetFree(t);
}

// Gives each face its own red, 0x100000 * (face + 1), so a texel tells which face was current when
// it was cleared.
void ClearFaceTo(const MatrixF*, int32_t face, int32_t) {
    static const uint32_t colors[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000, 0xFF600000};
    ghw_GetDevice()->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, colors[face], 1.0f, 0);
}

TEST_F(TargetPixels, RenderFaceFillsTheFacesInTurn) {
    GEnvCube cube(8, 0, 0);
    ASSERT_EQ(0, cube.Restore());
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(0u, Texel(cube.cube, f, 4, 4)) << "a new cube is black";
    for (int i = 0; i < 6; ++i) {
        cube.RenderFace(0, 0, 0, ClearFaceTo);
        // nextFace has already moved on, so the face just drawn is the one before it, and 0 means
        // it wrapped from 5. After the third call nextFace is 3 and drawn is 2: faces 0 to 2 are
        // coloured, 3 to 5 still black.
        const uint32_t drawn = cube.nextFace == 0 ? 5 : cube.nextFace - 1;
        for (uint32_t f = 0; f < 6; ++f)
            EXPECT_EQ(f <= drawn ? 0x100000u * (f + 1) : 0u, Rgb(Texel(cube.cube, f, 3, 5))) << i << " face " << f;
    }
}

TEST_F(TargetPixels, DarkenViewMultipliesWhiteByTheGrey) {
    BeginCleared(0xFFFFFFFF);
    r3d_DarkenView(SW / 2, SH);
    std::vector<uint32_t> shot = EndAndSnapshot();
    // Only the left 16 columns are darkened: column 3 drops from 0xFF to 0x60, while column 29
    // stays white.
    EXPECT_EQ(0x606060u, Rgb(shot[5 * SW + 3]));
    EXPECT_EQ(0xFFFFFFu, Rgb(shot[5 * SW + SW - 3]));
}

TEST_F(TargetPixels, CubesThatCannotBeUsedAreLeftBlack) {
    // The filter takes the cube-map bit out of the device's caps. r3d_SetFeatureSwitches must run
    // while it is set, as that is where the render core picks up the caps; the filter can go right
    // after.
    gfx_SetCapsFilter([](GfxDeviceCaps* caps) { caps->textureCaps &= ~GFXPTEXTURECAPS_CUBEMAP; });
    r3d_SetFeatureSwitches(0);
    gfx_SetCapsFilter(nullptr);
    ASSERT_EQ(0, r3d_Caps().cubeMaps);
    r3d_SetEnvCubeSize(0);
    r3d_CreateEnvCubes();
    // The cubes are still created, and their faces can be read, or Texel would give its marker;
    // they are just never filled.
    for (GEnvCube* c : {r3d_State.envCube, r3d_State.skyLobeCube, r3d_State.normCube})
        for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(0u, Texel(c->cube, f, 7, 9));
    r3d_FreeEnvCubes();
    // The size option outlasts the cubes, so it is left at 2, as in the size option test above.
    r3d_SetEnvCubeSize(2);
}

}  // namespace
