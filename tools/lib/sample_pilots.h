// The sample data's pilot screen ("PilotSetup") and key-remapping screen ("KeyRemap") for
// "kqvmenus.mnu", their texts for "game.bin", and the key-binding files: "def_keys.bin" with the
// command table's default bindings and a "userdef.key" that moves two of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "menu_writer.h"
#include "pilot_writer.h"

namespace fixtures {

std::vector<MenuFileBlock> pilotMenuBlocks();
// The statistics fields the pilot screen labels: the campaign column fills its first six, the
// networked games' column all eleven. Field N's label is the text "PILOT_STAT_N" ("PILOT_STAT_NMP"),
// drawn by "tPilotsStatLabelN" ("tPilotsStatLabelNmp") just before the field.
constexpr int kPilotStatLabelsSp = 6;
constexpr int kPilotStatLabelsMp = 11;
// Entries of the "Menu" section, and the "Macros" section.
std::vector<std::pair<std::string, std::string>> pilotMenuTexts();
std::vector<std::pair<std::string, std::string>> pilotMacroTexts();
// Writes "def_keys.bin" and "userdef.key" from the arranged default command table.
bool sample_AddKeyFiles(const std::string& folder);

// The five records of the sample's "kqvplr.sav", each holding the program's defaults (macros from
// the sample's texts, the built-in weapon lists, the default bindings): record 0 the default pilot
// "Recruit"; record 1 "Medic", a medic on hard with auto cry, its own face and a single-player list
// of the sample's weapons; records 2 to 4 unnamed ("Empty"). The command table must be loaded.
std::vector<PilotFixture> samplePilots();
// Writes "kqvplr.sav" with the two pilots, marked as set up.
bool sample_AddPilots(const std::string& folder);

}  // namespace fixtures
