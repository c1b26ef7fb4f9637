// The sample mission's dialogs: "sample.dlg" with two radio dialogs and their sound bank
// "sample.lwf" (short tones in the older bank form), loaded by the mission start.
#pragma once

#include <string>

namespace fixtures {

bool sample_AddDialogs(const std::string& folder);

}  // namespace fixtures
