// Locomotives on their rails, cargo rocking on its carrier, parachutes, objects riding a parent,
// and towers whose sections break off and topple.
#include "world/class_motion.h"
#include "world/hit_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/trn.h"
#include "world/class_fns.h"
#include "world/class_scenery.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/event_notes.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {
// Without a local person object the loop sound is not requested.
void loopSound(const DCB* o) {
    if (localperson_State.object) wsnd_ObjectLoop(o, o->draw_flags, 0x10000);
}
}  // namespace

// Returns 1 with the outputs filled, or 0 with all of them untouched when the order has no usable
// goal. Only marker orders (case 1) write markerYaw, so callers must preset it.
int32_t class_GetGoalBearing(DCB* o, int32_t* yaw, int32_t* distance, int32_t* radius, int32_t* markerYaw) {
    PersonExt* e = o->person_ext;
    if (!e) return 0;
    const DCB* goal = nullptr;
    int64_t dx = 0, dy = 0, dz = 0;
    switch (e->order_switch) {
    case 1: {
        const int32_t p = e->order_value1;
        // Path 0 is refused as well as out-of-range ones, and the index below is checked against
        // both the path's count and the array's fixed length.
        if (p <= 0 || p >= kMarkerPaths) return 0;
        const MarkerPath& path = world_State.markerPaths[p];
        const int32_t i = e->order_value2;
        if (path.count <= 0 || i < 0 || i >= std::min(path.count, kMarkerPathLength)) return 0;
        const int32_t m = path.markers[i];
        if (!dcb_Arrays.markers || m < 0 || m >= dcb_Arrays.markerCount) return 0;
        const DCB* mk = &dcb_Arrays.markers[m];
        // Widened before subtracting, because the difference of two 32-bit positions can overflow
        // 32 bits.
        dx = int64_t(mk->pos[0]) - o->pos[0], dy = int64_t(mk->pos[1]) - o->pos[1];
        // Flat distance, ignoring height: the longer side plus half the shorter. Sides of 3 and 4
        // give 5.5, where the true length is 5.
        const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
        *distance = class_Sat(std::max(ax, ay) + std::min(ax, ay) / 2);
        *radius = mk->radius;
        *markerYaw = mk->yaw;
        *yaw = class_Bearing(dx, dy);
        return 1;
    }
    case 3:
        // The target counts only while its mission id still matches the order, so a target that
        // was replaced in the meantime is not followed.
        goal = e->target && e->target->mission_id == e->order_value2 ? e->target : nullptr;
        if (!goal) return 0;
        *radius = 16 * kFixOne;
        break;
    case 5:
    case 7:
        goal = e->target;
        if (!goal) return 0;
        *radius = kFixOne;
        break;
    // The object is its own goal at distance 0, so class_AdvanceWaypoint sees this order as
    // already reached.
    case 6: *distance = 0, *radius = kFixOne, *yaw = o->yaw; return 1;
    default: return 0;
    }
    dx = int64_t(goal->pos[0]) - o->pos[0], dy = int64_t(goal->pos[1]) - o->pos[1],
    dz = int64_t(goal->pos[2]) - o->pos[2];
    *distance = math_FastDistance(class_Sat(std::llabs(dx)), class_Sat(std::llabs(dy)), class_Sat(std::llabs(dz)));
    *yaw = class_Bearing(dx, dy);
    return 1;
}

// Returns 0 only when a one-way marker path has just been completed. An object without an
// extension, or one whose goal can't be resolved, still gets 1, so the caller carries on as usual.
int32_t class_AdvanceWaypoint(DCB* o, int32_t speed) {
    PersonExt* e = o->person_ext;
    // Each pass reaches at most one marker, so a path of n markers ends the loop in n + 1 passes.
    for (int32_t pass = 0; e && e->order_switch && pass <= kMarkerPathLength + 1; ++pass) {
        int32_t yaw = 0, distance = 0, radius = 0, markerYaw = 0;
        if (!class_GetGoalBearing(o, &yaw, &distance, &radius, &markerYaw)) {
            e->order_switch = 0;
            break;
        }
        // The goal is reached inside its radius or closer than twice the speed. The second test
        // catches a fast object that would step over a small marker: at speed 10 anything nearer
        // than 20 counts, even with a radius of 5.
        if (distance > radius && int64_t(distance) >= 2 * std::llabs(int64_t(speed))) break;
        if (e->order_switch != 1) break;  // only marker paths advance
        const int32_t p = e->order_value1;
        const int32_t i = e->order_value2;
        note_AtWaypoint(o->group, o->mission_id, p, i);
        const MarkerPath& path = world_State.markerPaths[p];
        // The index wraps after the last marker: with 3 markers, 2 goes to 0. As i is never
        // negative here, 0 can only mean a wrap, which is why the next test may use it as the end
        // of the path. Paths without flag 1 start over.
        e->order_value2 = i + 1 >= std::min(path.count, kMarkerPathLength) ? 0 : i + 1;
        if (e->order_value2 == 0 && (path.flags & 1)) {
            e->order_switch = 0;
            e->order_value1 = 0;
            return 0;
        }
    }
    return 1;
}

// Two borrowed fields carry the speeds: ammo_kind is the wanted speed set here, and orders is the
// current speed that class_loco_think moves toward it. Destruction takes two events: the first
// sets flag 0x4 and wants speed 0, the next sets 0x8 and the death tick.
int32_t class_loco_event(DCB* o, int32_t, int32_t) {
    if (!class_IsHost()) {
        loopSound(o);
        o->class_state.decide_steps = 16;
        return 0;
    }
    if (o->flags & 0x4) {
        dcb_DetachScars(o);
        o->flags |= 0x8;
        o->class_state.decide_steps = 1024;
        // Later events pass here again, so the tick of the first one is kept.
        if (!o->death_tick) o->death_tick = world_State.tickCount;
    }
    if (o->hit_points <= 0) {
        if (!(o->flags & 0x4)) {
            dcb_DetachScars(o);
            o->flags |= 0x4;
            o->ammo_kind = 0;
            PosRecord at{o->pos[0], o->pos[1], class_Sat(int64_t(o->pos[2]) + kFixOne), 0, 0, 0};
            events_PartBroken(o->last_attacker, &at, 60);
            o->class_state.decide_steps = 16;
        }
        return 0;
    }
    // The current speed is handed over as the arrival margin. The think moves orders / 64 per
    // step, so the 64 steps set below cover about that distance.
    if (!class_AdvanceWaypoint(o, o->orders)) {
        o->class_state.decide_steps = 16;
        return 0;
    }
    // The group's first mission word is the wanted speed; an object outside the valid groups wants
    // 0 and brakes.
    const int32_t groupSpeed = o->group >= 0 && o->group < kGroups ? world_State.groups[o->group].missionWords[0] : 0;
    // The sound marks a start from rest, so it needs the old wanted speed and must come before the
    // assignment below.
    if (o->ammo_kind == 0 && groupSpeed != 0 && localperson_State.object)
        events_Sound(o->def && o->def->soundSets[0] ? o->def->soundSets[0]->name : nullptr, o->pos);
    o->ammo_kind = groupSpeed;
    o->class_state.decide_steps = 64;
    loopSound(o);
    return 0;
}

void class_loco_think(DCB* o) {
    // The heading is snapped to one of two opposite quarter turns, since the rails run along the y
    // axis. Headings in the lower half of the circle become +y, the others -y.
    o->yaw = uint32_t(o->yaw) < 0x80000000u ? 0x40000000 : int32_t(0xC0000000u);
    const int32_t sign = o->yaw == 0x40000000 ? 1 : -1;
    const DCB* leader = static_cast<const DCB*>(o->attach_ref);
    // An object with speed of its own moves by it, 1/64 per step; one without takes over the
    // velocity of the object it is attached to, so coupled pieces keep pace.
    if (o->orders != 0) {
        o->vel[1] = sign * (o->orders >> 6);
    } else if (leader && leader->vel[1] != 0) {
        o->vel[1] = leader->vel[1];
    } else {
        o->vel[1] = 0;
    }
    o->pos[1] = class_Sat(int64_t(o->pos[1]) + o->vel[1]);
    // The speed changes by at most baseTime per step, or twice that once flag 0x4 is set. A gap no
    // larger than the rate is closed at once to avoid overshooting: from 100 toward 130 at rate 20
    // it goes 120, then 130. The new speed first moves the object in the next step.
    const int64_t rate = int64_t(o->def ? o->def->kind.timed.baseTime : 0) * ((o->flags & 0x4) ? 2 : 1);
    const int64_t want = (o->flags & 0x4) ? 0 : o->ammo_kind;
    const int64_t gap = want - o->orders;
    o->orders = class_Sat(std::llabs(gap) <= rate ? want : o->orders + (gap > 0 ? rate : -rate));
}

void class_carg_think(DCB* o) {
    o->vel[0] = o->vel[1] = o->vel[2] = 0;
    o->carried = nullptr;
    if (const DCB* carrier = static_cast<const DCB*>(o->attach_ref)) {
        o->vel[1] = carrier->vel[1];
        // Adds the carrier's velocity rather than copying its position, so the cargo keeps its
        // offset along the rails.
        o->pos[1] = class_Sat(int64_t(o->pos[1]) + o->vel[1]);
    }
    int32_t s = 0, c = 0;
    // The angle comes from the position, not from time, so cargo at rest does not rock. The
    // product wraps on purpose: a full cycle takes 0x200000 of travel, which is 32 units in 16.16.
    math_SinCos(uint32_t(o->pos[1]) * 2048u, &s, &c);
    o->roll = 4 * c;
}

void class_para_think(DCB* o) {
    // The step counter sets both the pitch and the sinking speed. At 218 t is 65400, so the pitch
    // is just under a quarter turn and the object sinks 1024; at 219 t is 65700, so the pitch is
    // held at exactly a quarter turn and it sinks 3072.
    const int32_t t = int32_t(uint32_t(o->class_state.decide_steps) * 300u);
    if (t == 0x10000 || t < 0xFFFD) {
        o->pitch = int32_t(uint32_t(t) * 16384u);
        o->pos[2] = class_Sat(int64_t(o->pos[2]) - 1024);
    } else {
        o->pitch = 0x40000000;
        o->pos[2] = class_Sat(int64_t(o->pos[2]) - 3072);
    }
    if (o->pos[2] < -16 * kFixOne) o->class_state.decide_steps = 0xFFFFFFF;
}

void class_genx_think(DCB* o) {
    think_FollowParent(o);
    // Once the parent carries flag 0x4 the object lets go: later steps run think_Fall, starting
    // with a small downward speed, and the link is cleared so that the parent is no longer
    // followed.
    if (o->parent && (o->parent->flags & 0x4)) {
        o->bounce_count = 1;
        o->think = think_Fall;
        o->think2 = nullptr;
        o->vel[2] = -0x4000;
        o->parent = nullptr;
    }
    if (o->flags & 0x80000) dcb_RefreshMatrix(o);
    if (!(o->flags & 0xC)) class_envs_think(o);
}

// ---- towers ----

TowerPieceState* class_TowerPiece(DCB* p) { return reinterpret_cast<TowerPieceState*>(p->class_state.raw); }

// Each section has a damage counter in the raw class state, indexed by its part number; section 0
// takes no damage. The counters decide the tower's fate, not its hit points. Only the host marks
// the tower destroyed, while clients just apply the hits so that sections break there too.
int32_t class_towr_event(DCB* o, int32_t event, int32_t) {
    const int32_t count = o->def ? o->def->huskSubPartCount : 0;
    uint8_t* counters = o->class_state.raw;
    const HitRecord* hit = round_GetHitInfo();
    // Both roles check the hit kind against the section count before using it as an index.
    auto damage = [&] {
        const int32_t n = hit ? hit->part : 0;
        if (n <= 0 || n >= count || n >= int32_t(sizeof o->class_state.raw)) return;
        counters[n] = uint8_t(counters[n] + (hit->damage & 0xFF));
        // A section breaks when its total passes 14: 10 and then 5 breaks it, 10 and then 4 does
        // not.
        if (counters[n] > 14) {
            class_TowerPieceBreak(o, n, hit);
            o->flags |= 0x8;
        }
    };
    if (!class_IsHost()) {
        if (event == 1) damage();
        o->class_state.decide_steps = 32;
        return 0;
    }
    if (o->flags & 0x4) {
        o->class_state.decide_steps = 1024;
        return 0;
    }
    if (event == 1) {
        if (hit && hit->part > count) {
            o->class_state.decide_steps = 32;
            return 0;
        }
        damage();
    }
    bool standing = false;
    // The tower stands as long as one section above the base has a counter below 14. A definition
    // without sections never leads to destruction here.
    for (int32_t n = count - 1; n >= 1 && n < int32_t(sizeof o->class_state.raw); --n) standing |= counters[n] < 14;
    if (count > 0 && !standing) {
        events_Destroyed(o, -1);
        o->flags |= 0x4;
        o->class_state.decide_steps = 1024;
        o->hit_points = 0;
    } else {
        // Refilled at each event, so ordinary hit point loss does not add up.
        o->hit_points = 100;
        o->flags &= ~0x4u;
        o->class_state.decide_steps = 32;
    }
    if (event == 0 && o->def && o->def->soundSets[0]) {
        class_PlayInterrupt(o);
        const ItemTimedValues& t = o->def->kind.timed;
        // Replaces the delay chosen above with baseTime plus a random part below addTime: for
        // addTime 100 a draw of 0x8000 adds 50.
        o->class_state.decide_steps =
            class_Sat(int64_t(t.baseTime) + ((int64_t(math_Rand3() & 0xFFFF) * t.addTime) >> 16));
    }
    return 0;
}

namespace {
// The world point of a part's pivot of the object's first render level (the pivot is given in
// renderer axes: x = -world y, y = world z, z = world x), so that the drawn piece, placed about
// that pivot, stays where it stood on the tower.
bool partPivot(const DCB* o, int32_t part, int32_t out[3]) {
    const RenderModel* rm = o->model && o->model->renderModelCount > 0 ? o->model->renderModels[0] : nullptr;
    ModelPartInfo parts[RMODEL_MAX_SEGMENTS];
    const int32_t n = rm ? model_GetParts(rm, parts, RMODEL_MAX_SEGMENTS) : 0;
    // A missing model gives n = 0, so it fails here too and the caller falls back to the tower's
    // own position.
    if (part < 0 || part >= std::min(n, int32_t(RMODEL_MAX_SEGMENTS))) return false;
    const float* p = parts[part].pivot;
    // Reorders the axes and scales to 16.16: a pivot of (1, 2, 3) becomes the local point (3, -1,
    // 2).
    const FixVec local{class_Sat(int64_t(p[2] * 65536.0f)), class_Sat(int64_t(-p[0] * 65536.0f)),
                       class_Sat(int64_t(p[1] * 65536.0f))};
    FixVec world{};
    math_TransformFix(&o->matrix, &local, &world);
    out[0] = world.x, out[1] = world.y, out[2] = world.z;
    return true;
}

void pieceEffect(DCB* piece, const int32_t at[3], DCB* owner) {
    if (piece->def && piece->def->particledeath[0])
        pfx_SpawnAt(owner, nullptr, at, pfx_FindEffect(piece->def->particledeath));
}

// The point `along` (16.16) up the piece's own axis, through its matrix.
void pointAlong(const DCB* piece, int32_t along, int32_t out[3]) {
    const FixVec local{0, 0, along};
    FixVec at{};
    math_TransformFix(&piece->matrix, &local, &at);
    out[0] = at.x, out[1] = at.y, out[2] = at.z;
}
}  // namespace

// Adds up the box heights of the sections the piece still has, from its first one upward. Parts
// from 32 on have no bit in the broken mask and are always counted. Without a collision model the
// height is 0.
int32_t class_TowerPieceHeight(const DCB* piece) {
    const CollisionModel* cm = piece->model ? piece->model->collision : nullptr;
    if (!cm || !cm->parts) return 0;
    int64_t height = 0;
    for (int32_t k = class_TowerPiece(const_cast<DCB*>(piece))->first; k < cm->partCount; ++k) {
        if (k < 32 && (piece->broken_parts2 & (1u << k))) continue;
        const uint8_t* box = cm->parts[k].raw ? cm->parts[k].raw + 64 : nullptr;
        if (box) height += int64_t(get_i32le(box + 20)) - get_i32le(box + 16);
    }
    return class_Sat(height);
}

// Splits the tower at section n. The piece is a new object with the same model, and the two broken
// masks share out the sections: the piece hides those below n, the tower those from n up.
void class_TowerPieceBreak(DCB* tower, int32_t n, const HitRecord*) {
    if (!tower->model) return;
    const int32_t count = tower->def ? tower->def->huskSubPartCount : 0;
    if (n <= 0 || n >= count || n >= 32) return;
    DCB piece = DCB{};
    piece.def_index = tower->def_index;
    piece.def = tower->def;
    piece.model = tower->model;
    piece.model_dead = tower->model_dead;
    piece.scale = tower->scale;
    piece.event = class_null_event;
    piece.think = class_TowerPieceFall;
    piece.hit_points = 20;
    piece.flags = 0xC;
    if (!partPivot(tower, n, piece.pos)) std::memcpy(piece.pos, tower->pos, sizeof piece.pos);
    piece.yaw = tower->yaw, piece.pitch = tower->pitch, piece.roll = tower->roll;
    pfx_SpawnAt(nullptr, nullptr, piece.pos, pfx_FindEffect("Effect_FlashPop"));
    DCB* p = dcb_CopyToPool(&piece);
    // With no room in the pool the tower's mask is still unchanged, so the section stays in place.
    if (!p) return;
    // For n = 3 this adds 0b111, hiding sections 0 to 2, and keeps hidden what had fallen earlier.
    // It must be read before the tower's own mask gains the bits from n up, or the piece would
    // show nothing.
    p->broken_parts2 = tower->broken_parts2 | ((1u << n) - 1);
    TowerPieceState* s = class_TowerPiece(p);
    *s = TowerPieceState{};
    s->first = uint8_t(n);
    // Counts the sections the piece still shows; fewer sections fly and tip faster. The push is a
    // pitch change per step: 16 degrees for one section, 2 for two, and 1/256 of a turn otherwise.
    int32_t left = 0;
    for (int32_t k = 0; k < count && k < 32; ++k) left += !(p->broken_parts2 & (1u << k));
    int32_t speed = kFixOne;
    s->push = 0x1000000;
    if (left == 1) s->push = 0xB60B600, speed = 4 * kFixOne;
    else if (left == 2) s->push = 0x16C16C0, speed = 2 * kFixOne;
    // The hit's heading: from the attacker toward the tower, else the tower's own; turned by a
    // whole number of degrees from -10 to +9.
    const HitRecord* hit = round_GetHitInfo();
    const DCB* from = hit ? hit->shooter : nullptr;
    uint32_t heading =
        from ? uint32_t(class_Bearing(int64_t(tower->pos[0]) - from->pos[0], int64_t(tower->pos[1]) - from->pos[1]))
             : uint32_t(tower->yaw);
    heading += uint32_t(int32_t((math_Rand3() & 0xFFFF) % 20) - 10) * 0xB60B60u;
    int32_t sn = 0, cs = 0;
    math_SinCos(heading, &sn, &cs);
    p->vel[0] = class_Sat((int64_t(speed) * cs) >> 22);
    p->vel[1] = class_Sat((int64_t(speed) * sn) >> 22);
    p->vel[2] = 0;
    // Picks the direction of spin once; class_TowerPieceFall reads it in each step.
    if (math_Rand3() & 1) s->flags |= 0x10;
    p->flags |= 0x10000;
    // Needs both the first section and the broken mask, so it comes after they are set.
    s->height = class_TowerPieceHeight(p);
    for (int32_t k = n; k < count && k < 32; ++k) tower->broken_parts2 |= 1u << k;
    const int64_t r = 2 * int64_t(tower->radius);
    const int32_t low[2] = {class_Sat(tower->pos[0] - r), class_Sat(tower->pos[1] - r)};
    const int32_t high[2] = {class_Sat(tower->pos[0] + r), class_Sat(tower->pos[1] + r)};
    trn_InvalidateTiles(low, high);
}

// One step of the fall. Flag 1 records that the base is on the ground and flag 2 that the tip
// touched; both are rebuilt in each step and act on the next. When base and tip are down in the
// same step, the piece is laid flat and handed to class_TowerPieceFlash.
void class_TowerPieceFall(DCB* o) {
    TowerPieceState* s = class_TowerPiece(o);
    const int32_t h = s->height = class_TowerPieceHeight(o);
    o->yaw = int32_t(uint32_t(o->yaw) + ((s->flags & 0xF0) ? uint32_t(-0x1000000) : 0x1000000u));
    if (!(s->flags & 2)) {
        // Between upright and a quarter turn the tipping speeds up; past that it is pulled back. A
        // negative pitch reads as a large unsigned angle, so it is driven further negative and the
        // piece falls to its own side.
        s->rate = int32_t(uint32_t(s->rate) + (uint32_t(o->pitch) <= 0x40000000u ? 0x1000000u : uint32_t(-0x1000000)));
        o->pitch = int32_t(uint32_t(o->pitch) + uint32_t(s->rate) + uint32_t(s->push));
    }
    if (s->flags & 3) {
        o->vel[0] /= 2, o->vel[1] /= 2;
        if (o->vel[2] < 0) o->vel[2] = 0;
    }
    // Saved before the flags are cleared, so that the landing effect plays on touching down and
    // not in each step on the ground.
    const bool wasLanded = s->flags & 1;
    s->flags &= ~3;
    // Contact is counted a quarter unit above the terrain, for the base here and for the tip
    // below.
    const int64_t ground = int64_t(trn_GetHeight(o->pos[0], o->pos[1])) + 0x4000;
    bool landed = false;
    if (int64_t(o->pos[2]) + o->vel[2] > ground && o->vel[2] != 0) {
        for (int k = 0; k < 3; ++k) o->pos[k] = class_Sat(int64_t(o->pos[k]) + o->vel[k]);
        o->vel[2] -= 0x8000;
    } else {
        landed = true;
        // The only bounce: an eighth of the falling speed is turned upward, so -0x10000 becomes
        // 0x2000. The tip test shares bounce_count, so whichever end touches first uses it up.
        if (o->bounce_count == 0) {
            o->vel[0] /= 4, o->vel[1] /= 4, o->vel[2] = -(o->vel[2] / 8);
            o->bounce_count = 1;
        }
        o->pos[2] = class_Sat(ground);
        if (!wasLanded) pieceEffect(o, o->pos, nullptr);
        s->flags |= 1;
    }
    // The tip is computed through the matrix, which must first take in this step's position and
    // angles.
    dcb_RefreshMatrix(o);
    const FixVec tipLocal{0, 0, h};
    FixVec tip{};
    math_TransformFix(&o->matrix, &tipLocal, &tip);
    const int32_t tipPoint[3] = {tip.x, tip.y, tip.z};
    if (int64_t(tip.z) < int64_t(trn_GetHeight(tip.x, tip.y)) + 0x4000) {
        pieceEffect(o, tipPoint, nullptr);
        s->rate = 0;
        if (landed) {
            // The piece comes to lie from its base to the ground point under its tip.
            const int64_t dx = int64_t(tip.x) - o->pos[0], dy = int64_t(tip.y) - o->pos[1];
            const int64_t dz = int64_t(trn_GetHeight(tip.x, tip.y)) + 0x4000 - o->pos[2];
            o->yaw = class_Bearing(dx, dy);
            // A positive pitch tips the top backward: the top leans toward the bearing when negative.
            o->pitch = -int32_t(math_RadiansToAngle(std::atan2(std::hypot(double(dx), double(dy)), double(dz))));
            o->roll = 0;
            dcb_RefreshMatrix(o);
            s->rate = h;
            // Half the height is where the effects are divided: this step covers the part from
            // there down to the base, and class_TowerPieceFlash continues upward from push. For a
            // height of 20 units they appear at 10, 6 and 2 now, then at 10, 14 and 18.
            s->push = h / 2;
            for (int64_t d = h / 2; d >= 0; d -= 4 * kFixOne) {
                int32_t at[3];
                pointAlong(o, int32_t(d), at);
                pieceEffect(o, at, o);
            }
            o->think2 = nullptr;
            o->think = class_TowerPieceFlash;
            return;
        }
        if (o->bounce_count == 0) {
            o->vel[0] /= 2, o->vel[1] /= 2, o->vel[2] = -(o->vel[2] / 8);
            // The tip struck before the base landed, so the push is reversed at about a fifth of
            // its strength: 0x1000000 becomes -3355392.
            s->push = class_Sat((int64_t(s->push) * -13107) >> 16);
            ++o->bounce_count;
        }
        // Holds the pitch for the next step, so the tip is not driven further into the ground.
        s->flags |= 2;
    }
}

// Runs once after the piece has settled, places the remaining effects along its upper half and
// clears both think hooks, so the piece then lies still.
void class_TowerPieceFlash(DCB* o) {
    TowerPieceState* s = class_TowerPiece(o);
    if (!(o->flags & 0x80000)) {
        dcb_RefreshMatrix(o);
        o->flags |= 0x80000;
    }
    int32_t guard = 0;
    // The guard limits the work of this single step to 4096 effects, however large the height is.
    while (s->push < s->height && guard++ < 4096) {
        int32_t p[3];
        pointAlong(o, s->push, p);
        pieceEffect(o, p, o);
        s->push = class_Sat(int64_t(s->push) + 4 * kFixOne);
    }
    pieceEffect(o, o->pos, o);
    o->think = nullptr;
    o->think2 = nullptr;
}
