// The headless tools' transport runs: mission event action 39 given on the command line
// ("39:<kind>:<id>:<run>@<tick>": kind 1 on foot, 2 by helicopter, the subject's mission id, the
// run number a named marker's order word gives) starts a run at its tick; the runs update once a
// frame (every fourth tick, as the mission frame updates them) and print beside the world digest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct EvacOrder {
    int32_t kind = 0, subject = 0, run = 0;
    int64_t tick = 0;
};

// Reads one order; false (with the reason) for another action, a kind other than 1 or 2, or a
// malformed text.
bool evac_ParseOrder(const char* text, EvacOrder* order, std::string* problem);
// Once the mission is loaded: the run's item types ready and no run active.
void evac_Start();
// Each tick: starts the orders of the tick, then (on a frame's tick) updates the runs.
void evac_Tick(const std::vector<EvacOrder>& orders, int64_t tick);
// The active runs: state, carrier and whether each of the run's objects still exists, the
// helicopter's place and its distance to its route point, the crew's and the subject's places (each
// marked "aboard" while standing on the helicopter) and the crew member carrying the subject.
void evac_Report(int64_t tick);

}  // namespace fixtures
