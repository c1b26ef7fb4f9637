// The layout check of the HUD's text lines as the frame draws them on the current screen: the
// mission title, the three chat lines and the three system lines each inside the screen, none over
// another, and none over the other elements the single-player HUD draws (the map inside the HUD,
// the health bar with its label and number, the stance picture, the weapon name, icon and rounds
// read-out, the carried object and the room-takedown prompt). Run after the HUD has drawn the
// lines, with the HUD's fonts and layout loaded.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// One line per fault: "ELEMENT off the screen ..." or "ELEMENT over ELEMENT ...".
std::vector<std::string> hudFit_Faults();

}  // namespace fixtures
