// The sample player: its animation map "PLAYER.ADM" (the soldier's sequences plus crouched and
// prone walks, a jump loop, climbing, swimming, firing, reloading and throwing), and its place in the sample mission by the
// ladder with a heal box, a reverb box and a music box around it.
#pragma once

#include <vector>

#include "bms_writer.h"
#include "pff_writer.h"

namespace fixtures {

constexpr int32_t kSamplePlayerMissionId = 170;
constexpr int32_t kSamplePlayerItemId = 11;

void sample_AddPlayerAnimations(std::vector<PffWriterEntry>& entries);
void sample_AddPlayer(BmsMission& m);
// Turns the player of a crossing mission east, toward the crossing the enemy squad holds and comes
// from (he is placed facing west, toward the hut and the ladder).
void sample_FacePlayerToCrossing(BmsMission& m);

}  // namespace fixtures
