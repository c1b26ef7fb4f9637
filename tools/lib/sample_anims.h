// The sample person's animations: its map "SOLDIER.ADM" (scrambled) and the sequences it names,
// with "FAILSAFE.BAD".
#pragma once

#include <vector>

#include "pff_writer.h"

namespace fixtures {

// Bones of the sample rig: parts 0 to 18, each bone driving the part of its number.
constexpr int kSampleRigBones = 19;

void sample_AddAnimations(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
