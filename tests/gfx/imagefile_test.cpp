/*
 * Checks the picture decoders and writers by building small TGA, PCX, DDS, PNG and JPEG files in
 * memory and comparing results with pixels worked out by hand. The builders in fixtures turn a
 * layout into file bytes, which go straight to a decoder or through a file on disk to a reader.
 * Decoded colours are compared as 32-bit values with alpha in the top byte, then red, green and
 * blue. Records are cleared before first use, and memory that a decoder allocated is released with
 * the free call for its record type. The PCX and PNG writers are checked by decoding their own
 * output again.
 */
#include "gfx/imagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "image_fixtures.h"
#include "platform/image_codec.h"
#include "scratch.h"

using fixtures::makePcx;
using fixtures::makeTga;
using fixtures::PcxLayout;
using fixtures::TgaLayout;

namespace {

// Holds a copy of the pixels, so the tests can compare them after the ImageRec has been freed.
struct Decoded {
    int result;
    std::vector<uint32_t> pixels;
    int width, height;
};

// Runs one in-memory decoder on a fresh record. Pixels are copied only when the decoder left a
// buffer, so an empty vector is how the bad-file tests see that nothing was kept. The copy must
// come before image_Free.
Decoded decodeWith(int (*decode)(ImageRec*, const uint8_t*, size_t), const std::vector<uint8_t>& file) {
    ImageRec rec;
    image_Clear(&rec);
    int r = decode(&rec, file.data(), file.size());
    Decoded d{r, {}, rec.width, rec.height};
    if (rec.pixels) d.pixels.assign(rec.pixels, rec.pixels + rec.pixelCount);
    image_Free(&rec);
    return d;
}
Decoded decodeTga(const std::vector<uint8_t>& file) { return decodeWith(image_DecodeTGA, file); }
Decoded decodePcx(const std::vector<uint8_t>& file) { return decodeWith(image_DecodePCX, file); }

bool putFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return testutil::writeFile(name, bytes.data(), bytes.size());
}
bool putFile(const std::string& name, const std::string& text) { return testutil::writeFile(name, text); }

// Builds 256 entries of three bytes, entry i being (i, i, i). A decoded pixel thus shows its own
// index: index 2 becomes 0xFF020202. Tests alter single entries to tell the channels apart.
std::vector<uint8_t> greyPalette() {
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 256; ++i) pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = static_cast<uint8_t>(i);
    return pal;
}

}  // namespace

// The first row in the file is the bottom row of the picture. In the first case bytes 1 to 6 are
// the bottom row and 7 to 12 the top one, so the result starts with 0xFF090807; the same value
// shows that colour bytes come as blue, green, red.
TEST(ImageTga, DecodesEachTypeBottomRowsFirst) {
    struct Case {
        const char* what;
        TgaLayout layout;
        std::vector<uint32_t> expect;  // top row first
    };
    // Layout fields are type, width, height, bits per pixel, descriptor, bits per map entry,
    // identifier, colour map and pixel data. In the map case index 1 picks 40, 50, 60, which gives
    // 0xFF3C3228. A packet byte with its top bit set is a run of its low seven bits plus one: 0x85
    // gives 5 + 1 = 6 pixels. Types 9 and 11 and 16-bit colour succeed with pixels of 0, so even
    // their alpha is 0.
    const Case cases[] = {
        {"24-bit true colour gets alpha 255",
         {2, 2, 2, 24, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"32-bit keeps its alpha", {2, 1, 2, 32, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}}, {0x08070605, 0x04030201}},
        {"colour map of 24-bit entries",
         {1, 2, 1, 8, 0, 24, {}, {10, 20, 30, 40, 50, 60}, {1, 0}},
         {0xFF3C3228, 0xFF1E140A}},
        {"8-bit grey", {3, 2, 1, 8, 0, 0, {}, {}, {0x40, 0x80}}, {0xFF404040, 0xFF808080}},
        {"run packet 0x85 writes its pixel six times, then a literal packet",
         {10, 7, 1, 24, 0, 0, {}, {}, {0x85, 1, 2, 3, 0x00, 9, 9, 9}},
         {0xFF030201, 0xFF030201, 0xFF030201, 0xFF030201, 0xFF030201, 0xFF030201, 0xFF090909}},
        {"identifier is skipped", {3, 1, 1, 8, 0, 0, {'h', 'i'}, {}, {7}}, {0xFF070707}},
        {"run-length colour-mapped is an all-zero image", {9, 2, 1, 8, 0, 24, {}, {1, 2, 3}, {0x81, 0}}, {0, 0}},
        {"run-length grey is an all-zero image", {11, 2, 1, 8, 0, 0, {}, {}, {0x81, 0}}, {0, 0}},
        {"16-bit true colour is an all-zero image", {2, 1, 1, 16, 0, 0, {}, {}, {0xFF, 0xFF}}, {0}},
        {"origin bit is ignored: rows are always reversed",
         {3, 1, 2, 8, 0x20, 0, {}, {}, {1, 2}},
         {0xFF020202, 0xFF010101}},
    };
    for (const Case& c : cases) {
        Decoded d = decodeTga(makeTga(c.layout));
        EXPECT_EQ(IMAGE_OK, d.result) << c.what;
        EXPECT_EQ(c.layout.width, d.width) << c.what;
        EXPECT_EQ(c.expect, d.pixels) << c.what;
    }
}

// Each file must give IMAGE_BAD_FILE and leave no pixels behind, even where decoding could have
// started before the problem was met.
TEST(ImageTga, HostileFilesAreErrors) {
    // 4 x 4 pixels of four bytes need 64 bytes; one is missing.
    std::vector<uint8_t> truncated = makeTga({2, 4, 4, 32, 0, 0, {}, {}, std::vector<uint8_t>(63)});
    // 0x8F is a run of 16 pixels, exactly the picture, but only two of the three colour bytes
    // follow.
    std::vector<uint8_t> shortRun = makeTga({10, 4, 4, 24, 0, 0, {}, {}, {0x8F, 1, 2}});
    // 0x03 announces four literal pixels, 12 bytes, and only the first pixel is there.
    std::vector<uint8_t> shortLiteral = makeTga({10, 4, 1, 24, 0, 0, {}, {}, {0x03, 1, 2, 3}});
    // The map has a single entry, so 0 is the only valid index and 1 is the first one beyond it.
    std::vector<uint8_t> indexPastMap = makeTga({1, 1, 1, 8, 0, 24, {}, {1, 2, 3}, {1}});
    std::vector<uint8_t> mapPastEnd = makeTga({1, 1, 1, 8, 0, 24, {}, {1, 2, 3}, {}});
    // Byte 5 is the low byte of the map length. At three bytes an entry the claim needs 600 bytes,
    // and the file has three.
    mapPastEnd[5] = 200;  // claims 200 map entries
    std::vector<uint8_t> zeroWidth = makeTga({2, 0, 4, 32, 0, 0, {}, {}, {}});
    std::vector<uint8_t> unknownType = makeTga({5, 1, 1, 8, 0, 0, {}, {}, {1}});
    // Type 9 normally yields a zeroed picture, so this shows that the size limit holds for that
    // type as well. The product, 4294836225 pixels, is beyond a signed 32-bit count.
    std::vector<uint8_t> huge = makeTga({9, 65535, 65535, 8, 0, 0, {}, {}, {}});
    // A TGA header is 18 bytes long; this is one byte less.
    std::vector<uint8_t> header(truncated.begin(), truncated.begin() + 17);
    const std::pair<const char*, std::vector<uint8_t>*> cases[] = {
        {"truncated pixels", &truncated},
        {"truncated run packet", &shortRun},
        {"truncated literal packet", &shortLiteral},
        {"index beyond the map", &indexPastMap},
        {"map beyond the file", &mapPastEnd},
        {"zero width", &zeroWidth},
        {"unknown type", &unknownType},
        {"oversized picture", &huge},
        {"short header", &header},
    };
    for (auto& [what, file] : cases) {
        Decoded d = decodeTga(*file);
        EXPECT_EQ(IMAGE_BAD_FILE, d.result) << what;
        EXPECT_TRUE(d.pixels.empty()) << what;
    }
}

// The stored name is cut to eight characters, so longername becomes longerna. The record is used
// for two reads in a row, and the second one fails.
TEST(ImageTga, ReadFromFileStoresStemAndReportsMissingFile) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(putFile("longername.mdt.tga", makeTga({3, 1, 1, 8, 0, 0, {}, {}, {5}})));
    ImageRec rec;
    image_Clear(&rec);
    rec.log2Width = 3;
    ASSERT_EQ(IMAGE_OK, image_ReadTGA(&rec, "longername.mdt.tga"));
    EXPECT_STREQ("longerna", rec.name);
    EXPECT_EQ(0u, rec.flags);
    EXPECT_EQ(3, rec.log2Width) << "TGA leaves the power-of-two fields alone";
    // The record still holds the first picture here. A failed read must leave the pointer null,
    // not pointing at the earlier pixels.
    EXPECT_EQ(IMAGE_NOT_FOUND, image_ReadTGA(&rec, "absent.tga"));
    EXPECT_EQ(nullptr, rec.pixels);
    image_Free(&rec);
}

// Layout fields are bits per pixel, xmin, ymin, xmax, ymax, planes, bytes per line, encoded data
// and palette. The corners are inclusive, so xmax 2 with xmin 0 means a width of 3. A byte from
// 0xC0 up is a run count in its low six bits, which is why a plain 0xC5 has to be written as a run
// of one.
TEST(ImagePcx, DecodesRunsPlanesAndPalette) {
    // 24-bit, width 3 (bytes per line 4): red plane with a run of 0xC5 written as C1 C5.
    PcxLayout rgb{8, 0, 0, 2, 0, 3, 4, {0xC1, 0xC5, 0x10, 0x20, 0x00, 0xC4, 0x33, 1, 2, 3, 0}, {}};
    Decoded d = decodePcx(makePcx(rgb));
    ASSERT_EQ(IMAGE_OK, d.result);
    // The lines decode to red C5 10 20 00, green 33 four times and blue 01 02 03 00. Pixel 0 takes
    // the first byte of each plane, C5 33 01; the fourth byte of each plane is padding and is
    // dropped.
    EXPECT_EQ((std::vector<uint32_t>{0xFFC53301, 0xFF103302, 0xFF203303}), d.pixels);

    // Paletted, width 3, height 2, bytes per line 4: indices beyond the width are dropped.
    PcxLayout pal{8, 0, 0, 2, 1, 1, 4, {1, 2, 3, 99, 0xC4, 7}, greyPalette()};
    // Changes only the red byte of entry 7, so 0xFFAA0707 proves that palette entries are read red
    // first.
    pal.palette[7 * 3] = 0xAA;
    d = decodePcx(makePcx(pal));
    ASSERT_EQ(IMAGE_OK, d.result);
    EXPECT_EQ((std::vector<uint32_t>{0xFF010101, 0xFF020202, 0xFF030303, 0xFFAA0707, 0xFFAA0707, 0xFFAA0707}),
              d.pixels);
}

// Each layout breaks one rule. Four bits per pixel has a result code of its own and is therefore
// checked apart from the table.
TEST(ImagePcx, BadFilesAreErrors) {
    PcxLayout fourBits{4, 0, 0, 1, 0, 1, 2, {1, 2}, greyPalette()};
    // Two rows of three planes at two bytes need 12 bytes; five are given.
    PcxLayout truncated{8, 0, 0, 1, 1, 3, 2, {1, 2, 3, 4, 5}, {}};
    // 0xC6 is a run of six, just what the one row needs, but the value to repeat is missing.
    PcxLayout runPastEnd{8, 0, 0, 1, 0, 3, 2, {0xC6}, {}};
    // A width of 8 cannot fit in lines of 4 bytes, although there are enough data bytes for the
    // row.
    PcxLayout narrowLines{8, 0, 0, 7, 0, 1, 4, std::vector<uint8_t>(8), greyPalette()};
    // The data is complete for two planes of two bytes, so only the plane count can cause the
    // refusal.
    PcxLayout twoPlanes{8, 0, 0, 1, 0, 2, 2, std::vector<uint8_t>(4), greyPalette()};
    PcxLayout noPalette{8, 0, 0, 1, 0, 1, 2, {1, 2}, {}};
    // Here xmax - xmin + 1 is 1 - 5 + 1 = -3, which must not be used as a size.
    PcxLayout inverted{8, 5, 0, 1, 0, 3, 2, std::vector<uint8_t>(6), {}};
    // The header asks for 4000 x 4000 x 3 = 48000000 bytes. The 64 data bytes form 32 runs of 63,
    // at best 2016 bytes.
    PcxLayout huge{8, 0, 0, 3999, 3999, 3, 4000, std::vector<uint8_t>(64, 0xFF), {}};
    const std::pair<const char*, PcxLayout*> cases[] = {
        {"truncated scan lines", &truncated},
        {"run count without its byte", &runPastEnd},
        {"bytes per line below the width", &narrowLines},
        {"two planes", &twoPlanes},
        {"no room for the palette", &noPalette},
        {"xmax below xmin", &inverted},
        {"header far larger than the data", &huge},
    };
    for (auto& [what, layout] : cases) {
        Decoded d = decodePcx(makePcx(*layout));
        EXPECT_EQ(IMAGE_BAD_FILE, d.result) << what;
        EXPECT_TRUE(d.pixels.empty()) << what;
    }
    EXPECT_EQ(IMAGE_NOT_8BIT, decodePcx(makePcx(fourBits)).result);
    // A PCX header takes 128 bytes, so 100 bytes cannot hold one.
    std::vector<uint8_t> headerOnly(100, 0);
    EXPECT_EQ(IMAGE_BAD_FILE, decodePcx(headerOnly).result);
}

// Each axis is judged by itself: a power of two gives its logarithm and size minus one as mask,
// any other size gives 0 for both. 16 gives 4 and 15. The flag needs both axes, so 3 x 4 has no
// flag but still has log2Height 2 and yMask 3.
TEST(ImagePcx, PowerOfTwoFields) {
    struct Case {
        int w, h;
        uint32_t flags;
        int log2w, log2h, xmask, ymask;
    };
    const Case cases[] = {
        {1, 1, IMAGE_FLAG_POW2, 0, 0, 0, 0},
        {16, 4, IMAGE_FLAG_POW2, 4, 2, 15, 3},
        {3, 4, 0, 0, 2, 0, 3},
    };
    for (const Case& c : cases) {
        // Rounds the line length up to an even number: a width of 3 takes 4 bytes per plane.
        int bpl = (c.w + 1) & ~1;
        std::vector<uint8_t> raw(static_cast<size_t>(bpl) * 3 * c.h, 0x11);
        ImageRec rec;
        image_Clear(&rec);
        rec.log2Width = 7;  // a field left from an earlier picture must not survive
        std::vector<uint8_t> file = makePcx({8, 0, 0, c.w - 1, c.h - 1, 3, bpl, fixtures::pcxRunPairs(raw), {}});
        ASSERT_EQ(IMAGE_OK, image_DecodePCX(&rec, file.data(), file.size()));
        EXPECT_EQ(c.flags, rec.flags) << c.w << "x" << c.h;
        EXPECT_EQ(c.log2w, rec.log2Width) << c.w << "x" << c.h;
        EXPECT_EQ(c.log2h, rec.log2Height) << c.w << "x" << c.h;
        EXPECT_EQ(c.xmask, rec.xMask) << c.w << "x" << c.h;
        EXPECT_EQ(c.ymask, rec.yMask) << c.w << "x" << c.h;
        EXPECT_EQ(c.w * c.h, rec.pixelCount);
        image_Free(&rec);
    }
}

// The 8-bit reader keeps the indices instead of turning them into colours. The record is reused
// for three files, so each read also has to replace the flags and pointers of the one before.
TEST(ImagePcx8, KeepsIndicesPaletteAndIndexZeroFlag) {
    testutil::ScratchDir dir;
    std::vector<uint8_t> pal = greyPalette();
    pal[3] = 0x10;  // entry 1: red 0x10, green 1, blue 1
    ASSERT_TRUE(putFile("a_long_file_name.pcx", makePcx({8, 0, 0, 1, 1, 1, 2, {1, 0, 2, 3}, pal})));
    ImageRec8 rec;
    image_ClearEx(&rec);
    ASSERT_EQ(IMAGE_OK, image_ReadPCX8(&rec, "a_long_file_name.pcx"));
    EXPECT_STREQ("a_long_file_nam", rec.name);
    // The 2 x 2 picture contains index 0 at its second pixel and has power-of-two sides, so both
    // flags are set.
    EXPECT_EQ(IMAGE_FLAG_INDEX0_USED | IMAGE_FLAG_POW2, rec.flags);
    EXPECT_EQ(0, std::memcmp(rec.pixels, "\x01\x00\x02\x03", 4));
    // The palette lies in the same block as the indices, directly after the four of them.
    EXPECT_EQ(rec.pixels + 4, rec.palette);
    // A palette entry in memory takes four bytes in the order blue, green, red, 0. Entry 1
    // therefore begins at offset 4 and reads 01 01 10 00, reversed from the file's red-first
    // order.
    EXPECT_EQ(0, std::memcmp(rec.palette + 4, "\x01\x01\x10\x00", 4));

    // Neither index is 0, so the index-zero flag from the earlier picture must be gone. 2 x 1
    // still counts as a power of two on both axes.
    ASSERT_TRUE(putFile("nozero.pcx", makePcx({8, 0, 0, 1, 0, 1, 2, {5, 6}, pal})));
    ASSERT_EQ(IMAGE_OK, image_ReadPCX8(&rec, "nozero.pcx"));
    EXPECT_EQ(IMAGE_FLAG_POW2, rec.flags);
    // A three-plane picture has no indices to keep. The refusal must also clear both pointers,
    // which until now described the previous picture.
    ASSERT_TRUE(putFile("rgb.pcx", makePcx({8, 0, 0, 1, 0, 3, 2, std::vector<uint8_t>(6), {}})));
    EXPECT_EQ(IMAGE_BAD_FILE, image_ReadPCX8(&rec, "rgb.pcx"));
    EXPECT_EQ(nullptr, rec.pixels);
    EXPECT_EQ(nullptr, rec.palette);
    image_FreeEx(&rec);
}

// Compares the written file byte by byte, then reads it back, encodes it in memory and tries
// writes that must fail.
TEST(ImagePcxWriter, ExactHeaderRunsAndRoundTrip) {
    testutil::ScratchDir dir;
    // 3 x 2, odd width: the pad byte of each plane is 0.
    uint32_t px[6] = {0xFFC5C5C5, 0xFF0102C5, 0xFF0102C5, 0xFF000000, 0xFF123456, 0xFFFFFFFF};
    ImageRec rec;
    image_Clear(&rec);
    rec.width = 3;
    rec.height = 2;
    rec.pixelCount = 6;
    // The record borrows an array on the stack, so rec must not be passed to image_Free. Only the
    // record read back owns its pixels.
    rec.pixels = px;
    ASSERT_EQ(IMAGE_OK, image_WritePCX(&rec, "out.pcx"));
    std::vector<uint8_t> f = testutil::readFile("out.pcx");
    ASSERT_GE(f.size(), 128u);
    // The corners are stored as last coordinates: a 3 x 2 picture has 2 and 1, each as two bytes
    // with the low one first.
    const uint8_t head[] = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 75, 0, 75, 0};
    EXPECT_EQ(0, std::memcmp(f.data(), head, sizeof head));
    EXPECT_EQ(3, f[65]);
    EXPECT_EQ(4, get_u16le(&f[66]));
    EXPECT_EQ(1, get_u16le(&f[68]));
    EXPECT_TRUE(std::all_of(f.begin() + 16, f.begin() + 65, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(f.begin() + 70, f.begin() + 128, [](uint8_t b) { return b == 0; }));
    // Row 0: red C5 01 01 00, green C5 02 02 00, blue C5 C5 C5 00.
    const uint8_t row0[] = {0xC1, 0xC5, 0xC2, 0x01, 0x00, 0xC1, 0xC5, 0xC2, 0x02, 0x00, 0xC3, 0xC5, 0x00};
    EXPECT_EQ(0, std::memcmp(f.data() + 128, row0, sizeof row0));

    ImageRec back;
    image_Clear(&back);
    ASSERT_EQ(IMAGE_OK, image_ReadPCX(&back, "out.pcx"));
    EXPECT_STREQ("out", back.name);
    EXPECT_EQ(std::vector<uint32_t>(px, px + 6), std::vector<uint32_t>(back.pixels, back.pixels + 6));
    image_Free(&back);

    // The thumbnails' header option changes the palette bytes alone; the file in memory is the
    // file on disk.
    std::vector<uint8_t> grey;
    ASSERT_EQ(IMAGE_OK, image_EncodePCX(&rec, PcxWriteOptions{true}, &grey));
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the size of
    // f.
    ASSERT_EQ(f.size(), grey.size());
    for (size_t i = 0; i < f.size(); ++i) {
        // Bytes 16 to 63 are the 16 header palette entries of three bytes. With the option they
        // fall from 15 to 0: byte 16 gives 15 - 0 = 15 and byte 63 gives 15 - 47 / 3 = 0.
        const bool palette = i >= 16 && i < 64;
        EXPECT_EQ(palette ? uint8_t(15 - (i - 16) / 3) : f[i], grey[i]) << i;
    }
    std::vector<uint8_t> plain;
    ASSERT_EQ(IMAGE_OK, image_EncodePCX(&rec, {}, &plain));
    EXPECT_EQ(f, plain);

    // No pixels: no file at all; a failed write leaves an earlier file as it was.
    rec.pixels = nullptr;
    EXPECT_EQ(IMAGE_NO_MEMORY, image_WritePCX(&rec, "none.pcx"));
    EXPECT_FALSE(testutil::fileExists("none.pcx"));
    EXPECT_EQ(IMAGE_NO_MEMORY, image_WritePCX(&rec, "out.pcx"));
    EXPECT_EQ(f, testutil::readFile("out.pcx"));
    // With the pixels back in place, the folder that does not exist is the only reason left for
    // the write to fail.
    rec.pixels = px;
    EXPECT_EQ(IMAGE_NOT_FOUND, image_WritePCX(&rec, "no/such/folder/x.pcx"));
}

// A run count has six bits, so 63 is the longest run. The width is even and needs no pad byte; a
// zero pad would end the run after each plane and the 300 bytes would not join up.
TEST(ImagePcxWriter, LongRunsSplitAt63) {
    testutil::ScratchDir dir;
    std::vector<uint32_t> px(100, 0xFF070707);
    ImageRec rec;
    image_Clear(&rec);
    rec.width = 100;
    rec.height = 1;
    rec.pixels = px.data();
    ASSERT_EQ(IMAGE_OK, image_WritePCX(&rec, "run.pcx"));
    std::vector<uint8_t> f = testutil::readFile("run.pcx");
    // The three planes form one line of 300 equal bytes: four runs of 63 and one of 48.
    const uint8_t line[] = {0xFF, 0x07, 0xFF, 0x07, 0xFF, 0x07, 0xFF, 0x07, 0xF0, 0x07};
    ASSERT_EQ(128u + sizeof line, f.size());
    EXPECT_EQ(0, std::memcmp(f.data() + 128, line, sizeof line));
}

TEST(ImageBlank, CreatesZeroedPixelsAndRejectsBadSizes) {
    ImageRec8 rec;
    image_ClearEx(&rec);
    ASSERT_EQ(IMAGE_OK, image_CreateBlank(&rec, 5, 3));
    EXPECT_EQ(15, rec.pixelCount);
    // Pixels are addressed as bytes here, four for each of the 15 pixels, hence 60.
    EXPECT_TRUE(std::all_of(rec.pixels, rec.pixels + 60, [](uint8_t b) { return b == 0; }));
    // A side of 0 is reported as IMAGE_NO_MEMORY, and the picture made just before is no longer in
    // the record.
    EXPECT_EQ(IMAGE_NO_MEMORY, image_CreateBlank(&rec, 0, 3));
    EXPECT_EQ(nullptr, rec.pixels);
    image_FreeEx(&rec);
}

TEST(ImageRaw, ReadsWholeFile) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(putFile("blob.bin", std::string("abcde")));
    ImageRec rec;
    image_Clear(&rec);
    ASSERT_EQ(IMAGE_OK, image_ReadRaw(&rec, "blob.bin"));
    // For a raw read pixelCount is the number of bytes in the file, not of 32-bit pixels.
    EXPECT_EQ(5, rec.pixelCount);
    EXPECT_EQ(0, std::memcmp(rec.pixels, "abcde", 5));
    EXPECT_EQ(IMAGE_NOT_FOUND, image_ReadRaw(&rec, "gone.bin"));
    image_Free(&rec);
}

namespace {

// One DXT1 colour block: end points c0, c1 and sixteen 2-bit indices, by default pixel i using
// index i % 4.
std::vector<uint8_t> dxt1Block(uint16_t c0, uint16_t c1, uint8_t indexByte = 0xE4) {
    std::vector<uint8_t> b(8);
    put_u16le(&b[0], c0);
    put_u16le(&b[2], c1);
    for (int i = 4; i < 8; ++i) b[i] = indexByte;
    return b;
}
// With all indices 0 each pixel takes the first end point, so the colour does not depend on how
// the in-between colours are made.
std::vector<uint8_t> solidBlock(uint16_t c) { return dxt1Block(c, c, 0); }

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The destructor frees the picture even when an ASSERT leaves the test early. It also runs after a
// failed decode, where the pixels are null.
struct DdsResult {
    int result;
    DecodedImage image;
    ~DdsResult() { image_FreeDecoded(&image); }
};

}  // namespace

// For DXT1 the order of the end points picks the mode: c0 above c1 gives two blends at thirds,
// otherwise one midpoint and a transparent fourth colour. 0xF800 with 0x001F gives 0xAA0055 for
// index 2; swapped, it gives 0x7F007F. DXT3 blends at thirds in either order.
TEST(ImageDds, DecodesDxtBlocks) {
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    struct Case {
        const char* what;
        const char* code;
        std::vector<uint8_t> block;
        uint32_t expect[4];  // pixels 0 to 3 (pixel i uses colour index i % 4)
        uint32_t alpha[4];   // alpha of pixels 0, 5, 10, 15
    };
    std::vector<uint8_t> dxt3Alpha(8);  // pixel k: alpha nibble k
    // Puts the even pixel in the low half of the byte: byte 0 is 0x10 and byte 7 is 0xFE. Decoding
    // widens a nibble k to k * 17, so pixel 5 has alpha 85.
    for (int i = 0; i < 8; ++i) dxt3Alpha[i] = static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4));
    // Alpha 255..0: pixels 0..3 use alpha indices 0, 1, 2, 3; the rest index 0.
    const std::vector<uint8_t> dxt5Eight = {255, 0, 0x88, 0x06, 0, 0, 0, 0};
    // Alpha 10..20: pixel 0 index 6 (alpha 0), pixel 1 index 7 (alpha 255), the rest index 0.
    const std::vector<uint8_t> dxt5Six = {10, 20, 6 | (7 << 3), 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"DXT1 four colours",
         "DXT1",
         dxt1Block(0xF800, 0x001F),
         {red, blue, 0xFFAA0055, 0xFF5500AA},
         {255, 255, 255, 255}},
        {"DXT1 three colours and transparent",
         "DXT1",
         dxt1Block(0x001F, 0xF800),
         {blue, red, 0xFF7F007F, 0x00000000},
         {255, 255, 255, 0}},
        {"DXT3 four-bit alpha, always four colours",
         "DXT3",
         cat(dxt3Alpha, dxt1Block(0x001F, 0xF800)),
         {0x000000FF, 0x11FF0000, 0x225500AA, 0x33AA0055},
         {0, 85, 170, 255}},
        {"DXT5 eight-step alpha",
         "DXT5",
         cat(dxt5Eight, dxt1Block(0xF800, 0x001F)),
         {red, 0x000000FF, 0xDAAA0055, 0xB65500AA},
         {255, 255, 255, 255}},
        {"DXT5 six-step alpha with 0 and 255",
         "DXT5",
         cat(dxt5Six, dxt1Block(0xF800, 0x001F)),
         {0x00FF0000, blue, 0x0AAA0055, 0x0A5500AA},
         {0, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = fixtures::makeDds(c.code, 4, 4, 1, c.block);
        DdsResult d;
        d.result = image_DecodeDDS(&d.image, file.data(), file.size(), 0);
        ASSERT_EQ(IMAGE_OK, d.result) << c.what;
        ASSERT_EQ(1, d.image.levels) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.expect[i], d.image.pixels[i]) << c.what << " pixel " << i;
        // Pixels 0, 5, 10 and 15 are the diagonal of the block. They use colour indices 0 to 3 in
        // turn, and each lies in a different row, so rows after the first are checked too.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.alpha[i], d.image.pixels[i * 5] >> 24) << c.what << " pixel " << i * 5;
    }
}

TEST(ImageDds, MipChainEdgesAndUncompressed) {
    // 5 x 3 DXT1, 3 levels (5x3, 2x1, 1x1): blocks at the right edge are cut to the picture.
    std::vector<uint8_t> payload = cat(solidBlock(0xF800), solidBlock(0x001F));
    payload = cat(payload, cat(solidBlock(0x07E0), solidBlock(0xFFFF)));
    std::vector<uint8_t> file = fixtures::makeDds("DXT1", 5, 3, 3, payload);
    DdsResult d;
    ASSERT_EQ(IMAGE_OK, image_DecodeDDS(&d.image, file.data(), file.size(), 0));
    ASSERT_EQ(3, d.image.levels);
    EXPECT_EQ(0xFFFF0000u, d.image.pixels[3]);
    // Column 4 is the only column of the blue block inside the 5-pixel width; its other three are
    // discarded.
    EXPECT_EQ(0xFF0000FFu, d.image.pixels[4]);
    EXPECT_EQ(0xFF0000FFu, d.image.pixels[2 * 5 + 4]);
    EXPECT_EQ(15u + 2u + 1u, image_ChainPixels(5, 3, 3));
    EXPECT_EQ(0xFF00FF00u, image_LevelPixels(d.image, 1)[1]);
    EXPECT_EQ(0xFFFFFFFFu, image_LevelPixels(d.image, 2)[0]);

    DdsResult one;
    // The last argument limits how many levels are decoded: 1 gives level 0 alone, while the 0
    // used above gave all three.
    ASSERT_EQ(IMAGE_OK, image_DecodeDDS(&one.image, file.data(), file.size(), 1));
    EXPECT_EQ(1, one.image.levels);

    // Uncompressed A8R8G8B8: bytes blue, green, red, alpha.
    std::vector<uint8_t> argbFile = fixtures::makeDds("", 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    DdsResult u;
    ASSERT_EQ(IMAGE_OK, image_DecodeDDS(&u.image, argbFile.data(), argbFile.size(), 0));
    EXPECT_EQ(0x04030201u, u.image.pixels[0]);
    EXPECT_EQ(0x08070605u, u.image.pixels[1]);
}

TEST(ImageDds, HostileFilesAreErrors) {
    // An 8 x 8 picture with its full chain of 8, 4, 2 and 1: 4 + 1 + 1 + 1 blocks of 16 bytes, 112
    // bytes in all.
    std::vector<uint8_t> good =
        fixtures::makeDds("DXT5", 8, 8, 4, std::vector<uint8_t>(fixtures::dxtChainBytes(8, 8, 4, 16)));
    // Copies the good file and overwrites one 32-bit header field, so each such case differs from
    // a decodable file in that field alone.
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> f = good;
        put_u32le(&f[offset], value);
        return f;
    };
    // Only the 1 x 1 level is short, by one byte. The whole file is refused, rather than giving
    // the three complete levels.
    std::vector<uint8_t> truncatedChain(good.begin(), good.end() - 1);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 100);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"bad magic", with(0, 0x12345678)},
        {"bad header size", with(4, 100)},
        {"zero width", with(16, 0)},
        {"huge height", with(12, 0x7FFFFFFF)},
        {"unknown four-character code", with(84, 0x30315844)},
        {"volume texture", with(112, 0x200000)},
        {"last mip level cut short", truncatedChain},
        {"header cut short", headerOnly},
        {"larger than the data", with(16, 1024)},
    };
    for (const auto& [what, file] : cases) {
        DdsResult d;
        EXPECT_EQ(IMAGE_BAD_FILE, image_DecodeDDS(&d.image, file.data(), file.size(), 0)) << what;
        EXPECT_EQ(nullptr, d.image.pixels) << what;
    }
    // A mip count beyond the full chain is cut to the chain.
    std::vector<uint8_t> many = with(28, 30);
    DdsResult d;
    ASSERT_EQ(IMAGE_OK, image_DecodeDDS(&d.image, many.data(), many.size(), 0));
    EXPECT_EQ(4, d.image.levels);
}

TEST(ImageDds, ReadDdsGivesLevelZero) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(putFile("t.dds", fixtures::makeDds("DXT1", 4, 4, 1, solidBlock(0x07E0))));
    ImageRec rec;
    image_Clear(&rec);
    // Unlike the TGA and PCX readers, the DDS reader leaves the name to its caller; this text must
    // still be there afterwards.
    str_Copy(rec.name, sizeof rec.name, "keep");
    ASSERT_EQ(IMAGE_OK, image_ReadDDS(&rec, "t.dds"));
    EXPECT_STREQ("keep", rec.name);
    EXPECT_EQ(16, rec.pixelCount);
    EXPECT_EQ(0xFF00FF00u, rec.pixels[15]);
    EXPECT_EQ(IMAGE_NOT_FOUND, image_ReadDDS(&rec, "none.dds"));
    EXPECT_EQ(nullptr, rec.pixels);
    image_Free(&rec);
}

// The PNG and JPEG seed writers make files the decoders read exactly: PNG pixels as written,
// the flat JPEG a mid-grey picture of its size.
TEST(ImageSeedWriters, PngAndFlatJpegDecode) {
    const std::vector<uint8_t> rgba = fixtures::noiseBytes(3 * 2 * 4, 9);
    const std::vector<uint8_t> png = fixtures::makePngRgba(3, 2, rgba);
    DecodedImage dec;
    ASSERT_EQ(IMAGE_OK, image_DecodeFile(&dec, png.data(), png.size(), 0));
    ASSERT_EQ(3, dec.width);
    ASSERT_EQ(2, dec.height);
    for (size_t i = 0; i < 6; ++i) {
        const uint8_t* p = &rgba[i * 4];
        // The PNG stores red, green, blue, alpha, while a decoded pixel has alpha on top and blue
        // lowest. The noise gives varied alpha bytes, so this also shows that alpha is kept.
        EXPECT_EQ(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], dec.pixels[i]) << i;
    }
    image_FreeDecoded(&dec);
    // One component is a grey JPEG and three a colour one; both must decode to the same opaque
    // grey.
    for (int components : {1, 3}) {
        const std::vector<uint8_t> jpeg = fixtures::makeFlatJpeg(16, 8, components);
        ASSERT_EQ(IMAGE_OK, image_DecodeFile(&dec, jpeg.data(), jpeg.size(), 0)) << components;
        EXPECT_EQ(16, dec.width);
        EXPECT_EQ(8, dec.height);
        for (int i = 0; i < 16 * 8; ++i) EXPECT_EQ(0xFF808080u, dec.pixels[i]) << components << " at " << i;
        image_FreeDecoded(&dec);
    }
}

// A picture written as a PNG reads back with the same colours, opaque, whatever its top byte held;
// sides out of range or too few pixels write nothing.
TEST(ImagePngWriter, WritesOpaquePixelsThatDecodeBack) {
    const std::vector<uint32_t> pixels = {0x00FF0000u, 0x1200FF00u, 0xFF0000FFu, 0x00505050u, 0x00303030u, 0x7FFFFFFFu};
    std::vector<uint8_t> png;
    ASSERT_TRUE(plat_EncodePng(3, 2, pixels.data(), pixels.size(), &png));
    DecodedImage dec;
    ASSERT_EQ(IMAGE_OK, image_DecodeFile(&dec, png.data(), png.size(), 0));
    ASSERT_EQ(3, dec.width);
    ASSERT_EQ(2, dec.height);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i] | 0xFF000000u, dec.pixels[i]) << i;
    image_FreeDecoded(&dec);

    // The 16385 case claims far more pixels than the six in the vector, so the side has to be
    // refused before any pixel is read. The last case is one pixel short of 3 x 2.
    const struct {
        int width, height;
        size_t count;
    } refused[] = {{0, 2, 6}, {3, 0, 6}, {16385, 1, 16385}, {3, 2, 5}};
    for (const auto& r : refused) {
        // Filled beforehand, so that an empty vector afterwards proves the refusal cleared it.
        png.assign(4, 1);
        EXPECT_FALSE(plat_EncodePng(r.width, r.height, pixels.data(), r.count, &png)) << r.width << "x" << r.height;
        EXPECT_TRUE(png.empty());
    }
    EXPECT_FALSE(plat_EncodePng(1, 1, nullptr, 1, &png));
}
