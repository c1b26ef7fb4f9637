/*
 * Paints the icon's cells into one tall pixel array and wraps that array as a TGA file.
 */
#include "neticon_writer.h"

#include "image_fixtures.h"

namespace fixtures {

std::vector<uint32_t> netIconPixels(int side) {
    std::vector<uint32_t> pixels(size_t(side) * size_t(side) * kNetIconCells);
    for (int cell = 0; cell < kNetIconCells; ++cell)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool frame = x == 0 || y == 0 || x == side - 1 || y == side - 1;
                // Cells follow each other by whole rows: with side 16, cell 2, row 3 begins at
                // pixel (2 * 16 + 3) * 16 = 560.
                pixels[size_t(cell * side + y) * size_t(side) + size_t(x)] =
                    frame ? 0xFFFFFFFFu : kNetIconColours[cell];
            }
    return pixels;
}

std::vector<uint8_t> netIconPicture(int side) { return makeTgaArgb(side, side * kNetIconCells, netIconPixels(side)); }

}  // namespace fixtures
