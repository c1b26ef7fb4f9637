// What every character module reads of a person: the object flags people use and the PersonExt
// flags (world/person_flags.h, which the world and the weapons test too), the action ids the AI
// update names, and the person words that live outside the named DCB fields. A person's words
// (people only) are:
//
//   field                      meaning
//   prev_pos[3] (body yaw)     facing of the legs, turning toward `heading`
//   prev_pos[4] (lean pitch)   body lean pitch from the slope
//   prev_pos[5] (kick pitch)   kick pitch of the upper body, decaying by 1/8 a step
//   spin[2] (vertical step)    height change of the last ground move, spread over the next steps
//   floor_word (tilt)          body tilt angle, decaying by 1/16 a step
//   wait_passes                waypoint wait in decision passes
//   timer                      corpse countdown while dead; fire delay (passes) and burn countdown
//   heading                    wanted facing
//   look_pitch, look_yaw       wanted pitch and yaw of head and weapon
//   lower/upper_yaw, _goal     spine yaws of the pose and their targets
//   tilt_roll                  smoothed roll for the pose
//   fired_at                   the target when the person last fired
//   noted_attacker             attacker noted by a hit (class state, world/person_ai_words.h)
//   alert_passes               alert level (class state)
//   hold_point                 a held point; its z is also the height of the movement goal
//   last_seen                  last known target position, or the aim point
//   spawn_pos, spawn_yaw       where the person respawns
//   focus, attach_to           object attended to; object whose "attach" point is held
//   look_at, prev_look_at      object looked at now and at the previous look-around
//   dragger                    who drags this body; the person itself while dragging
//   close/fire/fire2/marker_ammo  ammunition indices; 0 none
//   arm_dip                    weapon arm dip, decaying by 1/8 a step
//   clip_rounds, respawns_left rounds before a reload, respawns left
//   aiming                     1 while look and aim follow quickly
//   station_stage, _slot       station approach stage 0-7 and station number 1-8
//   attach_point               non-zero while attach_to is valid
//   close/fire/marker_point    1-based model launch points; 0 none
//   burn_state                 burning 1-4 (class state)
//   sidestep                   a pending side turn of 20 degrees
//   last_move                  MoveKind of the previous decision pass
//   in_cover                   set while in cover (class state)
//   shown_weapon, dip_steps, shot_steps   player weapon switch, arm-dip and firing-pose countdowns
#pragma once

#include <cstdint>

#include "world/dcb.h"
#include "world/person_ai_words.h"
#include "world/person_flags.h"

// Orders (PersonExt order value 1); any other value is a waypoint path number.
enum : int32_t { ORDER_STATION = 125, ORDER_BRAIN = 126, ORDER_FOLLOW_PLAYER = 127 };

// MoveKind of a decision pass.
enum : uint8_t {
    MOVE_NONE,
    MOVE_CHASE,
    MOVE_LAST_SEEN,
    MOVE_ORDER_GOAL,
    MOVE_WAYPOINT,
    MOVE_HOLD,
    MOVE_ROPE,
    MOVE_ATTACK,
    MOVE_ARRIVED,
    MOVE_FAILED_ORDER = 0x21,
    MOVE_FAILED_HOLD = 0x37,
    MOVE_FAILED_ROPE = 0x42,
};

// Action ids the AI update names.
enum : int32_t {
    ACT_IDLE = 1,
    ACT_IDLE_2 = 2,
    ACT_IDLE_3 = 3,
    ACT_IDLE_4 = 4,
    ACT_IDLE_5 = 5,
    ACT_IDLE_6 = 6,
    ACT_IDLE_7 = 7,
    ACT_IDLE_8 = 8,
    ACT_IDLE_9 = 9,
    ACT_IDLE_10 = 10,
    ACT_IDLE_11 = 11,
    ACT_IDLE_12 = 12,
    ACT_IDLE_CROUCH = 13,
    ACT_IDLE_PRONE = 14,
    ACT_HOVER = 93,
    ACT_IDLE_LOOK = 15,
    ACT_IDLE_2_LOOK = 16,
    ACT_ATTACK = 17,
    ACT_ATTACK_2 = 18,
    ACT_ATTACK_3 = 19,
    ACT_ATTACK_4 = 20,
    ACT_CLIMB_IDLE = 30,
    ACT_CLIMB_UP = 31,
    ACT_CLIMB_TOP = 32,
    ACT_CLIMB_DOWN = 33,
    ACT_RUN = 36,
    ACT_WALK = 44,
    ACT_WALK_BACK = 48,
    ACT_WALK_CROUCH = 52,
    ACT_WALK_PRONE = 60,
    ACT_OUT_OF_GROUND = 68,
    ACT_POST_ATTACK = 69,
    ACT_SWIM_IDLE = 70,
    ACT_SWIM = 71,
    ACT_WASH_IDLE = 72,
    ACT_WASH_WALK = 73,
    ACT_WASH_RUN = 74,
    ACT_RELOAD = 75,
    ACT_SWIM_ATTACK = 76,
    ACT_COVER_IDLE = 77,
    ACT_COVER_RUN = 78,
    ACT_COVER_ATTACK = 79,
    ACT_COVER_ATTACK_2 = 80,
    ACT_HOLD_ROPE = 81,
    ACT_JOG = 82,
    ACT_CRAWL = 83,
    ACT_CRAWL_ATTACK = 84,
    ACT_GUARD = 85,
    ACT_PRE_ATTACK = 86,
    ACT_RUN_ATTACK = 87,
    ACT_RUN_AWAY = 88,
    ACT_BURN = 89,
    ACT_SIT = 94,
    ACT_ROLL_LEFT = 95,
    ACT_ROLL_RIGHT = 96,
    ACT_EMPLACED = 97,
    ACT_EMPLACED_2 = 98,
    ACT_GUARD_ATTACK = 99,
    ACT_RUN_2 = 100,
    ACT_RUN_3 = 101,
    ACT_WOUNDED_WALK = 102,
    ACT_WOUNDED_RUN = 103,
    ACT_GRENADE_1L = 104,
    ACT_GRENADE_1R = 105,
    ACT_GRENADE_2L = 106,
    ACT_GRENADE_2R = 107,
    ACT_DRAGGER_IDLE = 108,
    ACT_DRAGGER_WALK = 109,
    ACT_DRAGGEE = 110,
    ACT_JUMP_START = 114,
    ACT_JUMP_LOOP = 115,
    ACT_GUARD_LOOK = 116,
    ACT_GUARD_LEAVE = 117,
    ACT_GUARD_COVER = 118,
    ACT_STOP = 119,
    ACT_DEATH_DROWN = 244,
};

// The actions that aim from where the person stands: the attacks, the grenade throws, the moments
// before and after an attack, the attacks from cover and the swimming attack.
constexpr bool act_IsAttackInPlace(int32_t action) {
    switch (action) {
    case ACT_ATTACK:
    case ACT_ATTACK_2:
    case ACT_ATTACK_3:
    case ACT_ATTACK_4:
    case ACT_GRENADE_1L:
    case ACT_GRENADE_1R:
    case ACT_GRENADE_2L:
    case ACT_GRENADE_2R:
    case ACT_POST_ATTACK:
    case ACT_COVER_ATTACK:
    case ACT_COVER_ATTACK_2:
    case ACT_PRE_ATTACK:
    case ACT_SWIM_ATTACK: return true;
    default: return false;
    }
}

// Indices into ItemDef::soundSets of the person's sounds.
enum : int32_t {
    SND_DEATH = 2,
    SND_NIGHT_DEAD = 3,
    SND_FALL_DEAD,
    SND_FALL_ALIVE,
    SND_LFOOT_GND,
    SND_RFOOT_GND,
    SND_LFOOT_OBJ,
    SND_RFOOT_OBJ,
    SND_FOOT_WATER,
    SND_AUDIO1,  // .. SND_AUDIO1 + 5
};

// The vertical step of a person (the third spin word).
inline int32_t& person_VerticalStep(DCB* p) { return p->spin[2]; }
// The body yaw, lean pitch and kick pitch (the angle words of prev_pos).
inline int32_t& person_BodyYaw(DCB* p) { return p->prev_pos[3]; }
inline int32_t& person_LeanPitch(DCB* p) { return p->prev_pos[4]; }
inline int32_t& person_KickPitch(DCB* p) { return p->prev_pos[5]; }
// The face number the player chose in the profile (kept in the person's class state, beside the
// AI words of world/person_ai_words.h).
inline int32_t& person_FaceNumber(DCB* p) { return p->class_state.words[11]; }
