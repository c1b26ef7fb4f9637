// Writer of the settings file "kqv.cfg": from a settings record (the program's own layout) or from
// raw lines, each ended with CR LF.
#pragma once

#include <string>
#include <vector>

struct GameSettings;

namespace fixtures {

// The file's text for the record (the current system-record device number and gamma included).
std::string settingsText(const GameSettings& settings);
// The lines joined with CR LF, the last one ended too.
std::string settingsLines(const std::vector<std::string>& lines);
bool writeSettings(const std::string& path, const std::string& text);

}  // namespace fixtures
