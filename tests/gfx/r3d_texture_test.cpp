// Texture loading by name (cache keys, ".dds" replacements, the pixel variants) and the system
// textures, on the null device with pictures written into the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "image_fixtures.h"
#include "objects_fixture.h"
#include "render_textures.h"

namespace {

class TextureLoading : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 64, 48,
              [](GfxNullAdapter& a) { a.caps.maxTextureWidth = a.caps.maxTextureHeight = 2048; });
        // Loose-first is a global setting that one of the tests turns on, so each test starts by
        // turning it off.
        file_SetLooseFirst(0);
    }
    // Makes the folder first if the name has one. A bare file name has an empty parent path, which
    // cannot be created, so "." stands in for it. A failed write ends only this helper, not the
    // test that called it.
    static void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                                ? std::filesystem::path(".")
                                                : std::filesystem::path(name).parent_path());
        ASSERT_TRUE(testutil::writeFile(name, bytes.data(), bytes.size()));
    }
    static std::vector<uint32_t> pixels(GTexture* t) {
        // The filler makes pixels that the read did not write stand out in a failed comparison.
        std::vector<uint32_t> px(size_t(t->width) * t->height, 0xDEADBEEF);
        EXPECT_EQ(0, ghw_TextureGetPixels(t, px.data(), 0));
        return px;
    }
};

// Adds the lowest and the third byte of each pixel. In little-endian memory those are the bytes at
// even offsets, the ones r3d_PixelChecksum counts: for {1, 100, 2, 100, 3} it gives 1 + 2 + 3 = 6.
uint32_t checksumOf(const std::vector<uint32_t>& px) {
    uint32_t sum = 0;
    for (uint32_t p : px) sum += (p & 255) + (p >> 16 & 255);
    return sum;
}

TEST_F(TextureLoading, PlainLoadsAreCachedByNameAndMipMark) {
    const std::vector<uint32_t> px = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0};
    put("a.tga", fixtures::makeTgaArgb(2, 2, px));
    GTexture* a = r3d_LoadTexture("a.tga", 0, 0x40000);
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("a.tga:1", a->name);
    EXPECT_EQ(0x40000u | R3D_TEX_TGA, a->flags);
    EXPECT_EQ(px, pixels(a));
    EXPECT_EQ(checksumOf(px), a->checksum);
    // The flags differ from the first load, yet the same texture comes back: the key is the name
    // and the mip mark (0 becomes ":1", 1 becomes ":2"), and a hit keeps the flags of the first
    // load.
    EXPECT_EQ(a, r3d_LoadTexture("a.tga", 0, 0));
    EXPECT_EQ(a, r3d_LoadTextureBright("a.tga", 0, 0)) << "the three plain loaders share one key";
    GTexture* b = r3d_LoadTexture("a.tga", 1, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_STREQ("a.tga:2", b->name);
    EXPECT_EQ(nullptr, r3d_LoadTexture("missing.tga", 0, 0));
    EXPECT_EQ(nullptr, r3d_LoadTexture("a.bmp", 0, 0)) << "no known extension";
    EXPECT_EQ(0u, r3d_PixelChecksum(nullptr, 0));
    const uint8_t bytes[5] = {1, 100, 2, 100, 3};
    EXPECT_EQ(6u, r3d_PixelChecksum(bytes, 5));
}

TEST_F(TextureLoading, DdsBesideTheNameIsTakenWhole) {
    put("x.tga", fixtures::makeTgaArgb(1, 1, {0xFF0000FF}));
    const std::vector<uint8_t> dds = fixtures::makeDdsArgb(2, 2, {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
    put("x.dds", dds);
    GTexture* x = r3d_LoadTexture("x.tga", 0, 0x1000000);
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(0x1000000u | 0x80100000u, x->flags) << "normal-map flag accepted and kept";
    EXPECT_EQ(2, x->width);
    // For a replacement the checksum covers the bytes of the whole file, header included, and not
    // the decoded pixels as with a TGA.
    EXPECT_EQ(r3d_PixelChecksum(dds.data(), dds.size()), x->checksum);
    EXPECT_EQ(0xFF00FF00u, pixels(x)[0]);

    // ".MDT" names never take one; loose files first with the name on disk neither.
    put("m.MDT", fixtures::makeTgaArgb(1, 1, {0xFF0000FF}));
    put("m.dds", dds);
    GTexture* m = r3d_LoadTexture("m.MDT", 0, 0);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0u, m->flags) << "an MDT is read as a TGA without the TGA flag";
    EXPECT_EQ(1, m->width);
    // Each file below is 1 pixel wide as a TGA and 2 as a DDS, so the width tells which one was
    // read.
    file_SetLooseFirst(1);
    put("y.tga", fixtures::makeTgaArgb(1, 1, {0xFF0000FF}));
    put("y.dds", dds);
    GTexture* y = r3d_LoadTexture("y.tga", 0, 0);
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(1, y->width);
    file_SetLooseFirst(0);

    // The stem is cut within the file's own name: a dotted folder and an extensionless file.
    put("art.v2/plain", dds);
    put("art.v2/plain.dds", dds);
    GTexture* p = r3d_LoadTexture("art.v2/plain", 0, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(2, p->width);
    // A broken ".dds" ends the load: no fall-back to the TGA.
    put("z.tga", fixtures::makeTgaArgb(1, 1, {0xFF0000FF}));
    put("z.dds", {'D', 'D', 'S', ' ', 1});
    EXPECT_EQ(nullptr, r3d_LoadTexture("z.tga", 0, 0));
    // A failed load must leave no entry under its key, or a later request would find a texture
    // that was never filled.
    EXPECT_EQ(nullptr, ghw_TextureFind("z.tga:1"));
}

TEST_F(TextureLoading, KeysThatDoNotFitAreRefusedNotCut) {
    const std::string folder(58, 'f');
    const std::string fits = folder + "/a.tga";  // 65 with ":1": too long
    put(fits, fixtures::makeTgaArgb(1, 1, {0xFF112233}));
    EXPECT_EQ(nullptr, r3d_LoadTexture(fits.c_str(), 0, 0));
    EXPECT_NE(std::string::npos, testutil::readText("ghw.txt").find("too long"));
    const std::string shorter(54, 'g');
    put(shorter + "/a.tga", fixtures::makeTgaArgb(1, 1, {0xFF112233}));
    GTexture* t = r3d_LoadTexture((shorter + "/a.tga").c_str(), 0, 0);  // 63 characters: fits
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(shorter + "/a.tga:1", t->name);
    // ":CA:1" is three characters longer than ":1", which takes the same path over the limit. The
    // refusal is for each key, not for each file.
    EXPECT_EQ(nullptr, r3d_LoadTextureAlphaOnly((shorter + "/a.tga").c_str(), 0, 0)) << "its \":CA:\" key does not";
}

TEST_F(TextureLoading, BrightAlphaAndAlphaOnlyVariants) {
    put("b.tga", fixtures::makeTgaArgb(2, 1, {0x80102080, 0x40FF7F00}));
    GTexture* b = r3d_LoadTextureBright("b.tga", 0, 0);
    ASSERT_NE(nullptr, b);
    // Colour channels double up to 0xFF and alpha stays: 0x10 and 0x20 become 0x20 and 0x40, 0x80
    // would be 0x100 and stops at 0xFF, and 0x7F becomes 0xFE.
    EXPECT_EQ((std::vector<uint32_t>{0x802040FF, 0x40FFFE00}), pixels(b));
    EXPECT_EQ(0u, b->checksum);

    std::vector<uint8_t> idx = {0x40, 0x10};
    put("g.PCX", fixtures::makePcx8(2, 1, idx, fixtures::greyPalette()));
    GTexture* a = r3d_LoadTextureAlpha("g.PCX", 0, 0);
    ASSERT_NE(nullptr, a);
    // White, with the picture's value as alpha. The 0x40 arrives unchanged, whereas the grey
    // weighting used for a separate alpha picture would make it (64 x 3 x 85) >> 8 = 0x3F.
    EXPECT_EQ((std::vector<uint32_t>{0x40FFFFFF, 0x10FFFFFF}), pixels(a));
    EXPECT_EQ(0u, a->flags);
    GTexture* o = r3d_LoadTextureAlphaOnly("g.PCX", 0, 0);
    ASSERT_NE(nullptr, o);
    EXPECT_STREQ("g.PCX:CA:1", o->name);
    EXPECT_EQ((std::vector<uint32_t>{0x40FFFFFF, 0x10FFFFFF}), pixels(o));
    // The mip mark of 1 gives this load a key of its own. Flags are no part of the key, so with 0
    // the cached texture without inversion would come back. Inverted, 0x40 becomes 0xFF - 0x40 =
    // 0xBF.
    GTexture* inv = r3d_LoadTextureAlphaOnly("g.PCX", 1, R3D_TEX_INVERT_ALPHA);
    ASSERT_NE(nullptr, inv);
    EXPECT_EQ((std::vector<uint32_t>{0xBFFFFFFF, 0xEFFFFFFF}), pixels(inv));
    EXPECT_EQ(R3D_TEX_INVERT_ALPHA | R3D_TEX_TGA, inv->flags);
}

TEST_F(TextureLoading, ColourWithAPcxAlphaPicture) {
    put("c.pcx", fixtures::makePcx24(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}));
    std::vector<uint8_t> palette = fixtures::greyPalette();
    // Entry 7 gets three different channels to show that alpha comes from the palette colour and
    // not from the index: 59 is 0x3B. White reaches only (765 x 85) >> 8 = 254, so the second
    // pixel has 0xFE and not 0xFF.
    palette[3 * 7 + 0] = 30, palette[3 * 7 + 1] = 60, palette[3 * 7 + 2] = 90;  // grey (180 x 85) >> 8 = 59
    put("alpha.pcx", fixtures::makePcx8(2, 2, {7, 255, 0, 128}, palette));
    GTexture* t = r3d_LoadTextureDir("c.pcx", "alpha.pcx", 0, 0);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("c.pcx/alpha.pcx:1", t->name);
    EXPECT_EQ((std::vector<uint32_t>{0x3B112233, 0xFE445566, 0x00778899, 0x7FAABBCC}), pixels(t));

    put("small.pcx", fixtures::makePcx8(1, 2, {1, 2}, palette));
    EXPECT_EQ(nullptr, r3d_LoadTextureDir("c.pcx", "small.pcx", 0, 0)) << "an alpha picture of another size";
    EXPECT_NE(std::string::npos, testutil::readText("ghw.txt").find("small.pcx is 1x2"));
    // An alpha picture that does not exist is no error, unlike one of the wrong size: the colours
    // load fully opaque.
    GTexture* noAlpha = r3d_LoadTextureDir("c.pcx", "none.pcx", 0, 0);
    ASSERT_NE(nullptr, noAlpha);
    EXPECT_EQ(0xFF112233u, pixels(noAlpha)[0]);
    put("t.tga", fixtures::makeTgaArgb(1, 1, {0x12345678}));
    // The alpha picture is 2 x 2 and this TGA 1 x 1, yet the load succeeds, so the size check does
    // not apply to a TGA.
    GTexture* tga = r3d_LoadTextureDir("t.tga", "alpha.pcx", 0, 0);
    ASSERT_NE(nullptr, tga);
    EXPECT_EQ(R3D_TEX_TGA, tga->flags);
    EXPECT_EQ(0x12345678u, pixels(tga)[0]) << "a TGA keeps its own alpha";
}

// The normal of pixel (x, y) of a w x h height field as the loaders encode it.
uint32_t expectedNormal(const std::vector<uint8_t>& hgt, int w, int h, int x, int y, float s, uint32_t alpha) {
    // Neighbours wrap round the edges by masking, which works only for widths and heights that are
    // powers of two: with w = 4, x = -1 becomes 3.
    auto at = [&](int xx, int yy) { return float(hgt[size_t(yy & (h - 1)) * w + (xx & (w - 1))]); };
    // The slope is the difference between the two neighbours on each axis, times the scale s. They
    // lie two pixels apart, hence the 2 in nz.
    float nx = -s * (at(x + 1, y) - at(x - 1, y)), ny = s * (at(x, y + 1) - at(x, y - 1)), nz = 2.0f;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= len, ny /= len, nz /= len;
    // Maps -1..1 to 0..255 and cuts the fraction: 0 gives 127.5 and so 127, 1 gives 255. The cut
    // must match the loaders exactly, as the pixels are compared for equality.
    auto ch = [](float v) { return uint32_t(std::clamp((v + 1.0f) * 127.5f, 0.0f, 255.0f)); };
    return alpha << 24 | ch(nx) << 16 | ch(-ny) << 8 | ch(nz);
}

TEST_F(TextureLoading, BumpTexturesFromHeights) {
    // A single pixel is its own neighbour on every side, so the slopes are 0 and the scale of 4
    // has no effect.
    put("one.tga", fixtures::makeTgaArgb(1, 1, {0x80000040}));
    GTexture* one = r3d_LoadBumpTexture("one.tga", 0, 0, 4.0f);
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(0x807F7FFFu, pixels(one)[0]) << "flat: (127, 127, 255), alpha kept";
    EXPECT_EQ(R3D_TEX_NORMALMAP | R3D_TEX_TGA, one->flags);
    EXPECT_STREQ("one.tga:B:1", one->name);

    const int w = 4, h = 4;
    std::vector<uint8_t> hgt = {0, 10, 20, 30, 5, 50, 0, 9, 200, 100, 255, 1, 7, 7, 70, 140};
    put("h.pcx", fixtures::makePcx8(w, h, hgt, fixtures::greyPalette()));
    GTexture* bump = r3d_LoadBumpTexture("h.pcx:detail", 0, 0, 0.05f);  // a suffix after ':' is allowed
    ASSERT_NE(nullptr, bump);
    const std::vector<uint32_t> px = pixels(bump);
    // Covers the border pixels as well, where the neighbours come from the opposite edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(expectedNormal(hgt, w, h, x, y, 0.05f, 0xFF), px[size_t(y) * w + x]) << x << "," << y;
    EXPECT_EQ(R3D_TEX_NORMALMAP, bump->flags);
}

TEST_F(TextureLoading, BumpFromAlphaHeightsPreparedMapsAndPcxHeights) {
    // TGA: the alpha holds the heights; the result's alpha is the old low byte.
    put("s.tga", fixtures::makeTgaArgb(2, 1, {0x10000055, 0x900000AA}));
    GTexture* s = r3d_LoadBumpTextureAlpha("s.tga", nullptr, 0, 0, 0.01f);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("s.tga:BA:1", s->name);
    const std::vector<uint8_t> hgt = {0x10, 0x90};
    // In a picture two wide and one high, opposite neighbours wrap to the same pixel and the
    // slopes cancel. Both expected normals are flat, 0x557F7FFF and 0xAA7F7FFF, and differ only in
    // the alpha taken from the old low byte.
    EXPECT_EQ(expectedNormal(hgt, 2, 1, 0, 0, 0.01f, 0x55), pixels(s)[0]);
    EXPECT_EQ(expectedNormal(hgt, 2, 1, 1, 0, 0.01f, 0xAA), pixels(s)[1]);
    EXPECT_EQ(R3D_TEX_NORMALMAP | R3D_TEX_TGA, s->flags);

    // A prepared ".mdt" beside it is taken as it is.
    put("p.tga", fixtures::makeTgaArgb(1, 1, {0x10000055}));
    // This pixel is not what the conversion would make of p.tga, so finding it unchanged shows
    // that the heights were not used.
    put("p.mdt", fixtures::makeTgaArgb(1, 1, {0xFF123456}));
    GTexture* p = r3d_LoadBumpTextureAlpha("p.tga", nullptr, 0, 0, 1.0f);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0xFF123456u, pixels(p)[0]);
    EXPECT_EQ(0x1100000u, p->flags);

    // Not a TGA: the PCX height file, which must match the colour picture's size.
    put("w.pcx", fixtures::makePcx24(2, 1, {0x123456, 0x654321}));
    put("wh.pcx", fixtures::makePcx8(2, 1, {0x20, 0x80}, fixtures::greyPalette()));
    GTexture* wp = r3d_LoadBumpTextureAlpha("w.pcx", "wh.pcx", 0, 0, 0.01f);
    ASSERT_NE(nullptr, wp);
    // Heights from a separate PCX are weighted greys: (32 x 3 x 85) >> 8 = 31 and (128 x 3 x 85)
    // >> 8 = 127.
    const std::vector<uint8_t> greys = {uint8_t(0x20 * 3 * 85 >> 8), uint8_t(0x80 * 3 * 85 >> 8)};
    EXPECT_EQ(expectedNormal(greys, 2, 1, 0, 0, 0.01f, 0xFF), pixels(wp)[0]);
    EXPECT_EQ(R3D_TEX_NORMALMAP, wp->flags);
    put("wsmall.pcx", fixtures::makePcx8(1, 1, {0x20}, fixtures::greyPalette()));
    // This load and the next use mip mark 1, so that the texture cached by the successful load
    // above cannot answer for them.
    EXPECT_EQ(nullptr, r3d_LoadBumpTextureAlpha("w.pcx", "wsmall.pcx", 1, 0, 0.01f)) << "size mismatch";
    EXPECT_EQ(nullptr, r3d_LoadBumpTextureAlpha("w.pcx", nullptr, 1, 0, 0.01f)) << "the height file is required";
}

TEST_F(TextureLoading, SampleDataModelTextures) {
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddRenderTextures(&entries);
    // Written out as loose files, so the loaders find each picture's companions by name beside it.
    for (const auto& e : entries) put(e.name, e.data);
    GTexture* crate = r3d_LoadTexture("crate.tga", 0, 0);
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ(R3D_TEX_DDS, crate->flags) << "its replacement";
    GTexture* bump = r3d_LoadBumpTexture("crate_h.pcx", 0, 0, 0.05f);
    ASSERT_NE(nullptr, bump);
    EXPECT_EQ(16, bump->width);
    GTexture* soldier = r3d_LoadBumpTextureAlpha("soldier.tga", nullptr, 0, 0, 0.05f);
    ASSERT_NE(nullptr, soldier);
    EXPECT_EQ(0xFF7F7FFFu, pixels(soldier)[0]) << "the prepared map";
}

TEST_F(TextureLoading, SystemTextures) {
    // Counted before the build, so that the check below sees only what the build adds.
    const int32_t materials = ghw_LiveCount(GHW_KIND_MATERIAL);
    r3d_BuildSysTextures();
    GTexture* ramp = ghw_TextureFind("ReflectRamp");
    ASSERT_NE(nullptr, ramp);
    const std::vector<uint32_t> rp = pixels(ramp);
    EXPECT_EQ(64, ramp->width);
    EXPECT_EQ(8, ramp->height);
    EXPECT_EQ(0xFF000000u, rp[0]);
    // The last column holds 63 x 4 = 252 = 0xFC, so the ramp ends a little short of full white.
    EXPECT_EQ(0xFFFCFCFCu, rp[7 * 64 + 63]);
    EXPECT_EQ(1u, ramp->flags);
    EXPECT_EQ(materials + 1, ghw_LiveCount(GHW_KIND_MATERIAL)) << "the ramp's material";

    GTexture* clip = ghw_TextureFind("GSysClip");
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(clip, ghw_State.sysTextures[R3D_SYS_CLIP_SLOT]);
    EXPECT_EQ(0x140003u, clip->flags);
    const std::vector<uint32_t> cp = pixels(clip);
    // Each row has the same grey throughout, and only alpha changes: 0 in the left two columns,
    // 0xFF in the right two.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ((std::vector<uint32_t>{0x7F7F7F, 0x7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F}),
                  std::vector<uint32_t>(cp.begin() + 4 * row, cp.begin() + 4 * row + 4));

    GTexture* grey = ghw_TextureFind("GSysGray");
    ASSERT_NE(nullptr, grey);
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFF808080u), pixels(grey));

    GTexture* phong = ghw_TextureFind("gsys_phong");
    ASSERT_NE(nullptr, phong);
    EXPECT_EQ(phong, ghw_State.sysTextures[R3D_SYS_PHONG_SLOT]);
    EXPECT_EQ(0x100001u, phong->flags);
    const std::vector<uint32_t> ph = pixels(phong);
    // Pixels are addressed as row x 256 + column. Alpha equals the column, while red, green and
    // blue hold the row's share of 255 raised to the powers 4, 16 and 64.
    EXPECT_EQ(0x00FFFFFFu, ph[255 * 256 + 0]) << "row 255: every power 1; column 0: alpha 0";
    EXPECT_EQ(0xFF000000u, ph[0 * 256 + 255]);
    // Row 128: (128/255)^4 x 255 = 16.2, ^16 = 0.004, ^64 = 0.
    EXPECT_EQ(0x40100000u, ph[128 * 256 + 64]);
    EXPECT_EQ(ramp, ghw_TextureFind("ReflectRamp")) << "built once, registered by name";
}

}  // namespace
