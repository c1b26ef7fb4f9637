// The client's net-lag icon "neticon1.tga": four cells of equal height stacked top to bottom (cell
// 0 the quiet link, 1 the server asked us to resend, 2 we lost the server's packets, 3 both), each
// a filled square of its own colour inside a white frame, so a drawn cell shows by its pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

constexpr int kNetIconCells = 4;
// The fill colour (0xAARRGGBB) of each cell.
constexpr uint32_t kNetIconColours[kNetIconCells] = {0xFF20C020u, 0xFFE0E020u, 0xFFE02020u, 0xFFE020E0u};
// The picture's pixels, `side` wide and 4 x `side` high, top row first.
std::vector<uint32_t> netIconPixels(int side);
// The TGA file of those pixels.
std::vector<uint8_t> netIconPicture(int side = 16);

}  // namespace fixtures
