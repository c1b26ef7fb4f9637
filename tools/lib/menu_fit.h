// The layout check of the menus as they are shown: every shown window inside the menus' 800 x 600
// layout, every button, text and scroll bar of it inside the window's frame, no two buttons of a
// window on one spot, every label within its button and every one-line text within its box, and no text that stands for a missing one
// ("??KEY??"). Run after the screen has been drawn at least twice (buttons lay themselves out as
// they are first drawn).
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// One line per fault: "window NAME ...", "button NAME ...", "text NAME ...", "scroll NAME ...".
std::vector<std::string> menuFit_Faults();

}  // namespace fixtures
