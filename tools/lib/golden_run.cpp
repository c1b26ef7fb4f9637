#include "golden_run.h"

#include "write_bytes.h"

namespace fixtures {

namespace {

constexpr uint32_t kGoldenForward = 152;
constexpr uint32_t kGoldenTurn = 167;

// Holds the forward key from tick `from` to tick `to`, each record carrying the time held so far.
void goldenWalk(Recording* r, int32_t from, int32_t to) {
    for (int32_t t = from; t <= to; ++t) r->commands.push_back({kGoldenForward, t, 0, 4 * 3 * (t - from + 1)});
}

}  // namespace

std::string goldenMenuScript() {
    return "# The sample mission from the main menu and back, for the golden runs (a played recording\n"
           "# ends the program at Post Menu; without one the menus come back and the script quits).\n"
           "screen Startup\n"
           "frames 5\n"
           "click 310 160\n"
           "screen SinglePlayer\n"
           "frames 5\n"
           "click 80 125\n"
           "frames 5\n"
           "answer\n"
           "click 420 455\n"
           "state Game Loop\n"
           "missionover\n"
           "frames 60\n"
           "key 13\n"
           "state Post Menu\n"
           "screen SinglePlayer\n"
           "frames 5\n"
           "quit\n";
}

Recording goldenWinRecording() {
    Recording r;
    r.playerName = "Golden";
    r.missionFile = "sample.bms";
    r.commands.push_back({kGoldenTurn, 5, 32768});  // turn about, away from the hurting patch
    goldenWalk(&r, 10, 40);                         // three metres away, then wait for the mission's end
    return r;
}

Recording goldenLoseRecording() {
    Recording r;
    r.playerName = "Golden";
    r.missionFile = "sample.bms";
    r.commands.push_back({kGoldenTurn, 5, 49152});  // a quarter turn to the right
    goldenWalk(&r, 10, 44);                         // onto the deadly patch, then stand on it
    return r;
}

bool sample_AddGoldenRuns(const std::string& dir) {
    const std::string script = goldenMenuScript();
    return writeBytes(dir + "/golden.txt", std::vector<uint8_t>(script.begin(), script.end())) &&
           writeRecording(dir + "/kqvrc900.rcf", goldenWinRecording()) &&
           writeRecording(dir + "/kqvrc901.rcf", goldenLoseRecording());
}

}  // namespace fixtures
