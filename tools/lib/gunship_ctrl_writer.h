// Writer of the gunship flight settings file "t4ctrl.cfg" for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One line: a key and its value as written (a comment line when the key begins with "//").
using GunshipCtrlLine = std::pair<std::string, std::string>;

// The text: "key value" a line, CR LF line ends.
std::string gunshipCtrlText(const std::vector<GunshipCtrlLine>& lines);
// Every key of the file with its built-in default in file terms, with a heading comment (the
// stored-only speed limits round to values near their built-in defaults).
std::vector<GunshipCtrlLine> gunshipCtrlDefaults();
// The sample data's file: the defaults with a quicker spin-up (4 s) and a lower medium hold (18).
std::vector<GunshipCtrlLine> sampleGunshipCtrl();
// Writes the text to a path; false when it cannot be written.
bool writeGunshipCtrl(const std::string& path, const std::vector<GunshipCtrlLine>& lines);

}  // namespace fixtures
