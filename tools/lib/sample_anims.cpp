#include "sample_anims.h"

#include "anim_writer.h"

namespace fixtures {

namespace {

// A sequence of the sample rig: every bone turns by `degrees` over the frames; the root moves
// `dx` half units a step at the given body heights.
std::vector<uint8_t> sequence(uint32_t frames, bool loop, float degrees, float dx, float bottom, float top) {
    BadRoot root;
    root.dx = dx;
    root.bottom = bottom;
    root.top = top;
    BadSpec layout = badSwing(kSampleRigBones, frames, 15, loop, degrees, root);
    layout.roots.front().events = loop ? 0x1u : 0u;  // a footstep at the start of each cycle
    return badFile(layout);
}

// The firing sequence: the fire event at the start of each cycle.
std::vector<uint8_t> fireSequence() {
    BadRoot root;
    root.top = 1.75f;
    BadSpec layout = badSwing(kSampleRigBones, 16, 15, true, 8.0f, root);
    layout.roots.front().events = 0x8u;
    return badFile(layout);
}

}  // namespace

void sample_AddAnimations(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"FAILSAFE.BAD", sequence(2, true, 0.0f, 0.0f, 0.0f, 1.75f), false});
    entries.push_back({"SOLDIER_IDLE_A.BAD", sequence(30, true, 5.0f, 0.0f, 0.0f, 1.75f), false});
    entries.push_back({"SOLDIER_IDLE_B.BAD", sequence(30, true, -5.0f, 0.0f, 0.0f, 1.75f), false});
    entries.push_back({"SOLDIER_WALK.BAD", sequence(20, true, 30.0f, 0.1f, 0.0f, 1.75f), false});
    entries.push_back({"SOLDIER_RUN.BAD", sequence(12, true, 45.0f, 0.25f, 0.0f, 1.7f), false});
    entries.push_back({"SOLDIER_CROUCH.BAD", sequence(20, true, 10.0f, 0.0f, 0.0f, 1.1f), false});
    entries.push_back({"SOLDIER_PRONE.BAD", sequence(20, true, 10.0f, 0.0f, 0.0f, 0.4f), false});
    entries.push_back({"SOLDIER_JUMP.BAD", sequence(16, false, 20.0f, 0.0f, 0.3f, 2.0f), false});
    entries.push_back({"SOLDIER_DEATH.BAD", sequence(24, false, 80.0f, 0.0f, 0.0f, 0.4f), false});
    entries.push_back({"SOLDIER_FIRE.BAD", fireSequence(), false});
    const std::vector<AdmLine> map = {
        {"anim_reset", {"soldier_idle_a"}},       {"anim_idle", {"soldier_idle_a", "soldier_idle_b"}},
        {"anim_walk_forward", {"soldier_walk"}},  {"anim_run_forward", {"soldier_run"}},
        {"anim_idle_crouch", {"soldier_crouch"}}, {"anim_idle_prone", {"soldier_prone"}},
        {"anim_jump_start", {"soldier_jump"}},    {"anim_death_bullet_torso_forward", {"soldier_death"}},
        {"anim_attack", {"soldier_fire"}},
    };
    entries.push_back({"SOLDIER.ADM", admFile(map, true), false});
}

}  // namespace fixtures
