// Particle textures: the TGA loader, the page packing and the page materials drawn on the
// headless GL device and recorded on the null device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "gfx/draw2d.h"
#include "gfx/material.h"
#include "image_fixtures.h"
#include "particles/pfx.h"
#include "ptl_sample.h"
#include "ptl_writer.h"

namespace {

// Row and column both enter the value, so swapped rows or a wrong row length change the result.
// For example x = 2, y = 1 gives 0x460E0503. Neighbours in a row differ too, so a run-length file
// gets no repeats from it.
std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(uint32_t(0x40 + x * 3) << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | uint32_t(x ^ y));
    return px;
}

// Decodes a whole file, which is what a third argument of 0 asks for, and copies the pixels out
// because the image dies with this call. A refused file gives an empty vector, so a test can tell
// it from an accepted one whose pixels are all zero; `ok` receives Decode's raw result.
std::vector<uint32_t> decode(const std::vector<uint8_t>& file, int* ok = nullptr) {
    ParticleImage image;
    int r = image.Decode(file.data(), file.size(), 0);
    if (ok) *ok = r;
    return r ? std::vector<uint32_t>(image.pixels, image.pixels + size_t(image.width) * size_t(image.height))
             : std::vector<uint32_t>{};
}

}  // namespace

TEST(ParticleImage, TypesDecodeTopRowFirst) {
    const std::vector<uint32_t> px = pattern(16, 16);
    EXPECT_EQ(decode(fixtures::makeTgaArgb(16, 16, px)), px);
    EXPECT_EQ(decode(fixtures::makeTgaRle(16, 16, px)), px);
    // A TGA packet holds at most 128 pixels, so these 256 equal ones need at least two packets and
    // the decoder has to carry its position from one to the next.
    std::vector<uint32_t> solid(16 * 16, 0x80112233);
    EXPECT_EQ(decode(fixtures::makeTgaRle(16, 16, solid)), solid);
    std::vector<uint32_t> opaque24 = pattern(5, 3);
    // A 24-bit file has no alpha to store, so the decoder is expected to fill in 0xFF.
    for (uint32_t& p : opaque24) p |= 0xFF000000;
    EXPECT_EQ(decode(fixtures::makeTgaRle(5, 3, opaque24, 24)), opaque24);
    const std::vector<uint32_t> wide = pattern(64, 32);  // non-square: row swap by the real width
    EXPECT_EQ(decode(fixtures::makeTgaArgb(64, 32, wide)), wide);
    // Each grey byte is repeated in the three colours under full alpha: 10 becomes 0xFF0A0A0A.
    EXPECT_EQ(decode(fixtures::makeTgaGrey(2, 2, {0, 10, 20, 255})),
              (std::vector<uint32_t>{0xFF000000, 0xFF0A0A0A, 0xFF141414, 0xFFFFFFFF}));
    // The indices 1, 0 pick the map's entries in reverse, so a decoder that ignored them would
    // give the colours in map order.
    EXPECT_EQ(decode(fixtures::makeTgaMapped(2, 1, {0x102030, 0xA0B0C0}, {1, 0})),
              (std::vector<uint32_t>{0xFFA0B0C0, 0xFF102030}));
}

// Separates two outcomes. Bad pixel data under a usable header still succeeds, with each pixel
// zero, even those decoded before the damage: the mapped case has three good indices ahead of the
// bad one. An impossible size is refused outright.
TEST(ParticleImage, DamagedOrUnknownDataGivesZeroPixels) {
    const std::vector<uint32_t> zeros(4, 0);
    std::vector<uint8_t> rleOver = fixtures::makeTgaRle(2, 2, {1, 1, 1, 1});
    // Byte 18 is the first packet after the 18-byte header. Its high bit marks a run and its low
    // seven bits hold the length less one, so 9 means 10 pixels.
    rleOver[18] = 0x80 | 9;  // a run of 10 pixels into a 4-pixel image
    std::vector<uint8_t> shortData = fixtures::makeTgaArgb(2, 2, {1, 2, 3, 4});
    shortData.resize(shortData.size() - 3);
    fixtures::TgaLayout type11;
    // In the TGA format this is run-length grey, which the loader is expected to accept by its
    // header but leave undecoded.
    type11.type = 11;
    type11.width = type11.height = 2;
    type11.data.assign(16, 0x55);
    const std::vector<std::vector<uint8_t>> cases = {
        fixtures::makeTgaMapped(2, 2, {0x102030}, {0, 0, 0, 5}),  // an index beyond the map
        rleOver, shortData, fixtures::makeTga(type11)};
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(decode(cases[i]), zeros) << i;
    fixtures::TgaLayout huge;
    // 60000 x 60000 pixels of four bytes come to 14.4 billion bytes, more than 32 bits can count.
    huge.width = huge.height = 60000;
    // Starts at 1 so that the 0 checked below can only have come from Decode.
    int ok = 1;
    decode(fixtures::makeTga(huge), &ok);
    EXPECT_EQ(ok, 0);
    ParticleImage header;
    std::vector<uint8_t> f = fixtures::makeTgaArgb(64, 32, pattern(64, 32));
    // Only the 18 header bytes are passed. A third argument of 1 stops after the header, so the
    // size is known and the missing pixels do not matter.
    EXPECT_EQ(header.Decode(f.data(), 18, 1), 1);
    EXPECT_EQ(header.state, 1);
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, 32);
}

// The coordinates are fractions of a 512-pixel page, hence the factor of 512. The second 128-wide
// texture would end exactly at 512 and is expected on the next row, at (0, 64); the 64-wide one
// ends at 384 + 64 = 448 and still goes on the top row. A width must therefore stay below 512.
TEST(ParticlePages, SkylinePlacing) {
    ParticlePage page(0);
    ParticleTexture t[5];
    const int widths[4] = {256, 128, 128, 64};
    const float expect[4][2] = {{0, 0}, {256, 0}, {0, 64}, {384, 0}};
    for (int i = 0; i < 4; ++i) {
        t[i].width = widths[i];
        t[i].height = 64;
        ASSERT_TRUE(page.Place(&t[i])) << i;
        EXPECT_EQ(t[i].left * 512, expect[i][0]) << i;
        EXPECT_EQ(t[i].top * 512, expect[i][1]) << i;
        EXPECT_EQ(t[i].page, &page);
    }
    EXPECT_FLOAT_EQ(t[0].right, 0.5f);
    EXPECT_FLOAT_EQ(t[0].bottom, 0.125f);
    EXPECT_FLOAT_EQ(t[0].inset, 2.5f / 512);
    // The page was made for kind 0. An 8 x 8 texture has ample room, so only its kind can cause
    // the refusal.
    t[4].blend_kind = 1;
    t[4].width = t[4].height = 8;
    EXPECT_FALSE(page.Place(&t[4]));  // another kind
    t[4].blend_kind = 0;
    t[4].width = 512;
    EXPECT_FALSE(page.Place(&t[4]));  // never fits
    t[4].width = 100;
    // The free strip at the top right is 64 wide, too narrow for 100. Elsewhere the texture would
    // start at 64 or lower, and 64 + 450 = 514 passes the page's end.
    t[4].height = 450;  // taller than what is left above every candidate
    EXPECT_FALSE(page.Place(&t[4]));
}

TEST(ParticlePages, FlatBumpPageIsAFlatNormalMap) {
    std::vector<uint32_t> px(8 * 8, 0x7F404040);
    // Equal heights give the normal (0, 0, 1), stored as 7F, 7F, FF. The alpha of 0x7F comes
    // through unchanged.
    particle_MakeNormalMap(px.data(), 8, 8, 0.125f);
    for (uint32_t p : px) EXPECT_EQ(p, 0x7F7F7FFFu);
    // A slope in x tilts the normal against it, wrapping around the edges.
    std::vector<uint32_t> ramp(4 * 4);
    // Each row holds the heights 0, 16, 32, 48. Column 1 lies between 0 and 32, so its normal
    // leans left and red falls below 127; column 0 has 48 on its left by wrapping and leans right.
    for (int i = 0; i < 16; ++i) ramp[size_t(i)] = uint32_t((i % 4) * 16);
    particle_MakeNormalMap(ramp.data(), 4, 4, 0.125f);
    EXPECT_LT((ramp[1] >> 16) & 0xFF, 127u);
    EXPECT_GT((ramp[0] >> 16) & 0xFF, 127u);  // left neighbour wraps to the brightest column
}

namespace {

// Ties the number stored in `blend_kind` to the word written in a definition and to the blend
// factors its material must set. Blend and bump share their factors and differ only in the texture
// stages.
struct Kind {
    int kind;
    const char* word;
    uint32_t src, dest;
};
const Kind kKinds[7] = {
    {0, "blend", GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA}, {1, "additive", GFXBLEND_ONE, GFXBLEND_ONE},
    {2, "premult", GFXBLEND_ONE, GFXBLEND_INVSRCALPHA},    {3, "bump", GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA},
    {4, "mod", GFXBLEND_DESTCOLOR, GFXBLEND_ZERO},         {5, "mod2x", GFXBLEND_DESTCOLOR, GFXBLEND_SRCCOLOR},
    {6, "bumpadd", GFXBLEND_SRCALPHA, GFXBLEND_ONE}};

constexpr uint32_t kTexel = 0x80C06020;  // alpha 0.5, red 0.75, green 0.375, blue 0.125
constexpr uint32_t kBackground = 0xFF4080C0;

// One page per blend kind, each holding a 32 x 16 texture of one texel value and a 16 x 16 one of
// a second value beside it.
class PagesOnDevice : public gfxtest::LayerTest {
protected:
    // Writes the image files, loads one definition per kind and packs the pages. The device starts
    // first because the pages get their materials here. Each definition names the same three
    // files, so each file yields a separate texture for each kind.
    void Build(GfxBackend backend) {
        Start(backend, 64, 32);
        ASSERT_EQ(::mkdir(dir.file("tga").c_str(), 0755), 0);
        auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
            return testutil::writeFile(dir.file(std::string("tga/") + name), bytes.data(), bytes.size());
        };
        ASSERT_TRUE(put("a.tga", fixtures::makeTgaArgb(32, 16, std::vector<uint32_t>(32 * 16, kTexel))));
        ASSERT_TRUE(put("b.tga", fixtures::makeTgaArgb(16, 16, std::vector<uint32_t>(16 * 16, 0xFF00FF00))));
        // At 512 wide this fits on no page, yet BuildTexturePages is still expected to return 1.
        ASSERT_TRUE(put("huge.tga", fixtures::makeTgaArgb(512, 1, std::vector<uint32_t>(512, 1))));
        std::vector<fixtures::PtlSection> defs;
        for (const Kind& k : kKinds)
            defs.push_back({"particledef",
                            {{"id", {std::string("p") + k.word}, {}},
                             {"graphic1", {"a.tga", k.word}, {}},
                             {"graphic2", {"b.tga", k.word}, {}},
                             {"graphic3", {"huge.tga", k.word}, {}}}});
        std::string text = fixtures::makePtl(defs);
        manager.SetTextureFolder("tga/");
        ASSERT_EQ(manager.LoadBuffer(text.data(), int32_t(text.size()), "mem"), 7);
        ASSERT_EQ(manager.BuildTexturePages(), 1);
    }
    // A file name alone is ambiguous, since each kind has its own texture of that file. The walk
    // stops at a null or sentinel node and returns null when nothing matches.
    ParticleTexture* Ref(const char* file, int kind) {
        for (ParticleList::Node* n = manager.textures.First(); n && !n->sentinel; n = n->next) {
            auto* t = static_cast<ParticleTexture*>(n->data);
            if (t->blend_kind == kind && std::string(t->file) == file) return t;
        }
        return nullptr;
    }
    // Draws the page of `ref` over the whole screen with the texture's rectangle.
    void DrawRef(ParticleTexture* ref, uint32_t diffuse) {
        ASSERT_NE(ref->page, nullptr);
        ASSERT_NE(ref->page->material, nullptr);
        ghw_MaterialSelect(ref->page->material, 0);
        ghw_SetDrawColor(diffuse);
        const float uv[4] = {ref->left, ref->top, ref->right, ref->bottom};
        // The size of the 64 x 32 target, shifted by half a pixel.
        const float screen[4] = {-0.5f, -0.5f, 63.5f, 31.5f};
        ghw_DrawTexturedRect(uv, screen);
    }
    // Runs before the `manager` member and the base fixture are destroyed, so the pages go while
    // both still exist.
    ~PagesOnDevice() override { manager.ReleaseTexturePages(); }

    _ParticleManager manager;
};

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// What the frame buffer holds after blending `src` (colour and alpha 0..255) over `dst`.
uint32_t blendExpected(int kind, uint32_t src, uint32_t dst) {
    // Redoes the blend in floating point, independently of the device. Kind 0 with red 0xC0, alpha
    // 0x80 over 0x40 gives 0.753 * 0.502 + 0.251 * 0.498 = 0.503, or 128. Additive red sums to
    // 1.004 and is clamped to 255. The alpha byte of the result stays 0, so callers compare
    // colours only.
    uint32_t out = 0;
    const double a = channel(src, 24) / 255.0;
    for (int s : {16, 8, 0}) {
        double sc = channel(src, s) / 255.0, dc = channel(dst, s) / 255.0, r = 0;
        switch (kind) {
        case 0:
        case 3: r = sc * a + dc * (1 - a); break;
        case 1: r = sc + dc; break;
        case 2: r = sc + dc * (1 - a); break;
        case 4: r = sc * dc; break;
        // The factors are destination colour for the source and source colour for the destination,
        // so the product is counted twice.
        case 5: r = sc * dc + dc * sc; break;
        case 6: r = sc * a + dc; break;
        }
        out |= uint32_t(std::lround(std::min(1.0, r) * 255)) << s;
    }
    return out;
}

}  // namespace

TEST_F(PagesOnDevice, NullDeviceRecordsMaterialsStagesAndFactors) {
    Build(GFX_BACKEND_NULL);
    EXPECT_EQ(manager.pages.Count(), 7);  // one page a kind, the oversized texture on none
    EXPECT_EQ(Ref("huge.tga", 0)->page, nullptr);
    for (const Kind& k : kKinds) {
        ParticleTexture* a = Ref("a.tga", k.kind);
        ParticleTexture* b = Ref("b.tga", k.kind);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->page, b->page);
        EXPECT_EQ(a->page->blend_kind, k.kind);
        // The 32-wide texture was placed first at 0, which puts this one directly to its right.
        EXPECT_EQ(b->left * 512, 32);
        // Empties the record so that the states read below come from this selection and not from
        // the previous kind's.
        ClearCalls();
        ghw_MaterialSelect(a->page->material, 0);
        EXPECT_EQ(LastRenderState(GFXRS_SRCBLEND), int64_t(k.src)) << k.word;
        EXPECT_EQ(LastRenderState(GFXRS_DESTBLEND), int64_t(k.dest)) << k.word;
        const bool bump = k.kind == 3 || k.kind == 6;
        EXPECT_EQ(LastStageState(0, GFXTSS_COLOROP), int64_t(bump ? GFXTOP_DOTPRODUCT3 : GFXTOP_MODULATE)) << k.word;
        if (bump) {
            EXPECT_EQ(LastStageState(1, GFXTSS_ALPHAOP), int64_t(GFXTOP_MODULATE));
        }
    }
    // Releasing must also clear each texture's `page`, or the textures would point at pages that
    // are gone.
    manager.ReleaseTexturePages();
    EXPECT_EQ(manager.pages.Count(), 0);
    EXPECT_EQ(Ref("a.tga", 0)->page, nullptr);
}

TEST_F(PagesOnDevice, GlDrawsPackedTexelsWithEachBlendKind) {
    Build(GFX_BACKEND_GL);
    for (const Kind& k : kKinds) {
        // The bump kinds hold normals in place of colours, so `blendExpected` does not apply to
        // their pages.
        if (k.kind == 3 || k.kind == 6) continue;
        BeginCleared(kBackground);
        DrawRef(Ref("a.tga", k.kind), 0xFFFFFFFF);
        std::vector<uint32_t> shot = EndAndSnapshot();
        uint32_t want = blendExpected(k.kind, kTexel, kBackground);
        // Samples the middle of the target, (32, 16), within 3 steps per channel for rounding.
        for (int s : {16, 8, 0}) EXPECT_NEAR(channel(shot[16 * 64 + 32], s), channel(want, s), 3) << k.word << " " << s;
        // The second texture's rectangle holds its own texels.
        BeginCleared(0xFF000000);
        // Additive over black leaves the texel as it is, so pure green shows that the rectangle
        // takes nothing from the red-heavy neighbour on the same page.
        DrawRef(Ref("b.tga", 1), 0xFFFFFFFF);
        shot = EndAndSnapshot();
        EXPECT_EQ(shot[5 * 64 + 5] & 0xFFFFFF, 0x00FF00u);
    }
}

TEST_F(PagesOnDevice, GlBumpPageGivesTheLightDotProduct) {
    Build(GFX_BACKEND_GL);
    // The flat page holds the normal (0, 0, 1); a light colour of (0.5, 0.5, 1) encodes (0, 0, 1)
    // and (1, 0.5, 0.5) encodes (1, 0, 0).
    struct Case {
        uint32_t light;
        int expect;
    } cases[] = {{0xFF8080FF, 255}, {0xFFFF8080, 0}};
    // A channel c stands for 2c - 1, so 0x80 is nearly 0 and 0xFF is 1. The first light gives a
    // dot product of 1 and a white pixel, the second 0 and black. The texture's alpha is 0xFF, so
    // the source-alpha factor does not dim the result.
    for (const Case& c : cases) {
        BeginCleared(0xFF000000);
        DrawRef(Ref("b.tga", 6), c.light);  // bumpadd: the dot product times alpha added
        std::vector<uint32_t> shot = EndAndSnapshot();
        EXPECT_NEAR(channel(shot[16 * 64 + 32], 16), c.expect, 6) << std::hex << c.light;
    }
}

TEST(ParticleSample, SampleDataResolvesAndEveryTextureIsPacked) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::sample_AddParticles(dir.path()));
    _ParticleManager m;
    m.SetTextureFolder("tga\\");
    EXPECT_EQ(m.LoadFile("ptl/ptl_sample.ptl"), 2 + 9 + 6 + 75);  // tables, particles, effects, stock effects
    EXPECT_EQ(m.ResolveAll(), 1);
    for (const std::string& name : fixtures::stockEffectNames())
        EXPECT_NE(m.FindEffectDef(name.c_str()), nullptr) << name;
    m.BuildTexturePages();
    EXPECT_EQ(m.textures.Count(), 8);
    for (ParticleList::Node* n = m.textures.First(); n && !n->sentinel; n = n->next)
        EXPECT_NE(static_cast<ParticleTexture*>(n->data)->page, nullptr)
            << static_cast<ParticleTexture*>(n->data)->file;
    EXPECT_EQ(m.pages.Count(), 3);  // blend, additive and bump
    m.ReleaseTexturePages();
}
