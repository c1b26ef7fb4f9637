#include "sample_player.h"

#include "anim_writer.h"
#include "person_motion.h"
#include "sample_anims.h"
#include "sample_objectives.h"
#include "sample_units.h"

namespace fixtures {

namespace {

// A looping sequence of the sample rig moving `dx` half units a step at the given height.
std::vector<uint8_t> loop(PersonMotion motion, uint32_t frames, float dx, float top, uint32_t events, float dz = 0.0f) {
    BadRoot root;
    root.dx = dx;
    root.dz = dz;
    root.top = top;
    return personSequence(motion, frames, true, root, events);
}

BmsBox boxAround(int32_t x, int32_t y, int32_t half, int32_t kind, int16_t value, int32_t top = 16) {
    BmsBox b{{(x - half) * U, (y - half) * U, -8 * U}, {(x + half) * U, (y + half) * U, top * U}, kind};
    b.value[0] = static_cast<uint8_t>(value);
    b.value[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    return b;
}

}  // namespace

void sample_AddPlayerAnimations(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"PLAYER_DUCKWALK.BAD", loop(MOTION_DUCKWALK, 20, 0.06f, kSampleCrouchTop, 0x1), false});
    entries.push_back({"PLAYER_CRAWL.BAD", loop(MOTION_CRAWL, 24, 0.03f, kSampleProneTop, 0x1), false});
    sample_AddDirectionSequences(entries, "PLAYER_CREEP", MOTION_DUCKWALK, 20, 0.06f, kSampleCrouchTop);
    sample_AddDirectionSequences(entries, "PLAYER_CRAWL", MOTION_CRAWL, 24, 0.03f, kSampleProneTop);
    entries.push_back({"PLAYER_JUMPLOOP.BAD", loop(MOTION_JUMPLOOP, 8, 0.0f, kSampleStandTop, 0), false});
    entries.push_back({"PLAYER_CLIMB.BAD", loop(MOTION_CLIMB, 16, 0.0f, kSampleStandTop, 0, 0.02f), false});
    entries.push_back({"PLAYER_SWIM.BAD", loop(MOTION_SWIM, 24, 0.08f, 1.75f, 0), false});
    // Firing with the idle sequence's timing, which the action played before it had its own.
    entries.push_back({"PLAYER_FIRE.BAD", loop(MOTION_FIRE, 30, 0.0f, kSampleStandTop, 0x1), false});
    const std::vector<AdmLine> map = {
        {"anim_reset", {"soldier_idle_a"}},
        {"anim_idle", {"soldier_idle_a"}},
        {"anim_idle_2", {"soldier_idle_b"}},
        {"anim_run_forward", {"soldier_run"}},
        {"anim_walk_forward", {"soldier_walk"}},
        {"anim_idle_crouch", {"soldier_crouch"}},
        {"anim_walk_crouch_forward", {"player_duckwalk"}},
        {"anim_idle_prone", {"soldier_prone"}},
        {"anim_walk_prone_forward", {"player_crawl"}},
        {"anim_jump_start", {"soldier_jump"}},
        {"anim_jump_loop", {"player_jumploop"}},
        {"anim_climb_idle", {"soldier_climb"}},
        {"anim_climb_up", {"player_climb"}},
        {"anim_climb_down", {"player_climb"}},
        {"anim_swim_idle", {"soldier_tread"}},
        {"anim_swim_forward", {"player_swim"}},
        {"anim_death_bullet_torso_forward", {"soldier_death"}},
        {"anim_attack", {"player_fire"}},
        {"anim_reload", {"soldier_reload"}},
        {"anim_grenade_1l", {"soldier_throw"}},
        {"anim_grenade_1r", {"soldier_throw"}},
        {"anim_grenade_2l", {"soldier_throw"}},
        {"anim_grenade_2r", {"soldier_throw"}},
    };
    std::vector<AdmLine> moving = sample_WithDirections(map, "anim_run", "SOLDIER_RUN");
    moving = sample_WithDirections(moving, "anim_walk_crouch", "PLAYER_CREEP");
    moving = sample_WithDirections(moving, "anim_walk_prone", "PLAYER_CRAWL");
    entries.push_back({"PLAYER.ADM", admFile(sample_WithDeathActions(moving), true), false});
}

void sample_AddPlayer(BmsMission& m) {
    BmsObject p;
    p.itemId = kSamplePlayerItemId;
    p.missionId = kSamplePlayerMissionId;
    p.pos[0] = 62 * U, p.pos[1] = 53 * U;
    p.heading = 270;  // toward the ladder, whose face looks along +x
    p.side = 1;       // the friendly side: the enemy's scans take it for a target
    p.group = kSamplePlayerGroup;
    m.people.push_back(p);
    m.boxes.push_back(boxAround(54, 53, 4, 1, 2));   // heals 2 every 16 steps
    m.boxes.push_back(boxAround(59, 53, 1, 1, -3));  // a hurting patch on the way
    m.boxes.push_back(boxAround(58, 53, 8, 4, 3));   // reverb preset 3
    m.boxes.push_back(boxAround(58, 53, 8, 5, 7));   // music value 7
    // Four metres to the player's right a deadly patch, reaching well over the ground: a player who
    // steps onto it dies within a few seconds, so the mission can be lost.
    m.boxes.push_back(boxAround(62, 57, 1, 1, -40, 64));
}

void sample_FacePlayerToCrossing(BmsMission& m) {
    for (BmsObject& p : m.people)
        if (p.itemId == kSamplePlayerItemId && p.missionId == kSamplePlayerMissionId) p.heading = 90;
}

}  // namespace fixtures
