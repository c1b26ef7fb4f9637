// The sample person's animations: its map "SOLDIER.ADM" (scrambled) and the sequences it names,
// with "FAILSAFE.BAD": standing, looking about, walking, running, crouched, lying, jumping, dying,
// firing, reloading, throwing, stepping crouched, crawling, climbing, swimming and treading water.
// Actions the map had no sequence of its own for play with the idle sequence's timing and root.
#pragma once

#include <vector>

#include "anim_writer.h"
#include "pff_writer.h"

namespace fixtures {

// Bones of the sample rig: parts 0 to 18, each bone driving the part of its number.
constexpr int kSampleRigBones = 19;

void sample_AddAnimations(std::vector<PffWriterEntry>& entries);
// The map's lines with every death action the code plays added (those not named) on the fall of
// "soldier_death".
std::vector<AdmLine> sample_WithDeathActions(std::vector<AdmLine> map);

}  // namespace fixtures
