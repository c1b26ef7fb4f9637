#include "sample_rec.h"

namespace fixtures {

Recording sampleRecording() {
    Recording r;
    r.playerName = "Sample";
    r.missionFile = "sample.bms";
    // The player starts facing east, toward the crossing; the round is walked facing west, toward
    // the hut, the patches and the ladder.
    r.commands.push_back({167, 1, 32768});
    for (int32_t t = 1; t <= 20; ++t) r.commands.push_back({152, t, 0, 4 * 3 * t});          // forward, held
    for (int32_t t = 21; t <= 30; ++t) r.commands.push_back({156, t, 0, 4 * 3 * (t - 20)});  // strafe left
    r.commands.push_back({170, 32, 0, 3});                                                   // crouch
    r.commands.push_back({170, 40, 0, 3});                                                   // again: stand
    r.commands.push_back({153, 45, 0, 12});                                                  // jump
    r.commands.push_back({202, 50, 0, 3});                                                   // the sidearm key
    // The sample player's round: look up, turn toward the ladder, run onto it and climb, step off
    // backwards and turn about, go prone and crawl, stand, then swim once the water has risen
    // (world_run --water).
    for (int32_t t = 55; t <= 64; ++t) r.commands.push_back({155, t, 0, 4 * 3 * (t - 54)});  // look up
    r.commands.push_back({167, 66, 4988});  // turn left toward the ladder
    for (int32_t t = 70; t <= 200; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 69)});    // to the ladder, up
    for (int32_t t = 205; t <= 208; ++t) r.commands.push_back({151, t, 0, 4 * 3 * (t - 204)});  // step off
    r.commands.push_back({167, 215, 32768});                                                    // turn about
    r.commands.push_back({171, 225, 0, 3});                                                     // prone
    for (int32_t t = 230; t <= 285; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 229)});  // crawl
    r.commands.push_back({171, 295, 0, 3});                                                     // stand
    for (int32_t t = 315; t <= 380; ++t) r.commands.push_back({152, t, 0, 4 * 3 * (t - 314)});  // swim
    return r;
}

bool sample_AddRecording(const std::string& dir) { return writeRecording(dir + "/kqvrc000.rcf", sampleRecording()); }

}  // namespace fixtures
