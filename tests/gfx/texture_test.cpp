/*
 * Checks texture objects of the graphics layer on the null device: how many levels they get, what
 * size they are fitted to, how names, memory totals and frame stamps behave, and which pixels come
 * back. Each fixture test first calls Start, some with lowered adapter limits, then creates
 * textures from raw pixels, palette indices or image bytes. Results are read along two paths:
 * levelPixels asks the texture object and uses its own size, while deviceLevel locks the device
 * surface and sees the stored texels with their padding. The device switches for 16-bit and
 * compressed textures are shared state, so they are set before the creation they are meant to
 * steer.
 */
#include "gfx/texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bytes.h"
#include "gfx/imagefile.h"
#include "image_fixtures.h"
#include "objects_fixture.h"

namespace {

// Adds nothing to LayerTest. Start is left to each test because several need a device with its own
// limits.
class Textures : public gfxtest::LayerTest {};

// Reads one level back through the texture object. The buffer is sized from the texture's own
// width and height, halved per level and held at 1 or more, so it can differ from the device
// level's size. The 0xDEADBEEF fill makes a texel that was not written stand out in a comparison.
std::vector<uint32_t> levelPixels(GTexture* t, int level) {
    int w = std::max(t->width >> level, 1), h = std::max(t->height >> level, 1);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEF);
    EXPECT_EQ(0, ghw_TextureGetPixels(t, px.data(), level));
    return px;
}

// A picture whose 2x2 blocks average to a known value: each block holds 0, 4, 8, 12 in every
// channel of its four pixels, so one box step gives 6.
std::vector<uint32_t> blockPicture(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    // At odd x and odd y the value is (1 + 2) * 4 = 12, giving 0x0C0C0C0C. A block then averages
    // to (0 + 4 + 8 + 12) / 4 = 6, and further steps average equal sixes, so 6 holds however often
    // the picture is halved.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = ((x & 1) + 2 * (y & 1)) * 4 * 0x01010101u;
    return px;
}

// A top-down 32-bit TGA of one colour.
std::vector<uint8_t> solidTga(int w, int h, uint32_t colour) {
    fixtures::TgaLayout layout;
    layout.width = w;
    layout.height = h;
    // Bit 0x20 of the descriptor puts the first row at the top, so the rows need no flipping.
    layout.descriptor = 0x20;
    // The low byte goes first, which is the blue, green, red, alpha order of a 32-bit TGA:
    // 0x80402010 is stored as 10 20 40 80.
    for (int i = 0; i < w * h; ++i)
        for (int b = 0; b < 32; b += 8) layout.data.push_back(static_cast<uint8_t>(colour >> b));
    return fixtures::makeTga(layout);
}

// Every texel of a device level as stored (A8R8G8B8), rows packed.
std::vector<uint32_t> deviceLevel(GfxTexture* tex, uint32_t level) {
    GfxDevice* dev = ghw_GetDevice();
    GfxSurface* s = nullptr;
    std::vector<uint32_t> out;
    if (dev->GetSurfaceLevel(tex, level, &s) != GFX_OK) return out;
    GfxLockedRect lr{};
    if (dev->LockRect(s, &lr, nullptr, GFXLOCK_READONLY) == GFX_OK) {
        // Rows are stepped by the pitch, which may exceed four bytes per texel, so the output is
        // packed even when the surface is not.
        for (uint32_t y = 0; y < s->height; ++y)
            for (uint32_t x = 0; x < s->width; ++x)
                out.push_back(get_u32le(static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + 4 * x));
        dev->UnlockRect(s);
    }
    // GetSurfaceLevel handed out a reference, so it is given back here whether or not the lock
    // worked.
    dev->Release(s);
    return out;
}

}  // namespace

TEST(TextureRules, MipCountsAndLimits) {
    struct Case {
        int w, h;
        uint32_t flags;
        int levels;
    };
    // The rows without flags fit a count of the levels whose smaller side is above 2, with four as
    // the ceiling: 16 gives 16, 8 and 4, so 3, while 1024x64 stops at 4. The three-level flag is a
    // ceiling too, since 8x8 keeps its 2.
    const Case cases[] = {
        {3, 3, 0, 1},
        {8, 8, 0, 2},
        {16, 16, 0, 3},
        {32, 32, 0, 4},
        {1024, 64, 0, 4},
        {2, 2, 0, 0},
        {1, 64, 0, 0},
        {256, 256, GTEX_ONE_LEVEL, 1},
        {256, 256, GTEX_MAX3_LEVELS, 3},
        {8, 8, GTEX_MAX3_LEVELS, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.levels, GTexture::MipCount(c.w, c.h, c.flags)) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_EQ(1024, GTexture::SizeLimit(1024, 0));
    EXPECT_EQ(512, GTexture::SizeLimit(1024, GTEX_MAX512));
    // With two limit flags set the smaller one decides.
    EXPECT_EQ(128, GTexture::SizeLimit(1024, GTEX_MAX512 | GTEX_MAX128));
    EXPECT_EQ(100, GTexture::SizeLimit(100, GTEX_MAX256)) << "flags only lower the limit";
}

TEST_F(Textures, PixelTexturesAreFittedToTheDeviceLimit) {
    // The adapter takes at most 1024 a side, so the 2048x1024 source has to shrink even when no
    // flag asks for it.
    Start(GFX_BACKEND_NULL, 64, 48, [](GfxNullAdapter& a) { a.caps.maxTextureWidth = a.caps.maxTextureHeight = 1024; });
    std::vector<uint32_t> px = blockPicture(2048, 1024);
    struct Case {
        const char* name;
        uint32_t flags;
        int w, h;
    };
    // One halving brings 2048x1024 to the device limit, three bring it to 256x128, and the two
    // halving flags together divide each side by 4, giving 512x256.
    const Case cases[] = {
        {"big", 0, 1024, 512},
        {"max256", GTEX_MAX256, 256, 128},
        {"halved twice", GTEX_HALVE | GTEX_HALVE2, 512, 256},
    };
    for (const Case& c : cases) {
        GTexture* t = ghw_TextureCreateFromPixels(c.name, px.data(), 2048, 1024, 0, c.flags);
        ASSERT_NE(nullptr, t);
        int32_t w = 0, h = 0;
        EXPECT_EQ(0, ghw_TextureGetSize(t, &w, &h));
        EXPECT_EQ(c.w, w) << c.name;
        EXPECT_EQ(c.h, h) << c.name;
        EXPECT_EQ(c.w * c.h * 4, t->bytes) << c.name;
        EXPECT_EQ(c.flags, t->flags) << c.name;
        // Any texel would do, as every block averages to 6. A reduction that picked one texel
        // instead of averaging would give 0, 4, 8 or 12 here.
        EXPECT_EQ(0x06060606u, levelPixels(t, 0)[5]) << c.name;
    }
    // The total counts level 0 of each texture at four bytes a texel, without the smaller levels:
    // 2097152 + 131072 + 524288 = 2752512.
    EXPECT_EQ(uint32_t((1024 * 512 + 256 * 128 + 512 * 256) * 4), ghw_GetMemStat(1));
    EXPECT_EQ(ghw_GetMemStat(1), ghw_MemCounter(1));
}

TEST_F(Textures, NamesCacheAndFreeing) {
    Start(GFX_BACKEND_NULL);
    uint32_t px[4] = {1, 2, 3, 4};
    GTexture* a = ghw_TextureCreateFromPixels("Stone", px, 2, 2, 0, 0);
    // The name alone decides: the second call's size and flags do not reach the existing object,
    // whose flags are still 0 afterwards.
    EXPECT_EQ(a, ghw_TextureCreateFromPixels("Stone", px, 4, 4, 0, GTEX_CLAMP)) << "same name, same object";
    EXPECT_EQ(0u, a->flags);
    GTexture* b = ghw_TextureCreateFromPixels("stone", px, 2, 2, 0, 0);
    EXPECT_NE(a, b) << "names compare with letter case";
    EXPECT_EQ(a, ghw_TextureFind("Stone"));
    EXPECT_EQ(nullptr, ghw_TextureLookup("STONE"));
    EXPECT_EQ(2, ghw_LiveCount(GHW_KIND_TEXTURE));
    // Two textures of 2x2 texels at four bytes each, 16 + 16. The repeated "Stone" added nothing.
    EXPECT_EQ(32u, ghw_GetMemStat(1));

    // A deferred texture may be created without any image data. It takes a place in the list but
    // has no device texture, no size and no share in the memory total.
    GTexture* deferred = ghw_TextureCreateFromFileInMemory("later", nullptr, 0, 0, GTEX_DEFERRED);
    ASSERT_NE(nullptr, deferred);
    EXPECT_EQ(nullptr, deferred->texture);
    EXPECT_EQ(0, deferred->width);

    // The address of a plain int stands for a handle the layer never gave out. It must be refused
    // just as null is, and the list must still hold its three textures afterwards.
    int fake = 0;
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_TextureFree(reinterpret_cast<GTexture*>(&fake)));
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_TextureFree(nullptr));
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_TextureGetSize(reinterpret_cast<GTexture*>(&fake), nullptr, nullptr));
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_TextureUpdate(nullptr, px));
    EXPECT_EQ(3, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(0, ghw_TextureFree(a));
    // Freeing "Stone" takes its 16 bytes off, leaving those of "stone"; the deferred texture
    // counts for 0.
    EXPECT_EQ(16u, ghw_GetMemStat(1));
    EXPECT_EQ(16u, ghw_MemCounter(1));
    ghw_TextureFreeAll();
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TEXTURE));
    EXPECT_EQ(0u, ghw_GetMemStat(1));
    EXPECT_EQ(0u, ghw_MemCounter(1));
}

TEST_F(Textures, IndexedPaletteAndGreyRamp) {
    Start(GFX_BACKEND_NULL);
    const uint8_t idx[4] = {0, 1, 2, 255};
    uint8_t pal[1024] = {};
    pal[4] = 0x10, pal[5] = 0x20, pal[6] = 0x30, pal[7] = 0x40;  // entry 1: blue, green, red, alpha
    GTexture* t = ghw_TextureCreateFromIndexed("pal", idx, pal, 2, 2, 0, 0);
    // Index 1 reads palette bytes 4 to 7 as a little-endian word, so 10 20 30 40 becomes
    // 0x40302010. Indices 2 and 255 reach entries left at zero.
    EXPECT_EQ((std::vector<uint32_t>{0, 0x40302010, 0, 0}), levelPixels(t, 0));
    // Without a palette the index is repeated in all four channels, alpha included: 2 becomes
    // 0x02020202.
    GTexture* g = ghw_TextureCreateFromIndexed("grey", idx, nullptr, 2, 2, 0, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 0x01010101, 0x02020202, 0xFFFFFFFF}), levelPixels(g, 0));
}

TEST_F(Textures, SixteenBitFormatsAndUpdate) {
    Start(GFX_BACKEND_NULL);
    ghw_Device().textures16 = 1;
    uint32_t px[4] = {0xFFFF0000, 0x80FFFFFF, 0x00000000, 0xFF00FF00};
    struct Case {
        const char* name;
        uint32_t flags, format;
        std::vector<uint32_t> back;
    };
    // With 16-bit textures on, the flags choose the format, and the read-back shows its loss.
    // R5G6B5 has no alpha, so 0x80FFFFFF returns as opaque white. A4R4G4B4 keeps the top four bits
    // of alpha, and 8 expands to 0x88. The last row keeps every bit.
    const Case cases[] = {
        {"565", 0, GFXFMT_R5G6B5, {0xFFFF0000, 0xFFFFFFFF, 0xFF000000, 0xFF00FF00}},
        {"4444", GTEX_16_A4R4G4B4, GFXFMT_A4R4G4B4, {0xFFFF0000, 0x88FFFFFF, 0x00000000, 0xFF00FF00}},
        {"8888", GTEX_16_A8R8G8B8, GFXFMT_A8R8G8B8, {px[0], px[1], px[2], px[3]}},
    };
    for (const Case& c : cases) {
        GTexture* t = ghw_TextureCreateFromPixels(c.name, px, 2, 2, 0, c.flags);
        ASSERT_NE(nullptr, t->texture);
        EXPECT_EQ(c.format, t->texture->format) << c.name;
        EXPECT_EQ(c.back, levelPixels(t, 0)) << c.name;
    }
    ghw_Device().textures16 = 0;
    // The 32-bit texture is used because the new values 5 to 8 differ in their lowest bits, which
    // the 16-bit formats would drop.
    GTexture* t = ghw_TextureFind("8888");
    uint32_t next[4] = {5, 6, 7, 8};
    EXPECT_EQ(0, ghw_TextureUpdate(t, next));
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 8}), levelPixels(t, 0));
}

TEST_F(Textures, UseStampsCountOncePerFrame) {
    Start(GFX_BACKEND_NULL);
    uint32_t px[4] = {};
    GTexture* t = ghw_TextureCreateFromPixels("t", px, 2, 2, 0, 0);
    ghw_Present();  // a fresh frame: the per-frame totals start at 0
    // Both calls carry the same stamp. Statistic 2 therefore counts the texture's 16 bytes once,
    // while ghw_TextureBytes(3) adds them for each call and reaches 32. The next present sets both
    // back to 0.
    t->MarkUsed(ghw_FrameCounter() + 1);
    t->MarkUsed(ghw_FrameCounter() + 1);
    EXPECT_EQ(16u, ghw_GetMemStat(2));
    EXPECT_EQ(32u, ghw_TextureBytes(3));
    ghw_Present();
    EXPECT_EQ(0u, ghw_GetMemStat(2));
    EXPECT_EQ(0u, ghw_TextureBytes(3));
}

TEST_F(Textures, DdsImagesKeepTheirChainAndSkipLevels) {
    Start(GFX_BACKEND_NULL);
    // 8 x 8 DXT1, 4 levels, each level one solid colour.
    std::vector<uint8_t> payload;
    // Red, green, blue and white as R5G6B5, so the colour read back tells which level of the file
    // it came from.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int level = 0; level < 4; ++level) {
        // DXT1 stores 4x4 blocks of eight bytes. The 8x8 level needs four, and the 2x2 and 1x1
        // levels still take a whole block each, so the payload is 7 blocks or 56 bytes.
        int blocks = level == 0 ? 4 : 1;
        for (int b = 0; b < blocks; ++b) {
            // The last four bytes stay zero, so every texel selects the first endpoint and the
            // block is one flat colour.
            uint8_t block[8] = {};
            put_u16le(block, colours[level]);
            put_u16le(block + 2, colours[level]);
            payload.insert(payload.end(), block, block + 8);
        }
    }
    std::vector<uint8_t> file = fixtures::makeDds("DXT1", 8, 8, 4, payload);
    GTexture* whole = ghw_TextureCreateFromFileInMemory("whole", file.data(), int32_t(file.size()), 0, GTEX_OWN_FORMAT);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(8, whole->width);
    EXPECT_EQ(4u, whole->texture->levels);
    EXPECT_EQ(0xFF00FF00u, levelPixels(whole, 1)[0]);
    GTexture* half =
        ghw_TextureCreateFromFileInMemory("half", file.data(), int32_t(file.size()), 0, GTEX_OWN_FORMAT | GTEX_HALVE);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(4, half->width);
    EXPECT_EQ(3u, half->texture->levels);
    EXPECT_EQ(0xFF00FF00u, levelPixels(half, 0)[0]) << "level 1 of the file is the new level 0";
    // The size is counted at four bytes a texel even for compressed data: 4 * 4 * 4 = 64.
    EXPECT_EQ(64, half->bytes);
    // A file without a chain to skip into is reduced from its only level, and gets a full chain.
    std::vector<uint8_t> single =
        fixtures::makeDds("DXT1", 8, 8, 1, std::vector<uint8_t>(payload.begin(), payload.begin() + 32));
    GTexture* reduced = ghw_TextureCreateFromFileInMemory("reduced", single.data(), int32_t(single.size()), 0,
                                                          GTEX_OWN_FORMAT | GTEX_HALVE);
    ASSERT_NE(nullptr, reduced);
    EXPECT_EQ(4, reduced->width);
    EXPECT_EQ(3u, reduced->texture->levels);
    // Level 2 of the 4x4 result is its 1x1 level. The source held just the four red blocks of
    // level 0, so red here shows that the chain was built from them.
    EXPECT_EQ(0xFFFF0000u, levelPixels(reduced, 2)[0]);
    GTexture* readBack = ghw_TextureCreateFromFileInMemory("DXTTEMP", file.data(), int32_t(file.size()), 0,
                                                           GTEX_OWN_FORMAT | GTEX_READBACK);
    ASSERT_NE(nullptr, readBack);
    EXPECT_EQ(0xFFFF0000u, levelPixels(readBack, 0)[63]);
}

TEST_F(Textures, UndecodableImagesAreRefused) {
    Start(GFX_BACKEND_NULL);
    const char junk[] = "not a picture at all";
    EXPECT_EQ(nullptr, ghw_TextureCreateFromFileInMemory("junk", junk, sizeof junk, 0, 0));
    // Only the loads through a system-memory copy log the failure, with the line of their call.
    const struct {
        int dxt;
        uint32_t flags;
        const char* line;  // null: nothing logged
    } cases[] = {
        {0, GTEX_OWN_FORMAT, "641"},
        {1, GTEX_OWN_FORMAT | GTEX_HALVE, "711"},
        {1, GTEX_OWN_FORMAT, nullptr},
        {0, GTEX_OWN_FORMAT | GTEX_READBACK, nullptr},
    };
    const std::string message = "GTexture::InitFromMemory failed during D3DX call (00000004) line ";
    // Counts how often the message stands in the log so far. The log grows from case to case, so
    // each case compares the count before and after its own load.
    auto count = [&] {
        const std::string log = testutil::readText(dir.file("ghw.txt"));
        size_t n = 0;
        for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1)) ++n;
        return n;
    };
    for (const auto& c : cases) {
        ghw_Device().dxt = c.dxt;
        const size_t before = count();
        EXPECT_EQ(nullptr, ghw_TextureCreateFromFileInMemory("junk", junk, sizeof junk, 0, c.flags));
        const std::string log = testutil::readText(dir.file("ghw.txt"));
        EXPECT_EQ(c.line ? before + 1 : before, count()) << c.flags;
        if (c.line) {
            // The two expected lines differ, so a match cannot come from the other logging case.
            EXPECT_NE(std::string::npos, log.find(message + c.line)) << c.flags;
        }
    }
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_TEXTURE));
    // A missing file leaves a texture without a device texture in the list.
    GTexture* missing = ghw_TextureCreateFromFile("nowhere.tga", 0, 0);
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(nullptr, missing->texture);
    uint32_t px[1];
    // The handle is valid and in the list, so the error is the general failure and not the
    // bad-handle code.
    EXPECT_EQ(GHW_ERR_FAILED, ghw_TextureGetPixels(missing, px, 0));
}

TEST_F(Textures, ImageFilesGetPowerOfTwoSidesWithThePictureAtTheTopLeft) {
    Start(GFX_BACKEND_NULL, 64, 48, [](GfxNullAdapter& a) { a.caps.maxTextureWidth = a.caps.maxTextureHeight = 8; });
    // Four different channel values, alpha among them, so swapped or dropped channels show up.
    const uint32_t c = 0x80402010;
    struct Case {
        const char* name;
        int w, h;
        bool fromFile;
        uint32_t flags;
        int deviceW, deviceH;  // the device texture
        int levels;            // its levels
        int sizeW, sizeH;      // the texture's own size
    };
    // Without GTEX_OWN_FORMAT the device sides are rounded up to powers of two and then held to 8:
    // 3x5 gives 4x8, and 9 would need 16 but gets 8. The own-format rows are really reduced: 6x6
    // halves to 3x3 without rounding, and 32x32 halves to 16 and is then limited to 8.
    const Case cases[] = {
        {"odd.tga", 3, 5, true, 0, 4, 8, 4, 3, 5},
        {"exact.tga", 8, 4, true, GTEX_ONE_LEVEL, 8, 4, 1, 8, 4},
        {"cropped.tga", 9, 3, true, 0, 8, 4, 4, 9, 3},
        {"memory", 3, 5, false, 0, 4, 8, 4, 3, 5},
        {"own chain halved", 6, 6, false, GTEX_OWN_FORMAT | GTEX_HALVE, 3, 3, 2, 3, 3},
        {"own chain limited", 32, 32, false, GTEX_OWN_FORMAT | GTEX_HALVE, 8, 8, 4, 8, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> tga = solidTga(k.w, k.h, c);
        GTexture* t;
        if (k.fromFile) {
            testutil::writeFile(k.name, tga.data(), tga.size());
            t = ghw_TextureCreateFromFile(k.name, 0, k.flags);
        } else {
            t = ghw_TextureCreateFromFileInMemory(k.name, tga.data(), int32_t(tga.size()), 0, k.flags);
        }
        ASSERT_NE(nullptr, t);
        ASSERT_NE(nullptr, t->texture);
        EXPECT_EQ(uint32_t(k.deviceW), t->texture->width);
        EXPECT_EQ(uint32_t(k.deviceH), t->texture->height);
        EXPECT_EQ(uint32_t(k.levels), t->texture->levels);
        EXPECT_EQ(k.sizeW, t->width);
        EXPECT_EQ(k.sizeH, t->height);
        // The byte count follows the texture's own size: the cropped picture counts 9 * 3 * 4 =
        // 108 bytes although its device texture is 8x4.
        EXPECT_EQ(k.sizeW * k.sizeH * 4, t->bytes);
        // The picture is not scaled: its own texels, transparent black around them.
        const std::vector<uint32_t> level0 = deviceLevel(t->texture, 0);
        for (int y = 0; y < k.deviceH; ++y)
            for (int x = 0; x < k.deviceW; ++x)
                EXPECT_EQ(x < k.sizeW && y < k.sizeH ? c : 0u, level0[size_t(y) * k.deviceW + x]) << x << "," << y;
        // The last texel lies at the far corner of the texture's own size. For the 9x3 picture
        // that is column 8, one past the eight device columns, so it has no stored texel.
        const std::vector<uint32_t> read = levelPixels(t, 0);
        EXPECT_EQ(k.deviceW < k.sizeW ? 0u : c, read.back()) << "texels cut off at the limit read as black";
    }
}

TEST_F(Textures, ShortOwnChainsKeepALevel) {
    Start(GFX_BACKEND_NULL);
    const std::vector<uint8_t> tga = solidTga(2, 2, 0xFF00FF00);
    for (int dxt : {0, 1}) {
        SCOPED_TRACE(dxt);
        // Both rounds use the name "tiny", and a name that is already known returns the existing
        // object. Without this the second round would look at the first round's texture.
        ghw_TextureFreeAll();
        ghw_Device().dxt = dxt;
        GTexture* t = ghw_TextureCreateFromFileInMemory("tiny", tga.data(), int32_t(tga.size()), 0,
                                                        GTEX_OWN_FORMAT | GTEX_HALVE2);
        ASSERT_NE(nullptr, t);
        ASSERT_NE(nullptr, t->texture);
        // With compressed textures the picture loads as it is; without, the last level is kept.
        EXPECT_EQ(dxt ? 2 : 1, t->width);
        EXPECT_EQ(dxt ? 2u : 1u, t->texture->levels);
        EXPECT_EQ(0xFF00FF00u, levelPixels(t, 0)[0]);
    }
}
