/*
 * Builds in memory the contents of a small position file, and a table of key and text pairs for
 * the menu that file places. sampleWingpos fills a WingposFile, taking its position line from
 * wingposLine, and wingposText joins the lines into the text to store. Nothing here opens a file
 * or keeps state, so a caller has to write the result itself.
 */
#include "wingpos_writer.h"

namespace fixtures {

// Both values are pasted in unchecked: "24" and "200" give "WINGMANMENU 24, 200", and words that
// are not numbers go through the same way.
std::string wingposLine(const std::string& x, const std::string& y) { return "WINGMANMENU " + x + ", " + y; }

std::string wingposText(const WingposFile& file) {
    std::string out;
    // The last line gets its CR LF too, and a file without lines gives an empty string.
    for (const std::string& l : file.lines) out += l + "\r\n";
    return out;
}

WingposFile sampleWingpos() {
    WingposFile f;
    f.lines = {"// squad-order menu corner on the 1024 x 768 canvas", wingposLine("24", "200")};
    return f;
}

std::vector<std::pair<std::string, std::string>> sampleWingMenuTexts() {
    return {{"wm_title", "Squad Orders"},
            {"wm_flashbang", "Throw flashbang"},
            {"wm_frag", "Throw frag grenade"},
            {"wm_guard", "Hold position"},
            {"wm_regroup", "Regroup"},
            {"wm_f2guard", "Fireteam 2 hold position"},
            {"wm_f2regroup", "Fireteam 2 regroup"},
            {"wm_takedown", "Clear the room"},
            {"wm_formation", "Formation"},
            {"wm_wedge", "Wedge"},
            {"wm_abreast", "Abreast"},
            {"wm_line", "Line"},
            {"wm_echelon_left", "Echelon left"},
            {"wm_echelon_right", "Echelon right"},
            {"wm_spacing", "Spacing"},
            {"wm_2_meters", "2 metres"},
            {"wm_5_meters", "5 metres"},
            {"wm_10_meters", "10 metres"},
            {"wm_hold_fire", "Hold fire"},
            {"wm_fire_at_will", "Fire at will"},
            {"wm_f2hold_fire", "Fireteam 2 hold fire"},
            {"wm_f2fire_at_will", "Fireteam 2 fire at will"}};
}

}  // namespace fixtures
