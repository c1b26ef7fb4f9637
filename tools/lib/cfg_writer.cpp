/*
 * Produces settings text, either from a record through the program's own formatter or from raw
 * lines, and writes text to disk unchanged.
 */
#include "cfg_writer.h"

#include <cstdio>

#include "frontend/cfg.h"

namespace fixtures {

std::string settingsText(const GameSettings& settings) {
    const GameSettings saved = cfg_Settings;
    // cfg_FormatText takes no record, so the global is swapped for the call and restored before
    // the result is built.
    cfg_Settings = settings;
    static char text[16384];
    const int32_t length = cfg_FormatText(text, sizeof text);
    cfg_Settings = saved;
    return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

std::string settingsLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool writeSettings(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and a failed close also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
