// The sample data's menus: the menu text bank "game.bin", two fonts, button, check-box, arrow and
// window pictures, "CURSOR_1" and the three browser cursors, a menu sound bank and "kqvmenus.mnu"
// whose "Startup" screen has a title, buttons, a check box, a radio group, a text field and a
// slider. Later screens join the same file through menuSampleBlocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu_writer.h"

namespace fixtures {

// A strip of `cells` pictures of width x height each, stacked top to bottom, state by state:
// 0 normal, 1 hover, 2 pressed, 3 disabled (0xAARRGGBB, top row first).
std::vector<uint32_t> menuButtonStrip(int width, int height, int cells);
// The same strip as a 4-cell 8-bit PCX.
std::vector<uint8_t> menuButtonPcx(int width, int height);
// A cursor arrow of size x size pixels as a TGA.
std::vector<uint8_t> menuCursorTga(int size, uint32_t colour);

// The blocks of "kqvmenus.mnu".
std::vector<MenuFileBlock> menuSampleBlocks();
// Writes the menu files into the folder; false with writeFailure() set when one cannot be written.
bool sample_AddMenus(const std::string& folder);

}  // namespace fixtures
