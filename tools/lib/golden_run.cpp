#include "golden_run.h"

#include <algorithm>
#include <cstdlib>

#include "write_bytes.h"

namespace fixtures {

namespace {

constexpr uint32_t kGoldenForward = 152;
constexpr uint32_t kGoldenBack = 151;
constexpr uint32_t kGoldenStrafeLeft = 156;
constexpr uint32_t kGoldenTurn = 167;
constexpr uint32_t kGoldenFire = 149;
constexpr uint32_t kGoldenLookDown = 154;
constexpr uint32_t kGoldenReload = 210;

// Holds the forward key from tick `from` to tick `to`, each record carrying the time held so far.
void goldenWalk(Recording* r, int32_t from, int32_t to) {
    for (int32_t t = from; t <= to; ++t) r->commands.push_back({kGoldenForward, t, 0, 4 * 3 * (t - from + 1)});
}

// The village's won run, in yaw units (a turn is 65536; 0 faces east, 16384 north): each turn is
// given as the change from the facing the run has reached, so the run keeps its own facing.
struct GoldenVillageRun {
    Recording r;
    int32_t yaw = 0;  // the village's player starts facing east

    void turn(int32_t tick, int32_t by) {
        r.commands.push_back({kGoldenTurn, tick, by});
        yaw = (yaw + by) & 0xFFFF;
    }
    void face(int32_t tick, int32_t to) {
        int32_t by = (to - yaw) & 0xFFFF;
        if (by > 32768) by -= 65536;
        turn(tick, by);
    }
    // Bursts of `burst` ticks `pause` apart up to tick `to`, the aim swept a degree every four ticks
    // up to `sweep` degrees either side, a fresh magazine after every `reloadEvery` bursts.
    void bursts(int32_t from, int32_t to, int32_t burst, int32_t pause, int32_t sweep, int32_t reloadEvery) {
        int32_t at = 0, way = 1, count = 0;
        for (int32_t t = from; t <= to; t += burst + pause) {
            for (int32_t u = t; u < t + burst && u <= to; ++u) {
                r.commands.push_back({kGoldenFire, u, 0, 12 * (u - t + 1)});
                if (u % 4 != 0) continue;
                if (std::abs(at + way) > sweep) way = -way;
                at += way;
                turn(u, 182 * way);
            }
            if (++count % reloadEvery == 0) r.commands.push_back({kGoldenReload, t + burst, 0, 3});
        }
    }
};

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
    r.commands.push_back({kGoldenLookDown, 460, 0, 1});
    // Bursts at the squad holding the crossing, the aim swept a degree every four ticks across
    // five degrees either side, a fresh magazine after each burst.
    constexpr int32_t kFrom = 470, kTo = 1600, kBurst = 90, kPause = 50, kStep = 182, kSweep = 5;
    int32_t sweep = 0, way = 1;
    for (int32_t t = kFrom; t <= kTo; t += kBurst + kPause) {
        for (int32_t u = t; u < t + kBurst && u <= kTo; ++u) {
            r.commands.push_back({kGoldenFire, u, 0, 12 * (u - t + 1)});
            if (u % 4 != 0) continue;
            if (std::abs(sweep + way) > kSweep) way = -way;
            sweep += way;
            r.commands.push_back({kGoldenTurn, u, kStep * way});
        }
        r.commands.push_back({kGoldenReload, t + kBurst, 0, 3});
    }
    goldenWalk(&r, kTo + kPause + 20, kTo + kPause + 620);  // east into the crossing
    std::stable_sort(r.commands.begin(), r.commands.end(),
                     [](const RecCommand& a, const RecCommand& b) { return a.tick < b.tick; });
    return r;
}

std::string goldenVillageMenuScript() {
    std::string s = goldenMenuScript();
    // The campaign chooser's next button twice, on to the village's campaign, before its first row.
    const std::string row = "click 80 125\n";
    s.replace(s.find(row), row.size(), "click 80 75\nframes 5\nclick 80 75\nframes 5\n" + row);
    return "# The village mission from the main menu, for its golden runs.\n" + s;
}

Recording goldenLoseRecording(const char* mission) {
    Recording r;
    r.playerName = "Golden";
    r.missionFile = mission;
    // A quarter turn to the north, left from the start facing east.
    r.commands.push_back({kGoldenTurn, 5, 16384});
    goldenWalk(&r, 10, 44);  // onto the deadly patch, then stand on it
    return r;
}

Recording goldenVillageWinRecording() {
    GoldenVillageRun v;
    v.r.playerName = "Golden";
    v.r.missionFile = "village.bms";
    // Bursts at the crossing squad, which walks in along the start's line and stops some twelve
    // metres east of it, the aim swept two degrees either side.
    v.bursts(1000, 1500, 30, 20, 2, 2);
    // South to the guard house's north wall, then along it east with the left strafe held too into
    // the doorway, where the leaf's free end opens the door, and on into the house.
    v.face(1520, 49152);
    goldenWalk(&v.r, 1525, 1660);
    for (int32_t t = 1575; t <= 1660; ++t) v.r.commands.push_back({kGoldenStrafeLeft, t, 0, 12 * (t - 1574)});
    // A step back out of the doorway, and bursts through it at the two guards at the back of the room.
    for (int32_t t = 1662; t < 1674; ++t) v.r.commands.push_back({kGoldenBack, t, 0, 12 * (t - 1661)});
    v.bursts(1680, 2030, 40, 20, 12, 2);
    // About, out of the doorway, and east into the crossing.
    v.face(2040, 16384);
    goldenWalk(&v.r, 2045, 2100);
    v.face(2105, 1140);
    goldenWalk(&v.r, 2110, 2500);
    std::stable_sort(v.r.commands.begin(), v.r.commands.end(),
                     [](const RecCommand& a, const RecCommand& b) { return a.tick < b.tick; });
    return v.r;
}

std::string goldenGunshipMenuScript() {
    std::string s = goldenMenuScript();
    // The campaign chooser's next button once, on to the gunship's campaign, before its first row.
    const std::string row = "click 80 125\n";
    s.replace(s.find(row), row.size(), "click 80 75\nframes 5\n" + row);
    return "# The gunship mission from the main menu, for its golden runs.\n" + s;
}

Recording goldenGunshipLoseRecording() {
    constexpr uint32_t kGoldenCollectiveUp = 258;
    Recording r;
    r.playerName = "Golden";
    r.missionFile = "gunship.bms";
    // Up off the start to a hover, and there in the open until the enemy's fire brings the gunship down.
    for (int32_t t = 1; t <= 150; ++t) r.commands.push_back({kGoldenCollectiveUp, t});
    return r;
}

Recording goldenGunshipWinRecording() {
    constexpr uint32_t kCollectiveUp = 258, kPedalRight = 264, kDesignate = 230, kTargetMode = 232, kCannon = 201;
    Recording r;
    r.playerName = "Golden";
    r.missionFile = "gunship.bms";
    const auto hold = [&r](uint32_t command, int32_t from, int32_t to, int32_t a2 = 0) {
        for (int32_t t = from; t <= to; ++t) r.commands.push_back({command, t, 0, a2});
    };
    r.commands.push_back({kCannon, 5});
    // Up off the start to a hover level with the enemy helicopter ahead, which the first designation
    // (air and ground targets) locks; the cannon follows the lock and brings it down.
    hold(kCollectiveUp, 1, 250);
    r.commands.push_back({kTargetMode, 252});
    r.commands.push_back({kDesignate, 255});
    hold(kGoldenFire, 262, 400);
    // A turn to the right, to the crossing east-north-east; the other designation mode locks the
    // squad's men one by one, each given a long burst.
    hold(kPedalRight, 420, 449, 1000);
    r.commands.push_back({kTargetMode, 460});
    const int32_t bursts[3][2] = {{470, 560}, {575, 660}, {675, 760}};
    for (const auto& b : bursts) {
        r.commands.push_back({kDesignate, b[0] - 5});
        hold(kGoldenFire, b[0], b[1]);
    }
    std::stable_sort(r.commands.begin(), r.commands.end(),
                     [](const RecCommand& a, const RecCommand& b) { return a.tick < b.tick; });
    return r;
}

bool sample_AddGoldenRuns(const std::string& dir) {
    const std::string script = goldenMenuScript(), village = goldenVillageMenuScript();
    const std::string gunship = goldenGunshipMenuScript();
    return writeBytes(dir + "/golden.txt", std::vector<uint8_t>(script.begin(), script.end())) &&
           writeRecording(dir + "/kqvrc900.rcf", goldenWinRecording()) &&
           writeRecording(dir + "/kqvrc901.rcf", goldenLoseRecording("sample.bms")) &&
           writeBytes(dir + "/golden_v.txt", std::vector<uint8_t>(village.begin(), village.end())) &&
           writeRecording(dir + "/kqvrc902.rcf", goldenLoseRecording("village.bms")) &&
           writeRecording(dir + "/kqvrc903.rcf", goldenVillageWinRecording()) &&
           writeBytes(dir + "/golden_g.txt", std::vector<uint8_t>(gunship.begin(), gunship.end())) &&
           writeRecording(dir + "/kqvrc904.rcf", goldenGunshipLoseRecording()) &&
           writeRecording(dir + "/kqvrc905.rcf", goldenGunshipWinRecording());
}

}  // namespace fixtures
