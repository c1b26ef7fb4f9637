#include "sample_screens.h"

#include <cstdint>
#include <vector>

#include "font_writer.h"
#include "gfx/font.h"
#include "image_fixtures.h"
#include "render_textures.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

// A 64 x 48 picture: a vertical ramp of `base` with a lighter band across the middle.
std::vector<uint32_t> screenPicture(uint32_t base) {
    std::vector<uint32_t> px(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t shade = uint32_t(y * 2);
            px[size_t(y) * 64 + x] =
                (base + (shade << 16) + (shade << 8) + shade + (y >= 20 && y < 28 ? 0x202020 : 0)) & 0xFFFFFF;
        }
    return px;
}

// A 16 x 16 border picture of 4 x 4 cells: grey frame cells, a dark centre, red title cells.
std::vector<uint32_t> borderPicture() {
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int cx = x / 4, cy = y / 4;
            px[size_t(y) * 16 + x] = cy == 3 ? 0xFFA02020 : (cx == 1 && cy == 1) ? 0xC0202830 : 0xFF9090A0;
        }
    return px;
}

// The arrow: a white triangle on a clear ground.
std::vector<uint32_t> arrowPicture() {
    std::vector<uint32_t> px(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x <= y / 2 + y / 4 && x < 16; ++x) px[size_t(y) * 16 + x] = 0xFFFFFFFF;
    return px;
}

// The monogram laid dimmed into the middle of every box: two grey chevrons on a clear ground,
// 32 x 16, so the box's inside shows through all round them.
std::vector<uint32_t> monogramPicture() {
    std::vector<uint32_t> px(32 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int fromTip = (y - 2) - (x < 16 ? 15 - x : x - 16) / 2;  // rows below each chevron's line
            if ((fromTip >= 0 && fromTip < 2) || (fromTip >= 5 && fromTip < 7)) px[size_t(y) * 32 + x] = 0xFF8090A0;
        }
    return px;
}

}  // namespace

bool sample_AddMissionScreens(const std::string& folder) {
    const std::string d = folder + "/";
    bool ok = writeBytes(d + "loadscrn.pcx", makePcx24(64, 48, screenPicture(0x102040))) &&
              writeBytes(d + "sample.pcx", makePcx24(64, 48, screenPicture(0x203010))) &&
              // The campaign missions' own loading pictures, each of which waits for a key.
              writeBytes(d + "camp12.pcx", makePcx24(64, 48, screenPicture(0x302010))) &&
              writeBytes(d + "gunship.pcx", makePcx24(64, 48, screenPicture(0x102030))) &&
              writeBytes(d + "village.pcx", makePcx24(64, 48, screenPicture(0x203020))) &&
              writeBytes(d + "village_n.pcx", makePcx24(64, 48, screenPicture(0x101020))) &&
              writeBytes(d + "mnurelod.pcx", makePcx24(64, 48, screenPicture(0x301010))) &&
              writeBytes(d + "newarow1.tga", makeTgaArgb(16, 16, arrowPicture())) &&
              writeBytes(d + "border.tga", makeTgaArgb(16, 16, borderPicture())) &&
              writeBytes(d + "boxtile.tga", makeTgaArgb(2, 2, std::vector<uint32_t>(4, 0xFF808080))) &&
              writeBytes(d + "monogram.tga", makeTgaArgb(32, 16, monogramPicture()));
    const struct {
        const char* name;
        int width, height;
    } fonts[] = {{"Arial12b.fnt", 6, 10}, {"Arial14n.fnt", 7, 12},  {"Arial14b.fnt", 7, 12},  {"Arial16n.fnt", 8, 14},
                 {"Arial16b.fnt", 8, 14}, {"Impac22b.fnt", 11, 18}, {"Impac38b.fnt", 18, 30}, {"Arials18.fnt", 8, 14},
                 {"Arial22.fnt", 11, 18}, {"arial12.fnt", 6, 10}};
    for (const auto& f : fonts) ok = ok && writeBytes(d + f.name, makeFont(letterFont(f.width, f.height)));
    return ok;
}

}  // namespace fixtures
