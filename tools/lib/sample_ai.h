// The sample data's AI people: the enemy soldier definition (no corpse left, so it respawns) and a
// guard post with three stations, the post's model, and the people of the sample mission: the
// patrol's second path crossing the first, a respawning enemy on it, a person ordered to the post,
// one by the water and one at the ladder, and the navigation graph they route over.
#pragma once

#include <vector>

#include <string>

#include "ain_writer.h"
#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

constexpr int32_t kSampleEnemyId = 12;
constexpr int32_t kSamplePostId = 3400;
constexpr int32_t kSamplePostMissionId = 64;
// Mission ids of the four soldiers, the enemy first. A person's think phase (step + 36 x id), its
// animation pre-roll and its idle look pitch all come from the low bits of its mission id, and these
// decide who notices whom first: the fight is laid out for ids whose low six bits are 30 to 33, so
// the ids keep those bits while staying clear of the range's 30 to 33.
constexpr int32_t kSampleSoldierMissionId = 64 + 30;

std::vector<ItemDefBlock> sampleAiItemDefs();
// "SAMPLEPOST.3DI": the sample box with the station points "E1" to "E3" around it.
void sample_AddAiModels(std::vector<PffWriterEntry>& entries);
// Gives the mission's first soldier its path and ranges and adds the other people, the crossing
// path's markers and the post.
void sample_AddAiPeople(BmsMission& mission);
// The mission's navigation graph ("sample.ain"): nodes along the patrol's and the crossing path,
// a jump link on the patrol line, the hut as room 1 (an entrance, two clearing positions, a grenade
// target, a marker) with watch points at its door, two-sided cover nodes behind its walls, the
// ladder's foot and top joined by ladder links, the post and the water's edge, and a longer way
// from the patrol line to the crossing path.
// Its heights are above the ground; "sample.ain" holds it stood on the sample map.
AinFile sampleNavGraph();
bool sample_AddNavGraph(const std::string& dir);

}  // namespace fixtures
