/*
 * Converts between controls text and PilotLine records. The reader strips comments, checks for six
 * numbers a line and appends records in tick order; the writer prints the same six columns, so its
 * text reads back through the reader. A built-in flight supplies ready records.
 */
#include "pilot_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fixtures {

// Appends to `lines` without clearing it, and the lines accepted before a bad one stay there when
// it returns false.
bool pilot_ReadFile(const std::string& path, std::vector<PilotLine>* lines, std::string* problem) {
    std::ifstream in(path);
    if (!in) {
        *problem = path + ": cannot be opened";
        return false;
    }
    std::string text;
    int32_t number = 0, lastTick = 0;
    while (std::getline(in, text)) {
        ++number;
        const size_t hash = text.find('#');
        // A line that is all comment is left without words and skipped below, yet it still counts
        // in `number`, so a reported line matches the text.
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string w[6];
        int32_t count = 0;
        while (count < 6 && words >> w[count]) ++count;
        std::string extra;
        if (count == 0) continue;
        long long v[6];
        bool ok = count == 6 && !(words >> extra);
        for (int i = 0; ok && i < 6; ++i) {
            char* end = nullptr;
            // Base 0 takes decimal, 0x hexadecimal and, after a leading zero, octal: 010 reads as
            // 8.
            v[i] = std::strtoll(w[i].c_str(), &end, 0);
            ok = *end == 0 && v[i] >= -32768 && v[i] <= 0x7FFFFFFF;
        }
        // `lastTick` starts at 0, so a negative tick fails here; equal ticks pass.
        if (!ok || v[0] < lastTick || v[1] < 0 || v[1] > 15) {
            *problem = path + " line " + std::to_string(number) + ": not \"tick command pitch roll pedal toggles\"";
            return false;
        }
        PilotLine l;
        l.tick = lastTick = static_cast<int32_t>(v[0]);
        l.command = static_cast<uint32_t>(v[1]);
        // Inputs beyond 16 bits are clamped, not refused: 40000 becomes 32767.
        l.pitch = static_cast<int16_t>(std::max<long long>(-32768, std::min<long long>(v[2], 32767)));
        l.roll = static_cast<int16_t>(std::max<long long>(-32768, std::min<long long>(v[3], 32767)));
        l.pedal = static_cast<int16_t>(std::max<long long>(-32768, std::min<long long>(v[4], 32767)));
        // Only bits 4 to 7 survive: 0x13 is stored as 0x10.
        l.toggles = static_cast<uint32_t>(v[5]) & 0xF0u;
        lines->push_back(l);
    }
    return true;
}

std::string pilot_Text(const std::vector<PilotLine>& lines) {
    std::string text = "# tick command pitch roll pedal toggles\n";
    for (const PilotLine& l : lines) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %u %d %d %d 0x%X\n", l.tick, l.command, l.pitch, l.roll, l.pedal,
                      l.toggles);
        text += line;
    }
    return text;
}

std::vector<PilotLine> samplePilotLines() {
    PilotLine hold;  // the medium hold once the rotor is at full speed (4 s: 248 frames)
    hold.tick = 1000;
    hold.command = 14;
    PilotLine climb = hold;  // the high hold once in the air
    climb.tick = 1600;
    climb.command = 15;
    // Starts from zeros, not from `climb`, so it carries no collective command.
    PilotLine forward;  // nose down
    forward.tick = 2000;
    forward.pitch = -300;
    PilotLine turn;  // level again, pedal round
    turn.tick = 2400;
    turn.pedal = 300;
    PilotLine level;
    level.tick = 2800;
    PilotLine down;  // collective down: it sinks onto the ground and lands
    down.tick = 3000;
    down.command = 1;
    return {hold, climb, forward, turn, level, down};
}

}  // namespace fixtures
