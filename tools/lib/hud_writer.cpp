/*
 * Builds the HUD's definition files and the pictures they name as bytes in memory. Line builders
 * return keys with their values, which are joined into text and scrambled on request; picture
 * builders paint 32-bit ARGB arrays that the image writers turn into files. The two halves meet
 * only through file names: the stance, plate and horizon names in the layout lines are spelled
 * again in the picture list, so a rename has to be made in both places. sampleHudDefs combines the
 * valid lines and the pictures into one set of pack entries.
 */
#include "hud_writer.h"

#include <algorithm>
#include <cmath>

#include "hud/hud_state.h"  // links nothing: constants and key names only
#include "image_fixtures.h"
#include "render_textures.h"
#include "textbank_writer.h"

namespace fixtures {

// Each line is the key followed by its values, one space before each, as in "HUDWIPX 800 742".
// Nothing is quoted or escaped, so a value containing a space would read as two.
std::string hudDefText(const std::vector<HudDefLine>& lines) {
    std::string text = "; HUD definitions\r\n";
    for (const HudDefLine& l : lines) {
        text += l.key;
        for (const std::string& v : l.values) text += " " + v;
        text += "\r\n";
    }
    return text;
}

std::vector<uint8_t> hudDefFile(const std::vector<HudDefLine>& lines, bool scrambled) {
    const std::string text = hudDefText(lines);
    // Scrambling runs over the finished text, comment line included, so both forms carry the same
    // definitions.
    if (scrambled) return scrambleText(text, kHudFileSeed);
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

HudDefLine hudLine(const std::string& key, std::vector<std::string> values) { return {key, std::move(values)}; }

}  // namespace

// The hostile lines come after the complete valid set, so a reader meets them with good values
// already given for the keys they repeat.
std::vector<HudDefLine> hudPosLines(bool hostile) {
    std::vector<HudDefLine> l = {
        hudLine("HUDSPINMAPX1", {"844"}), hudLine("HUDSPINMAPY1", {"20"}), hudLine("HUDSPINMAPX2", {"1004"}),
        hudLine("HUDSPINMAPY2", {"180"}), hudLine("HUDWIPX", {"800", "742"}), hudLine("AMMOCOUNTX", {"960"}),
        hudLine("AMMOCOUNTY", {"700"}), hudLine("HUDTIMECLOCK", {"20", "40"}), hudLine("HUDWPDX", {"1004"}),
        hudLine("HUDWPDY", {"200"}), hudLine("HUDTITLEX", {"1004"}), hudLine("HUDTITLEY", {"2"}),
        hudLine("HUDPINGX", {"20"}), hudLine("HUDPINGY", {"60"}), hudLine("HUDPINGRIGHT", {"0"}),
        hudLine("mapcoords", {"1004", "186"}), hudLine("HUDCLIPDX", {"0"}), hudLine("HUDCLIPDY", {"0"}),
        hudLine("HUDWPNICON", {"880", "660"}),
        // The message lines stand right of the stance picture and
        // above the health and power bars.
        hudLine("HUDCHATTEXT", {"240", "560"}), hudLine("HUDSYSTEXT", {"240", "620"}),
        hudLine("HUDSTANCEPOS", {"20", "600"}), hudLine("cargopos", {"200", "690"}),
        hudLine("roomtkpos", {"480", "470"}), hudLine("roomtktxtpos", {"480", "510"}),
        hudLine("HUDSCOPERANGEXY", {"600", "400"}), hudLine("HUDSCOPEZEROXY", {"600", "420"}),
        hudLine("HUDSCOPEMAGXY", {"600", "440"}), hudLine("HUDBINOCSRANGEXY", {"600", "400"}),
        hudLine("HUDTEAMXY", {"20", "80"}), hudLine("HUDHLTHX", {"20"}), hudLine("HUDHLTHY", {"720"}),
        hudLine("HUDHLTHXS", {"200"}), hudLine("HUDHLTHYS", {"14"}), hudLine("HUDPWRX", {"20"}),
        hudLine("HUDPWRY", {"690"}), hudLine("HUDPWRXS", {"200"}), hudLine("HUDPWRYS", {"8"}),
        hudLine("basealphavalue", {"50"}), hudLine("highalphavalue", {"100"}), hudLine("alphafadetime", {"0.5"}),
        hudLine("stancecolor_good", {"0", "255", "0"}), hudLine("stancecolor_middle", {"255", "255", "0"}),
        hudLine("stancecolor_bad", {"255", "0", "0"}), hudLine("AHZFRONT", {"ahzfrnt.tga"}),
        hudLine("AHZBACK", {"ahzback.tga"})};
    const char* stances[kHudStances] = {"stand.tga", "crouch.tga", "prone.tga", "guard.tga", "ride.tga"};
    // The index goes first and the picture name last; the order of the names above decides which
    // index each picture gets.
    for (int i = 0; i < kHudStances; ++i) l.push_back(hudLine("HUDSTANCE", {std::to_string(i), "0", "0", stances[i]}));
    // Plates stand 40 canvas units apart: plate 0 at x = 10, plate 1 at 50, plate 7 at 290. Their
    // pictures are 32 wide, which leaves a gap of 8.
    for (int i = 0; i < kHudStatePlates; ++i)
        l.push_back(hudLine("Stateplate", {std::to_string(i), std::to_string(10 + 40 * i), "740",
                                           "plate" + std::to_string(i) + ".tga"}));
    for (int g = 0; g < kHudDeclutterGroups; ++g) {
        // The four values are one switch per declutter level. The first two are always on, and the
        // last two only for the groups named here.
        const bool always = g == HDG_SPINMAP || g == HDG_XHAIRS || g == HDG_WPNGRP || g == HDG_DMGBAR;
        l.push_back(hudLine(std::string("HUDDECLUT_") + kHudDeclutterNames[g],
                            {"1", "1", always ? "1" : "0", always ? "1" : "0"}));
    }
    // The keys the HUD only keeps.
    int n = 0;
// Expands to one line for each stored key, with as many values as the key takes. The counter n
// runs on across keys, so neighbouring values differ: a first key of three values gets 100, 101,
// 102 and the next starts at 103. After 149 the values return to 100.
#define HUD_WRITER_STORED(ident, text, count)                                            \
    {                                                                                    \
        std::vector<std::string> v;                                                      \
        for (int i = 0; i < (count); ++i) v.push_back(std::to_string(100 + (n++ % 50))); \
        l.push_back(hudLine(text, v));                                                   \
    }
    HUD_STORED_KEYS(HUD_WRITER_STORED)
#undef HUD_WRITER_STORED
    if (hostile) {
        // Stance indices run from 0 to 4, so 5 is the first one past the end and -1 the first
        // below it.
        l.push_back(hudLine("HUDSTANCE", {"5", "1", "1", "bad.tga"}));
        l.push_back(hudLine("HUDSTANCE", {"-1", "1", "1", "bad.tga"}));
        l.push_back(hudLine("Stateplate", {"8", "1", "1", "bad.tga"}));
        // The index is valid here, so only the length of the name is wrong.
        l.push_back(hudLine("HUDSTANCE", {"0", "1", "1", "waytoolongname.tga"}));
        l.push_back(hudLine("AHZFRONT", {"muchtoolongname.tga"}));
        // One value where the group lines above have four; the next line has all four but names an
        // unknown group.
        l.push_back(hudLine("HUDDECLUT_CLOCK", {"1"}));
        l.push_back(hudLine("HUDDECLUT_NOSUCHGROUP", {"1", "1", "1", "1"}));
        // Finite as a double but far outside the range of int32_t, the type the layout values are
        // held in; the next line does the same on the negative side.
        l.push_back(hudLine("HUDHLTHXS", {"1e300"}));
        l.push_back(hudLine("HUDHLTHYS", {"-1e300"}));
        l.push_back(hudLine("AMMOCOUNTX", {"nan"}));
        l.push_back(hudLine("basealphavalue", {"zz"}));
        // A key with no values at all, so a reader cannot count on even the index being there.
        l.push_back(hudLine("HUDSTANCE", {}));
        l.push_back(hudLine("unknownkey", {"1", "2"}));
    }
    return l;
}

// Valid powerup slots are numbered from 1 to 8. The hostile lines try 9 and 0, just outside both
// ends, then an over-long name in a valid slot and a key without a value.
std::vector<HudDefLine> hudFxLines(bool hostile) {
    std::vector<HudDefLine> l = {hudLine("3DIHud", {"hud"})};
    for (int i = 1; i <= 8; ++i) l.push_back(hudLine("3DIPower" + std::to_string(i), {"invul"}));
    if (hostile) {
        l.push_back(hudLine("3DIPower9", {"nine"}));
        l.push_back(hudLine("3DIPower0", {"zero"}));
        l.push_back(hudLine("3DIPower1", {"averyveryverylongname"}));
        l.push_back(hudLine("3DIHud", {}));
    }
    return l;
}

namespace {

// A square w x h picture: an outline ring of the colour around a clear middle, so it shows where
// it lands and how big it is.
std::vector<uint32_t> hudOutlinePixels(int w, int h, uint32_t color) {
    // Pixels start as 0, which is fully transparent, and only those within two pixels of an edge
    // are coloured.
    std::vector<uint32_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) px[size_t(y) * w + x] = color;
    return px;
}

// A strip of `cells` square cells of side `side`: cell k is filled with a grey of its own number,
// opaque, so a drawn cell can be told from its neighbours.
std::vector<uint32_t> hudCellPixels(int side, int cells) {
    // Cells are stacked from top to bottom, each filling side * side consecutive pixels, so the
    // picture is one cell wide.
    std::vector<uint32_t> px(size_t(side) * side * cells);
    for (int k = 0; k < cells; ++k) {
        // Greys climb in steps of 11 from 40: cell 0 is 40 and cell 18, the last of the icon
        // atlas, is 238. From cell 20 on the mask would wrap the value round to dark greys again.
        const uint32_t grey = uint32_t(40 + k * 11) & 0xff;
        for (size_t i = 0; i < size_t(side) * side; ++i)
            px[size_t(k) * side * side + i] = 0xff000000u | grey << 16 | grey << 8 | grey;
    }
    return px;
}

}  // namespace

std::vector<uint32_t> hudCompassRingPixels(int side) {
    std::vector<uint32_t> px(size_t(side) * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The square's corners land at 0.45 of the picture from its centre, the map's circle at
            // 0.36: the ring lies between 0.36 and 0.41, the north mark inside it to 0.30.
            // Coverage falls off over one pixel at every edge, so the ring stays round when scaled.
            const double dx = (x + 0.5) / side - 0.5, dy = (y + 0.5) / side - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy), pixel = 1.0 / side;
            // Coverage of a band: the distance to its nearer edge in pixels plus one half, clamped
            // to 0-1. A pixel centred on the edge gets 0.5, one half a pixel inside gets 1, and
            // one half a pixel outside gets 0.
            const auto inside = [pixel](double from, double v, double to) {
                return std::clamp(std::min(v - from, to - v) / pixel + 0.5, 0.0, 1.0);
            };
            const double ring = inside(0.36, d, 0.41);
            // The mark is an upright bar 0.06 wide, kept to the upper half by dy < 0, since rows
            // count downwards. Its outer end shares the ring's radius of 0.41, so the two join
            // without a step.
            const double north = dy < 0 ? std::min(inside(-0.03, dx, 0.03), inside(0.30, d, 0.41)) : 0.0;
            // Taking the larger coverage instead of the sum keeps alpha within 255 where the mark
            // crosses the ring.
            const auto alpha = uint32_t(std::lround(255.0 * std::max(ring, north)));
            if (alpha) px[size_t(y) * side + x] = alpha << 24 | 0xffffffu;
        }
    return px;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> hudPictureFiles() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const auto tga = [&](const std::string& name, int w, int h, uint32_t color) {
        files.push_back({name, makeTgaArgb(w, h, hudOutlinePixels(w, h, color))});
    };
    for (int i = 0; i < kHudPictures; ++i) {
        if (i == HUDPIC_COMPASS)
            files.push_back({kHudPictureFiles[i], makeTgaArgb(128, 128, hudCompassRingPixels(128))});
        else tga(kHudPictureFiles[i], 32, 32, 0xffffffffu);
    }
    // These names must match the stances in hudPosLines, just as the plate and horizon names below
    // must match their lines there.
    for (const char* s : {"stand.tga", "crouch.tga", "prone.tga", "guard.tga", "ride.tga"}) tga(s, 16, 32, 0xffffffffu);
    for (int i = 0; i < kHudStatePlates; ++i) tga("plate" + std::to_string(i) + ".tga", 32, 16, 0xffffffffu);
    tga("ahzfrnt.tga", 64, 64, 0xffffffffu);
    tga("ahzback.tga", 128, 128, 0xff808080u);
    files.push_back({"TSDicon.tga", makeTgaArgb(16, 16 * kHudIconCells, hudCellPixels(16, kHudIconCells))});
    files.push_back({"WPIndctr.tga", makeTgaArgb(16, 16 * 3, hudCellPixels(16, 3))});
    std::vector<uint8_t> mfd(32 * 32);
    // Multiplying by 7 and keeping the low byte visits all 256 palette indices once in every 256
    // pixels, which is eight rows.
    for (size_t i = 0; i < mfd.size(); ++i) mfd[i] = uint8_t(i * 7);
    files.push_back({"MFD1.PCX", makePcx8(32, 32, mfd, greyPalette())});
    // The command map's widget strips (four 16 x 16 frames: off, on, hovered off, hovered on) and
    // the sample mission's map picture, a green and brown ramp of 64 x 64.
    for (const char* name : {"cmap_up.tga", "cmap_dn.tga", "cmap_tool.tga", "cmap_alt.tga", "cmap_ctr.tga",
                             "cmap_rcv.tga", "cmap_chat.tga"})
        files.push_back({name, makeTgaArgb(16, 64, hudCellPixels(16, 4))});
    std::vector<uint32_t> map(64 * 64);
    // Red grows to the right and green downwards while blue stays fixed, so the corners run from
    // 0xff406030 to 0xff7f9f30 and a flipped or turned map shows.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) map[y * 64 + x] = 0xff000000u | (0x40u + x) << 16 | (0x60u + y) << 8 | 0x30u;
    files.push_back({"sample_cmap.tga", makeTgaArgb(64, 64, map)});
    return files;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> sampleHudDefs() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"hudpos.def", hudDefFile(hudPosLines(false), true)}, {"hudfx.def", hudDefFile(hudFxLines(false), true)}};
    // The loop keeps the returned list alive until it ends, so the entries can be moved out of it
    // instead of copied.
    for (auto& f : hudPictureFiles()) files.push_back(std::move(f));
    return files;
}

}  // namespace fixtures
