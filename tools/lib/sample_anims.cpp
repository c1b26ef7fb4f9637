#include "sample_anims.h"

#include "anim_writer.h"
#include "person_motion.h"

#include <cctype>
#include <cmath>
#include <string>

namespace fixtures {

namespace {

// A sequence of the sample rig whose root moves `dx` half units a step at the given body heights;
// a loop puts a footstep at the start of each cycle.
std::vector<uint8_t> sequence(PersonMotion motion, uint32_t frames, bool loop, float dx, float bottom, float top) {
    BadRoot root;
    root.dx = dx;
    root.bottom = bottom;
    root.top = top;
    return personSequence(motion, frames, loop, root, loop ? 0x1u : 0u);
}

// A motion played where the map had nothing of its own for the action: the timing and root of the
// idle sequence it stood in for, so that the person moves and stands as before, at the height of
// its own stance.
std::vector<uint8_t> inPlace(PersonMotion motion, float top = kSampleStandTop) {
    return sequence(motion, 30, true, 0.0f, 0.0f, top);
}

}  // namespace

std::vector<AdmLine> sample_WithDeathActions(std::vector<AdmLine> map) {
    // Every way of being killed the code names (a round's by body part and side, a grenade's by
    // side, fire, drowning) falls the same way.
    static const char* const kParts[] = {"hip",       "torso",     "head",      "rightshoulder", "leftshoulder",
                                         "rightarm",  "leftarm",   "righthand", "lefthand",      "rightthigh",
                                         "leftthigh", "rightcalf", "leftcalf",  "rightfoot",     "leftfoot"};
    static const char* const kSides[] = {"forward", "right", "back", "left"};
    std::vector<std::string> names;
    for (const char* part : kParts)
        for (const char* side : kSides) names.push_back(std::string("anim_death_bullet_") + part + "_" + side);
    for (const char* side : kSides) names.push_back(std::string("anim_death_grenade_") + side);
    names.push_back("anim_death_fire");
    names.push_back("anim_death_drown");
    for (const std::string& name : names) {
        bool mapped = false;
        for (const AdmLine& line : map) mapped = mapped || line.action == name;
        if (!mapped) map.push_back({name, {"soldier_death"}});
    }
    return map;
}

// The directions after forward in the order of the action numbers: clockwise from forward-right.
static const char* const kSampleDirections[7] = {"forwardright", "right", "backright",  "back",
                                                 "backleft",     "left",  "forwardleft"};

std::vector<AdmLine> sample_WithDirections(std::vector<AdmLine> map, const char* first, const char* sequence) {
    std::string lower = sequence;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int k = 1; k <= 7; ++k)
        map.push_back({std::string(first) + "_" + kSampleDirections[k - 1], {lower + "_" + std::to_string(k)}});
    return map;
}

void sample_AddDirectionSequences(std::vector<PffWriterEntry>& entries, const char* sequence, PersonMotion motion,
                                  uint32_t frames, float speed, float top) {
    for (int k = 1; k <= 7; ++k) {
        // Action k after forward moves an eighth of a turn further clockwise each: x ahead, y left.
        const double angle = -k * 3.14159265358979 / 4.0;
        BadRoot root;
        root.dx = float(speed * std::cos(angle));
        root.dy = float(speed * std::sin(angle));
        root.top = top;
        entries.push_back({std::string(sequence) + "_" + std::to_string(k) + ".BAD",
                           personSequence(motion, frames, true, root, 0x1u), false});
    }
}

void sample_AddAnimations(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"FAILSAFE.BAD", sequence(MOTION_BIND, 2, true, 0.0f, 0.0f, kSampleStandTop), false});
    entries.push_back({"SOLDIER_IDLE_A.BAD", sequence(MOTION_IDLE, 30, true, 0.0f, 0.0f, kSampleStandTop), false});
    entries.push_back({"SOLDIER_IDLE_B.BAD", sequence(MOTION_LOOK, 30, true, 0.0f, 0.0f, kSampleStandTop), false});
    entries.push_back({"SOLDIER_WALK.BAD", sequence(MOTION_WALK, 20, true, 0.1f, 0.0f, kSampleWalkTop), false});
    // A body dragged along: the walk with the root going backwards, the dragger facing the body.
    entries.push_back({"SOLDIER_DRAG.BAD", sequence(MOTION_WALK, 20, true, -0.1f, 0.0f, kSampleWalkTop), false});
    entries.push_back({"SOLDIER_RUN.BAD", sequence(MOTION_RUN, 12, true, 0.25f, 0.0f, kSampleRunTop), false});
    sample_AddDirectionSequences(entries, "SOLDIER_RUN", MOTION_RUN, 12, 0.25f, kSampleRunTop);
    entries.push_back({"SOLDIER_CROUCH.BAD", sequence(MOTION_CROUCH, 20, true, 0.0f, 0.0f, kSampleCrouchTop), false});
    entries.push_back({"SOLDIER_PRONE.BAD", sequence(MOTION_PRONE, 20, true, 0.0f, 0.0f, kSampleProneTop), false});
    entries.push_back(
        {"SOLDIER_JUMP.BAD", sequence(MOTION_JUMP, 16, false, 0.0f, 0.3f, kSampleStandTop + 0.25f), false});
    entries.push_back({"SOLDIER_DEATH.BAD", sequence(MOTION_DIE, 24, false, 0.0f, 0.0f, 0.4f), false});
    BadRoot fire;
    fire.top = kSampleStandTop;
    // The fire event on the first sample only, at 31 samples a second: a sample lasts exactly two of
    // the world's 62 steps a second, so one odd step (the only steps that read events) reads it and a
    // cycle of the sequence fires one round, about one a second.
    entries.push_back(
        {"SOLDIER_FIRE.BAD", personSequence(MOTION_FIRE, kSampleFireFrames, true, fire, 0x8u, kSampleFireFps), false});
    entries.push_back({"SOLDIER_RELOAD.BAD", inPlace(MOTION_RELOAD), false});
    entries.push_back({"SOLDIER_THROW.BAD", inPlace(MOTION_THROW), false});
    entries.push_back({"SOLDIER_CREEP.BAD", inPlace(MOTION_DUCKWALK, kSampleCrouchTop), false});
    entries.push_back({"SOLDIER_CRAWL.BAD", inPlace(MOTION_CRAWL, kSampleProneTop), false});
    entries.push_back({"SOLDIER_CLIMB.BAD", inPlace(MOTION_CLIMB), false});
    entries.push_back({"SOLDIER_SWIM.BAD", inPlace(MOTION_SWIM), false});
    entries.push_back({"SOLDIER_TREAD.BAD", inPlace(MOTION_TREAD), false});
    const std::vector<AdmLine> map = {
        {"anim_reset", {"soldier_idle_a"}},
        {"anim_idle", {"soldier_idle_a", "soldier_idle_b"}},
        {"anim_walk_forward", {"soldier_walk"}},
        {"anim_run_forward", {"soldier_run"}},
        {"anim_idle_crouch", {"soldier_crouch"}},
        {"anim_idle_prone", {"soldier_prone"}},
        {"anim_jump_start", {"soldier_jump"}},
        {"anim_death_bullet_torso_forward", {"soldier_death"}},
        {"anim_attack", {"soldier_fire"}},
        {"anim_reload", {"soldier_reload"}},
        {"anim_grenade_1l", {"soldier_throw"}},
        {"anim_grenade_1r", {"soldier_throw"}},
        {"anim_grenade_2l", {"soldier_throw"}},
        {"anim_grenade_2r", {"soldier_throw"}},
        {"anim_walk_crouch_forward", {"soldier_creep"}},
        {"anim_walk_prone_forward", {"soldier_crawl"}},
        {"anim_crawl_forward", {"soldier_crawl"}},
        {"anim_climb_idle", {"soldier_climb"}},
        {"anim_climb_up", {"soldier_climb"}},
        {"anim_climb_down", {"soldier_climb"}},
        {"anim_swim_idle", {"soldier_tread"}},
        {"anim_swim_forward", {"soldier_swim"}},
        {"anim_dragger_idle", {"soldier_idle_a"}},
        {"anim_dragger_walk", {"soldier_drag"}},
    };
    entries.push_back({"SOLDIER.ADM",
                       admFile(sample_WithDeathActions(sample_WithDirections(map, "anim_run", "SOLDIER_RUN")), true),
                       false});
}

}  // namespace fixtures
