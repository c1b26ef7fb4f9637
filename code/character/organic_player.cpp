// The player-driven person's update frame: the fixed order of one step (use requests, weapon dip,
// nav-node tracking, key look, facing, the class decision, dying and the corpse, the local aim
// ray, decays, area boxes, health, music and reverb, riding, stance and action), the spawn, and
// the body motion handed to organic_player_body.cpp.
#include "character/organic_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/nav.h"
#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/combat.h"
#include "character/local_player.h"
#include "character/organic.h"
#include "character/organic_player_update.h"
#include "character/organic_points.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "character/person_words.h"
#include "character/player.h"
#include "character/player_optics.h"
#include "character/session_values.h"
#include "client/playernet.h"
#include "engine/audio.h"
#include "engine/file.h"
#include "engine/music.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/face.h"
#include "mission/mission.h"
#include "mission/session.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "render/objshadow.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammopool.h"
#include "weapons/emplaced.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/bone.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/event_notes.h"
#include "world/itemdef.h"
#include "world/keylook.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/move.h"
#include "world/organic_move.h"
#include "world/person_script.h"
#include "world/query.h"
#include "world/scan.h"
#include "world/soundsets.h"
#include "world/tick.h"
#include "world/world_state.h"

using namespace organic;

namespace {

// The local player's aim range (16.16 distance to the aim point) and the location value the
// mission script's "location" condition compares with.
int32_t g_aimRange = 0;
int32_t g_locationValue = 0;

constexpr int32_t kAimDistance = 1000 * 65536;
constexpr int32_t kSightDistance = 750 * 65536;
constexpr int32_t kNodeLimit = 8 * 65536;
constexpr int32_t kMsgObjectEvent = 10;
// Ammo classes 22 to 29 are used up in areas(); the first two also raise health and the second
// meter.
constexpr int32_t kHealthClass = 22, kMeterClass = 23, kLastCarriedClass = 29;
constexpr int32_t kHealthStep = 10;
constexpr int32_t kMissionFileState = 8;

// Uses doubles because the square of a large 16.16 difference does not fit in 64-bit integers; the
// result is saturated to 32 bits.
int32_t rounded3d(const int32_t a[3], const int32_t b[3]) {
    const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
    return sat(std::llround(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

// Hit points gone, the dead flag still clear: the death sound and action, once; the class is not
// told and what the person carried falls.
void diePlayer(PlayerUpdate& u) {
    DCB* p = u.p;
    // Only the death of this machine's own player resets the countdown; other players' deaths
    // leave it alone.
    if (server_IsNetworked() && client_HasLocalPlayer && u.local) cmdact_State.medicCountdown = 0;
    organic_FallDead(p, false);
    dcb_Drop(p);
}

// The dead body: view angles held, the corpse countdown and its effect. False when the body was
// removed (the update ends).
bool dead(PlayerUpdate& u) {
    DCB* p = u.p;
    // The view follows the body, so a corpse does not keep looking where the player last aimed.
    p->look_pitch = person_LeanPitch(p);
    p->yaw = person_BodyYaw(p);
    if (u.x) u.x->flags &= ~EXT_GUARD;
    const bool intact = !(p->broken_parts & 1);
    // An intact body with this attribute returns before the countdown and therefore stays.
    if (p->def && (p->def->attributes & ITEMATTR_LEAVECORPSE) && intact) return true;
    // The timer is lowered on every call and compared for equality, so the effect restarts once as
    // it passes 186.
    if (--p->timer == kOrganicDeathEffectAt && intact && p->def && p->def->particledeath[0])
        organic_RestartDeathEffect(p);
    if (p->timer < 1) {
        // An expired timer is held at zero. An intact body remains, while one with part bit 0
        // broken is deleted; after that the person must not be touched, and the false result makes
        // the caller return at once.
        p->timer = 0;
        if (!intact) {
            dcb_Delete(p);
            return false;
        }
    }
    return true;
}

// What the local player aims at, every 16 steps.
void aimRay(PlayerUpdate& u) {
    DCB* p = u.p;
    // In eye view with a weapon the ray starts at the eye and follows the weapon's aim, including
    // sway. In any other view it runs from the camera through the sight point.
    if (cam_State.mode == kCamEye && p->inventory) {
        int32_t yawOffset = 0, pitchOffset = optics_IsActive() ? -p->inventory->zeroAngle : 0;
        int32_t sway[2];
        // When sway is available its two offsets replace the zero angle set above instead of
        // adding to it.
        if (player_GetSwayOffsets(&sway[0], &sway[1])) yawOffset = sway[0], pitchOffset = sway[1];
        const PosRecord* aim = organic_GetAimPoint(p, kAimDistance, yawOffset, pitchOffset);
        int32_t end[3] = {aim->x, aim->y, aim->z};
        PosRecord eye{};
        player_GetEyePose(p, &eye);
        const int32_t start[3] = {eye.x, eye.y, eye.z};
        p->look_at = query_RayHitObjects(localperson_State.object, start, end, 1);
        std::memcpy(p->last_seen, end, sizeof end);
    } else {
        const PosRecord* sight = organic_GetSightPoint(p, 1, kSightDistance);
        int32_t end[3] = {sight->x, sight->y, sight->z};
        const int32_t* cam = cam_State.position;
        int32_t clipped[3];
        // The end point is shortened by water first and then, outdoors, by terrain. The person
        // test comes last, so it searches only the stretch that is left.
        if (env_ClipToWaterLevel(cam, end, clipped)) std::memcpy(end, clipped, sizeof end);
        if (!(p->flags & DCB_IN_BUILDING)) {
            const TrnPoint a{cam[0], cam[1], cam[2]}, b{end[0], end[1], end[2]};
            TrnPoint hit{};
            if (!trn_LineOfSight(&a, &b, &hit)) end[0] = hit.x, end[1] = hit.y, end[2] = hit.z;
        }
        int32_t from[3] = {cam[0], cam[1], cam[2]};
        p->look_at = query_RayHitPerson(p, from, end);
        std::memcpy(p->last_seen, end, sizeof end);
    }
    // Measured from the person's position, not from the eye or camera where the ray began.
    g_aimRange = rounded3d(p->pos, p->last_seen);
}

// The session's next mission from a box value: eight characters cut at a zero, plus ".bms". A
// name that could leave the data folder (a separator, a drive or "..") is refused.
bool boxMissionName(const uint8_t value[8], char out[36]) {
    // Nine zeroed bytes keep the name terminated even when all eight characters are used. "MAP01"
    // followed by zeros gives "MAP01.bms". On refusal `out` is left unwritten.
    char name[9] = {};
    std::memcpy(name, value, 8);
    if (!name[0] || !util_IsPlainFileName(name)) return false;
    std::snprintf(out, 36, "%s.bms", name);
    return true;
}

// Low byte first, as a signed 16-bit number: the bytes F6 FF give -10.
int16_t boxWord(const MissionBox& b) { return static_cast<int16_t>(b.value[0] | b.value[1] << 8); }

// Areas, health, second meter, music and reverb, every 16 steps.
void areas(PlayerUpdate& u) {
    // Collects changes from the mission header, then carried items, then boxes, and applies them
    // at the end. The order matters, because a box replaces what came before it.
    DCB* p = u.p;
    if (!person_Alive(p)) {
        if (u.local) {
            // A dead local player reports zero health and the game state; the other music
            // variables keep their last values.
            music_SetVariable(7, 0);
            music_SetVariable(8, client_gamestate);
        }
        return;
    }
    uint32_t hpChange = static_cast<uint32_t>(world_State.missionHeader.words148[0]);
    uint32_t meterChange = static_cast<uint32_t>(world_State.missionHeader.words148[1]);
    // Each class that is present loses one unit per pass, so every 16 steps. Classes 22 and 23 add
    // 10 to health or meter; the rest are just used up.
    for (int32_t c = kHealthClass; c <= kLastCarriedClass; ++c) {
        if (!wpn_PeekAmmo(c, p)) continue;
        wpn_TakeAmmo(1, c, p);
        if (c == kHealthClass) hpChange += kHealthStep;
        if (c == kMeterClass) meterChange += kHealthStep;
    }
    int32_t reverb = world_State.missionHeader.words148[2];
    int32_t musicA = 0, musicB = 0, buildingValue = 0, buildingId = 0;
    if (p->volume_hits[0] && dcb_Arrays.decorations) {
        // The top 12 bits of the hit are the decoration's index: 0x00500003 gives 5. The bound is
        // checked before the array is read.
        const uint32_t index = static_cast<uint32_t>(p->volume_hits[0]) >> 20;
        if (index < static_cast<uint32_t>(DCB_DECORATIONS)) {
            const DCB* b = &dcb_Arrays.decorations[index];
            if (b->def) {
                if (b->def->reverb) reverb = b->def->reverb;
                buildingValue = b->def->music;
                buildingId = b->def->id;
            }
        }
    }
    for (int32_t i = 0; i < world_State.boxCount && world_State.boxes; ++i) {
        const MissionBox& b = world_State.boxes[i];
        bool inside = true;
        for (int a = 0; a < 3; ++a) inside = inside && b.min[a] < p->pos[a] && p->pos[a] < b.max[a];
        if (!inside) continue;
        switch (b.kind) {
        // Replaces the low 16 bits, the half that is used later, and so discards the header's
        // amount and any carried health. With 10 from a carried item, a box of -5 still gives -5.
        // Where boxes overlap, the last one in the list wins.
        case 1: hpChange = (hpChange & 0xFFFF0000u) | static_cast<uint16_t>(boxWord(b)); break;
        case 2: meterChange = (meterChange & 0xFFFF0000u) | static_cast<uint16_t>(boxWord(b)); break;
        case 3:
            // Only the player of this machine can start a mission change here. The name is stored
            // before the exit code is set.
            if (u.local) {
                char file[36];
                if (!boxMissionName(b.value, file)) {
                    if (world_State.missionLog)
                        world_State.missionLog("A mission box names a file outside the data folder; ignored.");
                    break;
                }
                std::memcpy(fe_Session.missionFile, file, sizeof fe_Session.missionFile);
                mission_SessionOnDisk = file_ExistsOnDisk(file) ? 1 : 0;
                mission_SetExitCode(kMissionFileState);
            }
            break;
        case 4: reverb = boxWord(b); break;
        case 5: musicA = boxWord(b); break;
        case 6: musicB = boxWord(b); break;
        default: break;
        }
    }
    const int32_t max = dcb_GetMaxHitPoints(p);
    // Only the host changes hit points and meter. Healing stops at the maximum, and damage names
    // the person as the attacker, which marks it as nobody else's hit.
    if (server_IsHost()) {
        const int16_t hp = static_cast<int16_t>(hpChange);
        if (hp > 0 && p->hit_points < max)
            p->hit_points = static_cast<int16_t>(std::min<int32_t>(p->hit_points + hp, max));
        if (hp < 0 && p->hit_points > 0) {
            p->hit_points = static_cast<int16_t>(std::max<int32_t>(p->hit_points + hp, INT16_MIN));
            p->last_attacker = p;
        }
        const int16_t meter = static_cast<int16_t>(meterChange);
        const int32_t meterMax = p->def ? p->def->mana : 0;
        if ((meter > 0 && p->meter2 < meterMax) || (meter < 0 && p->meter2 > 0))
            p->meter2 = static_cast<int16_t>(std::clamp<int32_t>(p->meter2 + meter, INT16_MIN, INT16_MAX));
    }
    if (p->hit_points <= 0 && person_Alive(p)) {
        // The attacker is cleared before the class event, so its handler sees a death without one.
        // The dead flag test keeps this from repeating for a person already dead.
        p->goal_ref = dcb_GetWeaponAnim(p, 0, 0, 4);
        p->last_attacker = nullptr;
        if (p->event) p->event(p, 1, 0);
        if (u.local) player_FlashDamage(p, p->pos);
    }
    if (!u.local) return;
    DCB* t = organic_ScanForTarget(p, env_State.viewdistance);
    if (t && t->person_ext) {
        const double dx = double(t->pos[0]) - p->pos[0], dy = double(t->pos[1]) - p->pos[1],
                     dz = double(t->pos[2]) - p->pos[2];
        // Whole units plus one, so a target half a unit away gives 1 and 0 is left to mean no
        // target.
        music_SetVariable(5, (static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz)) >> 16) + 1);
        music_SetVariable(6, t->person_ext->target == p ? 1 : 0);
    } else {
        music_SetVariable(5, 0);
        music_SetVariable(6, 0);
    }
    music_SetVariable(2, buildingValue);
    music_SetVariable(3, musicA);
    music_SetVariable(4, musicB);
    music_SetVariable(10, buildingId);
    // The test for a positive maximum guards the division.
    music_SetVariable(7, max > 0 ? p->hit_points * 100 / max : 0);
    music_SetVariable(8, client_gamestate);
    audio_SetReverbPreset(reverb);
    // A building's value takes priority over a music box, which counts only where the building
    // gives zero.
    g_locationValue = buildingValue ? buildingValue : musicA;
}

// Checks only the item in `carried`. stanceAndAction uses the answer to keep players of two
// classes at the ordinary run.
bool carriesSpecialKit(const DCB* p) {
    const DCB* c = p->carried;
    if (!c || !c->def) return false;
    return c->def->id == 4091 || c->def->id == 4093 || c->def->id == 4095;
}

// The local player's stance sound and its action from stance, direction and speed.
void stanceAndAction(PlayerUpdate& u, int32_t startAction) {
    DCB* p = u.p;
    if ((u.counter & 3) || (p->flags & PERSON_AIRBORNE) || (u.x && (u.x->flags & EXT_GUARD)) || !person_Alive(p))
        return;
    // Standing is 0, crouching 1 and prone 2. Both flags together give 3, which has no entry in
    // the sound table and so stays silent.
    const int32_t stance = (u.crouch ? 1 : 0) + (u.prone ? 2 : 0);
    if (stance != p->hold_point[2]) {
        static constexpr const char* kStanceSounds[3] = {"TO_STAND", "TO_CROUCH", "TO_PRONE"};
        if (stance < 3) organic_State.playNamedSound(kStanceSounds[stance], p->pos, p);
        // For a player hold_point[2] remembers the last stance, while the computer-driven body
        // code uses the same word as a height.
        p->hold_point[2] = stance;
    }
    uint8_t& burn = ai_BurnState(p);
    if (burn == 0) {
        // The timer counts passes spent standing still, one every four steps. The first 61 show
        // the plain idle, later ones the second; moving sets it back to zero.
        if (!u.moving) {
            if (u.prone) p->goal_id = ACT_IDLE_PRONE;
            else if (u.crouch) p->goal_id = ACT_IDLE_CROUCH;
            else p->goal_id = ++p->timer <= 61 ? ACT_IDLE : ACT_IDLE_2;
        } else {
            p->timer = 0;
            const int32_t base = u.prone ? ACT_WALK_PRONE : u.crouch ? ACT_WALK_CROUCH : ACT_RUN;
            // The eight directions are consecutive actions numbered backwards from the base:
            // direction 0 is the base, 1 is base + 7 and 7 is base + 1.
            p->goal_id = u.dir == 0 ? base : base + 8 - u.dir;
        }
    } else {
        // Burn levels 1 to 4 map to four consecutive actions, used where the person has them. The
        // timer now counts down every 16 steps and clears the burn when it reaches zero.
        if (burn <= 4 && organic_HasAction(p, ACT_BURN + burn - 1)) p->goal_id = ACT_BURN + burn - 1;
        if ((u.counter & 15) == 0) {
            if (p->timer == 0) burn = 0;
            else --p->timer;
        }
    }
    if (p->goal_id == ACT_RUN) {
        // The run class of the weapon plus the player's modifier picks the faster run. A sum of 2
        // or more tries the third run and falls back to the second; below 1 the plain run stays.
        int32_t speed = p->inventory && p->inventory->def ? p->inventory->def->runClass : 0;
        int32_t modifier = 0;
        if (charattr_GetValue(p->player_index, 13, &modifier)) speed += modifier;
        const bool kit = (p->player_index == 6 || p->player_index == 10) && carriesSpecialKit(p);
        if (!kit && speed >= 1) {
            if (speed >= 2 && organic_HasAction(p, ACT_RUN_3)) p->goal_id = ACT_RUN_3;
            else if (organic_HasAction(p, ACT_RUN_2)) p->goal_id = ACT_RUN_2;
        }
    }
    const bool keep = startAction == ACT_ROLL_LEFT || startAction == ACT_ROLL_RIGHT ||
                      (startAction >= 21 && startAction <= 29 && !u.moving) || (startAction >= 89 && startAction <= 92);
    if (keep) {
        // An action that must finish keeps playing and the newly chosen one waits in orders.
        // Starting from 90 with a run chosen leaves goal 90 and orders at the run.
        p->orders = p->goal_id;
        p->goal_id = startAction;
    } else {
        p->orders = 0;
        if (u.prone && !(p->flags & (PERSON_DEAD | PERSON_AIRBORNE | PERSON_SLIDING | PERSON_ON_LADDER))) {
            const int32_t roll = (p->person_flags & PFLAG_LEAN_LEFT)    ? ACT_ROLL_LEFT
                                 : (p->person_flags & PFLAG_LEAN_RIGHT) ? ACT_ROLL_RIGHT
                                                                        : 0;
            if (roll) {
                // The prone action picked above is queued to follow the roll.
                p->orders = p->goal_id;
                p->goal_id = roll;
            }
        }
    }
    if (u.x && (u.x->flags & EXT_GUARD)) {
        p->goal_id = ACT_SIT;
        p->orders = 0;
    }
}

// Replaces the whole movement part of the update for a gunner. The gun's definition must exist,
// which organic_PlayerThink makes sure of by dropping the riding state otherwise.
void ride(PlayerUpdate& u) {
    DCB* p = u.p;
    DCB* gun = p->riding;
    p->goal_id =
        gun->def->kind.person.phraseSet == 1 && organic_HasAction(p, ACT_EMPLACED_2) ? ACT_EMPLACED_2 : ACT_EMPLACED;
    p->parent = gun->parent;
    p->orders = 0;
    p->pos[2] = sat(int64_t(p->pos[2]) - u.motion.bottom);
    world_MoveCharacter(p, u.motion.bottom, u.motion.top);
    p->pos[2] = sat(int64_t(p->pos[2]) + u.motion.bottom);
}

}  // namespace

// An unknown name plays nothing.
void organic_PlayWorldSound(const char* name, const int32_t pos[3], const DCB* source) {
    if (SndTrigSet* set = wpnsnd_Find(name)) organic_State.outputs.playSound(set, pos, source);
}

namespace {
// The look keys' turn a step: slow and fast; the pitch stays within a quarter turn up or down.
constexpr int32_t kLookSlowStep = 0xFFFFFF;
// Twice the slow step: about 2.8 degrees against 1.4.
constexpr int32_t kLookFastStep = 0x1FFFFFE;
constexpr int64_t kLookPitchLimit = 0x40000000;
}  // namespace

int32_t world_PlayerKeyLook() {
    DCB* p = localperson_State.object;
    if (!p) return 1;
    // The look lock stops only the turning; placing the gunner and the mode requests below still
    // happen.
    if (!(player_State.inputMode & kPlayerLookLock)) {
        const int32_t step = (p->person_flags & kLookSlow) ? kLookSlowStep : kLookFastStep;
        // Both branches can run, so left and right held together cancel out, as do up and down.
        if (p->person_flags & kLookLeft) p->yaw = organic::addAngle(p->yaw, step);
        if (p->person_flags & kLookRight) p->yaw = organic::addAngle(p->yaw, -int64_t(step));
        int64_t pitch = p->pitch;
        if (p->person_flags & kLookUp) pitch += step;
        if (p->person_flags & kLookDown) pitch -= step;
        p->pitch = static_cast<int32_t>(std::clamp(pitch, -kLookPitchLimit, kLookPitchLimit));
    }
    // The person is placed on the gun again after the turn, so the position matches the new view
    // in the same step.
    if (DCB* ridden = p->riding; ridden && ridden->def) {
        if (ridden->def->attributes & ITEMATTR_EWEAP) ord_PlaceGunner(p, ridden);
        else if (ridden->def->attributes & ITEMATTR_PLAYERCONTROL) dcb_PlaceOnGun(p, ridden);
    }
    player_ApplyModeRequests();
    return 1;
}

// Runs one step of a player in a fixed order. Input flags and animation motion are gathered in
// `u`, which the later stages read; death ends or narrows the step, and riding ends it before
// lean, stance and movement.
void organic_PlayerThink(DCB* p) {
    if (!p || !p->def_index) return;
    PlayerUpdate u{};
    u.p = p;
    u.x = p->person_ext;
    u.counter = static_cast<uint32_t>(world_State.stepCount);
    u.local = p == localperson_State.object;
    const uint32_t f = p->person_flags;
    u.dir = static_cast<int32_t>(f & PFLAG_DIR_MASK);
    u.moving = (f & PFLAG_SPEED_MASK) != 0;
    u.crouch = (f & PFLAG_CROUCH) != 0;
    u.riding = p->riding && p->hit_points > 0;
    u.prone = (f & PFLAG_PRONE) && !(p->flags & (PERSON_AIRBORNE | PERSON_IN_WATER | PERSON_ON_LADDER)) && !u.riding &&
              !(u.x && (u.x->flags & EXT_GUARD));
    // Taken before seats and stance can change the action, so stanceAndAction knows what was
    // playing when the step began.
    const int32_t startAction = p->goal_id;
    if (p->anim) {
        anim_Update(&u.motion, p->anim, p);
        u.events = anim_State.lastEvents;
    }
    if (p->flags & PERSON_USE_REQUEST) {
        // Cleared before the call, so one request is handled once.
        p->flags &= ~PERSON_USE_REQUEST;
        cmdgame_State.game.useSeat(p);
        if (u.x && (u.x->flags & EXT_GUARD)) p->goal_id = ACT_SIT;
    }
    // Saved before any movement of this step, so that the old and new positions can be compared
    // afterwards.
    std::memcpy(p->prev_pos, p->pos, sizeof p->pos);
    if (p->face_handle)
        if (FaceAttachment* face = face_Get(p->face_handle)) face->idle = wac_FaceExpressions[p->goal_id & 255];
    if (p->weapon_index != p->shown_weapon) {
        // A weapon change starts a dip of ten steps. Further down each lowers the arms by about
        // 4.2 degrees, while an eighth of the dip is also taken back every step.
        p->shown_weapon = static_cast<uint8_t>(p->weapon_index);
        p->dip_steps = 10;
    }
    if (u.riding && !p->riding->def) u.riding = false;
    if (u.x) {
        // Prone is decided again because the seat request above may have given the person a guard
        // state.
        if (u.riding || (u.x->flags & EXT_GUARD)) u.prone = false;
        const int32_t node = ainav_FindNearestNode(p->pos, kNodeLimit, nullptr);
        if (node != kNavNone && node < ainav_GetNodeCount() && node != u.x->cur_node) {
            // The nodes shift only when the nearest one changes, so prev_node is the last
            // different node and not just the one of the step before.
            u.x->prev_node = u.x->cur_node;
            u.x->cur_node = static_cast<int16_t>(node);
        }
    }
    if (u.local && (u.counter & 1)) world_PlayerKeyLook();
    organic_PlayerFacing(u);
    // The class handler is called when the counter has run out, and it is lowered straight
    // afterwards. If the handler sets 5, the next call comes five steps later.
    if (p->class_state.decide_steps < 1 && p->event) p->event(p, 0, 0);
    p->class_state.decide_steps -= 1;
    // Dying comes before the corpse test, so a person who dies here already goes through dead() in
    // the same step.
    if (p->hit_points <= 0 && person_Alive(p)) diePlayer(u);
    if (!person_Alive(p) && !dead(u)) return;
    if (u.local && (u.counter & 15) == 0) aimRay(u);
    organic_PlayerCarry(u);
    // An eighth of the kick fades each step and a smaller share goes into the view pitch. A kick
    // of 4096 drops to 3584; the view gains 32 when client_slot is -1 and 128 otherwise.
    const int64_t t = int64_t(person_KickPitch(p)) + 4;
    person_KickPitch(p) = sat(person_KickPitch(p) - (t >> 3));
    p->pitch = addAngle(p->pitch, client_slot == -1 ? t >> 7 : t >> 5);
    p->floor_word = sat(int64_t(p->floor_word) - ((int64_t(p->floor_word) + 8) >> 4));
    if (p->shot_steps) --p->shot_steps;
    if (p->dip_steps) {
        --p->dip_steps;
        p->arm_dip = addAngle(p->arm_dip, -0x3000000);
    }
    p->arm_dip = sat(int64_t(p->arm_dip) - ((int64_t(p->arm_dip) + 4) >> 3));
    p->tilt_roll =
        sat(p->tilt_roll - ((int64_t(p->tilt_roll) - (p->goal_id == ACT_IDLE_PRONE ? 0 : p->roll) + 16) >> 5));
    // This comes after the death check, so hit points lost to an area lead to diePlayer on a later
    // step.
    if ((u.counter & 15) == 0) areas(u);
    if (u.riding) {
        ride(u);
        return;
    }
    organic_PlayerLean(u);
    if (u.local) stanceAndAction(u, startAction);
    organic_PlayerSwimClimb(u);
    organic_PlayerMove(u);
}

// Refreshed every 16 steps for the living local player; it keeps its last value in between and
// after death.
int32_t player_LocationNumber() { return g_locationValue; }

void organic_PlayerSpawn(DCB* p) {
    if (!p) return;
    p->person_flags &= ~(PFLAG_PRONE | PFLAG_CROUCH);
    dcb_SetupModel(p);
    // A player placed by the mission file gets what a player entering the game is given: the
    // extension that tracks its nav node and guard state, and its animation instance.
    if (!p->person_ext) dcb_AttachPersonExt(p);
    organic_EnsureAnimation(p);
    // Without a network any spawned player counts as this machine's own.
    const bool local = p == localperson_State.object || !server_IsNetworked();
    if (local) {
        player_ClearViewState();
        if (p->shadow_handle == 0) p->shadow_handle = shadow_AddCaster(p, 1);
    }
    p->action_state = 3;
    p->weapon_index = wpn_FindIndexByName("WPN_CAR15AUTO");
    if (!server_IsNetworked()) localperson_SetObject(p);
    dcb_RestoreHitPoints(p);
    p->meter2 = p->def ? p->def->mana : 0;
    if (server_IsNetworked() && !server_IsHost() && p == localperson_State.object) {
        // A client reports its own spawn to the session. A packed length of zero means there is
        // nothing to send.
        uint8_t buffer[1024];
        const int32_t n = client_PackObjectEvent(buffer, sizeof buffer, p, 3);
        if (n) cmdgame_State.game.send(kMsgObjectEvent, buffer, n, 1, -1);
    }
    wsnd_QueueRadio(p, WSND_RADIO_CLEAR);
    p->goal_id = ACT_IDLE;
    p->orders = 0;
    // Net word 3 gives mission id 10003.
    p->mission_id = p->net_word + 10000;
    p->dip_steps = 0;
    p->arm_dip = 0;
    p->move_contact = 0;
    p->tilt_roll = p->floor_word = 0;
    person_KickPitch(p) = p->roll = person_LeanPitch(p) = p->pitch = 0;
    // Body, spine and goals all start at the view yaw; otherwise the smoothing would visibly
    // untwist the person after the spawn.
    p->lower_goal = p->upper_goal = p->lower_yaw = p->upper_yaw = person_BodyYaw(p) = p->yaw;
    if (p->anim) {
        // The number of updates depends on the net word, so people spawned together need not
        // animate in step. The motion is thrown away and the person does not move.
        AnimMotion m{};
        const int32_t n = organic_PrerollUpdates(p->net_word);
        for (int32_t i = 0; i < n; ++i) anim_Update(&m, p->anim, p);
    }
}

DCB* organic_ScanForTarget(DCB* p, int32_t range) {
    if (!p || !p->person_ext || (p->person_ext->flags & EXT_PASSIVE)) return nullptr;
    TargetScan scan{};
    // The scan holds only a pointer to this array, so it has to stay alive until the query
    // returns.
    const int32_t pose[6] = {p->pos[0], p->pos[1], p->pos[2], p->yaw, p->pitch, p->roll};
    scan.pose = pose;
    scan.scanner = p;
    // Half the range, capped at 40 units: a range of 60 gives 30 and one of 300 gives 40. A person
    // with the guard flag has no all-round sense at all.
    int32_t secondary = range / 2 < 0x280000 ? range / 2 : 0x280000;
    if (p->person_ext->flags & EXT_GUARD) secondary = 0;
    // Sight reaches the range within a 70-degree cone, the all-round proximity sense half of it.
    scan.visualRange = range;
    scan.proximityRange = secondary;
    scan.heatRange = 0x7FFFFF80;
    scan.visualCone = 0x31C71C40;
    scan.side = p->side;
    const bool riding = p->riding && p->hit_points > 0 && p->riding->def;
    // Riding decides the scan type before the missile attribute does, so a missile carrier on a
    // gun scans as a gunner.
    scan.type = riding ? 9 : (p->def && (p->def->attributes & ITEMATTR_MISSILE)) ? 8 : 7;
    scan.flags = 0x1F1;
    DCB* t = query_ScanTargets(&scan, nullptr, 0);
    if (t && server_IsHost()) {
        const int32_t ga = p->group, sa = p->mission_id, gb = t->group, sb = t->mission_id;
        note_Between(NOTE_SAW, ga, sa, gb, sb);
        note_Between(NOTE_TARGETED, ga, sa, gb, sb);
    }
    return t;
}
