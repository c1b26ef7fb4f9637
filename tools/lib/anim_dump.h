// The text report of the animation dump tool: a map's slot rings and rates, each update's root
// motion and events while one action plays, and the final bone matrices.
#pragma once

#include <cstdint>
#include <string>

namespace fixtures {

// Loads the map (through the file layer, which the caller has set up), binds a person to it,
// requests `action` and runs `updates` updates. Empty text when the registry cannot start.
std::string animDumpReport(const char* map, int32_t action, int32_t updates);

}  // namespace fixtures
