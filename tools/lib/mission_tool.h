// The start the headless mission tools share: a data folder's definitions and one mission loaded as
// a dedicated server (or a client) loads them, with the mission's first person as local player.
#pragma once

#include <cstdint>

#include "tool_folder.h"

namespace fixtures {

// Opens the folder, allocates the objects, reads the definitions and loads, binds and links the
// mission's objects (seeding the mission's random generators from seed). On failure prints
// "<tool>: ..." and returns false.
bool tool_LoadMission(ToolFolder& folder, const char* tool, const char* dir, const char* mission, uint32_t seed,
                      bool client);
// Frees the mission's objects and the object arrays.
void tool_UnloadMission();

}  // namespace fixtures
