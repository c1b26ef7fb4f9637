// Writers of the gunship's plain-text files for tests, fuzz seeds and the sample data: the ".ldo"
// loadout ("<station> <weapon>" a line, or "WPN_20MM <rounds>") and the arming point's menu layout
// "farppos.def" ("<key> <values...>" a line).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using LdoLine = std::pair<std::string, std::string>;
// The text: one line each, CR LF line ends (a line whose second word is empty holds one word).
std::string ldoText(const std::vector<LdoLine>& lines);
bool writeLdo(const std::string& path, const std::vector<LdoLine>& lines);
// The sample data's loadout: the cannon, Hydras on the bay and the inner stub-wing racks, Stingers
// and Hellfires outside.
std::vector<LdoLine> sampleLdo();

// One "farppos.def" line: the key and its values as written.
using FarpPosLine = std::pair<std::string, std::vector<std::string>>;
std::string farpPosText(const std::vector<FarpPosLine>& lines);
bool writeFarpPos(const std::string& path, const std::vector<FarpPosLine>& lines);
// The sample layout: a 512 x 384 menu at (256, 192) over a 256 x 192 background, with the nine
// pieces "farpbg.tga" .. "farpwing.tga".
std::vector<FarpPosLine> sampleFarpPos();
// The nine picture names of the sample layout, piece 0 first.
std::vector<std::string> sampleFarpPieces();

}  // namespace fixtures
