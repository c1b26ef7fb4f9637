#include "sample_rec.h"

namespace fixtures {

Recording sampleRecording() {
    Recording r;
    r.playerName = "Sample";
    r.missionFile = "sample.bms";
    for (int32_t t = 1; t <= 20; ++t) r.commands.push_back({152, t, 0, 4 * 3 * t});  // forward, held
    for (int32_t t = 21; t <= 30; ++t) r.commands.push_back({156, t, 0, 4 * 3 * (t - 20)});  // strafe left
    r.commands.push_back({170, 32, 0, 3});  // crouch
    r.commands.push_back({170, 40, 0, 3});  // again: stand
    r.commands.push_back({153, 45, 0, 12});  // jump
    r.commands.push_back({202, 50, 0, 3});   // the sidearm key
    return r;
}

bool sample_AddRecording(const std::string& dir) { return writeRecording(dir + "/kqvrc000.rcf", sampleRecording()); }

}  // namespace fixtures
