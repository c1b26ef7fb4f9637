// The sample data's pilot screen ("PilotSetup") and key-remapping screen ("KeyRemap") for
// "kqvmenus.mnu", their texts for "game.bin", and the key-binding files: "def_keys.bin" with the
// command table's default bindings and a "userdef.key" that moves two of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "menu_writer.h"

namespace fixtures {

std::vector<MenuFileBlock> pilotMenuBlocks();
// Entries of the "Menu" section, and the "Macros" section.
std::vector<std::pair<std::string, std::string>> pilotMenuTexts();
std::vector<std::pair<std::string, std::string>> pilotMacroTexts();
// Writes "def_keys.bin" and "userdef.key" from the arranged default command table.
bool sample_AddKeyFiles(const std::string& folder);

}  // namespace fixtures
