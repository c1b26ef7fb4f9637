// The sample data's options screens ("Options" and its sound, mouse, video, controls and game
// screens, reached from "Startup") and the main menu's model picture: a hinged sample box lit by
// two script lights, its lid turning always and nodding after a click.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "menu_writer.h"
#include "pff_writer.h"

namespace fixtures {

std::vector<MenuFileBlock> menuOptionsBlocks();
// The options screens' texts for the "Menu" section: every control's label.
std::vector<std::pair<std::string, std::string>> optionMenuTexts();
// "MENUHINGE.3DI", the model of the main menu's picture.
void sample_AddMenuModel(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
