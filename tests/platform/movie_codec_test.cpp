// The movie decoder over the program's frame container: what it refuses, its clock, and the
// frames it copies in each surface layout.
#include "platform/movie_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "movie_writer.h"
#include "platform/bytes.h"
#include "scratch.h"

namespace {

class MovieCodec : public ::testing::Test {
protected:
    // Each call writes m.frm anew, so a later call replaces the file of an earlier one. A failed
    // write is recorded, but the open is still tried.
    PlatMovie* Open(const std::vector<uint8_t>& file) {
        EXPECT_TRUE(testutil::writeFile("m.frm", file.data(), file.size()));
        return plat_MovieOpen("m.frm");
    }
    testutil::ScratchDir dir;
};

// Three frames at 10 a second, valid as it stands; the tests below spoil or play it.
std::vector<uint8_t> good() { return fixtures::makeMovie(4, 2, 10, fixtures::solidFrames(4, 2, {1, 2, 3})); }

}  // namespace

TEST_F(MovieCodec, RefusesAnythingButAWellFormedContainer) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // After the magic the header holds little-endian words: width at 4, height at 8, rate at 12,
    // frame count at 16. That makes 20 bytes, so 19 is one too few. The upper limits are tried one
    // past the edge, at 2049 and 241.
    const Case cases[] = {
        {"another codec's magic", [](auto& f) { f[0] = 'B', f[1] = 'I', f[2] = 'K'; }},
        {"width 0", [](auto& f) { put_u32le(&f[4], 0); }},
        {"width above 2048", [](auto& f) { put_u32le(&f[4], 2049); }},
        {"height 0", [](auto& f) { put_u32le(&f[8], 0); }},
        {"rate 0", [](auto& f) { put_u32le(&f[12], 0); }},
        {"rate above 240", [](auto& f) { put_u32le(&f[12], 241); }},
        {"no frames", [](auto& f) { put_u32le(&f[16], 0); }},
        {"more frames than the file holds", [](auto& f) { put_u32le(&f[16], 4); }},
        {"a huge frame count", [](auto& f) { put_u32le(&f[16], 0xFFFFFFFFu); }},
        {"a byte short", [](auto& f) { f.pop_back(); }},
        {"a byte over", [](auto& f) { f.push_back(0); }},
        {"a short header", [](auto& f) { f.resize(19); }},
    };
    // The unspoiled file has to open first, or the refusals below would also hold for a decoder
    // that opens nothing. The current frame counts from 1.
    PlatMovie* ok = Open(good());
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(4u, ok->width);
    EXPECT_EQ(2u, ok->height);
    EXPECT_EQ(3u, ok->frames);
    EXPECT_EQ(1u, ok->frameNum);
    plat_MovieClose(ok);
    for (const Case& c : cases) {
        std::vector<uint8_t> f = good();
        c.spoil(f);
        EXPECT_EQ(nullptr, Open(f)) << c.what;
    }
    EXPECT_EQ(nullptr, plat_MovieOpen("missing.frm"));
    EXPECT_EQ(nullptr, plat_MovieOpen(nullptr));
}

TEST_F(MovieCodec, FramesFallDueAtTheRateFromTheFirstWait) {
    // From 0xFFFFFFF0, 16 ms before the wrap, start + 99 comes out as 83 and start + 100 as 84,
    // both smaller than start.
    for (uint32_t start : {1000u, 0xFFFFFFF0u}) {  // also across the wrap of the millisecond clock
        PlatMovie* m = Open(good());               // 10 frames per second
        ASSERT_NE(nullptr, m);
        // True means keep waiting. The first call sets the origin of the clock and finds its frame
        // due at once; the next two are due 100 and 200 ms later.
        EXPECT_FALSE(plat_MovieWait(m, start));
        plat_MovieNextFrame(m);
        EXPECT_TRUE(plat_MovieWait(m, start + 99));
        EXPECT_FALSE(plat_MovieWait(m, start + 100));
        plat_MovieNextFrame(m);
        EXPECT_TRUE(plat_MovieWait(m, start + 199));
        EXPECT_FALSE(plat_MovieWait(m, start + 200));
        plat_MovieNextFrame(m);
        EXPECT_EQ(3u, m->frameNum) << "the last frame stays current";
        plat_MovieClose(m);
    }
}

TEST_F(MovieCodec, CopiesTheDecodedFrameInEachSurfaceLayout) {
    PlatMovie* m = Open(fixtures::makeMovie(1, 1, 30, {{0x00FF8040}, {0x00102030}}));
    ASSERT_NE(nullptr, m);
    uint8_t buf[4] = {};
    // A copy needs a decoded frame, so before the first plat_MovieDoFrame it has to fail.
    EXPECT_FALSE(plat_MovieCopyToBuffer(m, buf, 4, 1, 0, 0, 0, 0, 1, 1, PLAT_MOVIE_SURFACE_32)) << "nothing decoded";
    ASSERT_TRUE(plat_MovieDoFrame(m));
    struct Case {
        uint32_t surface;
        uint32_t value;  // the pixel as a little-endian word of the layout's size
    };
    // The pixel is red 0xFF, green 0x80, blue 0x40, and a narrow layout keeps the top bits of
    // each: in 565 they are 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x40 >> 3 = 8. Alpha is filled as
    // opaque, so 5551 is 0x7E08 with the top bit set, 0xFE08.
    const Case cases[] = {
        {PLAT_MOVIE_SURFACE_32, 0x00FF8040}, {PLAT_MOVIE_SURFACE_32A, 0xFFFF8040},
        {PLAT_MOVIE_SURFACE_565, 0xFC08},  // 11111 100000 01000
        {PLAT_MOVIE_SURFACE_555, 0x7E08},  // 0 11111 10000 01000
        {PLAT_MOVIE_SURFACE_5551, 0xFE08},   {PLAT_MOVIE_SURFACE_4444, 0xFF84},
    };
    for (const Case& c : cases) {
        uint8_t px[4] = {};
        ASSERT_TRUE(plat_MovieCopyToBuffer(m, px, 4, 1, 0, 0, 0, 0, 1, 1, c.surface | PLAT_MOVIE_COPY_ALL))
            << c.surface;
        const uint32_t got = plat_MovieSurfaceBytes(c.surface) == 4 ? get_u32le(px) : get_u16le(px);
        EXPECT_EQ(c.value, got) << c.surface;
    }
    EXPECT_FALSE(plat_MovieCopyToBuffer(m, buf, 4, 1, 0, 0, 0, 0, 1, 1, 4)) << "no layout 4";
    plat_MovieNextFrame(m);
    ASSERT_TRUE(plat_MovieDoFrame(m));
    ASSERT_TRUE(plat_MovieCopyToBuffer(m, buf, 4, 1, 0, 0, 0, 0, 1, 1, PLAT_MOVIE_SURFACE_32));
    EXPECT_EQ(0x00102030u, get_u32le(buf)) << "the second frame";
    plat_MovieClose(m);
}

TEST_F(MovieCodec, CopiesStayInsideTheFrameAndTheBuffer) {
    // A 3 x 2 movie into a buffer of 2 x 2 pixels (pitch 8) with guard bytes after it.
    PlatMovie* m = Open(fixtures::makeMovie(3, 2, 30, {{1, 2, 3, 4, 5, 6}}));
    ASSERT_NE(nullptr, m);
    ASSERT_TRUE(plat_MovieDoFrame(m));
    std::vector<uint8_t> buf(16 + 8, 0xEE);
    // Placed at (1, 1), only pixel 1 lands in the buffer, at byte 1 * 8 + 1 * 4 = 12. Pixel 2
    // would start at byte 16, in the guard, and the second source row lies past the last buffer
    // row.
    ASSERT_TRUE(plat_MovieCopyToBuffer(m, buf.data(), 8, 2, 1, 1, 0, 0, 3, 2, PLAT_MOVIE_SURFACE_32));
    EXPECT_EQ(0xEEEEEEEEu, get_u32le(&buf[0])) << "before the destination point";
    EXPECT_EQ(1u, get_u32le(&buf[12])) << "only the first pixel fits the last row";
    EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(buf.begin() + 16, buf.end()));
    // From (2, 1) the 5 x 5 rectangle meets the frame in one pixel, index 1 * 3 + 2 = 5, whose
    // value is 6.
    ASSERT_TRUE(plat_MovieCopyToBuffer(m, buf.data(), 8, 2, 0, 0, 2, 1, 5, 5, PLAT_MOVIE_SURFACE_32));
    EXPECT_EQ(6u, get_u32le(&buf[0])) << "the source rectangle cut to the frame";
    EXPECT_EQ(0xEEEEEEEEu, get_u32le(&buf[4]));
    plat_MovieClose(m);
}
