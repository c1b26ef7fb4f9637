// Writer of "wingpos.def", the squad-order menu's position file: plain text lines of words, the one
// key "WINGMANMENU x y". Values are written as given (text), so hostile files come from it too.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct WingposFile {
    std::vector<std::string> lines;  // whole lines, written with CR LF ends
};

// "WINGMANMENU <x>, <y>".
std::string wingposLine(const std::string& x, const std::string& y);
std::string wingposText(const WingposFile& file);
// The sample mission's file: a comment and the menu at (24, 200).
WingposFile sampleWingpos();
// The squad-order menu's 22 texts of the "hud" section of the game text bank, as {key, text}.
std::vector<std::pair<std::string, std::string>> sampleWingMenuTexts();

}  // namespace fixtures
