// The sample data's menus: the menu text bank "game.bin", two fonts, button, check-box, arrow and
// window pictures, "CURSOR_1" and the three browser cursors, a menu sound bank and "kqvmenus.mnu"
// whose "Startup" screen has a title, buttons, a check box, a radio group, a text field and a
// slider. Later screens join the same file through menuSampleBlocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu_writer.h"

#include "pff_writer.h"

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
// The front end's data beside the menus: "nlist.kda" and the short (0.3 s) movies "prolog.BIK",
// "kqamri.BIK" and "kqamro.BIK".
bool sample_AddFrontEndData(const std::string& folder);
// "MisList.txt" (the sample mission as campaign 1 mission 1, a second campaign mission and an
// instant-action mission) and those missions, for the pack file.
void sample_AddCampaignMissions(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
