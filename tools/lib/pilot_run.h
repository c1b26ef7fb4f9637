// The headless tools' pilot: the local gunship of a mission flies from a controls file
// (pilot_file.h), and its state prints every 62 ticks beside the world digest. In a networked run a
// client copy of the gunship takes the host's motion state every frame (closing a sixteenth of the
// way a frame), and the motion states are traced.
#pragma once

#include <cstdint>
#include <vector>

#include "pilot_file.h"

namespace fixtures {

// Makes the loaded mission's first gunship (the player's in the people array, else the first "tvrk"
// item) the local gunship (spawned again as such) and, when `copy`, a client copy beside it; false
// when the mission has none.
bool pilot_Start(const std::vector<PilotLine>& lines, bool copy);
// Before the world tick: the controls of the tick's frame.
void pilot_BeforeTick(int32_t tick);
// After the world tick: one-shot controls cleared once the frame used them; the copy takes the
// frame's motion state.
void pilot_AfterTick(int32_t tick);
// The gunship's state and its stations (and the copy's gap, and the motion state in hex when traced).
void pilot_Report(int32_t tick, bool traceMotion);

}  // namespace fixtures
