// The sample person's animations: its map "SOLDIER.ADM" (scrambled) and the sequences it names,
// with "FAILSAFE.BAD": standing, looking about, walking, running, crouched, lying, jumping, dying,
// firing, reloading, throwing, stepping crouched, crawling, climbing, swimming and treading water.
// Actions the map had no sequence of its own for play with the idle sequence's timing and root.
#pragma once

#include <cstdint>
#include <vector>

#include "anim_writer.h"
#include "person_motion.h"
#include "pff_writer.h"

namespace fixtures {

// Bones of the sample rig: parts 0 to 18, each bone driving the part of its number.
constexpr int kSampleRigBones = 19;

// The body's top in each stance of the sample rig (units above its position). The game puts a
// person's eye, where its rounds start and where others aim, an eighth of a unit above the top, so
// each top sets the eye at the height of the head in that stance's pose: a level shot between two
// people in one stance meets the head.
constexpr float kSampleStandTop = 1.6f;
constexpr float kSampleWalkTop = 1.55f;
constexpr float kSampleRunTop = 1.48f;
constexpr float kSampleCrouchTop = 1.17f;
constexpr float kSampleProneTop = 0.4f;

// The soldiers' fire sequence "SOLDIER_FIRE.BAD": its frames and rate. At 31 a second one frame
// lasts two world steps, so the fire event of its first frame is read once a cycle.
constexpr uint32_t kSampleFireFrames = 32;
constexpr uint32_t kSampleFireFps = 31;

void sample_AddAnimations(std::vector<PffWriterEntry>& entries);
// The map's lines with every death action the code plays added (those not named) on the fall of
// "soldier_death".
std::vector<AdmLine> sample_WithDeathActions(std::vector<AdmLine> map);

// The seven other directions of a moving action whose forward action is `first` ("anim_run" gives
// "anim_run_forwardright" .. "anim_run_forwardleft"), each on its own sequence `sequence`_1 .. _7,
// which `addSequences` writes: the forward sequence's pose and speed with the root going that way
// (a held strafe or back key moves the person as far as the forward key does).
std::vector<AdmLine> sample_WithDirections(std::vector<AdmLine> map, const char* first, const char* sequence);
void sample_AddDirectionSequences(std::vector<PffWriterEntry>& entries, const char* sequence, PersonMotion motion,
                                  uint32_t frames, float speed, float top);

}  // namespace fixtures
