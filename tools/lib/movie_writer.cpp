/*
 * Builds a movie in memory: a 20-byte little-endian header, then each pixel as four bytes, without
 * checking that the frames match the stated width and height.
 */
#include "movie_writer.h"

#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> makeMovie(uint32_t width, uint32_t height, uint32_t rate,
                               const std::vector<std::vector<uint32_t>>& frames) {
    std::vector<uint8_t> f(20);
    f[0] = 'F', f[1] = 'R', f[2] = 'M', f[3] = '0';
    put_u32le(&f[4], width);
    put_u32le(&f[8], height);
    put_u32le(&f[12], rate);
    put_u32le(&f[16], static_cast<uint32_t>(frames.size()));
    for (const std::vector<uint32_t>& frame : frames)
        for (uint32_t p : frame) {
            // The low byte goes first, so 0x00112233 is stored as 33 22 11 00; the fourth byte is
            // 0 whatever p holds.
            const uint8_t px[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0};
            f.insert(f.end(), px, px + 4);
        }
    return f;
}

std::vector<std::vector<uint32_t>> solidFrames(uint32_t width, uint32_t height, const std::vector<uint32_t>& colors) {
    std::vector<std::vector<uint32_t>> frames;
    for (uint32_t c : colors) frames.emplace_back(size_t(width) * height, c);
    return frames;
}

}  // namespace fixtures
