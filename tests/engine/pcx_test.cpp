/*
 * Checks that pcx_Load turns PCX and BMP files into plain rows of pixels, and that it refuses
 * damaged ones. A test builds a whole file in memory, may change a field or cut it, and hands it
 * to the fixture's load, which writes it to disk, loads it and copies the pixels out. Sizes and
 * palette come back through the global pcx_State, so they have to be checked before the next load.
 */
#include "engine/pcx.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "image8_writer.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes testPalette() {
    Bytes p(768);
    // The three bytes of an entry differ, as in entry 1 with 21, 28, 35, so a swap of red and blue
    // shows up.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7);
    return p;
}

struct PcxFixture : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override { pcx_Reset(); }
    // Loads the image from a file; the pixels, or empty when the load fails.
    bool load(const Bytes& file, Bytes* pixels) {
        // BMP bytes go under this same name, so the loader has to tell the format from the
        // contents.
        fixtures::writeBytes("image.pcx", file);
        uint8_t* block = pcx_Load("image.pcx");
        if (!block) return false;
        // The length comes from the state pcx_Load has just filled in. A failed load returns
        // before this line, so pixels then keeps its earlier contents.
        pixels->assign(block, block + pcx_State.info.size);
        mem_Free(block);
        return true;
    }
    // A PCX with raw run-length data of our own.
    static Bytes rawPcx(uint16_t bytesPerLine, uint16_t height, const Bytes& data) {
        Bytes file = fixtures::buildPcx(bytesPerLine, height, {}, testPalette());
        // The header takes 128 bytes, and building with no pixels leaves only the end marker and
        // palette behind it, so the data lands just where the decoder starts.
        file.insert(file.begin() + 128, data.begin(), data.end());
        return file;
    }
};

TEST_F(PcxFixture, LoadsAWholeImageWithItsPalette) {
    Bytes pixels(320 * 200);
    // Runs of seven do not fit evenly into rows of 320, so some cross a row end. The values reach
    // 0xC0 and above, which a PCX cannot store as plain single bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / 7) % 256);
    Bytes out;
    ASSERT_TRUE(load(fixtures::buildPcx(320, 200, pixels, testPalette()), &out));
    EXPECT_EQ(320u, pcx_State.info.width);
    EXPECT_EQ(200u, pcx_State.info.height);
    EXPECT_EQ(64000, pcx_State.info.size);
    EXPECT_EQ(8, pcx_State.info.bits);
    EXPECT_EQ(pixels, out);
    EXPECT_EQ(0, std::memcmp(testPalette().data(), pcx_State.info.palette, 768));
}

TEST_F(PcxFixture, DetailedMemoryNamesTheBlockAfterTheFile) {
    const Bytes file = fixtures::buildPcx(4, 2, Bytes(8, 1), testPalette());
    const struct {
        int32_t detail;
        const char* path;
        const char* name;
    } cases[] = {
        {0, "image.pcx", "PCX Image"},
        {1, "image.pcx", "PCX Image"},
        {2, "image.pcx", "<<< image.pcx"},
        {2, "a_rather_long_picture_name_here.pcx", "<<< a_rather_long_picture_name_"},  // cut to 31
    };
    auto header = [](const void* data) {
        return reinterpret_cast<const MemBlock*>(static_cast<const uint8_t*>(data) - kMemHeaderSize);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::writeBytes(c.path, file);
        // The level is global. It goes back to 0 before the assertion below, which leaves the test
        // at once when it fails.
        mem_State.detailLevel = c.detail;
        uint8_t* block = pcx_Load(c.path);
        mem_State.detailLevel = 0;
        ASSERT_NE(nullptr, block);
        // At detail level 2 the name is a memory block of its own, with its own header. It has to
        // be fetched and freed through this pointer before the image block, whose header holds the
        // pointer, is gone. The limit of 31 characters leaves 27 of the file name after the four
        // of the prefix.
        const char* name = header(block)->name;
        EXPECT_STREQ(c.name, name);
        if (c.detail > 1) {
            EXPECT_STREQ("PCX NAME", header(name)->name);
            mem_Free(const_cast<char*>(name));
        }
        mem_Free(block);
    }
}

// A byte with its top two bits set is a run, and its low six bits are the count: 0xC3, 7 gives
// three sevens. In the fourth case 0xC9 asks for nine pixels where the image has four, and the
// rest are dropped.
TEST_F(PcxFixture, RunsStopAtBothEnds) {
    const struct {
        const char* what;
        uint16_t bytesPerLine, height;
        Bytes data;
        bool ok;
        Bytes expect;
    } cases[] = {
        {"run of three", 4, 1, {0xC3, 7, 5}, true, {7, 7, 7, 5}},
        {"run of zero writes once", 4, 1, {0xC0, 7, 1, 2, 3}, true, {7, 1, 2, 3}},
        {"run across scan lines", 2, 2, {0xC4, 9}, true, {9, 9, 9, 9}},
        {"run past the image end", 2, 2, {0xC9, 1}, true, {1, 1, 1, 1}},
        {"data end before the image", 4, 1, {0xC3, 7}, false, {}},
        {"run byte without its value", 4, 1, {1, 2, 3, 0xC5}, false, {}},
    };
    for (const auto& c : cases) {
        Bytes file = rawPcx(c.bytesPerLine, c.height, c.data);
        // Left in place, the marker would pass for a plain pixel of value 12: the case 0xC3, 7
        // would then fill its fourth pixel from it and load instead of failing.
        file.erase(file.begin() + static_cast<long>(128 + c.data.size()));  // no 0x0C byte to run into
        Bytes out;
        EXPECT_EQ(c.ok, load(file, &out)) << c.what;
        if (c.ok) {
            EXPECT_EQ(c.expect, out) << c.what;
        }
    }
}

TEST_F(PcxFixture, BadHeadersAndShortFilesFail) {
    const Bytes good = fixtures::buildPcx(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, testPalette());
    Bytes out;
    // The undamaged file has to load, or the failures below would prove nothing about the single
    // change each one makes.
    ASSERT_TRUE(load(good, &out));

    Bytes version3 = good;
    version3[1] = 3;
    EXPECT_EQ(-1, pcx_Identify(version3.data(), version3.size()));
    EXPECT_FALSE(load(version3, &out));

    Bytes shortFile(good.begin(), good.begin() + 128 + 700);  // shorter than header and palette
    EXPECT_FALSE(load(shortFile, &out));

    Bytes upsideDown = good;
    put_u16le(upsideDown.data() + 6, 5);  // ymin above ymax
    EXPECT_FALSE(load(upsideDown, &out));

    Bytes huge = good;
    put_u16le(huge.data() + 66, 0xFFFF);
    // The last row number is inclusive, so rows 0 to 65535 are 65536 rows; times 65535 bytes that
    // is 4294901760, more than a signed 32-bit size can hold.
    put_u16le(huge.data() + 10, 0xFFFF);  // 4 GiB of pixels from a few bytes
    EXPECT_FALSE(load(huge, &out));

    EXPECT_EQ(nullptr, pcx_Load("missing.pcx"));
    const uint8_t bm[2] = {'B', 'M'};
    EXPECT_EQ(1, pcx_Identify(bm, 2));
    EXPECT_EQ(-1, pcx_Identify(bm, 1));
}

TEST_F(PcxFixture, BmpRowsFlipAndPaletteTurnsToRgb) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6};  // top row 1 2 3
    Bytes out;
    // The last argument is a colour count of 0, which in an 8-bit BMP stands for all 256 entries.
    ASSERT_TRUE(load(fixtures::buildBmp(3, 2, 8, pixels, testPalette(), 0), &out));
    EXPECT_EQ(256, pcx_State.info.colourEntries);
    EXPECT_EQ(3u, pcx_State.info.width);
    // BMP rows are padded to a multiple of four bytes; a size of 6 for three by two pixels shows
    // that the padding is left out.
    EXPECT_EQ(6, pcx_State.info.size);
    // The file stores the rows bottom-up; the loader gives them top row first.
    EXPECT_EQ(pixels, out);
    EXPECT_EQ(0, std::memcmp(testPalette().data(), pcx_State.info.palette, 768));
}

TEST_F(PcxFixture, BmpColourTableIsCappedAndDataChecked) {
    const Bytes pixels = {9, 8, 7, 6};
    Bytes out;
    ASSERT_TRUE(load(fixtures::buildBmp(2, 2, 8, pixels, testPalette(), 300), &out));
    EXPECT_EQ(256, pcx_State.info.colourEntries);
    EXPECT_EQ(pixels, out);  // read from behind all 300 entries

    // Four-bit pixels stay packed two to a byte, so a row of four takes two bytes and the image
    // four.
    ASSERT_TRUE(load(fixtures::buildBmp(4, 2, 4, {0x12, 0x34, 0x56, 0x78}, testPalette(), 16), &out));
    EXPECT_EQ(4, pcx_State.info.outputBits);
    EXPECT_EQ(4, pcx_State.info.size);
    EXPECT_EQ((Bytes{0x12, 0x34, 0x56, 0x78}), out);

    Bytes cut = fixtures::buildBmp(2, 2, 8, pixels, testPalette(), 4);
    cut.pop_back();
    EXPECT_FALSE(load(cut, &out));
    Bytes tall = fixtures::buildBmp(2, 2, 8, pixels, testPalette(), 4);
    put_u32le(tall.data() + 22, 0xFFFFFFFEu);  // a negative (top-down) height
    EXPECT_FALSE(load(tall, &out));
    // The two headers of a BMP take 14 + 40 bytes, so a cut at 40 falls inside the second.
    Bytes headerOnly(tall.begin(), tall.begin() + 40);
    EXPECT_FALSE(load(headerOnly, &out));
}

TEST(PcxFlipRows, TurnsRowsOver) {
    Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With an odd number of rows the middle one stays where it is.
    pcx_FlipRows(rows.data(), 3, 3);
    EXPECT_EQ((Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}), rows);
    // A single row has no partner to swap with and must stay unchanged.
    pcx_FlipRows(rows.data(), 3, 1);
    EXPECT_EQ(7, rows[0]);
}

}  // namespace
