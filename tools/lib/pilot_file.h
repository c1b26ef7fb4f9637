// The headless tools' pilot controls file: one line per change, "tick command pitch roll pedal
// toggles" ('#' starts a comment). From the line's tick on the pitch, roll and pedal inputs are held
// until the next line; the collective command (1-15) and the toggle bits (0x10 engine, 0x20 gear,
// 0x40 bay, 0x80 jettison) act once, on the first frame at or after the tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct PilotLine {
    int32_t tick = 0;
    uint32_t command = 0;
    int16_t pitch = 0, roll = 0, pedal = 0;
    uint32_t toggles = 0;
};

// Reads a controls file; false (with the line in `problem`) when a line is not six numbers or the
// ticks go backwards.
bool pilot_ReadFile(const std::string& path, std::vector<PilotLine>* lines, std::string* problem);
// The text of a controls file.
std::string pilot_Text(const std::vector<PilotLine>& lines);
// The sample flight: spin-up on the ground, a climb on the medium hold, forward flight, a turn and
// a landing.
std::vector<PilotLine> samplePilotLines();

}  // namespace fixtures
