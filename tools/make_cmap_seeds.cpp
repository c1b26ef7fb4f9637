// Writes the seed corpus of the command map's fuzz targets: make_cmap_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "write_bytes.h"

namespace {

// The text target's input: the box as four signed 16-bit words, the skip, the flags, the text.
std::vector<uint8_t> cmapSeedText(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t skip, uint8_t flags,
                                  const std::string& text) {
    std::vector<uint8_t> out;
    for (int16_t v : {x1, y1, x2, y2}) {
        out.push_back(uint8_t(uint16_t(v) & 0xFF));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    out.push_back(skip);
    out.push_back(flags);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The screen target's input: one byte pair a frame.
std::vector<uint8_t> cmapSeedFrames(const std::vector<std::pair<uint8_t, uint8_t>>& frames) {
    std::vector<uint8_t> out;
    for (const auto& f : frames) {
        out.push_back(f.first);
        out.push_back(f.second);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cmap_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Map tab: move to the middle, place a waypoint, drag it, pan with the right button; then every
    // tab with a click in its rows and on its lists.
    const auto map = cmapSeedFrames({{0x40, 20},
                                     {7, 1},
                                     {1, 0},
                                     {3, 0},
                                     {0x40, 24},
                                     {1, 0},
                                     {0x48, 30},
                                     {3, 0},
                                     {2, 0},
                                     {0x50, 10},
                                     {3, 0},
                                     {5, 40}});
    const auto tabs = cmapSeedFrames({{4, 1},
                                      {0x60, 5},
                                      {1, 0},
                                      {3, 0},
                                      {4, 2},
                                      {1, 0},
                                      {4, 3},
                                      {1, 0},
                                      {3, 0},
                                      {4, 4},
                                      {4, 5},
                                      {0x70, 60},
                                      {1, 0},
                                      {1, 0},
                                      {3, 0},
                                      {6, 8}});
    const bool ok =
        fixtures::writeBytes(dir + "/cmap_text/wrapped",
                             cmapSeedText(64, 216, 608, 704, 0, 0, "A briefing {PLAYER} of two~lines\rand more")) &&
        fixtures::writeBytes(dir + "/cmap_text/settings",
                             cmapSeedText(704, 216, 960, 704, 2, 1, "CMAP_SETTINGS\r CMAP_SS_DM\r CMAP_SS_GAME x\r")) &&
        fixtures::writeBytes(dir + "/cmap_text/narrow", cmapSeedText(10, 10, 12, 40, 0, 2, "unbreakable {open")) &&
        fixtures::writeBytes(dir + "/cmap_screen/map", map) && fixtures::writeBytes(dir + "/cmap_screen/tabs", tabs);
    if (!ok) {
        std::fprintf(stderr, "make_cmap_seeds: %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
