// Path following and the small movement services of an AI person: speed classes, stepping along
// a path of navigation nodes with look-ahead and jumps, planning, resetting, stations and attach
// points.
#include "ai/person.h"

#include <cstring>

#include "ai/nav.h"
#include "character/organic.h"
#include "character/organic_points.h"
#include "character/organic_update.h"
#include "character/person_state.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "world/animmap.h"
#include "world/events.h"
#include "world/organic_event.h"
#include "world/organic_move.h"
#include "world/query.h"
#include "world/scan.h"

using namespace organic;

namespace {

constexpr int32_t kNearLimit = 0x80000;       // 8.0: how far the nearest node is looked for
constexpr int32_t kLookAhead = 0xA0000;       // 10.0
constexpr int32_t kLinkDanger = 400 * 65536;  // added to a blocked link
constexpr uint32_t kTurnLimit = 0x38000000;   // 78.75 degrees

NavPath* recordOf(DCB* p) { return ainav_GetPath(p); }

const NavNode* node(int32_t n) { return ainav_GetNode(n); }

int32_t nearestNode(const int32_t point[3], DCB* viewer) { return ainav_FindNearestNode(point, kNearLimit, viewer); }

// The person stands at the node: within (r + 8) x 4096 horizontally and 1.0 vertically.
bool atNode(const DCB* p, int32_t n) {
    const NavNode* nd = node(n);
    if (!nd) return false;
    const int32_t at[3] = {nd->x, nd->y, nd->z};
    return horizontalDistance(p->pos, at) <= (int64_t(nd->radius) + 8) * 4096 && absDiff(p->pos[2], nd->z) <= 0x10000;
}

// The goal point belongs to the node: within r x 8192 horizontally and 1.25 vertically.
bool goalBelongs(const int32_t goal[3], int32_t n) {
    const NavNode* nd = node(n);
    if (!nd) return false;
    const int32_t at[3] = {nd->x, nd->y, nd->z};
    return horizontalDistance(goal, at) <= int64_t(nd->radius) * 8192 && absDiff(goal[2], nd->z) <= 0x14000;
}

// Gives a node only if the goal lies within the reach set by goalBelongs. A goal near a node but
// outside that reach yields kNavNone, and organic_SetMoveGoal in mode 0 then steers straight.
int32_t goalNode(const int32_t goal[3]) {
    const int32_t g = nearestNode(goal, nullptr);
    return g != kNavNone && goalBelongs(goal, g) ? g : kNavNone;
}

// Turns a speed class back into an action: 1 walk, 2 jog, 3 run, anything else idle.
int32_t actionOfClass(int32_t c) { return c == 1 ? ACT_WALK : c == 2 ? ACT_JOG : c == 3 ? ACT_RUN : ACT_IDLE; }

// Turns the person toward the point it steers for, and keeps that point.
void steerFor(DCB* p, const int32_t at[3]) {
    organic_HeadingTo(p, at);
    if (PersonExt* x = p->person_ext) std::memcpy(x->steer_point, at, sizeof x->steer_point);
}

// Heading toward a node.
void headTo(DCB* p, const NavNode* n) {
    const int32_t at[3] = {n->x, n->y, n->z};
    steerFor(p, at);
}

// Of the returned bits this file acts on two: stepAlongPath starts a jump on 1 and sets the ladder
// flag on 8. With either end unknown the result is 0, an ordinary link.
int32_t linkFlags(int32_t a, int32_t b) {
    if (a == kNavNone || b == kNavNone) return 0;
    return ainav_GetLinkFlags(a, ainav_FindLink(a, b));
}

// Clearing jump_state hands control back to normal path following on the next organic_FollowPath
// call.
void endJump(PersonExt* x) {
    x->link_flags &= ~1;
    x->jump_state = 0;
    x->jump_from = x->jump_to = kNavNone;
}

// Horizontal unit vector (16.16) from the person toward a point; zero for a zero distance.
void unitToward(const DCB* p, const NavNode* n, int64_t out[2]) {
    const double dx = double(n->x) - p->pos[0], dy = double(n->y) - p->pos[1];
    const double len = std::sqrt(dx * dx + dy * dy);
    out[0] = len > 0 ? static_cast<int64_t>(dx / len * 65536.0) : 0;
    out[1] = len > 0 ? static_cast<int64_t>(dy / len * 65536.0) : 0;
}

// The jump sub-states; true when the call is over (take-off).
bool jumpStep(DCB* p, PersonExt* x, int32_t* action) {
    const NavNode* from = node(x->jump_from);
    const int32_t n = nearestNode(p->pos, p);
    const int32_t fromAt[3] = {from ? from->x : 0, from ? from->y : 0, from ? from->z : 0};
    const int32_t d = from ? distance(p->pos, fromAt) : 0;
    const int32_t fromRadius = ainav_GetNodeRadius(x->jump_from);
    // States 1, 2 and 3 are tested by separate ifs, so one call may move from 2 to 3 and take off
    // at once. State 1 walks back to the take-off node, 2 turns to the landing node, 3 leaps, 4 to
    // 7 wait for the outcome, and 8 retries.
    if (x->jump_state == 1) {
        x->path_index = 0;
        if (NavPath* r = recordOf(p)) r->valid = 0;
        if (!ainav_FindPath(p, n, x->jump_from)) {
            endJump(x);
        } else if (from) {
            headTo(p, from);
            if (angleAbs(person_BodyYaw(p), p->heading) <= 0x30000000 && d < fromRadius / 2) x->jump_state = 2;
        }
    }
    if (x->jump_state == 2) {
        if (const NavNode* to = node(x->jump_to)) {
            headTo(p, to);
            // Take-off waits until the body is within 45 degrees of the landing node and the
            // person is more than two thirds of the take-off node's radius from its centre. State
            // 1 ends inside half that radius, so some distance must be covered in between.
            if (angleAbs(person_BodyYaw(p), p->heading) <= 0x20000000 && int64_t(d) * 3 > int64_t(fromRadius) * 2)
                x->jump_state = 3;
        } else {
            endJump(x);
        }
    }
    if (x->jump_state == 3) {
        const NavNode* to = node(x->jump_to);
        const int64_t dx = to ? int64_t(to->x) - p->pos[0] : 0, dy = to ? int64_t(to->y) - p->pos[1] : 0;
        const int32_t s = math_FastDistance(sat(std::llabs(dx)), sat(std::llabs(dy)), 0);
        if (s == 0) {
            // Already over the landing node: nothing to jump across.
            endJump(x);
        } else {
            p->flags |= PERSON_AIRBORNE;
            // Adds about 0.25 of horizontal speed toward the landing node, split by direction:
            // with dx 3.0 and dy 0, all of it goes to x. The vertical speed is set outright, so
            // earlier vertical motion doesn't alter the leap.
            p->vel[0] = sat(p->vel[0] + dx * 0x4000 / s);
            p->vel[1] = sat(p->vel[1] + dy * 0x4000 / s);
            p->vel[2] = 0x1E00;
            x->jump_state = 4;
            *action = ACT_JUMP_LOOP;
            // True makes organic_FollowPath return without overwriting the jump action set just
            // above.
            return true;
        }
    } else if (x->jump_state == 4 && n != x->jump_from) {
        endJump(x);
        // The person is now nearest to another node, so a path planned from the old place no
        // longer applies and must be planned again.
        if (NavPath* r = recordOf(p)) r->valid = 0;
    } else if (x->jump_state >= 4 && x->jump_state <= 7) {
        // Reached while the take-off node is still the nearest, or once counting has begun. Each
        // call on the ground adds one, so a failed jump goes 4, 5, 6, 7, 8 and then back to 2 for
        // another try.
        if (!(p->flags & PERSON_AIRBORNE)) ++x->jump_state;
    } else if (x->jump_state == 8) {
        x->jump_state = 2;
    }
    return false;
}

// The entry of the path the person steers for next, with look-ahead (steps 7.1 to 7.5).
int32_t stepAlongPath(DCB* p, PersonExt* x, NavPath* r, int32_t n, int32_t cls) {
    // Path entries are stored goal first: entry 0 is the goal end and path_index counts down
    // toward it. An index past the end is clamped to the last entry, where the path starts.
    int32_t e = x->path_index;
    if (e >= r->count) e = r->count - 1;
    if (const NavNode* ne = e >= 0 ? node(r->entries[e]) : nullptr) {
        // The first entry counts as reached 0.125 beyond its radius, later ones only 0.125 inside
        // it. For radius 16 that is 1.125 against 0.875.
        const int32_t margin = e == r->count - 1 ? 0x2000 : -0x2000;
        const int32_t at[3] = {ne->x, ne->y, ne->z};
        if (horizontalDistance(p->pos, at) <= int64_t(ne->radius) * 4096 + margin &&
            absDiff(p->pos[2], ne->z) <= 0x14000)
            --e;
    }
    x->link_flags = e >= 0 ? linkFlags(n, r->entries[e]) : 0;
    int32_t chosen = e;
    // Look-ahead skips entries that can be reached in a straight line, but never when the next
    // link is a jump or ladder, since those must be taken from their own node.
    if (e >= 0 && !(x->link_flags & 9)) {
        int32_t best = e;
        int32_t j = e;
        bool allPassed = true;
        // Each entry must link plainly from the best so far, lie within kLookAhead and be in
        // sight. From e = 3, if 3 and 2 pass and 1 fails, entry 2 is chosen; if 3, 2 and 1 all
        // pass, entry 0 is chosen.
        for (; j > 0; --j) {
            const NavNode* nj = node(r->entries[j]);
            const NavNode* nb = node(r->entries[best]);
            bool ok = nj && nb && !(nb->flags & 1);
            if (ok) {
                const int32_t at[3] = {nj->x, nj->y, nj->z};
                ok = !(linkFlags(r->entries[best], r->entries[j]) & 9) && distance(p->pos, at) <= kLookAhead &&
                     query_LineOfSight(p, p, p->pos, at, 0x8000, 1, nullptr);
            }
            if (!ok) {
                allPassed = false;
                break;
            }
            best = j;
        }
        chosen = allPassed ? 0 : best;
    }
    // The last entry was reached, or the path was empty. Setting direct along with -1 lets
    // organic_FollowPath tell this from the -1 that organic_PathSpeed gives for a dead person.
    if (e < 0) {
        x->path_index = 0;
        x->direct = 1;
        r->valid = 0;
        return -1;
    }
    x->path_index = chosen;
    const int32_t target = r->entries[chosen];
    if (const NavNode* nt = node(target)) headTo(p, nt);
    // Worked out again because look-ahead may have picked a different entry from the one tested
    // above.
    x->link_flags = linkFlags(n, target);
    if (x->link_flags & 1) {
        x->jump_state = 1;
        x->jump_from = n;
        x->jump_to = target;
    }
    if (x->link_flags & 8) {
        x->flags |= EXT_LADDER_LINK;
    } else {
        x->flags &= ~EXT_LADDER_LINK;
        p->flags &= ~PERSON_ON_LADDER;
    }
    return organic_PathSpeed(p, cls);
}

}  // namespace

// Sorts action numbers into speed classes: 0 standing, 1 walk, 2 jog, 3 run. Unlisted actions
// count as standing, so a new moving action needs a case here or path following will idle the
// person.
int32_t organic_SpeedClass(int32_t action) {
    switch (action) {
    case 31:
    case 32:
    case 33:
    case 44:
    case 48:
    case 71:
    case 73:
    case 83:
    case 102:
    case 109: return 1;
    case 82: return 2;
    case 36:
    case 74:
    case 78:
    case 87:
    case 88:
    case 103: return 3;
    default: return 0;
    }
}

// Lowers the wanted class k to what the person can do now: 0 while it must first turn, -1 when
// dead. It also keeps PERSON_TURNING up to date and, when steering for a later entry, sets the
// heading.
int32_t organic_PathSpeed(DCB* p, int32_t k) {
    if (!p || (p->flags & PERSON_DEAD)) return -1;
    PersonExt* x = p->person_ext;
    NavPath* r = recordOf(p);
    if (!x || !r) return k;
    if (x->path_index < 1) {
        const int32_t d = horizontalDistance(p->pos, r->goal);
        // Jogging and running drop to a walk within 1.5 of the goal.
        if ((k == 2 || k == 3) && d <= 0x18000) k = 1;
        // The unsigned difference wraps, so the range between the two limits covers more than
        // 78.75 degrees to either side. A difference of -90 degrees is 0xC0000000 and stops the
        // person to turn; -45 degrees is 0xE0000000 and doesn't.
        const uint32_t off = static_cast<uint32_t>(angleDiff(bearingTo(p->pos, r->goal), person_BodyYaw(p)));
        if (off > kTurnLimit && off < 0xC8000000u) {
            p->flags |= PERSON_TURNING;
            return 0;
        }
        p->flags &= ~PERSON_TURNING;
        return k;
    }
    const int32_t a = nearestNode(p->pos, p);
    const int32_t bi = x->path_index >= 0 && x->path_index < r->count ? r->entries[x->path_index] : kNavNone;
    const NavNode* b = node(bi);
    if (!b) return k;
    const NavNode* an = node(a);
    const int32_t c = organic_SpeedClass(p->goal_id);
    // Speed builds up one class at a time from that of goal_id: standing with k = 3 gives 1,
    // walking gives 2.
    int32_t result = k < c + 1 ? k : c + 1;
    headTo(p, b);
    if (an) {
        const int32_t bp[3] = {b->x, b->y, b->z}, ap[3] = {an->x, an->y, an->z};
        if (distance(ap, bp) < 0x10000 && x->path_index == 0) result = 0;
    }
    const uint32_t off = static_cast<uint32_t>(angleDiff(p->heading, person_BodyYaw(p)));
    if (off > kTurnLimit && off < 0xC8000000u) {
        p->flags |= PERSON_TURNING;
        result = 0;
    } else {
        p->flags &= ~PERSON_TURNING;
        int64_t u[2], v[2] = {0, 0};
        unitToward(p, b, u);
        if (an) unitToward(p, an, v);
        // The dot product of the two unit vectors is the cosine between the target node and the
        // nearest node. Below 0.75, about 41 degrees apart, and with the body within 22.5 degrees
        // of the heading, one more class is granted, but never beyond k.
        if (((u[0] * v[0] + u[1] * v[1]) >> 16) < 0xC000 && angleAbs(p->heading, person_BodyYaw(p)) < 0x10000000 &&
            result < k)
            ++result;
    }
    if (an && p->pos[2] > an->z) return 1;
    return result;
}

// Call it repeatedly with the wanted action in *action; it sets the heading and replaces the
// action with one that suits the path. A pending sidestep comes first, then a running jump, then
// normal steering.
int32_t organic_FollowPath(DCB* p, int32_t* action) {
    if (!p || !action) return 1;
    PersonExt* x = p->person_ext;
    NavPath* r = recordOf(p);
    if (!x || !r) return 1;
    const int32_t c = organic_SpeedClass(*action);
    if (p->sidestep) {
        const int32_t n = nearestNode(p->pos, p);
        const int32_t e = x->path_index;
        // Raises the cost of the link being walked, so that the next planning tends to avoid it;
        // dropping the path below makes that planning necessary.
        if (n != kNavNone && e >= 0 && e < r->count) ainav_AddLinkDanger(n, r->entries[e], kLinkDanger);
        p->sidestep = 0;
        r->valid = 0;
        return 1;
    }
    if (x->jump_state != 0) {
        if (jumpStep(p, x, action)) return 1;
        *action = actionOfClass(c);
        return 1;
    }
    int32_t n = nearestNode(p->pos, p);
    if (n == kNavNone || !atNode(p, n)) {
        n = kNavNone;
        // The current node is kept over a wider range than is needed to enter it, which stops
        // flicker at the edge. With radius 16 a node is entered within 1.5 and kept within 2.0.
        if (const NavNode* cur = node(x->cur_node)) {
            const int32_t at[3] = {cur->x, cur->y, cur->z};
            if (horizontalDistance(p->pos, at) <= int64_t(cur->radius) * 8192 && absDiff(p->pos[2], cur->z) <= 0x10000)
                n = x->cur_node;
        }
    }
    if (n != x->cur_node) {
        x->prev_node = x->cur_node;
        x->cur_node = static_cast<int16_t>(n == kNavNone ? -1 : n);
    }
    const int32_t g = goalNode(r->goal);
    const bool both = n != kNavNone && g != kNavNone;
    const int32_t goalFar = distance(p->pos, r->goal) > 0x10000;
    int32_t s;
    // Three cases: in the goal's own node, steer for the exact goal point; with a valid path, step
    // along it; otherwise steer straight and stop within 1.0 of the goal.
    if (both && n == g && !x->direct) {
        s = organic_PathSpeed(p, c);
        if (s > 0 || goalFar) steerFor(p, r->goal);
    } else if (!(both && n == g) && !x->direct && r->valid) {
        s = stepAlongPath(p, x, r, n, c);
        if (s == -1 && x->direct) {  // the path is used up: steer straight
            s = organic_PathSpeed(p, c);
            if (s > 0 || goalFar) steerFor(p, r->goal);
            if (!goalFar) s = 0;
        }
    } else {
        s = organic_PathSpeed(p, c);
        if (s > 0 || goalFar) steerFor(p, r->goal);
        if (!goalFar) s = 0;
    }
    // -1 (a dead person) leaves the requested action alone.
    if (s != -1) *action = actionOfClass(s >= 1 && s <= 3 ? s : 0);
    return 1;
}

// Mode 0 plans to the given point; other modes look for a cover path against p->focus. Returns
// nonzero when there is a path or a straight course to follow, 0 when neither was found.
int32_t organic_SetMoveGoal(DCB* p, const int32_t goal[3], int32_t mode, int32_t hint) {
    if (!p || !goal) return 0;
    PersonExt* x = p->person_ext;
    NavPath* r = recordOf(p);
    if (!x || !r) return 0;
    if (r->valid) {
        // The present path is kept if, in modes 1 and 2, its end node still sees the focus, or if
        // the new goal falls in the same node as the hint. In the second case only the goal point
        // changes.
        const int32_t g0 = nearestNode(r->goal, nullptr);
        if ((mode == 1 || mode == 2) && g0 != kNavNone && p->focus && ainav_GetNodeSight(g0, p->focus) &&
            r->count > 0 && r->entries[0] == g0)
            return 1;
        if (g0 != kNavNone && goalBelongs(goal, g0) && g0 == hint) {
            std::memcpy(r->goal, goal, sizeof r->goal);
            return 1;
        }
    }
    int32_t n = nearestNode(p->pos, p);
    const int32_t g = goalNode(goal);
    x->path_index = 0;
    std::memcpy(r->goal, goal, sizeof r->goal);
    r->valid = 0;
    x->direct = 0;
    // Where nodes overlap, the goal's node wins over the nearest one, so that mode 0 sees n == g
    // and goes direct instead of planning.
    if (g != kNavNone && atNode(p, g)) n = g;
    int32_t found = 0;
    if (mode == 0) {
        const bool onVehicle = p->parent && p->parent->def && p->parent->def->category == 1;
        if (n == kNavNone || g == kNavNone || (x->flags & EXT_FREE_VERTICAL) || onVehicle || n == g) {
            x->direct = 1;
            ainav_ReleaseNode(p);
            return 1;
        }
        found = ainav_FindPath(p, n, g);
    } else {
        if (n == kNavNone) return 0;
        found = ainav_FindCoverPath(p, n, p->focus);
        if (found && ainav_GetPathNode(p) == n) {
            x->firing_node = n;
            if (p->focus && ainav_GetNodeSight(n, p->focus)) organic_HeadingTo(p, p->last_seen);
        }
    }
    r->valid = found;
    if (!found && !x->direct) {
        // Without a path, a clear line to the goal is enough to walk straight there.
        x->direct = query_LineOfSight(p, p, p->pos, goal, 0x4000, 1, nullptr);
        return x->direct;
    }
    return found;
}

void organic_ResetNavState(DCB* p) {
    if (!p) return;
    ainav_ReleaseNode(p);
    if (PersonExt* x = p->person_ext) {
        x->cur_node = x->prev_node = -1;
        x->link_flags = x->path_index = x->direct = 0;
        x->steer_point[0] = x->steer_point[1] = x->steer_point[2] = 0;
        x->jump_state = 0;
    }
    p->flags &= ~PERSON_ON_LADDER;
}

void organic_ResetState(DCB* p, int32_t notify) {
    if (!p) return;
    person_VerticalStep(p) = 0;
    organic_ReleaseRide(p);
    p->dragger = nullptr;
    p->move_contact = 0;
    // The present position and yaw become the spawn values, so the person must already be placed
    // when this is called.
    std::memcpy(p->spawn_pos, p->pos, sizeof p->spawn_pos);
    p->spawn_yaw = p->yaw;
    person_BodyYaw(p) = p->heading = p->look_yaw = p->lower_goal = p->upper_goal = p->lower_yaw = p->upper_yaw = p->yaw;
    p->aiming = 0;
    if (p->person_ext) p->person_ext->order_value2 = dcb_FindNearestMarker(p, p->person_ext->order_value1);
    p->goal_id = organic_HasAction(p, ACT_OUT_OF_GROUND) ? ACT_OUT_OF_GROUND : ACT_IDLE_2;
    if (p->def && p->def->particlespawn[0])
        pfx_SpawnOnObject(p, nullptr, p->pos[0], p->pos[1], p->pos[2], p->def->particlespawn);
    ainav_ReleaseNode(p);
    if (p->person_ext) p->person_ext->path_index = 0;
    if (NavPath* r = recordOf(p)) r->valid = 0;
    if (server_IsHost() && notify) events_Respawn(p);
}

// Fails if the person already holds a station, so organic_LeaveStation has to come first. A null
// object or point 0 skips the occupancy test but still sets EXT_GUARD.
int32_t organic_TakeStation(DCB* p, DCB* object, int32_t point) {
    if (!p || !p->person_ext || p->attach_to) return 0;
    const int32_t n = point & 0xFF;
    if (object && n > 0) {
        dcb_RefreshMatrix(object);
        FixVec at{};
        organic_GetUserPointByNumber(object, n, &at);
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
            const DCB* o = &dcb_Arrays.people[i];
            if (o == p || !o->def_index || (o->flags & PERSON_DEAD)) continue;
            // Another living person within 0.25 of the point on all three axes means the place is
            // taken.
            if (absDiff(o->pos[0], at.x) <= 0x4000 && absDiff(o->pos[1], at.y) <= 0x4000 &&
                absDiff(o->pos[2], at.z) < 0x4001)
                return 0;
        }
    }
    p->person_ext->flags |= EXT_GUARD;
    p->attach_to = object;
    p->attach_point = static_cast<uint8_t>(n);
    return 1;
}

// The caller must name the object actually held; a mismatch changes nothing and returns 0.
int32_t organic_LeaveStation(DCB* p, DCB* object) {
    if (!p || !p->person_ext || p->attach_to != object) return 0;
    p->person_ext->flags &= ~EXT_GUARD;
    p->attach_to = nullptr;
    p->attach_point = 0;
    return 1;
}

DCB* organic_GetStation(DCB* p) { return p ? p->attach_to : nullptr; }

// Id 0 detaches. Otherwise only the first item with that mission id is looked at, and without an
// "attach" point in its model the earlier attachment stays. Unlike organic_TakeStation, it leaves
// EXT_GUARD alone.
void organic_AttachToObject(DCB* p, int32_t id) {
    if (!p) return;
    if (id == 0) {
        p->attach_to = nullptr;
        return;
    }
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (!it->def_index || it->mission_id != id) continue;
        const ModelNode* model = it->model;
        // Points are numbered from 1, and the search runs on after a match, so the last "attach"
        // point wins.
        for (int32_t k = 1; model && model_GetPoint(model, k); ++k)
            if (strncasecmp(model_GetPoint(model, k)->name, "attach", sizeof model_GetPoint(model, k)->name) == 0) {
                p->attach_point = static_cast<uint8_t>(k);
                p->attach_to = it;
            }
        return;
    }
}

void organic_SetLastKnownPos(DCB* p, const int32_t position[3]) {
    if (!p || !position) return;
    p->focus = nullptr;
    std::memcpy(p->last_seen, position, sizeof p->last_seen);
}
