#include "sample_terrain_pictures.h"

#include <cmath>
#include <filesystem>

#include "image_fixtures.h"
#include "terrain_writer.h"
#include "textbank_writer.h"

namespace fixtures {

uint32_t sampleColour(int row, int col) {
    const int quadrant = ((row >> 9) & 1) + 2 * ((col >> 9) & 1);
    const bool odd = (((row >> 6) ^ (col >> 6)) & 1) != 0;
    switch (quadrant) {
    case 0: return odd ? 0xFF30A030u : 0xFF288828u;
    case 1: return odd ? 0xFF806040u : 0xFF705030u;
    case 2: return odd ? 0xFFC0B080u : 0xFFB0A070u;
    default: return odd ? 0xFF808080u : 0xFF707070u;
    }
}

std::vector<uint32_t> sampleColourMap() {
    std::vector<uint32_t> px(size_t(1024) * 1024);
    for (int r = 0; r < 1024; ++r)
        for (int c = 0; c < 1024; ++c) px[size_t(r) * 1024 + c] = sampleColour(r, c);
    return px;
}

namespace {

// A round mark, darkest and opaque in the middle, clear at the rim.
std::vector<uint32_t> scorch(int side, uint32_t rgb) {
    std::vector<uint32_t> px(size_t(side) * side);
    const float c = (side - 1) * 0.5f;
    for (int r = 0; r < side; ++r)
        for (int k = 0; k < side; ++k) {
            const float d = std::hypot(r - c, k - c) / (side * 0.5f);
            const uint32_t a = d >= 1.0f ? 0 : uint32_t((1.0f - d * d) * 255.0f);
            px[size_t(r) * side + k] = a << 24 | rgb;
        }
    return px;
}

}  // namespace

bool sample_AddTerrainPictures(const std::string& dir) {
    namespace fs = std::filesystem;
    auto at = [&dir](const char* name) { return (fs::path(dir) / name).string(); };
    // Detail map: mid-grey with a faint weave, so doubling it over the ground keeps the colours.
    std::vector<uint32_t> detail(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) detail[size_t(i)] = 0xFF808080u + ((((i >> 6) ^ i) & 1) ? 0x040404u : 0u);
    // Tile strip: two 64 x 64 cells side by side, a light slab and a dark one, opaque.
    std::vector<uint32_t> strip(128 * 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 128; ++c) strip[size_t(r) * 128 + c] = c < 64 ? 0xFFD0D0C0u : 0xFF404040u;
    // Map icon: 12 cells of 16 x 16, cell i a filled square of side i + 4 (alpha from the grey).
    std::vector<uint8_t> icon(16 * 192, 0);
    for (int cell = 0; cell < 12; ++cell)
        for (int r = 0; r < cell + 4; ++r)
            for (int c = 0; c < cell + 4; ++c) icon[size_t(cell * 16 + r) * 16 + c] = 255;
    return writeBytes(at("sample_c.tga"), makeTgaRle(1024, 1024, sampleColourMap())) &&
           writeBytes(at("sample_d.tga"), makeTgaArgb(64, 64, detail)) &&
           writeBytes(at("sample_t.tga"), makeTgaArgb(128, 64, strip)) &&
           writeBytes(at("trscrch1.tga"), makeTgaArgb(32, 32, scorch(32, 0x100804))) &&
           writeBytes(at("trscrch2.tga"), makeTgaArgb(32, 32, scorch(32, 0x080808))) &&
           writeBytes(at("trscrch3.tga"), makeTgaArgb(32, 32, scorch(32, 0x180C04))) &&
           writeBytes(at("qburn01.tga"), makeTgaArgb(32, 32, scorch(32, 0x000000))) &&
           writeBytes(at("t4mapicn.pcx"), buildGreyPcx24(16, 192, icon));
}

}  // namespace fixtures
