// Pictures written by ImageMagick's `convert` read back through our decoders, and our PCX files
// read by `convert`. Skipped with a message when `convert` is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/imagefile.h"
#include "scratch.h"

namespace {

constexpr int W = 13, H = 7;  // odd sizes: PCX padding and DXT edge blocks

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

#define REQUIRE_CONVERT() \
    if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed; install imagemagick"

// The source picture as 0xAARRGGBB words; `opaque` sets every alpha to 255.
std::vector<uint32_t> pattern(bool opaque, int w = W, int h = H) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = opaque || (x + y) % 3 ? 255 : 128;
            px.push_back(a << 24 | ((x * 19) & 255) << 16 | ((y * 37) & 255) << 8 | (((x + y) * 11) & 255));
        }
    return px;
}

// Raw RGBA bytes, the form `convert` reads and writes with the "rgba:" prefix.
std::vector<uint8_t> toRgba(const std::vector<uint32_t>& px) {
    std::vector<uint8_t> out;
    for (uint32_t p : px)
        for (int s : {16, 8, 0, 24}) out.push_back(static_cast<uint8_t>(p >> s));
    return out;
}

std::vector<uint32_t> fromRgba(const std::vector<uint8_t>& b) {
    std::vector<uint32_t> px;
    for (size_t i = 0; i + 3 < b.size(); i += 4)
        px.push_back(uint32_t{b[i + 3]} << 24 | uint32_t{b[i]} << 16 | uint32_t{b[i + 1]} << 8 | b[i + 2]);
    return px;
}

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Writes the pattern and converts it to `out` with the given options.
void makePicture(bool opaque, const std::string& options, const std::string& out, int w = W, int h = H) {
    std::vector<uint8_t> raw = toRgba(pattern(opaque, w, h));
    ASSERT_TRUE(testutil::writeFile("src.rgba", raw.data(), raw.size()));
    ASSERT_TRUE(run("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:src.rgba " +
                    options + " " + out))
        << out;
}

// What convert itself decodes from a file, as 0xAARRGGBB words.
std::vector<uint32_t> convertDecodes(const std::string& file) {
    if (!run("convert " + file + " -depth 8 rgba:back.rgba")) return {};
    return fromRgba(testutil::readFile("back.rgba"));
}

int maxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            worst = std::max(worst, std::abs(static_cast<int>(a[i] >> s & 255) - static_cast<int>(b[i] >> s & 255)));
    return worst;
}

std::vector<uint32_t> pixelsOf(const ImageRec& r) { return {r.pixels, r.pixels + r.pixelCount}; }

}  // namespace

TEST(ImageMagickFiles, TgaAndPcxReadExactly) {
    REQUIRE_CONVERT();
    testutil::ScratchDir dir;
    struct Case {
        const char* file;
        const char* options;
        bool opaque;
        int (*read)(ImageRec*, const char*);
    };
    // This convert stores TGA rows top first while marking them bottom first; the reader always
    // takes rows as bottom first, so the pictures are flipped on the way in.
    const Case cases[] = {
        {"plain.tga", "-flip", false, image_ReadTGA},
        {"rle.tga", "-flip -compress RLE", false, image_ReadTGA},
        {"rgb.tga", "-flip -alpha off", true, image_ReadTGA},
        {"rgb.pcx", "-alpha off", true, image_ReadPCX},
        {"palette.pcx", "-alpha off -type Palette", true, image_ReadPCX},
    };
    for (const Case& c : cases) {
        makePicture(c.opaque, c.options, c.file);
        ImageRec rec;
        image_Clear(&rec);
        ASSERT_EQ(IMAGE_OK, c.read(&rec, c.file)) << c.file;
        EXPECT_EQ(W, rec.width) << c.file;
        EXPECT_EQ(H, rec.height) << c.file;
        EXPECT_EQ(pattern(c.opaque), pixelsOf(rec)) << c.file;
        image_Free(&rec);
    }
}

TEST(ImageMagickFiles, PalettedPcxKeepsIndices) {
    REQUIRE_CONVERT();
    testutil::ScratchDir dir;
    makePicture(true, "-alpha off -type Palette", "palette.pcx");
    ImageRec8 rec;
    image_ClearEx(&rec);
    ASSERT_EQ(IMAGE_OK, image_ReadPCX8(&rec, "palette.pcx"));
    std::vector<uint32_t> want = pattern(true);
    for (int i = 0; i < W * H; ++i) {
        const uint8_t* e = rec.palette + rec.pixels[i] * 4;
        EXPECT_EQ(want[i] & 0xFFFFFF, uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0]) << "pixel " << i;
    }
    image_FreeEx(&rec);
}

TEST(ImageMagickFiles, DdsPngJpegDecodeLikeConvert) {
    REQUIRE_CONVERT();
    testutil::ScratchDir dir;
    struct Case {
        const char* file;
        const char* options;
        int tolerance;  // DXT interpolation and JPEG colour conversion may round differently
        int levels;
    };
    const Case cases[] = {
        {"dxt1.dds", "-alpha off -define dds:compression=dxt1 -define dds:mipmaps=0", 2, 1},
        {"dxt3.dds", "-define dds:compression=dxt3 -define dds:mipmaps=0", 2, 1},
        {"dxt5.dds", "-define dds:compression=dxt5 -define dds:mipmaps=0", 2, 1},
        {"plain.dds", "-define dds:compression=none -define dds:mipmaps=0", 0, 1},
        {"pic.png", "", 0, 1},
        {"pic.jpg", "-alpha off -quality 90", 2, 1},
    };
    for (const Case& c : cases) {
        makePicture(false, c.options, c.file);
        std::vector<uint8_t> file = testutil::readFile(c.file);
        DecodedImage dec;
        ASSERT_EQ(IMAGE_OK, image_DecodeFile(&dec, file.data(), file.size(), 0)) << c.file;
        EXPECT_EQ(W, dec.width) << c.file;
        EXPECT_EQ(H, dec.height) << c.file;
        EXPECT_EQ(c.levels, dec.levels) << c.file;
        std::vector<uint32_t> ours(dec.pixels, dec.pixels + W * H);
        EXPECT_LE(maxChannelDiff(convertDecodes(c.file), ours), c.tolerance) << c.file;
        image_FreeDecoded(&dec);
    }
}

TEST(ImageMagickFiles, DdsMipChainLevels) {
    REQUIRE_CONVERT();
    testutil::ScratchDir dir;
    makePicture(false, "-define dds:compression=dxt5 -define dds:mipmaps=3", "mips.dds", 16, 8);
    std::vector<uint8_t> file = testutil::readFile("mips.dds");
    DecodedImage dec;
    ASSERT_EQ(IMAGE_OK, image_DecodeFile(&dec, file.data(), file.size(), 0));
    EXPECT_EQ(4, dec.levels);
    std::vector<uint32_t> level0(dec.pixels, dec.pixels + 16 * 8);
    EXPECT_LE(maxChannelDiff(convertDecodes("mips.dds"), level0), 2);
    // The last level (2 x 1) averages its region: far from black, far from transparent.
    const uint32_t* last = image_LevelPixels(dec, 3);
    EXPECT_GT(last[0] >> 24, 100u);
    image_FreeDecoded(&dec);
}

TEST(ImageMagickFiles, OurPcxReadsBackInConvert) {
    REQUIRE_CONVERT();
    testutil::ScratchDir dir;
    std::vector<uint32_t> px = pattern(true);
    ImageRec rec;
    image_Clear(&rec);
    rec.width = W;
    rec.height = H;
    rec.pixelCount = W * H;
    rec.pixels = px.data();
    ASSERT_EQ(IMAGE_OK, image_WritePCX(&rec, "ours.pcx"));
    EXPECT_EQ(px, convertDecodes("ours.pcx"));
}
