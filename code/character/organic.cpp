// The AI person's update frame: spawn, the fixed order of one update, dying, the corpse and the
// respawn, the target query, the character tick and the settle after a load.
#include "character/organic.h"

#include <algorithm>
#include <cstring>

#include "ai/ai.h"
#include "ai/person.h"
#include "character/local_player.h"
#include "character/organic_pose.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/mission_clock.h"
#include "engine/wsnd.h"
#include "gfx/face.h"
#include "gfx/model_cache.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "weapons/ammodef.h"
#include "weapons/emplaced.h"
#include "weapons/wpnstate.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/class_fns.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/night.h"
#include "world/organic_move.h"
#include "world/query.h"
#include "world/tick.h"
#include "world/world_state.h"

using namespace organic;

OrganicState organic_State;

void organic_Reset() { organic_State = OrganicState{}; }

namespace {

// Updates a body waits before corpse() tests again whether the local player is looking.
constexpr int32_t kRecheckSteps = 62;
constexpr int32_t kLyingBodyHeight = 0x9000;  // the lowest body box a person gets

// The goals during which organic_Think lets the path follower steer the person.
bool isMoving(int32_t action) {
    switch (action) {
    case 36:
    case 44:
    case 48:
    case 71:
    case 73:
    case 74:
    case 78:
    case 82:
    case 83:
    case 87:
    case 88:
    case 102:
    case 103:
    case 109: return true;
    default: return false;
    }
}

// Clearing the handle makes a second call harmless and leaves the field free for a new effect.
void stopOwnEffect(DCB* p) {
    if (p->effect) pfx_Stop(p->effect);
    p->effect = nullptr;
}

// Hit points 0 or less with the dead flag clear: the gun let go, the fall, the brain freed, once.
void die(DCB* p) {
    // organic_FallDead sets PERSON_DEAD, which keeps organic_Think from coming here again on the
    // next update.
    organic_ReleaseRide(p);
    organic_FallDead(p, true);
    ai_FreeBrain(p);
}

// A pose-space point to world x and y (truncated toward zero).
void poseToWorld(const MatrixF& m, int64_t* x, int64_t* y) {
    *x = static_cast<int64_t>(m.m[3][2] * 65536.0f);
    *y = static_cast<int64_t>(m.m[3][0] * -65536.0f);
}

// Shifts a dragged body so that its head lies at the dragger's hand, and turns it to the dragger's
// body yaw.
void followDragger(DCB* p) {
    DCB* d = p->dragger;
    // A dragger that no longer drags (its slot reused by a new person, whose dragger starts empty)
    // leads nobody.
    if (!d || !d->def_index || d->dragger != d || (d->flags & PERSON_DEAD) || p->goal_id != ACT_DRAGGEE) return;
    // One scratch buffer serves both poses: the second call overwrites the first, which is fine
    // because only the hand and head matrices are used afterwards. Being static, it must not be
    // shared by concurrent calls.
    static MatrixF parts[kPoseParts];
    MatrixF hand, head;
    organic_ComputePose(parts, d, &hand, nullptr, nullptr);
    organic_ComputePose(parts, p, nullptr, nullptr, &head);
    int64_t hx, hy, bx, by;
    poseToWorld(hand, &hx, &hy);
    poseToWorld(head, &bx, &by);
    // Moves by the gap between hand and head: with the hand at x 10.0 and the head at 9.25, the
    // body shifts by 0.75, or 49152. Height is left alone.
    p->pos[0] = sat(p->pos[0] + hx - bx);
    p->pos[1] = sat(p->pos[1] + hy - by);
    p->heading = p->look_yaw = person_BodyYaw(d);
    p->aiming = 0;
    p->goal_id = ACT_DRAGGEE;
    p->orders = 0;
}

void respawn(DCB* p) {
    // corpse() comes here only with at least one respawn left, so the count does not go below
    // zero.
    --p->respawns_left;
    p->orders = 0;
    if (p->person_ext) p->person_ext->target = nullptr;
    p->broken_parts = 0;
    ai_InCover(p) = 0;
    ai_AlertPasses(p) = 0;
    p->clip_rounds = static_cast<int16_t>(p->def ? p->def->kind.person.clipSize : 0);
    p->flags &= ~PERSON_DEAD;
    // The dead flag and the hit points must change together: with the flag clear and no hit
    // points, the next organic_Think would kill the person again.
    p->hit_points = p->def ? p->def->hp : 0;
    p->meter2 = p->def ? p->def->mana : 0;
    std::memcpy(p->pos, p->spawn_pos, sizeof p->pos);
    p->yaw = p->spawn_yaw;
    person_LeanPitch(p) = 0;
    p->roll = 0;
    stopOwnEffect(p);
    organic_ResetState(p, 1);
    // The person has just jumped from where the body lay to its spawn point, so the lists are
    // rebuilt after the position is set.
    world_RebuildNeighbourLists();
    // die() freed the earlier brain, so a new one is fetched once the state has been reset.
    if (p->person_ext) p->person_ext->brain = ai_GetBrain(p);
}

// Whether the local player sees a spot of this person: the place its body lies, or where it would
// stand up again. The line runs from the player's eye to the spot raised by the person's body box
// height (at least that of a body lying down), so the ground under the body does not cut it off.
bool playerSees(DCB* p, DCB* viewer, const int32_t spot[3]) {
    PosRecord eye{};
    player_GetEyePose(&eye, viewer, nullptr);
    const int32_t from[3] = {spot[0], spot[1], sat(int64_t(spot[2]) + std::max(p->body_box[2], kLyingBodyHeight))};
    const int32_t to[3] = {eye.x, eye.y, eye.z};
    return query_SegmentClear(p, viewer, from, to, 0) != 0;
}

// The corpse countdown. Returns false when the body was removed.
bool corpse(DCB* p) {
    const bool intact = !(p->broken_parts & 1);
    const bool hasEffect = p->def && p->def->particledeath[0];
    // The equality test restarts the effect at a single step of the countdown, and only for a body
    // whose lowest broken_parts bit is clear.
    if (--p->timer == kOrganicDeathEffectAt && intact && hasEffect) organic_RestartDeathEffect(p);
    if (p->timer >= 1) return true;
    DCB* viewer = localperson_State.object && localperson_State.object->def_index ? localperson_State.object : nullptr;
    if (p->respawns_left < 1) {
        // With no respawns left, the body goes at once in a network game, when it has a death
        // effect, or when no local player sees it. Otherwise it stays for another 62 updates.
        if (server_IsNetworked() || hasEffect || !viewer || !playerSees(p, viewer, p->pos)) {
            // After this p must not be used; the false result makes organic_Think return
            // immediately.
            dcb_Delete(p);
            return false;
        }
        p->timer = kRecheckSteps;
        return true;
    }
    // The test looks at the spawn point, not at the body, so that nobody appears before the
    // player's eyes. Network games do not wait.
    if (!server_IsNetworked() && viewer && playerSees(p, viewer, p->spawn_pos)) {
        p->timer = kRecheckSteps;
        return true;
    }
    respawn(p);
    return true;
}

}  // namespace

void organic_FallDead(DCB* p, bool tellClass) {
    const int32_t deathTime = p->def ? p->def->kind.person.deathTime : 0;
    if (!(p->broken_parts & 1)) {
        p->timer = deathTime;
        if (p->def) {
            SndTrigSet* set = p->def->soundSets[mission_IsNight() ? SND_NIGHT_DEAD : SND_DEATH];
            if (set) organic_State.outputs.playSound(set, p->pos, p);
        }
    } else {
        // A body with this part broken does not respawn and goes 61 steps sooner: a death time of
        // 600 gives 539. A time below 61 starts negative and ends at the first countdown.
        p->respawns_left = 0;
        p->timer = deathTime - 61;
    }
    // A goal_ref that is already set is kept as the death animation; in that case the last
    // attacker stays and the class event is not sent.
    if (p->goal_ref == 0) {
        p->goal_ref = dcb_GetWeaponAnim(p, 0, 0, 4);
        p->last_attacker = nullptr;
        if (tellClass && p->event) p->event(p, 1, 0);
    }
    // Reads goal_ref before it is cleared below; drowning takes precedence over the chosen
    // animation.
    p->goal_id = (p->flags & PERSON_IN_WATER) ? ACT_DEATH_DROWN : p->goal_ref;
    p->orders = 0;
    p->flags |= PERSON_DEAD;
    p->death_tick = mission_tick;
    if (p->person_ext) p->person_ext->flags &= ~(EXT_GUARD | EXT_FREE_VERTICAL);
    p->goal_ref = 0;
    p->attach_to = nullptr;
    // Only the host of a network game reports the death.
    if (server_IsNetworked() && server_IsHost()) events_Death(p);
}

void organic_RestartDeathEffect(DCB* p) {
    // The running effect is stopped first, since its handle is about to be replaced. The caller
    // must ensure that p->def is set.
    stopOwnEffect(p);
    EffectSpawn s{};
    s.flags = 1;
    s.name = p->def->particledeath;
    s.owner = p;
    std::memcpy(s.pos, p->pos, sizeof s.pos);
    s.dir[2] = -0x8000;
    p->effect = organic_State.outputs.spawnEffect(&s, nullptr);
}

uint32_t organic_Phase(int32_t step, int32_t missionId) {
    // Unsigned arithmetic lets the sum wrap harmlessly. As 36 is a multiple of 4, the id leaves
    // the low two bits alone but shifts the low four: id 1 makes (phase & 15) zero at step 12, id
    // 0 at step 0, which spreads the decisions over four updates.
    return static_cast<uint32_t>(step) + 36u * static_cast<uint32_t>(missionId);
}

// Depends only on the low four id bits, ranging from 10 for id 0 to 490 for id 15. Id 5 gives 8 *
// (4 + 0 + 32) + 10 = 298, so neighbouring ids start at different points of their animation yet
// repeatably.
int32_t organic_PrerollUpdates(int32_t id) { return 8 * ((id & 12) + 8 * (id & 2) + 32 * (id & 1)) + 10; }

// Runs one update in a fixed order: animation, path following, death and corpse handling, lean,
// rope and ground, decisions, and body motion last. The steps share the OrganicUpdate record, so a
// later step sees what an earlier one stored there.
void organic_Think(DCB* p) {
    if (!p || !p->def_index) return;
    OrganicUpdate u{};
    u.p = p;
    u.x = p->person_ext;
    u.phase = organic_Phase(world_State.stepCount, p->mission_id);
    u.riding = p->riding && p->hit_points > 0 && p->riding->def;
    if (mission_frozen) return;
    if (p->anim) {
        anim_Update(&u.motion, p->anim, p);
        // lastEvents is shared by all animations and the next anim_Update may replace it, so it is
        // copied straight away.
        u.events = anim_State.lastEvents;
    }
    // Path steps fall on phases 2, 6, 10 and 14 while decisions fall on phase 0, so the two never
    // share an update.
    if (u.x && (u.phase & 3) == 2 && !kOrganicNoAiMovement && p->station_stage == 0 && isMoving(p->goal_id)) {
        int32_t action = ACT_RUN;
        organic_FollowPath(p, &action);
        // A person that drags somebody is its own dragger and moves backwards: half a turn is
        // added to the path's heading.
        if (p->dragger == p) p->heading = addAngle(p->heading, 0x80000000u);
    }
    // Saved before the drag, respawn and motion steps below, so they can move the person without
    // losing where it was.
    std::memcpy(p->prev_pos, p->pos, sizeof p->pos);
    // Setting the flag here lets the dead branch below run in the same update.
    if (p->hit_points <= 0 && !(p->flags & PERSON_DEAD)) die(p);
    if (p->flags & PERSON_DEAD) {
        if (u.x) u.x->flags &= ~EXT_GUARD;
        followDragger(p);
        // A definition that leaves corpses skips the countdown, unless the lowest broken_parts bit
        // is set. After a respawn the update goes on with the dead flag clear.
        if (!(p->def && (p->def->attributes & ITEMATTR_LEAVECORPSE)) || (p->broken_parts & 1))
            if (!corpse(p)) return;
    }
    // Worked out again because die() may have released the ride and a respawn may have restored
    // the hit points.
    u.riding = p->riding && p->hit_points > 0 && p->riding->def;
    organic_BodyLean(u);
    organic_RopePoint(u);
    organic_PlatformOrSlope(u);
    // Every 16th update, and on the host only, a living animated person decides. One in the air
    // does not, unless it may move freely in height.
    if (u.x && (u.phase & 15) == 0 && server_IsHost() && !(p->flags & PERSON_DEAD) && p->anim &&
        (!(p->flags & PERSON_AIRBORNE) || (u.x->flags & EXT_FREE_VERTICAL)))
        organic_Decide(u);
    organic_BodyMotion(u);
}

void organic_ThinkTuned(DCB* p) {
    if (p && p->person_ext) {
        PersonExt* x = p->person_ext;
        // Written before every update, so values set elsewhere in between do not last: each
        // distance is 300 units in 16.16.
        x->distances[0] = x->distances[1] = x->distances[2] = 300 * 65536;
        x->order_value1 = ORDER_BRAIN;
    }
    organic_Think(p);
}

void organic_EnsureAnimation(DCB* p) {
    // Does nothing once an instance exists, so repeated calls are harmless. The map is loaded
    // first because the instance is created from it.
    if (!p->anim && p->def && p->def->anim_def[0] && animmap_Registry()) {
        animmap_Load(p->def->anim_def, kAnimMapSeed, nullptr);
        if (p->model) anim_SetBoneRenderClass(p->model);
        animmap_CreateInstance(p);
    }
}

// Brings a placed person to a consistent start: extension, hit points and animation first, then
// angles, spawn point, weapons and opening action, and finally the pre-rolled animation that
// settles its height.
void organic_Spawn(DCB* p) {
    if (!p) return;
    if (!p->person_ext) dcb_AttachPersonExt(p);  // the pool full: the person takes no decisions
    // A person placed by the mission file comes without hit points and without an animation
    // instance: it starts at its full count, animated from its definition's map.
    if (p->hit_points <= 0 && !save_loading && !(p->flags & PERSON_DEAD)) dcb_ResetHitPoints(p);
    organic_EnsureAnimation(p);
    PersonExt* x = p->person_ext;
    // All directions start equal to the yaw, so no body part begins with a turn to make up.
    person_BodyYaw(p) = p->heading = p->look_yaw = p->lower_goal = p->upper_goal = p->lower_yaw = p->upper_yaw = p->yaw;
    p->tilt_roll = p->floor_word = p->roll = person_KickPitch(p) = p->pitch = person_LeanPitch(p) = p->arm_dip = 0;
    p->station_stage = 0;
    p->dip_steps = 0;
    p->move_contact = 0;
    p->dragger = p->look_at = p->prev_look_at = nullptr;
    // corpse() tests this point for visibility and respawn() returns the person to it.
    std::memcpy(p->spawn_pos, p->pos, sizeof p->spawn_pos);
    p->spawn_yaw = p->yaw;
    // The delay holds 64 per respawn: 128 allows two, and anything from 0 to 63 allows none.
    if (x) p->respawns_left = static_cast<int16_t>(x->delays[0] >> 6);
    p->hold_point[2] = p->pos[2];
    p->clip_rounds = static_cast<int16_t>(p->def ? p->def->kind.person.clipSize : 0);
    if (!save_loading && organic_HasAction(p, ACT_EMPLACED)) p->inventory = ord_FindNearbyEmplaced(p);
    if (p->def) {
        // "ammo" holds closeattack, marker3, easyrocket, advancedrocket; "launch" closeattack,
        // rocket, marker3.
        const ItemDef* d = p->def;
        p->close_ammo = d->ammo[0][0] ? ammodef_FindByName(d->ammo[0]) : 0;
        p->marker_ammo = d->ammo[1][0] ? ammodef_FindByName(d->ammo[1]) : 0;
        p->fire_ammo = d->ammo[2][0] ? ammodef_FindByName(d->ammo[2]) : 0;
        p->fire_ammo2 = d->ammo[3][0] ? ammodef_FindByName(d->ammo[3]) : 0;
        // Gives 0 when the name is empty, the model is missing or the model has no such point.
        auto pointOf = [p](const char* name) -> uint8_t {
            if (!name[0] || !p->model) return 0;
            const ModelPoint* pt = model_FindPoint(p->model, name);
            return static_cast<uint8_t>(pt ? model_PointNumber(p->model, pt) : 0);
        };
        p->close_point = pointOf(d->launch[0]);
        p->fire_point = pointOf(d->launch[1]);
        p->marker_point = pointOf(d->launch[2]);
    }
    // Later tests override earlier ones, so the order is the priority: a guard who also follows
    // the player ends up with ACT_IDLE. Sitting and guarding are taken only if the animation map
    // has them.
    int32_t action = ACT_IDLE;
    if (x && x->order_switch) action = ACT_WALK;
    if ((p->flags & PERSON_USE_REQUEST) && organic_HasAction(p, ACT_SIT)) action = ACT_SIT;
    if (x && (x->flags & EXT_GUARD) && organic_HasAction(p, ACT_GUARD)) action = ACT_GUARD;
    if (x && x->order_value1 == ORDER_BRAIN) action = ACT_IDLE_2;
    if (x && x->order_value1 == ORDER_FOLLOW_PLAYER) action = ACT_IDLE;
    // Within 15 units of a downwash the action is swapped for its windblown form, if the map has
    // one; sitting and guarding have none and stay.
    if (env_FindNearestDownwash(p->pos, 15 * 65536)) {
        const int32_t washed = action == ACT_WALK                             ? ACT_WASH_WALK
                               : (action == ACT_RUN || action == ACT_JOG)     ? ACT_WASH_RUN
                               : (action == ACT_IDLE || action == ACT_IDLE_2) ? ACT_WASH_IDLE
                                                                              : 0;
        if (washed && organic_HasAction(p, washed)) action = washed;
    }
    p->goal_id = action;
    // A ride overrides whatever was chosen above. It also switches off the height changes below.
    const bool riding = p->riding != nullptr;
    if (riding) {
        p->parent = p->riding->parent;
        p->goal_id = ACT_EMPLACED;
        p->orders = 0;
        if (p->riding->def && p->riding->def->kind.person.phraseSet == 1 && organic_HasAction(p, ACT_EMPLACED_2))
            p->goal_id = ACT_EMPLACED_2;
    }
    if (p->anim) {
        AnimMotion m{};
        // Runs the animation ahead by an amount that depends on the id. Only the vertical motion
        // is applied, so a walking start does not carry the person away from its spawn point.
        const int32_t n = organic_PrerollUpdates(p->mission_id);
        for (int32_t i = 0; i < n; ++i) {
            anim_Update(&m, p->anim, p);
            if (!riding) p->pos[2] = sat(int64_t(p->pos[2]) + m.dz);
        }
        // At least ten updates have run, so m holds the last one's bottom offset.
        if (!riding) p->pos[2] = sat(int64_t(p->pos[2]) + m.bottom);
        if (!riding) organic_NetAnimStep(p);
    }
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(p->yaw), &s, &c);
    // Places the last seen point three units ahead along the yaw: a full cosine of 1 << 22, times
    // 3 and shifted right by 6, is 196608, or 3.0 in 16.16.
    p->last_seen[0] = sat(p->prev_pos[0] + ((int64_t(c) * 3) >> 6));
    p->last_seen[1] = sat(p->prev_pos[1] + ((int64_t(s) * 3) >> 6));
    p->last_seen[2] = p->prev_pos[2];
}

// The return value is 0 in every case; the answer comes through the pointers. pose needs room for
// six values and stays untouched without a target, so callers should test *target.
int32_t organic_GetTarget(DCB* p, int32_t, int32_t* pose, DCB** target) {
    if (!p) return 0;
    if (PersonExt* x = p->person_ext) {
        DCB* t = x->target;
        if (pose && t) {
            std::memcpy(pose, t->pos, 3 * sizeof(int32_t));
            pose[3] = t->yaw;
            pose[4] = t->pitch;
            pose[5] = t->roll;
        }
        if (target) *target = t;
    } else if (target) {
        *target = nullptr;
    }
    return 0;
}

void organic_CharacterTick() {
    // Without a local person nobody is updated, and neither are effects and faces.
    if (mission_paused || !localperson_State.object) return;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        // The local person is skipped until the client has its local player.
        if (p == localperson_State.object && !client_HasLocalPlayer) continue;
        if (p->think2 && !class_IsNoOp(p->think2)) p->think2(p);
        if (p->effect) pfx_UpdateObjectEffect(p);
        if (p->face_handle) face_SetPosition(p->face_handle, p);
    }
}

// Runs the animation 186 updates ahead and puts back the goal, the orders, the variant rings and
// the shared events. The motion result is dropped, so this function does not apply it to the
// position.
void organic_SettleAnimation(DCB* p) {
    if (!p || !p->anim) return;
    AnimInstance* a = p->anim;
    const int32_t goal = p->goal_id, orders = p->orders;
    const uint32_t events = anim_State.lastEvents;
    // The rings are the map's: another person's next variant must not depend on this settle.
    SequenceRecord* rings[kAnimSlots] = {};
    if (a->slots) std::copy(a->slots, a->slots + kAnimSlots, rings);
    p->orders = 0;  // a queued action waits for the game's own updates
    AnimMotion m{};
    for (int32_t i = 0; i < 186; ++i) anim_Update(&m, a, p);
    p->goal_id = goal, p->orders = orders;
    if (a->slots) std::copy(rings, rings + kAnimSlots, a->slots);
    // anim_Update writes the shared event word, so the value from before the settle is put back.
    anim_RestoreLastEvents(events);
}

void organic_ReleaseRide(DCB* p) {
    // Not riding is a normal case, which lets die() call this for everyone.
    if (!p || !p->riding) return;
    // The release comes before the person's own weapon fields are cleared.
    ord_ReleaseEmplaced(p, p->riding);
    p->inventory = nullptr;
    p->weapon_index = 0;
    p->action_state = 0;
    p->attach_ref = nullptr;
}

int32_t organic_HasAction(const DCB* p, int32_t action) {
    if (!p || !p->anim || !p->anim->slots || action < 0 || action >= kAnimSlots) return 0;
    // Slot 0 is the fallback: an action that shares its record counts as absent, so asking for
    // action 0 itself also gives 0.
    return p->anim->slots[action] != p->anim->slots[0] ? 1 : 0;
}
