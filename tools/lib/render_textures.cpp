/*
 * Encodes small pictures in memory from the caller's pixels. The two PCX makers lay out raw scan
 * lines and pass them through pcxRunPairs to makePcx, while the DDS maker only splits pixels into
 * bytes. Pixel vectors must hold width x height values, since the PCX makers index them unchecked.
 * The last function computes five 16 x 16 pictures in one pass and appends them as pack entries.
 */
#include "render_textures.h"

#include "image_fixtures.h"

namespace fixtures {

std::vector<uint8_t> greyPalette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; ++i) p[size_t(i)] = uint8_t(i / 3);
    return p;
}

std::vector<uint8_t> makePcx8(int width, int height, const std::vector<uint8_t>& indices,
                              const std::vector<uint8_t>& palette) {
    const int pitch = (width + 1) & ~1;  // bytes per line are even
    std::vector<uint8_t> lines;
    // A width of 5 gives a pitch of 6, so each row ends in one zero byte outside the picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < pitch; ++x) lines.push_back(x < width ? indices[size_t(y) * width + x] : 0);
    return makePcx({8, 0, 0, width - 1, height - 1, 1, pitch, pcxRunPairs(lines), palette});
}

std::vector<uint8_t> makePcx24(int width, int height, const std::vector<uint32_t>& pixels) {
    const int pitch = (width + 1) & ~1;
    std::vector<uint8_t> lines;
    // Each row is a full red line, then green, then blue, each padded to the pitch; the pixel's
    // top byte is not used.
    for (int y = 0; y < height; ++y)
        for (int shift : {16, 8, 0})
            for (int x = 0; x < pitch; ++x)
                lines.push_back(x < width ? uint8_t(pixels[size_t(y) * width + x] >> shift) : 0);
    return makePcx({8, 0, 0, width - 1, height - 1, 3, pitch, pcxRunPairs(lines), {}});
}

std::vector<uint8_t> makeDdsArgb(int width, int height, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> payload;
    // Lowest byte first: 0xAARRGGBB is stored as blue, green, red, alpha.
    for (uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8) payload.push_back(uint8_t(p >> shift));
    return makeDds("", width, height, 1, payload);
}

void sample_AddRenderTextures(std::vector<PffWriterEntry>* entries) {
    const int n = 16;
    std::vector<uint32_t> crate, crateDds, soldier, soldierNormals;
    std::vector<uint8_t> heights;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            // The pattern adds 0 to 12 to each channel, at most 0xA67C4C, so no channel carries
            // into the next.
            crate.push_back(edge ? 0xFF5A3A1Au : 0xFF9A7040u + uint32_t((x ^ y) & 3) * 0x040404u);
            crateDds.push_back(edge ? 0xFF603C1Cu : 0xFFA07444u);
            // Inner heights run from 160 to 160 + 7 * 8 = 216, which fits a byte.
            heights.push_back(uint8_t(edge ? 40 : 160 + ((x + y) & 7) * 8));
            soldier.push_back(0x80000000u | uint32_t(60 + 4 * y) << 16 | uint32_t(80 + 2 * x) << 8 | 50u);
            soldierNormals.push_back(0xFF7F7FFFu);  // every normal straight out
        }
    entries->push_back({"crate.tga", makeTgaArgb(n, n, crate), false});
    entries->push_back({"crate.dds", makeDdsArgb(n, n, crateDds), false});
    entries->push_back({"crate_h.pcx", makePcx8(n, n, heights, greyPalette()), false});
    entries->push_back({"soldier.tga", makeTgaArgb(n, n, soldier), false});
    entries->push_back({"soldier.mdt", makeTgaArgb(n, n, soldierNormals), false});
}

}  // namespace fixtures
