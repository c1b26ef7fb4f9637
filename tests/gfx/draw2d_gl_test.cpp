// Pixels drawn by the layer on the headless GL device: textured rectangles from pictures written
// by ImageMagick, lines and clipped triangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "objects_fixture.h"

namespace {

constexpr int SW = 32, SH = 24;
constexpr uint32_t OPAQUE_TEXTURE = 0x430;  // colour and alpha from the texture, no blending

class Pixels : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_GL, SW, SH); }

    // Draws a texture 1:1 with its top-left texel at screen (0, 0).
    void DrawTexture(GTexture* t) {
        GMaterial* m = ghw_MaterialCreate(t, OPAQUE_TEXTURE);
        ASSERT_NE(nullptr, m);
        ghw_MaterialSelect(m, 0x700000);
        // A picture from an image file fills only the top left of its power-of-two device texture.
        const float uv[4] = {0, 0, float(t->width) / float(t->texture->width),
                             float(t->height) / float(t->texture->height)};
        // Pixel centres lie on integers: the rectangle starts half a pixel up and left.
        const float screen[4] = {-0.5f, -0.5f, t->width - 0.5f, t->height - 0.5f};
        ghw_DrawTexturedRect(uv, screen);
    }
};

bool haveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0xFF000000u | uint32_t(x * 19) << 16 | uint32_t(y * 37) << 8 | uint32_t((x + y) * 11));
    return px;
}

// The top-left w x h corner of a snapshot.
std::vector<uint32_t> corner(const std::vector<uint32_t>& shot, int w, int h) {
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(shot[size_t(y) * SW + x]);
    return out;
}

std::vector<uint32_t> rgbOnly(std::vector<uint32_t> px) {
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

}  // namespace

TEST_F(Pixels, ImageMagickPicturesDrawAsTexturedRectangles) {
    if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed; install imagemagick";
    const int w = 13, h = 7;
    std::vector<uint32_t> src = pattern(w, h);
    std::vector<uint8_t> raw;
    for (uint32_t p : src)
        for (int s : {16, 8, 0}) raw.push_back(uint8_t(p >> s));
    ASSERT_TRUE(testutil::writeFile("src.rgb", raw.data(), raw.size()));
    auto convert = [&](const std::string& options, const std::string& out) {
        std::string cmd = "convert -size 13x7 -depth 8 rgb:src.rgb " + options + " " + out + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    };
    struct Case {
        const char* file;
        const char* options;
        bool exact;  // lossy formats are compared with the texture's own decoded pixels
    };
    const Case cases[] = {
        {"pic.tga", "-flip", true},  // this convert marks top-first rows as bottom-first
        {"pic.pcx", "", true},
        {"pic.png", "", true},
        {"pic.dds", "-define dds:compression=dxt1 -define dds:mipmaps=0", false},
        {"pic.jpg", "-quality 95", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(convert(c.options, c.file)) << c.file;
        std::string file = c.file;
        GTexture* t = nullptr;
        if (file.ends_with(".tga") || file.ends_with(".pcx")) {
            ImageRec rec;
            image_Clear(&rec);
            int r = file.ends_with(".tga") ? image_ReadTGA(&rec, c.file) : image_ReadPCX(&rec, c.file);
            ASSERT_EQ(IMAGE_OK, r) << c.file;
            t = ghw_TextureCreateFromPixels(c.file, rec.pixels, rec.width, rec.height, 0, GTEX_POINT | GTEX_CLAMP);
            image_Free(&rec);
        } else if (file.ends_with(".dds")) {
            std::vector<uint8_t> bytes = testutil::readFile(c.file);
            t = ghw_TextureCreateFromFileInMemory(c.file, bytes.data(), int32_t(bytes.size()), 0,
                                                  GTEX_OWN_FORMAT | GTEX_POINT | GTEX_CLAMP);
        } else {
            t = ghw_TextureCreateFromFile(c.file, 0, GTEX_POINT | GTEX_CLAMP);
        }
        ASSERT_NE(nullptr, t) << c.file;
        ASSERT_NE(nullptr, t->texture) << c.file;
        ASSERT_EQ(w, t->width) << c.file;
        std::vector<uint32_t> want = src;
        if (!c.exact) {
            want.assign(size_t(w) * h, 0);
            ASSERT_EQ(0, ghw_TextureGetPixels(t, want.data(), 0));
        }
        BeginCleared();
        DrawTexture(t);
        EXPECT_EQ(rgbOnly(want), corner(EndAndSnapshot(), w, h)) << c.file;
    }
}

TEST_F(Pixels, LinesAndClippedTriangles) {
    BeginCleared();
    ghw_SetDrawColor(0xFF00FF00);
    ghw_MoveToXY(2, 20);
    ghw_LineToXY(12, 20);  // a horizontal line: pixels 2 to 11 of row 20
    const float clip[4] = {4, 4, 12, 12};
    ghw_SetClipRect(clip);
    GScreenVertex v[16];
    auto vertex = [](float x, float y) { return GScreenVertex{x, y, 0.5f, 1, 0xFFFF0000, 0, 0, 0, 0, 0}; };
    v[0] = vertex(-20, -20);
    v[1] = vertex(60, -20);
    v[2] = vertex(-20, 60);
    int32_t count = 3;
    const uint16_t idx[3] = {0, 1, 2};
    uint16_t fan[GHW_CLIP_MAX_INDICES];
    int32_t n = ghw_ClipTriangle(v, &count, 16, idx, fan, 3);
    ASSERT_EQ(4, n);
    // The clipped square, shifted by half a pixel so that it covers pixels 4 to 11 exactly.
    for (int i = 3; i < count; ++i) v[i].x -= 0.5f, v[i].y -= 0.5f;
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0x700000);
    ASSERT_EQ(0, ghw_DrawIndexedPrimitive(GFXPT_TRIANGLEFAN, v, count, fan, n));
    std::vector<uint32_t> shot = EndAndSnapshot();
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) {
            uint32_t want = 0;
            if (x >= 4 && x < 12 && y >= 4 && y < 12) want = 0xFF0000;
            if (y == 20 && x >= 2 && x < 12) want = 0x00FF00;
            ASSERT_EQ(want, shot[size_t(y) * SW + x]) << "pixel " << x << "," << y;
        }
}
