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
    // The sample player's round: look up, run onto the ladder and climb, go prone and crawl,
    // stand, then swim once the water has risen (world_run --water).
    for (int32_t t = 55; t <= 64; ++t) r.commands.push_back({155, t, 0, 4 * 3 * (t - 54)});  // look up
    for (int32_t t = 70; t <= 150; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 69)});  // to the ladder
    r.commands.push_back({171, 170, 0, 3});  // prone
    for (int32_t t = 175; t <= 230; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 174)});  // crawl
    r.commands.push_back({171, 240, 0, 3});  // stand
    for (int32_t t = 260; t <= 300; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 259)});  // swim
    return r;
}

bool sample_AddRecording(const std::string& dir) { return writeRecording(dir + "/kqvrc000.rcf", sampleRecording()); }

}  // namespace fixtures
