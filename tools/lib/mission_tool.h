// The start the headless mission tools share: a data folder's definitions and one mission loaded as
// a dedicated server (or a client) loads them, with the mission's first person as local player.
#pragma once

#include <cstdint>
#include <string>

#include "tool_folder.h"

namespace fixtures {

// Opens the folder, allocates the objects, reads the definitions and loads, binds and links the
// mission's objects (seeding the mission's random generators from seed): as the program's mission
// start, the types in use are enabled, the objects take their definitions' models and are sized from
// them. On failure prints "<tool>: ..." and returns false.
bool tool_LoadMission(ToolFolder& folder, const char* tool, const char* dir, const char* mission, uint32_t seed,
                      bool client);
// Frees the mission's objects and the object arrays.
void tool_UnloadMission();

// Keeps the last line the action reader logs from now on, for tool_WeaponDefProblem.
void tool_WatchDefinitionErrors();
// Why reading "weapon.def" stopped with `result` (util_ReadTextFile's, non-zero): the file missing
// or empty, no memory, or the error the action reader logged last.
std::string tool_WeaponDefProblem(int32_t result);

}  // namespace fixtures
