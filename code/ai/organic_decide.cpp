// The decision pass of an AI person (every 16 steps, on the host): orders, stations, target
// search, attack choice, fire delay and aiming; then the movement and action choice: gait,
// planning, substitutions, start-now or queue, idle facing, face, look-around and head look.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ai/ai.h"
#include "ai/nav.h"
#include "ai/person.h"
#include "character/organic.h"
#include "character/organic_points.h"
#include "character/organic_pose.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "character/player.h"
#include "gfx/face.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "weapons/emplaced.h"
#include "world/event_notes.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/organic_move.h"
#include "world/person_script.h"
#include "world/places.h"
#include "world/query.h"
#include "world/speaker.h"
#include "world/tick.h"
#include "world/world_state.h"

using namespace organic;

namespace {

// Positions, distances and radii are 16.16 fixed point: 3 * kOne is three units, 0xE000 is 0.875.
// Angles use the full 32-bit circle, so 0x40000000 is a quarter turn and sums wrap by themselves.
constexpr int32_t kOne = 0x10000;

// Scratch state of one decision pass. organic_Decide makes it afresh, the order step fills in a
// goal, the target step may replace that goal or pick an attack, and choose() turns the result
// into an action. What must outlast the pass is stored in the person instead.
struct Pass {
    int32_t want = ACT_IDLE;
    int32_t kind = MOVE_NONE;
    int32_t goal[3] = {0, 0, 0};
    // Zero means there is nowhere to walk. movement() then returns early and leaves want alone,
    // which is why steps that pick a standing action also set this to 0.
    int32_t dist = 0;
    int32_t reach = 10 * kOne;
    // Set for the last node of a path and for stations; movement() uses it to slow to a jog on the
    // final approach.
    bool exact = false;
    bool attack = false;
    // Starts far beyond the ranges tested, so without a target the close-range cuts to the fire
    // delay do not apply.
    int32_t targetDistance = 1000 * kOne;
    // The heading before orders run. A guarding person gets it back, except that a station may
    // first replace it with its own facing.
    int32_t savedHeading = 0;
    // Set once this pass has fixed the look angles; headLook() then leaves them alone.
    bool look = false;
    bool coverAtStart = false;
};

bool has(const DCB* p, int32_t a) { return organic_HasAction(p, a) != 0; }
int32_t stopAction(const DCB* p) { return has(p, ACT_STOP) ? ACT_STOP : ACT_IDLE_3; }
void setGoal(Pass& s, const int32_t g[3]) { std::memcpy(s.goal, g, sizeof s.goal); }
void setGoal(Pass& s, const FixVec& g) { s.goal[0] = g.x, s.goal[1] = g.y, s.goal[2] = g.z; }
// Makes the person's own position the goal. The distance is a made-up 20 units, because the true
// one would be 0 and movement() would take that as arrived and not plan a retreat.
void hold(Pass& s, const DCB* p) {
    setGoal(s, p->pos);
    s.kind = MOVE_HOLD;
    s.dist = 20 * kOne;
    s.reach = 10 * kOne;
}
bool hostileAttacker(const DCB* p) {
    const DCB* a = ai_NotedAttacker(const_cast<DCB*>(p));
    return a && a->side != p->side;
}
// PERSON_DEAD is tested only on pointers inside the people array. Null and other kinds of object
// count as not dead.
bool isDeadPerson(const DCB* o) {
    return o && dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE &&
           (o->flags & PERSON_DEAD);
}

// ---- orders

void waypointOrder(DCB* p, PersonExt* x, Pass& s) {
    p->flags &= ~(PERSON_TURNING | PERSON_IGNORE_TARGETS);
    // While a wait runs or the order is off, the goal stays empty, so the person stands where they
    // are.
    if (!x->order_switch || p->wait_passes != 0) {
        p->station_stage = 0;
        return;
    }
    // Path 0 counts as no path. An unusable path switches the order off, so later passes stop at
    // the test above.
    const int32_t path = x->order_value1;
    if (path <= 0 || path >= kMarkerPaths || world_State.markerPaths[path].count <= 0 || !dcb_Arrays.markers) {
        x->order_switch = 0;
        return;
    }
    const MarkerPath& mp = world_State.markerPaths[path];
    const int32_t count = mp.count < kMarkerPathLength ? mp.count : kMarkerPathLength;
    // Gives null for an index past the path's end or a marker number outside the marker array, so
    // callers need only one test.
    auto marker = [&](int32_t index) -> DCB* {
        const int32_t m = (index >= 0 && index < count) ? mp.markers[index] : -1;
        return m >= 0 && m < DCB_MARKERS ? &dcb_Arrays.markers[m] : nullptr;
    };
    if (x->order_value2 < 0 || x->order_value2 >= count) x->order_value2 = 0;
    DCB* n = marker(x->order_value2);
    if (!n) {
        x->order_switch = 0;
        return;
    }
    // The node's radius is its reach, for the node being walked to as for the next one.
    auto aimAt = [&](DCB* m) {
        s.goal[0] = m->pos[0];
        s.goal[1] = m->pos[1];
        s.goal[2] = sat(int64_t(m->pos[2]) + 0x4000);
        s.dist = goalDistance(p->pos, s.goal);
        s.reach = m->radius;
    };
    aimAt(n);
    s.kind = MOVE_ORDER_GOAL;
    s.exact = x->order_value2 == count - 1;
    // Both sides are compared as unsigned, so a negative radius counts as huge and the node is
    // reached at once.
    if (static_cast<uint32_t>(s.dist) > static_cast<uint32_t>(n->radius)) return;
    note_AtWaypoint(p->group, p->mission_id, path, x->order_value2);
    // Turns steps into passes of 16 steps, rounded to the nearest: a timer of 40 gives 48 >> 4 = 3
    // passes, a timer of 7 gives none.
    if (n->timer != 0) p->wait_passes = (n->timer + 8) >> 4;
    if (++x->order_value2 >= count) x->order_value2 = 0;
    // With flag 1 the path ends instead of looping. The index goes back to the last node and the
    // person waits 20 passes, after which that node is tested again, so someone pushed away from
    // it walks back.
    if (x->order_value2 == 0 && (mp.flags & 1)) {
        x->order_value2 = count - 1;
        p->wait_passes = 20;
        s.kind = MOVE_NONE;
        s.dist = 0;
        return;
    }
    DCB* next = marker(x->order_value2);
    if (!next) return;
    // Heads for the next node in the same pass, so a node without a wait is passed without a stop.
    aimAt(next);
    s.kind = MOVE_WAYPOINT;
}

// Searches people, then items, then decorations, and the first match wins. Slots with def_index 0
// are empty and are skipped, even if an old id is still in them.
DCB* findById(int32_t id) {
    const struct {
        DCB* array;
        int32_t count;
    } arrays[3] = {{dcb_Arrays.people, dcb_Arrays.peopleCount},
                   {dcb_Arrays.items, dcb_Arrays.itemCount},
                   {dcb_Arrays.decorations, dcb_Arrays.decorationCount}};
    for (const auto& a : arrays)
        for (int32_t i = 0; a.array && i < a.count; ++i)
            if (a.array[i].def_index && a.array[i].mission_id == id) return &a.array[i];
    return nullptr;
}

// Builds a two-character point name, such as "E3" from 'E' and 3, so n must be a single digit.
// Returns false if the object has no such point.
bool point(DCB* o, char letter, int32_t n, FixVec* at, int32_t* heading = nullptr) {
    const char name[3] = {letter, static_cast<char>('0' + n), 0};
    return organic_GetUserPoint(o, name, at, heading) != 0;
}

// The highest-numbered E point gives the number of slots. Slots held by living people under the
// same order, or whose parent is the station, are marked as taken. Slot 1 is the fallback and is
// shared when nothing is free.
void chooseStationSlot(DCB* p, PersonExt* x, DCB* st) {
    int32_t n = 0;
    FixVec at;
    for (int32_t k = 8; k >= 1 && !n; --k)
        if (point(st, 'E', k, &at)) n = k;
    p->station_slot = 1;
    if (n <= 1) return;
    uint32_t taken = 0;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        const DCB* o = &dcb_Arrays.people[i];
        if (o == p || !o->def_index || (o->flags & PERSON_DEAD) || !o->person_ext) continue;
        const PersonExt* ox = o->person_ext;
        const bool same = ox->order_value1 == ORDER_STATION && ox->order_value2 == x->order_value2;
        // The bound keeps the shift within the 32 bits of the mask; a larger shift is undefined.
        if ((same || o->parent == st) && o->station_slot < 32) taken |= 1u << o->station_slot;
    }
    // Counting down lets the lowest free slot win. With three slots and slot 1 taken, it sets 3,
    // then 2, and ends at 2.
    for (int32_t k = n; k >= 1; --k)
        if (!(taken & (1u << k))) p->station_slot = static_cast<uint8_t>(k);
}

// Walks the person through the station's numbered points, with station_stage as the memory between
// passes: up to 1 heads for E, 2 to 4 for G or S, 5 and 6 for H. Each branch sets the goal and its
// own stage; the arrival test at the end moves the stage on.
void stationOrder(DCB* p, PersonExt* x, Pass& s) {
    p->flags &= ~(PERSON_TURNING | PERSON_IGNORE_TARGETS);
    DCB* st = x->station_object;
    // The cached object is looked up again when its slot has emptied or the order names another
    // id. The slot is chosen only then, so the person keeps it from pass to pass.
    if (!st || !st->def_index || st->mission_id != x->order_value2) {
        st = x->station_object = findById(x->order_value2);
        if (!st) return;
        chooseStationSlot(p, x, st);
    }
    if (!st->def) return;
    const int32_t slot = p->station_slot;
    setGoal(s, st->pos);
    s.reach = sat(int64_t(st->radius) + kOne);
    FixVec at;
    int32_t ph = 0;
    if (st->def->category == 1 || st->def->category == 6) {
        // An object with this point skips the staged approach: the point itself is the goal,
        // whatever the stage.
        if (organic_GetUserPoint(st, "UseGun", &at, nullptr)) {
            setGoal(s, at);
            s.reach = kOne;
        } else if (p->station_stage <= 1) {
            if (point(st, 'E', slot, &at)) {
                s.want = stopAction(p);
                setGoal(s, at);
                p->station_stage = 1;
                s.reach = 0xE000;
                const int32_t near =
                    math_FastDistance(absDiff(p->pos[0], st->pos[0]), absDiff(p->pos[1], st->pos[1]), 0);
                const int32_t e[3] = {at.x, at.y, at.z};
                // The person is beside the object and has no clear line to the entry point, so the
                // object itself may be in the way.
                if (near <= int64_t(st->radius) + kOne && !query_LineOfSight(p, p, p->pos, e, 0x4000, 1, nullptr)) {
                    // Walk around the object rather than into it.
                    const double dx = double(p->pos[0]) - st->pos[0], dy = double(p->pos[1]) - st->pos[1];
                    const double len = std::sqrt(dx * dx + dy * dy);
                    const double c = len > 0 ? dx / len : 1.0, sn = len > 0 ? dy / len : 0.0;
                    const double r = double(st->radius) + kOne;
                    // Aims at a point one radius plus a unit out, shifted sideways by half of
                    // that. With the person due +x of the object and r = 5, the offset is (5,
                    // -2.5), and repeating this each pass leads them round the object.
                    s.goal[0] = sat(st->pos[0] + static_cast<int64_t>(c * r + sn * r / 2));
                    s.goal[1] = sat(st->pos[1] + static_cast<int64_t>(sn * r - c * r / 2));
                    s.goal[2] = st->pos[2];
                    // Arrival needs dist < reach, so a reach of 0 keeps this detour point from
                    // moving the stage on.
                    s.reach = 0;
                }
            }
        } else if (p->station_stage <= 4) {
            if (point(st, 'G', slot, &at)) {
                if (p->station_stage == 2) s.want = stopAction(p);
                setGoal(s, at);
                s.reach = kOne;
                p->station_stage = 4;
            } else if (point(st, 'S', slot, &at, &ph)) {
                if (p->station_stage == 2 || p->station_stage == 3) {
                    s.want = stopAction(p);
                    setGoal(s, at);
                    s.reach = 0x19000;
                    if (p->station_stage == 2) {
                        p->station_stage = 3;
                        FixVec e;
                        if (point(st, 'E', slot, &e)) {
                            // Done once, on the step from stage 2 to 3: the person is shifted an
                            // eighth of the way to the entry point.
                            p->pos[0] = sat(p->pos[0] + (int64_t(e.x) - p->pos[0]) / 8);
                            p->pos[1] = sat(p->pos[1] + (int64_t(e.y) - p->pos[1]) / 8);
                        }
                    }
                } else {
                    // Final state at an S point. The goal is the person's own position, so the
                    // arrival test raises the stage from 3 back to 4 and this branch runs again
                    // next pass.
                    p->station_stage = 3;
                    p->heading = s.savedHeading = ph;
                    setGoal(s, p->pos);
                    s.reach = 0x16000;
                    s.want = stopAction(p);
                    // Guarding starts once the body is within 90 degrees of the point's facing.
                    // Until then the stop action is kept while the body turns.
                    if (angleAbs(p->heading, person_BodyYaw(p)) < 0x40000000) {
                        x->flags |= EXT_GUARD;
                        if (has(p, ACT_GUARD)) s.want = p->goal_id = ACT_GUARD;
                        p->attach_to = p;
                        p->hold_point[0] = at.x, p->hold_point[1] = at.y, p->hold_point[2] = at.z;
                        // Within 4 degrees the person is put exactly on the point. Height is only
                        // ever raised to it, never lowered, and the attachment to self ends.
                        if (angleAbs(p->heading, person_BodyYaw(p)) < 0x2d82d80) {
                            p->pos[0] = at.x;
                            p->pos[1] = at.y;
                            if (p->pos[2] < at.z) p->pos[2] = at.z;
                            p->attach_to = nullptr;
                        }
                    }
                }
            }
        } else if (p->station_stage <= 6) {
            if (point(st, 'H', slot, &at)) {
                setGoal(s, at);
                s.reach = kOne;
                p->station_stage = 6;
            }
        } else {
            setGoal(s, p->pos);
            s.reach = kOne;
            // Past the last point the stage drops by one and the arrival test adds it back, so it
            // rests at 7 and does not keep climbing.
            --p->station_stage;
        }
    }
    s.dist = goalDistance(p->pos, s.goal);
    s.kind = MOVE_ORDER_GOAL;
    s.exact = true;
    // Measures again after the goal has been shifted, with height counted at an eighth so that a
    // goal above or below can still be reached.
    auto redistance = [&]() {
        s.dist = math_FastDistance(absDiff(p->pos[0], s.goal[0]), absDiff(p->pos[1], s.goal[1]),
                                   absDiff(p->pos[2], s.goal[2]) / 8);
    };
    // Shifts the goal by length along angle. The shift by 22 matches the scale of math_SinCos,
    // where 1.0 is 1 << 22.
    auto along = [&](int32_t angle, int64_t length) {
        int32_t sn, c;
        math_SinCos(static_cast<uint32_t>(angle), &sn, &c);
        s.goal[0] = sat(s.goal[0] + ((int64_t(c) * length) >> 22));
        s.goal[1] = sat(s.goal[1] + ((int64_t(sn) * length) >> 22));
    };
    const bool boarding = st->mission_id == 11000;
    if (p->mission_id == 12000) {
        p->look_pitch = 0;
        s.reach = 0x14000;
        if (boarding) {
            // The approach depends on distance. Beyond 8 units the goal lies 4 units to one side
            // of the object, from there to 4 units it lies 2 units to that side, and closer in it
            // moves 0.75 units to the opposite side. Only the closest case measures the distance
            // again.
            const bool close = s.dist <= 4 * kOne;
            const int32_t dir = addAngle(st->yaw, close ? 0x40000000 : -0x40000000);
            if (close) {
                along(dir, 0xC000);
                s.goal[2] = sat(int64_t(s.goal[2]) - 0x1C000);
                redistance();
            } else if (s.dist <= 8 * kOne) {
                along(dir, 2 * kOne);
            } else {
                along(dir, 4 * kOne);
                s.goal[2] = sat(int64_t(s.goal[2]) - 0x28000);
            }
        } else {
            static MatrixF parts[kPoseParts];
            MatrixF head;
            // Only the head matrix is used; parts is just working space for the pose. The matrix
            // axes differ from the world's: its z is world x and its x is minus world y.
            organic_ComputePose(parts, st, nullptr, nullptr, &head);
            s.goal[0] = static_cast<int32_t>(head.m[3][2] * 65536.0f);
            s.goal[1] = static_cast<int32_t>(head.m[3][0] * -65536.0f);
            redistance();
            s.reach = 0x6000;
        }
    } else if (p->mission_id == 12001) {
        s.reach = kOne;
        if (boarding) {
            if (s.dist > 4 * kOne) {
                along(addAngle(st->yaw, -0x40000000), s.dist <= 8 * kOne ? 2 * kOne : 4 * kOne);
                if (s.dist > 8 * kOne) s.goal[2] = sat(int64_t(s.goal[2]) - 0x28000);
            } else {
                s.goal[2] = sat(int64_t(s.goal[2]) - 0x18000);
                if (s.dist < 0x1E000) {
                    along(st->yaw, 0x1E000);
                    redistance();
                    s.reach = 0x1A000;
                }
            }
        }
        if (s.dist < s.reach) p->heading = st->yaw;
    }
    // Arrival. Stage 0 is left at 0, so an object without staged points never enters the staged
    // sequence, and movement() goes on using the path planner for it.
    if (s.dist < s.reach) {
        s.kind = MOVE_NONE;
        s.dist = 0;
        if (p->station_stage != 0) ++p->station_stage;
        if (st->def->attributes & ITEMATTR_EWEAP) p->inventory = ord_FindNearbyEmplaced(p);
    }
}

// ---- targets

void targetSearch(OrganicUpdate& u) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    int32_t range = x->distances[2];
    const uint32_t sel = (u.phase >> 5) & 3;
    const int32_t small = range < 6 * kOne ? range : 6 * kOne;
    if (sel == 1 || sel == 3) range = small;
    else if (sel == 2) range = range / 2 > small ? range / 2 : small;
    const uint8_t side = p->side;
    // Someone on side 0 with the hold flag scans as side 2. The real side must be back before the
    // attacker test below, which compares sides.
    if ((x->flags & EXT_HOLD) && side == 0) p->side = 2;
    DCB* t = organic_ScanForTarget(p, range);
    p->side = side;
    DcbLink& attacker = ai_NotedAttacker(p);
    // If the scan finds nobody, a visible hostile attacker becomes the target, but only on the
    // full-range search or when there is no target to keep.
    if (!t && (sel == 0 || !x->target) && attacker && attacker->side != p->side && !(x->flags & EXT_PASSIVE) &&
        query_LineOfSight(p, attacker, p->pos, attacker->pos, 0, 0, nullptr))
        t = attacker;
    // A noted attacker is used up by one search, so hostileAttacker() sees only one noted since
    // the latest search.
    attacker = nullptr;
    if (t) {
        std::memcpy(p->last_seen, t->pos, sizeof p->last_seen);
        p->focus = t;
        // Tops up only below 15, so the count stays at 26 or less: 14 becomes 26, while 15 is left
        // as it is. organic_Decide takes one off every 64 steps.
        if (ai_AlertPasses(p) < 15) ai_AlertPasses(p) += 12;
    }
    // Losing the target counts as a change too. The event is sent only from a networked host.
    if (t != x->target) {
        x->target = t;
        if (server_IsNetworked() && server_IsHost()) events_ObjectEvent(p, 1, kObjectEventType, 1, 80, 12);
    }
    p->flags &= ~PERSON_FIRED;
}

// Without a target, goes to where the focus was last seen while the alert lasts. With one, attacks
// if in range and the delay has run out, and otherwise chases, waits or holds.
void targets(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    const int32_t attackRange = x->distances[0], chase = x->distances[1], search = x->distances[2];
    DCB* t = x->target;
    if (!t) {
        if (ai_AlertPasses(p) == 0 || !p->focus) {
            p->focus = nullptr;
            return;
        }
        // A chase distance that is not below the search distance means the person never leaves
        // their order to pursue.
        if (chase >= search) return;
        if (isDeadPerson(p->focus)) {
            // Someone who can do the post-attack action keeps the body as focus and goes to it;
            // others forget it.
            if (!has(p, ACT_POST_ATTACK)) p->focus = nullptr;
            else std::memcpy(p->last_seen, p->focus->pos, sizeof p->last_seen);
        }
        const int32_t d = distance(p->pos, p->last_seen, 1);
        if (d <= 2 * kOne) {
            s.want = ACT_IDLE_2;
            if (isDeadPerson(p->focus) && has(p, ACT_POST_ATTACK)) {
                s.want = ACT_POST_ATTACK;
                // Clearing the focus makes the post-attack action happen once for each body.
                p->focus = nullptr;
            }
            s.kind = MOVE_ARRIVED;
            s.dist = 0;
        } else {
            setGoal(s, p->last_seen);
            s.kind = MOVE_LAST_SEEN;
            s.reach = 2 * kOne;
            s.dist = d;
        }
        if ((ai_InCover(p) || (x->flags & EXT_HOLD)) && hostileAttacker(p)) hold(s, p);
        return;
    }
    s.targetDistance = distance(p->pos, t->pos, 1);
    if (s.targetDistance < attackRange && p->timer == 0) {
        const bool cover = ai_InCover(p) != 0;
        // A later pick overwrites an earlier one, so the calls run from general to special. A
        // healthy person in cover 2 units away who has them all goes through ATTACK, COVER_ATTACK,
        // ATTACK_3 and ATTACK_2 to COVER_ATTACK_2, unless the pre-attack test below also holds.
        auto pick = [&](bool when, int32_t a) {
            if (when && has(p, a)) {
                s.want = a;
                s.attack = true;
            }
        };
        pick(true, ACT_ATTACK);
        pick(cover, ACT_COVER_ATTACK);
        pick(p->def && p->hit_points <= p->def->hp / 2, ACT_ATTACK_4);
        pick(s.targetDistance < 9 * kOne, ACT_ATTACK_3);
        pick(s.targetDistance < 3 * kOne, ACT_ATTACK_2);
        pick(s.targetDistance < 3 * kOne && cover, ACT_COVER_ATTACK_2);
        // last_move comes from the previous pass, so this picks the pre-attack for someone who was
        // standing or following an order until now.
        pick(p->last_move == MOVE_NONE || p->last_move == MOVE_ORDER_GOAL || p->last_move == MOVE_WAYPOINT,
             ACT_PRE_ATTACK);
        if (isDeadPerson(t) && s.targetDistance < 3 * kOne && has(p, ACT_POST_ATTACK)) {
            s.want = ACT_POST_ATTACK;
            s.attack = true;
            p->focus = nullptr;
        }
        // The delay starts again even if no attack was found, so the choice is not repeated on
        // each pass.
        p->timer = x->delays[4] >> 4;
        if (s.attack) return;
    }
    if (chase < search && x->order_value1 != ORDER_BRAIN) {
        if (s.targetDistance > chase) {
            setGoal(s, t->pos);
            s.kind = MOVE_CHASE;
            s.dist = s.targetDistance;
            s.reach = 10 * kOne;
        } else if (!has(p, ACT_IDLE_3)) {
            hold(s, p);
        } else {
            s.want = ACT_IDLE_3;
            s.kind = MOVE_ATTACK;
            s.dist = 0;
        }
        // Being shot at in cover, or the hold flag, overrides the chase or wait just chosen.
        if ((ai_InCover(p) && hostileAttacker(p)) || (x->flags & EXT_HOLD)) hold(s, p);
    }
}

// ---- aiming

struct Sway {
    int64_t yaw, pitch;
};
// A slow sawtooth aim error. accuracy[0] widens it: the peak is about 0.06 degrees plus 0.1 for
// each point. Yaw repeats every 2048 steps, and pitch slips against it through the phase >> 9
// term, so the aim does not retrace a single line.
Sway sway(const PersonExt* x, uint32_t phase) {
    const int64_t a = (int64_t(x->accuracy[0]) * 0x123456 + 0xb60b6) >> 5;
    return {(32 - int64_t((phase >> 5) & 63)) * a, (32 - int64_t(((phase >> 9) + (phase >> 5)) & 63)) * a};
}

// Adds the focus's latest movement 16 times over horizontally and 4 times vertically. A focus that
// went from x = 9.9 to 10 is aimed at near 11.6. The caller must make sure there is a focus.
void leadPoint(DCB* p) {
    const DCB* f = p->focus;
    p->last_seen[0] = sat(17 * int64_t(f->pos[0]) - 16 * int64_t(f->prev_pos[0]));
    p->last_seen[1] = sat(17 * int64_t(f->pos[1]) - 16 * int64_t(f->prev_pos[1]));
    p->last_seen[2] = sat(5 * int64_t(f->pos[2]) - 4 * int64_t(f->prev_pos[2]));
}

// The point the aim is taken from: near targets from between the body and the muzzle.
void aimFrom(DCB* p, const PosRecord& muzzle, int32_t from[3]) {
    // Close in, the muzzle's sideways offset would swing the bearing widely, so only a quarter of
    // it is used.
    if (horizontalDistance(p->pos, p->last_seen) <= 3 * kOne) {
        from[0] = sat(p->pos[0] + (int64_t(muzzle.x) - p->pos[0]) / 4);
        from[1] = sat(p->pos[1] + (int64_t(muzzle.y) - p->pos[1]) / 4);
    } else {
        from[0] = muzzle.x;
        from[1] = muzzle.y;
    }
    from[2] = muzzle.z;
}

int32_t elevationTo(const int32_t from[3], const int32_t to[3]) {
    return elevation(int64_t(to[2]) - from[2], horizontalDistance(from, to));
}

bool movingAim(int32_t a) {
    switch (a) {
    case ACT_WALK:
    case ACT_WALK_BACK:
    case ACT_JOG:
    case ACT_RUN:
    case ACT_COVER_RUN:
    case ACT_WASH_RUN:
    case ACT_WASH_WALK:
    case ACT_WOUNDED_WALK:
    case ACT_WOUNDED_RUN:
    case ACT_RUN_ATTACK:
    case ACT_RUN_AWAY:
    case ACT_GUARD_ATTACK: return true;
    default: return false;
    }
}
bool placeAim(int32_t a) {
    if (act_IsAttackInPlace(a)) return true;
    switch (a) {
    case ACT_IDLE_4:
    case ACT_IDLE_5:
    case ACT_IDLE_6:
    case ACT_EMPLACED:
    case ACT_EMPLACED_2: return true;
    default: return false;
    }
}

// Lets a walking or running person aim and fire without stopping. It asks for the shot through
// u.fire and leaves the action and the goal as they are.
void aimOnTheMove(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    if (p->focus == p || !x->target || !movingAim(p->goal_id)) return;
    const Sway w = sway(x, u.phase);
    PosRecord muzzle{};
    organic_GetLaunchPoint(&muzzle, p, p->fire_point);
    if (p->focus) leadPoint(p);
    int32_t from[3];
    aimFrom(p, muzzle, from);
    const int32_t b = addAngle(bearingTo(from, p->last_seen), w.yaw);
    // A target more than 65 degrees off the heading is not aimed at while moving.
    if (angleAbs(b, p->heading) >= 0x2e38e360) return;
    p->look_yaw = addAngle(b, w.yaw);
    p->aiming = 1;
    s.look = true;
    p->look_pitch = addAngle(elevationTo(from, p->last_seen), w.pitch);
    const int32_t interval = x->delays[4];
    // Fires when the body yaw is within 5 degrees of the aim and the timer is under half its full
    // value. With an interval of 320 the timer is set to 20 and the next shot may come below 10.
    if (angleAbs(p->look_yaw, p->yaw) < 0x38e38e0 && p->timer < (interval >> 5) &&
        distance(p->pos, p->last_seen, 1) < x->distances[0] &&
        !(p->def && (p->def->attributes & ITEMATTR_NOMOVESHOOT))) {
        p->timer = interval >> 4;
        u.fire = true;
    }
}

// Aims for attacks made standing, and cancels walking, apart from a hold or a chase, by setting
// the distance to 0.
void aimInPlace(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    if (p->focus == p || (p->flags & PERSON_IGNORE_TARGETS) || !placeAim(p->goal_id)) return;
    const Sway w = sway(x, u.phase);
    // Keeping the delay full stops targets() from picking a new attack while this action lasts.
    if (x->flags & EXT_HOLD) p->timer = x->delays[4] >> 4;
    PosRecord muzzle{};
    organic_GetLaunchPoint(&muzzle, p, p->fire_point);
    if (!p->focus) {
        // A rider without a focus gets a new aim point once in 64 steps: 32 times the latest
        // movement ahead, plus 100 units along the body yaw.
        if (u.riding && (u.phase & 63) == 32) {
            int32_t sn, c;
            math_SinCos(static_cast<uint32_t>(p->yaw), &sn, &c);
            for (int a = 0; a < 3; ++a) {
                int64_t v = int64_t(p->prev_pos[a]) + 32 * (int64_t(p->pos[a]) - p->prev_pos[a]);
                if (a < 2) v += ((a == 0 ? int64_t(c) : int64_t(sn)) * 100) >> 6;
                p->last_seen[a] = sat(v);
            }
        }
    } else {
        leadPoint(p);
    }
    int32_t from[3];
    aimFrom(p, muzzle, from);
    p->look_yaw = addAngle(bearingTo(from, p->last_seen), w.yaw);
    p->look_pitch = addAngle(elevationTo(from, p->last_seen), w.pitch);
    p->aiming = 1;
    s.look = true;
    // The body turns only once the aim is more than 22 degrees off, so the sway alone does not
    // keep turning it.
    if (angleAbs(p->look_yaw, p->heading) > 0x0fa4fa40) p->heading = p->look_yaw;
    p->sidestep = 0;
    if (s.kind != MOVE_HOLD && s.kind != MOVE_CHASE) {
        s.kind = MOVE_ATTACK;
        s.dist = 0;
    }
    if (x->order_value1 == ORDER_BRAIN && x->brain) {
        const int32_t keep = p->heading;
        int32_t word = ACT_RUN;
        // The brain still gets its update while the person attacks, but its action is dropped and
        // the heading is put back so that the aim stands.
        x->brain->Update(&word);
        p->heading = keep;
    }
}

// ---- the movement and action choice

void steerDirect(DCB* p, Pass& s) {
    if (p->sidestep == 0) {
        p->heading = bearingTo(p->pos, s.goal);
    } else {
        // Turns 20 degrees instead of facing the goal, swapping direction every 256 steps. The
        // flag is used up here, so the next pass faces the goal again unless it is set anew.
        p->heading = addAngle(p->heading, (world_State.stepCount & 0x100) ? 0xe38e380 : -0xe38e380);
        p->sidestep = 0;
    }
}

// Turns the goal into a gait and a heading, by path planner, brain or straight steering. It
// changes want only if there is somewhere to go or a rope to hold.
void movement(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    bool reached = false;
    if (p->attach_to && p->attach_point) {
        // More than a unit from the rope, the person walks to it; closer in, they take hold and
        // face the way the rope's object faces.
        if (u.attachDistance > kOne) {
            s.goal[0] = u.attachPos[0];
            s.goal[1] = u.attachPos[1];
            s.goal[2] = u.ropeHeight;
            s.kind = MOVE_ROPE;
            s.reach = kOne;
            s.dist = u.attachDistance;
        } else {
            s.want = ACT_HOLD_ROPE;
            p->heading = p->look_yaw = p->upper_goal = p->lower_goal = p->attach_to->yaw;
            p->look_pitch = 0;
            s.look = true;
            s.kind = MOVE_NONE;
            reached = true;
        }
    }
    if (!reached && s.dist == 0) reached = true;
    if (reached) {
        p->sidestep = 0;
        p->flags &= ~PERSON_TURNING;
        return;
    }
    p->hold_point[2] = s.goal[2];
    s.want = (ai_AlertPasses(p) || x->byte_option || ai_InCover(p)) ? ACT_RUN : ACT_WALK;
    // Jogs the last 4 units or so to an exact goal with a small reach, in place of either the run
    // or the walk.
    if ((s.kind == MOVE_LAST_SEEN || s.kind == MOVE_ORDER_GOAL) && s.exact && s.dist <= 0x42000 && s.reach < 0x22000)
        s.want = ACT_JOG;
    const bool dragging = p->dragger == p;
    // Someone dragging walks backwards, so the body yaw is reversed while the heading is worked
    // out. It is turned back further down together with the heading; no path may return in
    // between.
    if (dragging) person_BodyYaw(p) = addAngle(person_BodyYaw(p), 0x80000000u);
    int32_t ok = 0;
    // Only stage 0 uses the planner or the brain. Between a station's points the person is steered
    // straight.
    if (!kOrganicNoAiMovement && p->station_stage == 0) {
        if (s.kind == MOVE_LAST_SEEN || x->order_value1 != ORDER_BRAIN) {
            const int32_t hint = ainav_FindNearestNode(s.goal, 8 * kOne, nullptr);
            const int32_t mode = s.kind == MOVE_HOLD ? ((x->flags & EXT_HOLD) ? 2 : 1) : 0;
            ok = organic_SetMoveGoal(p, s.goal, mode, hint);
            organic_FollowPath(p, &s.want);
            // More than 80 degrees off course, the person stands and turns first. Straight
            // steering below allows only 30.
            if (angleAbs(p->heading, person_BodyYaw(p)) > 0x38e38e00) s.want = stopAction(p);
        } else {
            s.want = ACT_RUN;
            // The brain writes its action into want. A plain idle is then replaced by a stop while
            // turning, or by an alert idle.
            if (x->brain) x->brain->Update(&s.want);
            ok = 1;
            if (s.want == ACT_IDLE) {
                if (!(p->flags & PERSON_TURNING)) s.want = x->target ? ACT_IDLE_3 : ACT_IDLE_2;
                else s.want = stopAction(p);
            }
            s.kind = MOVE_ORDER_GOAL;
        }
    } else {
        steerDirect(p, s);
        ok = 1;
        if (s.kind == MOVE_HOLD) s.want = ACT_IDLE;
        if (angleAbs(p->heading, person_BodyYaw(p)) > 0x15555540) s.want = stopAction(p);
    }
    if (s.want == ACT_IDLE) s.want = stopAction(p);
    // When no route is found, a chase waits and a search for the last seen place is given up.
    // Orders, ropes and holds go straight at the goal and are marked as failed.
    if (!ok) {
        switch (s.kind) {
        case MOVE_CHASE: s.want = ACT_IDLE_3; break;
        case MOVE_LAST_SEEN:
            s.want = ACT_IDLE_2;
            p->focus = nullptr;
            break;
        case MOVE_ORDER_GOAL: steerDirect(p, s), s.kind = MOVE_FAILED_ORDER; break;
        case MOVE_WAYPOINT:
        case MOVE_ROPE: steerDirect(p, s), s.kind = MOVE_FAILED_ROPE; break;
        case MOVE_HOLD: steerDirect(p, s), s.kind = MOVE_FAILED_HOLD; break;
        default: break;
        }
    }
    if (dragging) {
        person_BodyYaw(p) = addAngle(person_BodyYaw(p), 0x80000000u);
        p->heading = addAngle(p->heading, 0x80000000u);
    }
    // The order of these two lines gives the fallback: a person with neither jog nor run goes from
    // jog to run and then to walk.
    if (s.want == ACT_JOG && !has(p, ACT_JOG)) s.want = ACT_RUN;
    if (s.want == ACT_RUN && !has(p, ACT_RUN)) s.want = has(p, ACT_JOG) ? ACT_JOG : ACT_WALK;
}

// Swaps the chosen action for a variant that fits the situation, if the person has it. Later rules
// see the result of earlier ones: a run turned into a cover run no longer matches the wounded run.
void substitute(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    int32_t& w = s.want;
    auto sub = [&](std::initializer_list<int32_t> from, int32_t to) {
        for (int32_t f : from)
            if (w == f && has(p, to)) {
                w = to;
                return;
            }
    };
    // Adds 1 to ACT_IDLE_2 when there is a target, so the two alert idles must keep neighbouring
    // numbers.
    if ((ai_AlertPasses(p) || x->byte_option) && w == ACT_IDLE) w = ACT_IDLE_2 + (x->target ? 1 : 0);
    // Ends a hold once the person stands and is not turning. Otherwise last_move keeps MOVE_HOLD
    // and organic_Decide renews the hold next pass.
    if (s.kind == MOVE_HOLD && (w == ACT_STOP || w == ACT_IDLE_3 || w == ACT_IDLE_2 || w == ACT_IDLE) &&
        !(p->flags & PERSON_TURNING)) {
        s.kind = MOVE_NONE;
        p->sidestep = 0;
    }
    p->last_move = static_cast<uint8_t>(s.kind);
    if (p->dragger == p) {
        s.look = true;
        p->look_pitch = 0;
        // While dragging, an action other than the three gaits becomes the dragger's idle, attacks
        // included.
        if (w == ACT_JOG || w == ACT_RUN || w == ACT_WALK) sub({w}, ACT_DRAGGER_WALK);
        else sub({w}, ACT_DRAGGER_IDLE);
    }
    if (p->flags & PERSON_IN_WATER) {
        sub({ACT_JOG, ACT_RUN, ACT_WALK}, ACT_SWIM);
        sub({ACT_IDLE, ACT_IDLE_2, ACT_IDLE_3}, ACT_SWIM_IDLE);
        sub({ACT_ATTACK, ACT_ATTACK_2}, ACT_SWIM_ATTACK);
    }
    if (ai_InCover(p)) {
        sub({ACT_IDLE, ACT_IDLE_2}, ACT_COVER_IDLE);
        sub({ACT_RUN, ACT_JOG}, ACT_COVER_RUN);
        // Cover counts for one pass only and has to be noted again. organic_Decide reads it before
        // this point.
        ai_InCover(p) = 0;
    }
    if (p->def && p->hit_points <= p->def->hp / 2) {
        sub({ACT_RUN, ACT_JOG}, ACT_WOUNDED_RUN);
        sub({ACT_WALK}, ACT_WOUNDED_WALK);
    }
    if (s.kind == MOVE_CHASE) sub({ACT_RUN}, ACT_RUN_ATTACK);
    if (s.kind == MOVE_HOLD) sub({ACT_RUN}, ACT_RUN_AWAY);
    if (env_FindNearestDownwash(p->pos, 15 * kOne)) {
        sub({ACT_WALK}, ACT_WASH_WALK);
        sub({ACT_RUN, ACT_JOG}, ACT_WASH_RUN);
        sub({ACT_IDLE, ACT_IDLE_2}, ACT_WASH_IDLE);
    }
}

bool inSet(int32_t a, std::initializer_list<int32_t> set) {
    for (int32_t v : set)
        if (v == a) return true;
    return false;
}

// Idle facing: away from teammates close by and from walls ahead.
void idleFacing(OrganicUpdate& u) {
    DCB* p = u.p;
    if (!inSet(p->goal_id, {ACT_COVER_IDLE, ACT_IDLE_2, ACT_IDLE_2_LOOK}) ||
        (p->def && (p->def->attributes & ITEMATTR_LANDABLE)) || (p->flags & PERSON_TURNING))
        return;
    int64_t a = 0;
    int64_t count = 0;
    if (!(p->def && (p->def->attributes & ITEMATTR_NOWEAPON))) {
        p->sidestep = 0;
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
            DCB* o = &dcb_Arrays.people[i];
            if (o == p || !o->def_index || (o->flags & PERSON_DEAD) || o->side != p->side) continue;
            if (absDiff(o->pos[0], p->pos[0]) > 0x38000 || absDiff(o->pos[1], p->pos[1]) > 0x38000 ||
                absDiff(o->pos[2], p->pos[2]) > 0x18000 || horizontalDistance(o->pos, p->pos) > 0x38000)
                continue;
            if (!query_LineOfSight(p, o, p->pos, o->pos, 0x4000, 0, nullptr)) continue;
            ++count;
            // Taken from the teammate to this person, so it points away from the teammate.
            const int32_t b = bearingTo(o->pos, p->pos);
            // Running mean of the bearings: the first replaces the start value, the second moves
            // it halfway, the third by a third. Averaging differences handles the wrap, so 350 and
            // 10 degrees give 0 and not 180.
            a = int32_t(a) - int64_t(angleDiff(int32_t(a), b)) / count;
        }
    }
    const int32_t base = static_cast<int32_t>(a);
    auto blocked = [&](int32_t angle, int32_t length, int32_t height) {
        int32_t sn, c;
        math_SinCos(static_cast<uint32_t>(angle), &sn, &c);
        const int32_t at[3] = {sat(p->pos[0] + ((int64_t(c) * length) >> 22)),
                               sat(p->pos[1] + ((int64_t(sn) * length) >> 22)), sat(int64_t(p->pos[2]) + 0x4000)};
        return !query_LineOfSight(p, p, p->pos, at, height, 0, nullptr);
    };
    if (blocked(base, 3 * kOne, 0x8000)) {
        ++count;
        // A blocked direction adds its opposite to the mean. With no teammates counted this is a
        // full half turn.
        a = addAngle(int32_t(a), 0x7fffff80 / count);
        const int32_t dirs[7] = {addAngle(base, 0x3fffffc0), addAngle(base, -0x3fffffc0), addAngle(base, 0x7fffff80),
                                 addAngle(base, 0x1fffffe0), addAngle(base, -0x1fffffe0), addAngle(base, 0x5fffffa0),
                                 addAngle(base, -0x5fffffa0)};
        // The other seven directions, 45 degrees apart, are tested over 2 units. Each blocked one
        // pulls the mean towards its opposite.
        for (int32_t d : dirs)
            if (blocked(d, 2 * kOne, 0x4000)) {
                ++count;
                a = addAngle(int32_t(a), (int64_t(angleDiff(d, int32_t(a))) + 0x7fffff80) / count);
            }
    }
    // With nobody close and nothing blocked, the heading stays as it was.
    if (count) p->heading = static_cast<int32_t>(a);
}

void setExpression(DCB* p, int32_t expression) {
    if (FaceAttachment* f = p->face_handle ? face_Get(p->face_handle) : nullptr) f->idle = expression;
}

// Picks whom to look at by score, every 256 steps, or every 32 for the current speaker. It also
// raises the alert when a calm person sees a body or an enemy.
void lookAround(OrganicUpdate& u) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    const bool speaker = wac_CurrentSpeaker() == p;
    if ((u.phase & 255) != 0 && !(speaker && (u.phase & 31) == 0)) return;
    const int32_t r = x->distances[2] < 20 * kOne ? x->distances[2] : 20 * kOne;
    int32_t eye[3];
    for (int a = 0; a < 3; ++a) eye[a] = sat(int64_t(p->pos[a]) + p->body_box[a]);
    p->look_at = nullptr;
    int64_t best = 0;
    // Only the people the tick's copy of their places may show within r.
    const PeopleWalk near = world_PeopleNear(p->pos[0], p->pos[1], r);
    for (int32_t i = near.next(0); i < dcb_Arrays.peopleCount; i = near.next(i + 1)) {
        DCB* o = &dcb_Arrays.people[i];
        if (o == p || !o->def_index) continue;
        if (absDiff(o->pos[0], p->pos[0]) > r || absDiff(o->pos[1], p->pos[1]) > r || absDiff(o->pos[2], p->pos[2]) > r)
            continue;
        const int32_t d = distance(p->pos, o->pos);
        // People at the corners of the box lie farther than r: their distance term is 0.
        int64_t score = (int64_t(r) - d > 0 ? int64_t(r) - d : 0) >> 16;
        int32_t oeye[3];
        for (int a = 0; a < 3; ++a) oeye[a] = sat(int64_t(o->pos[a]) + o->body_box[a]);
        // A calm speaker prefers people on their own side. Forgetting the previous choice lets
        // them look at the same listener again.
        if (speaker && p->side && o->side && p->side == o->side && ai_AlertPasses(p) == 0) {
            score += 4;
            p->prev_look_at = nullptr;
        }
        if (o == localperson_State.object) score += 2;
        // The bearing costs an arc tangent: it is worked out only where a test needs it.
        if (d < 2 * kOne &&
            angleAbs(addAngle(angleDiff(bearingTo(p->pos, o->pos), o->yaw), 0x80000000u), 0) < 0x18e38e20) {
            score += 4;
            p->prev_look_at = nullptr;
        }
        // Passing over the previous choice moves the gaze on from one person to another.
        if (o != p->prev_look_at && query_LineOfSight(p, o, eye, oeye, 0, 1, nullptr)) {
            if ((o->flags & PERSON_DEAD) && ai_AlertPasses(p) == 0) {
                ai_AlertPasses(p) = 25;
                score += 4;
            }
            // Side 0 is nobody's enemy. The first enemy seen sets the alert, so later ones in this
            // loop no longer pass the test and do not replace the focus.
            if (p->side && o->side && p->side != o->side && ai_AlertPasses(p) == 0) {
                if (!(x->flags & EXT_PASSIVE)) {
                    std::memcpy(p->last_seen, o->pos, sizeof p->last_seen);
                    p->focus = o;
                    ai_AlertPasses(p) = 10;
                }
                score += 4;
            }
            // Adds 0 to 7, depending on both ids and changing every 256 steps, so the choice
            // varies over time and between watchers.
            score += ((u.phase >> 8) - uint32_t(o->mission_id) + uint32_t(p->mission_id)) & 7;
            if (score > best && angleAbs(bearingTo(p->pos, o->pos), p->heading) <= 0x31c71c40) {
                p->look_at = o;
                best = score;
            }
        }
    }
    p->prev_look_at = p->look_at;
}

// Turns the head to the person found by lookAround(), unless aiming already set the look or the
// current action has no version with a look.
void headLook(OrganicUpdate& u, const Pass& s) {
    DCB* p = u.p;
    bool look = s.look;
    if ((p->goal_id == ACT_GUARD && !has(p, ACT_GUARD_LOOK)) || (p->goal_id == ACT_IDLE && !has(p, ACT_IDLE_LOOK)))
        look = true;
    if (look || !p->look_at || (p->goal_id == ACT_IDLE_2 && !has(p, ACT_IDLE_2_LOOK))) return;
    DCB* o = p->look_at;
    int32_t at[3], from[3];
    for (int a = 0; a < 3; ++a) {
        at[a] = sat(int64_t(o->pos[a]) + o->body_box[a]);
        from[a] = sat(int64_t(p->pos[a]) + p->body_box[a]);
    }
    // Moves the look point by up to 1/64 of a unit in steps, so the gaze is not fixed on one spot.
    at[0] = sat(int64_t(at[0]) - 0x400 + int64_t(u.phase & 0xc0) * 8);
    at[1] = sat(int64_t(at[1]) - 0x200 + int64_t(u.phase & 0xc0) * 8);
    at[2] = sat(int64_t(at[2]) - 0x400 + int64_t(u.phase & 0x180) * 4);
    const int32_t d = distance(from, at);
    const int32_t b = bearingTo(from, at);
    // The limits are wider than in lookAround(), 25 units against 20 and 75 degrees against 70, so
    // a look just begun is not dropped at the edge.
    if (d >= 25 * kOne || angleAbs(b, p->heading) > 0x35555520) {
        p->look_at = nullptr;
        return;
    }
    p->look_yaw = b;
    p->aiming = 0;
    p->look_pitch = clampi(elevationTo(from, at), -0x15555540, 0x15555540);
    // Face to face within 2 units, the expression changes with the phase. In the first quarter of
    // each 512 steps the one set by choose() stays.
    if (d < 2 * kOne && angleAbs(bearingTo(at, from), o->yaw) < 0x11c71c60 && p->face_handle) {
        const uint32_t q = u.phase & 0x180;
        if (q == 0x100) setExpression(p, 5);
        else if (q == 0x180) setExpression(p, 7);
        else if (q == 0x80) setExpression(p, 6);
    }
    // Changes the running and the queued action alike, so the look version is not undone when the
    // queue is taken up.
    auto swap = [&](int32_t from, int32_t to) {
        if (has(p, to)) {
            if (p->goal_id == from) p->goal_id = to;
            if (p->orders == from) p->orders = to;
        }
    };
    swap(ACT_GUARD, ACT_GUARD_LOOK);
    swap(ACT_IDLE, ACT_IDLE_LOOK);
    swap(ACT_IDLE_2, ACT_IDLE_2_LOOK);
}

void choose(OrganicUpdate& u, Pass& s) {
    DCB* p = u.p;
    // A burning person keeps the burn action: neither movement nor substitution may replace it.
    if (ai_BurnState(p) == 0) {
        movement(u, s);
        substitute(u, s);
    }
    if ((p->flags & PERSON_AIRBORNE) && !(u.x->flags & EXT_GUARD) && has(p, ACT_JUMP_LOOP)) s.want = ACT_JUMP_LOOP;
    if (s.want != p->goal_id) {
        // An action that may start at once also clears the queue; otherwise it waits in orders
        // while the current one goes on.
        if (organic_StartsNow(p->goal_id, s.want)) {
            p->goal_id = s.want;
            p->orders = 0;
        } else {
            p->orders = s.want;
        }
    }
    idleFacing(u);
    if (p->face_handle) setExpression(p, wac_FaceExpressions[p->goal_id & 255]);
    lookAround(u);
    headLook(u, s);
}

}  // namespace

// Returns 1 if want may cut off cur and 0 if it has to queue. The tests run in order and the first
// match decides. From jog, action 36 is queued, but from 36 a jog starts at once; speeding up
// waits and slowing down does not.
int32_t organic_StartsNow(int32_t cur, int32_t want) {
    const auto walk = [](int32_t a) { return inSet(a, {71, 44, 48, 73, 102}); };
    const auto runWant = [](int32_t a) { return inSet(a, {36, 74, 103}); };
    if (cur == ACT_JUMP_LOOP || cur == ACT_GUARD || cur == 0) return 1;
    if (inSet(want, {89, 90, 91, 92, 115}) || want > 177) return 1;
    if (walk(cur) && (want == ACT_JOG || runWant(want))) return 0;
    if (cur == ACT_JOG && runWant(want)) return 0;
    if (inSet(cur, {103, 78, 74, 36}) && !runWant(want)) return 1;
    if (cur == ACT_JOG && want != ACT_JOG) return 1;
    if (walk(cur) && !walk(want)) return 1;
    // Leaving this group of actions is immediate, while changing from one to another within it is
    // queued.
    if (inSet(cur, {70, 1, 15, 2, 16, 3, 72}) && !inSet(want, {70, 1, 15, 2, 16, 3, 72})) return 1;
    return 0;
}

// Runs the pass in a fixed order: orders, target search, attack choice, delay, aim, then overrides
// for hold, reload, ladder, guard and forced action. Later steps overwrite want, kind and dist, so
// their order is their priority. choose() comes last and acts on what remains.
void organic_Decide(OrganicUpdate& u) {
    DCB* p = u.p;
    PersonExt* x = u.x;
    Pass s;
    // Spreads the default pitch by the low five bits of the id, read as a signed number: id 1
    // gives 0.7 degrees, id 16 gives -11.25.
    p->look_pitch = (static_cast<int32_t>(static_cast<uint32_t>(p->mission_id) << 27)) >> 4;
    s.savedHeading = p->heading;
    s.coverAtStart = ai_InCover(p) != 0;
    if (p->wait_passes != 0) --p->wait_passes;
    switch (x->order_value1) {
    case ORDER_BRAIN:
        s.kind = MOVE_ORDER_GOAL;
        // A nonzero distance is needed for movement() to go on and call the brain.
        s.dist = s.reach = 10 * kOne;
        break;
    case ORDER_FOLLOW_PLAYER:
        p->flags &= ~(PERSON_TURNING | PERSON_IGNORE_TARGETS);
        if (localperson_State.object && localperson_State.object->def_index) {
            setGoal(s, localperson_State.object->pos);
            s.dist = goalDistance(p->pos, s.goal);
            s.kind = MOVE_ORDER_GOAL;
            s.reach = 4 * kOne;
            // If the followed player is also the target, the person stops at the chase distance
            // when that is longer than 4 units.
            if (x->target == localperson_State.object && x->distances[1] > s.reach) s.reach = x->distances[1];
            if (s.dist < s.reach) s.kind = MOVE_NONE, s.dist = 0;
        }
        break;
    case ORDER_STATION: stationOrder(p, x, s); break;
    default: waypointOrder(p, x, s); break;
    }
    if (x->flags & EXT_GUARD) p->heading = s.savedHeading;
    if ((u.phase & 63) == 0 && ai_AlertPasses(p) != 0) --ai_AlertPasses(p);
    // Passes are 16 steps apart, so the search runs on every other one.
    if ((u.phase & 31) == 0) targetSearch(u);
    uint8_t& burn = ai_BurnState(p);
    // The burn state picks one of four consecutive burn actions and ends when the timer reaches 0,
    // or at once if the person lacks the action.
    if (burn >= 1 && burn <= 4) {
        if (has(p, ACT_BURN + burn - 1)) s.want = ACT_BURN + burn - 1;
        else burn = 0;
        if (p->timer == 0) burn = 0;
        else --p->timer;
    }
    if (burn == 0 && !(p->flags & PERSON_IGNORE_TARGETS)) targets(u, s);
    else if (x->target) s.targetDistance = distance(p->pos, x->target->pos, 1);
    if (p->timer != 0) {
        --p->timer;
        // Without the hold flag the delay runs faster when waiting or close: a person in
        // ACT_IDLE_3 with a target under 3 units away loses 4 per pass, one 5 units away loses 3.
        if (!(x->flags & EXT_HOLD)) {
            if (p->timer > 0 && p->goal_id == ACT_IDLE_3) --p->timer;
            if (p->timer > 0 && s.targetDistance < 3 * kOne) --p->timer;
            if (p->timer > 0 && s.targetDistance < 10 * kOne) --p->timer;
        }
    }
    // The default look is straight ahead; the aiming steps below replace it, so they must come
    // after.
    p->look_yaw = p->heading;
    aimOnTheMove(u, s);
    aimInPlace(u, s);
    if ((p->goal_id == ACT_HOVER || (p->goal_id >= 7 && p->goal_id <= 12)) && localperson_State.object &&
        localperson_State.object->def_index) {
        p->look_yaw = bearingTo(p->pos, localperson_State.object->pos);
        p->look_pitch = elevationTo(p->pos, localperson_State.object->pos);
        p->aiming = 0;
        s.look = true;
        if (angleAbs(p->look_yaw, p->heading) > 0x1fffffe0) p->heading = p->look_yaw;
        s.dist = 0;
        s.kind = MOVE_NONE;
        p->sidestep = 0;
    }
    // A hold lasts over passes: it replaces the goal chosen above until substitute() ends it.
    if (p->last_move == MOVE_HOLD) hold(s, p);
    const int32_t clip = p->def ? p->def->kind.person.clipSize : 0;
    if (clip != 0 && has(p, ACT_RELOAD) && p->clip_rounds < 1) {
        s.want = ACT_RELOAD;
        s.kind = MOVE_NONE;
        s.dist = 0;
    }
    // The clip is filled as soon as the reload is the running action, which also stops the test
    // above from asking for it again.
    if (p->goal_id == ACT_RELOAD) p->clip_rounds = static_cast<int16_t>(clip);
    if (p->flags & PERSON_ON_LADDER) s.kind = MOVE_NONE, s.dist = 0;
    if (!(x->flags & EXT_GUARD)) {
        // The guard flag is gone but a guard action still runs, so the leaving action comes first.
        if (has(p, ACT_GUARD_LEAVE) &&
            inSet(p->goal_id, {ACT_GUARD_COVER, ACT_GUARD, ACT_GUARD_LOOK, ACT_GUARD_ATTACK})) {
            s.want = ACT_GUARD_LEAVE;
            s.kind = MOVE_NONE;
            s.dist = 0;
        }
        if (s.attack) s.kind = MOVE_ATTACK, s.dist = 0;
    } else {
        s.kind = MOVE_NONE;
        s.dist = 0;
        if (has(p, ACT_GUARD)) s.want = ACT_GUARD;
        else x->flags &= ~EXT_GUARD;
        if (s.coverAtStart && has(p, ACT_GUARD_COVER)) s.want = ACT_GUARD_COVER;
        if (s.attack) {
            if (has(p, ACT_GUARD_ATTACK)) s.want = ACT_GUARD_ATTACK;
            s.kind = MOVE_ATTACK;
            s.dist = 0;
        }
    }
    if (wac_ForceAnim) {
        // Setting the running action too gets it past the start-now test, so a forced action does
        // not wait in the queue.
        s.want = p->goal_id = wac_ForceAnim;
        s.kind = MOVE_NONE;
        s.dist = 0;
    }
    choose(u, s);
}
