// The sample data's multiplayer screens: the start screen "Multiplayer" (connection type, search,
// found games with a scroll bar, join), the host screen "HostGame" (four option tabs, game type,
// missions, steppers, weapon availability, start), the lobby screen "Larkspan" with its page
// picture "LKBrowser", the lobby pages "startup.htm" and "join.htm", and "kqvovrly.mnu" with the
// in-game loadout screen, the pre-game screen "PreGame" that hosting and joining pass through.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bms_writer.h"
#include "menu_writer.h"

namespace fixtures {

// The blocks "kqvmenus.mnu" gains.
std::vector<MenuFileBlock> mpMenuBlocks();
// The menu strings of those screens (section "Menu").
std::vector<std::pair<std::string, std::string>> mpMenuTexts();
// The team game of the sample data ("sample_tdm.bms"): the sample mission's ground and objects
// without its events and soldiers, listed under team deathmatch and capture the flag.
BmsMission sampleTeamMission();
// Writes the lobby pages, "kqvovrly.mnu" and "sample_tdm.bms"; false with writeFailure() set when one cannot be written.
bool sample_AddMpMenus(const std::string& folder);

}  // namespace fixtures
