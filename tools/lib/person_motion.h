// The sample person's motions (the rig of mdl_SamplePerson) written as bone sequences (".bad"):
// each part's whole turn about its pivot, keyed every two frames.
#pragma once

#include <cstdint>
#include <vector>

#include "anim_writer.h"

namespace fixtures {

enum PersonMotion {
    MOTION_BIND,      // the model's own pose: standing with the rifle at the ready
    MOTION_IDLE,      // breathing
    MOTION_LOOK,      // looking left and right
    MOTION_WALK,      // a walking step of each foot
    MOTION_RUN,       // running, leaning in
    MOTION_CROUCH,    // crouched, hips back and knees forward
    MOTION_DUCKWALK,  // stepping while crouched
    MOTION_PRONE,     // lying on the elbows, the rifle ahead
    MOTION_CRAWL,     // lying, drawing each knee up in turn
    MOTION_JUMP,      // crouch, spring and tuck
    MOTION_JUMPLOOP,  // in the air
    MOTION_CLIMB,     // hands and knees working up a ladder
    MOTION_SWIM,      // swimming along the surface
    MOTION_TREAD,     // treading water
    MOTION_FIRE,      // the rifle's kick
    MOTION_RELOAD,    // muzzle down, a new magazine from the chest
    MOTION_THROW,     // the left arm throws over the shoulder
    MOTION_DIE,       // the knees give and the body falls on its face
};

// A sequence of `frames` frames at `fps` a second (15 unless given) showing the motion over its
// length (a loop ends where it began), with the root sample `root` every frame and `firstEvents` on
// the first.
std::vector<uint8_t> personSequence(PersonMotion motion, uint32_t frames, bool loop, const BadRoot& root,
                                    uint32_t firstEvents, uint32_t fps = 15);

}  // namespace fixtures
