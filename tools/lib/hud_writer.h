// Writers of the HUD's definition files "hudpos.def" (layout) and "hudfx.def" (model names), plain
// or scrambled with the HUD files' seed, for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One definition line: the key and its values as written.
struct HudDefLine {
    std::string key;
    std::vector<std::string> values;
};

// The text of a definition file (CR LF line ends), one line each.
std::string hudDefText(const std::vector<HudDefLine>& lines);
// The file's bytes: plain, or scrambled with the HUD files' seed.
std::vector<uint8_t> hudDefFile(const std::vector<HudDefLine>& lines, bool scrambled);

// A "hudpos.def" using every key the HUD knows (positions on the 1024x768 canvas), the 23 declutter
// groups shown at levels 0 and 1 (the spin map, the crosshair, the weapon group and the damage bar at
// every level). With `hostile`, lines the reader must refuse or survive follow: stance and state-plate
// indices out of range, over-long names, short declutter lines, huge and non-numeric values.
std::vector<HudDefLine> hudPosLines(bool hostile);
// A "hudfx.def" naming the HUD model and the eight powerup models; `hostile` adds an over-long name
// and unknown slots.
std::vector<HudDefLine> hudFxLines(bool hostile);

// The cells of the map icon atlas "TSDicon.tga".
constexpr int kHudIconCells = 19;
// Every picture the HUD loads by name or through "hudpos.def" (the eight named pictures, the five
// stances and eight state plates of hudPosLines, the horizon pair), the icon atlas
// (19 square cells of 16), the waypoint indicator (3 cells), "MFD1.PCX" (32 x 32), the command
// map's seven widget strips (4 cells) and the sample mission's map picture "sample_cmap.tga", as
// (name, bytes). Single pictures are outlines (but the compass ring, below), cells greys of their own number.
std::vector<std::pair<std::string, std::vector<uint8_t>>> hudPictureFiles();
// The compass ring over the map inside the HUD ("tavpring.tga"), side x side: a white ring just
// outside the map's circle with a mark at the top (north), clear everywhere else, out to the edges,
// since the map turns the picture and the corners of the square it lands on read past its edges.
std::vector<uint32_t> hudCompassRingPixels(int side);
// The sample data's HUD files ("hudpos.def", "hudfx.def", scrambled, and every picture above) as
// pack entries (name, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> sampleHudDefs();

}  // namespace fixtures
