// The person tasks a brain runs: each step decides the person's action (an animation id) and
// reports running, finished, could not start or held. Tasks read only the game step, the graph
// and the world, so that one seed gives one run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/brain.h"
#include "ai/nav.h"
#include "ai/person.h"
#include "ai/team.h"
#include "character/organic.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "world/dcb.h"
#include "world/query.h"
#include "world/world_state.h"

// Each Update reads the person through the brain, may plan a route into that person's path buffer,
// and stores one action in the brain by way of taskSetMove. Walking tasks plan only when the path
// is not valid, so invalidating the path is how a new destination takes effect; the follow task
// sets its goal anew on each step it is not held. Save and Load exchange fixed byte offsets, which
// must be changed together. The global state holds the debug drawing callbacks and the shapes
// recorded when a callback is not installed.
AiTaskState aitask_State;

namespace {

constexpr int32_t kTaskIdle = 1;
constexpr int32_t kTaskWalk = 44;
constexpr int32_t kTaskGuardFrames = 930;
constexpr int32_t kTaskNodeLimit = 0x80000;
constexpr int32_t kTaskCloseThrow = 0x50000;
constexpr int32_t kTaskThrowReach = 0x20000;
constexpr int32_t kTaskBisectEnd = 0x4000;
constexpr int32_t kTaskDebugRadius = 0x30000;
constexpr uint32_t kTaskPlayerPerson = 0x1;

// Takes a 64-bit difference so that subtracting two far-apart 32-bit coordinates cannot overflow,
// then saturates: a difference of 0xFFFFFFFE comes back as INT32_MAX.
int32_t taskAbs(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v < 0 ? -v : v, INT32_MAX)); }

int32_t taskDistance(const int32_t a[3], const int32_t b[3]) {
    return math_FastDistance(taskAbs(int64_t(a[0]) - b[0]), taskAbs(int64_t(a[1]) - b[1]),
                             taskAbs(int64_t(a[2]) - b[2]));
}

// Bearing in the horizontal plane only; the third coordinate plays no part.
int32_t taskAngle(const int32_t from[3], const int32_t to[3]) {
    const double a = std::atan2(double(to[1]) - from[1], double(to[0]) - from[0]);
    return static_cast<int32_t>(math_RadiansToAngle(a));
}

NavPath* taskPath(const AIBrain* b) { return b && b->person ? ainav_GetPath(b->person) : nullptr; }
bool taskPathValid(const AIBrain* b) {
    const NavPath* p = taskPath(b);
    return p && p->valid;
}
// Clearing the valid mark makes the next walking Update plan again. Without a brain, person or
// path it does nothing.
void taskInvalidatePath(const AIBrain* b) {
    if (NavPath* p = taskPath(b)) p->valid = 0;
}

// Shifts the current action into previousMove, so a second call within one step loses the action
// of the step before. Code that only corrects the action just chosen writes brain->move directly.
void taskSetMove(AIBrain* b, int32_t move) {
    b->previousMove = b->move;
    b->move = move;
}

// One step along the person's path, starting from the given action; the action it chose.
int32_t taskFollowStep(AIBrain* b, int32_t action) {
    organic_FollowPath(b->person, &action);
    return action;
}

// The team's guard order holds all its members, while guardFireteam2 holds only positions 2 and
// up, so members 0 and 1 keep moving. Without a team nobody is held.
bool taskHeldByGuard(const AIBrain* b, const AITeam* t) {
    return t && (t->guard || (b->memberPosition > 1 && t->guardFireteam2));
}

// A ring of 64 shapes: recordedCount keeps counting, so the 65th shape overwrites slot 0 and a
// reader must take the count modulo 64.
void taskRecordShape(int32_t kind, const int32_t from[3], const int32_t to[3], int32_t radius, uint32_t colour) {
    AiTaskState& s = aitask_State;
    AiDebugShape& d = s.recorded[s.recordedCount % 64];
    d = AiDebugShape{kind, {from[0], from[1], from[2]}, {to[0], to[1], to[2]}, radius, colour};
    ++s.recordedCount;
}

void taskCircle(const DCB* p, uint32_t colour) {
    if (!p) return;
    if (aitask_State.drawCircle3D) aitask_State.drawCircle3D(p->pos, kTaskDebugRadius, colour);
    else taskRecordShape(3, p->pos, p->pos, kTaskDebugRadius, colour);
}

void taskArrow(const int32_t from[3], const int32_t to[3], uint32_t colour) {
    if (aitask_State.drawArrow3D) aitask_State.drawArrow3D(from, to, colour);
    else taskRecordShape(2, from, to, 0, colour);
}

void taskPutXyz(uint8_t* r, const int32_t v[3]) {
    for (int32_t i = 0; i < 3; ++i) put_i32le(r + 4 * i, v[i]);
}
void taskGetXyz(const uint8_t* r, int32_t v[3]) {
    for (int32_t i = 0; i < 3; ++i) v[i] = get_i32le(r + 4 * i);
}

// The follow's approach test: arrival within R, a walk within R + 1.0, pressing on beyond 2R.
bool taskApproach(DCB* p, const int32_t target[3], int32_t r, int32_t* action) {
    // With r = 0x20000, below 0x20000 is arrival, from there to below 0x30000 is a walk, and above
    // 0x40000 sets the pressing flag. Between 0x30000 and 0x40000 the flag keeps its earlier
    // value, which stops it flickering at one border. With r = 0 the result is never true, as no
    // distance is below zero.
    const int64_t d = taskDistance(p->pos, target);
    if (d < int64_t(r) + 0x10000) {
        p->flags &= ~AITASK_PRESSING;
        if (d < r) {
            *action = kTaskIdle;
            return true;
        }
        // An idle action stays idle; only a person already moving is slowed to a walk.
        if (*action != kTaskIdle) *action = kTaskWalk;
    } else if (d > 2 * int64_t(r)) {
        p->flags |= AITASK_PRESSING;
    }
    return false;
}

// Where the person can throw at the point from: the first node of a route towards it whose segment
// to the point is clear, refined by halving towards the node before it; the person's own position
// when no node of the route sees the point.
void taskThrowSpot(DCB* p, const int32_t point[3], int32_t out[3]) {
    // The fallback is written first, so each early return leaves the person's own position in out.
    std::memcpy(out, p->pos, sizeof(int32_t) * 3);
    const int32_t target = ainav_FindNearestNode(point, kTaskNodeLimit, nullptr);
    const int32_t start = p->person_ext ? static_cast<uint16_t>(p->person_ext->cur_node) : kNavNone;
    // The search overwrites the person's path buffer, so a caller that was following a route has
    // to invalidate it and plan again.
    if (target == kNavNone || !ainav_FindPath(p, start, target)) return;
    const NavPath* path = ainav_GetPath(p);
    int32_t before[3] = {p->pos[0], p->pos[1], p->pos[2]};
    for (int32_t e = path->count - 1; e >= 1; --e) {
        const NavNode* n = ainav_GetNode(path->entries[e]);
        if (!n) return;
        int32_t clear[3] = {n->x, n->y, n->z};
        if (!query_SegmentClear(nullptr, nullptr, clear, point, 0)) {
            // Remembers the last node that could not see the point; it becomes the blocked end of
            // the halving. If the first node tested is already clear, the person's position serves
            // instead.
            std::memcpy(before, clear, sizeof before);
            continue;
        }
        int32_t blocked[3] = {before[0], before[1], before[2]};
        // The clear end always has a free line to the point, so stopping at any time gives a
        // usable spot. A gap of 0x20000 takes about three halvings to come down to 0x4000.
        while (taskDistance(clear, blocked) > kTaskBisectEnd) {
            int32_t mid[3];
            for (int32_t a = 0; a < 3; ++a) mid[a] = static_cast<int32_t>((int64_t(clear[a]) + blocked[a]) / 2);
            if (query_SegmentClear(nullptr, nullptr, mid, point, 0)) std::memcpy(clear, mid, sizeof clear);
            else std::memcpy(blocked, mid, sizeof blocked);
        }
        std::memcpy(out, clear, sizeof clear);
        return;
    }
}

}  // namespace

void aitask_Reset() { aitask_State = AiTaskState{}; }

// ---- guard

int32_t _AITaskGuard::Update() {
    DCB* p = brain ? brain->person : nullptr;
    if (!p) return AITASK_NO_START;
    taskSetMove(brain, kTaskIdle);
    const int32_t cur = p->person_ext ? static_cast<uint16_t>(p->person_ext->cur_node) : kNavNone;
    const NavNode* n = ainav_GetNode(cur);
    const NavGroup* g = n ? ainav_GetGroup(n->group) : nullptr;
    if (g && g->watch.count > 0) {
        // Works on a copy because the sort reorders its array and the group's own watch list must
        // keep its order. At most 256 nodes are considered; after sorting, entry 0 is the one to
        // face.
        uint16_t watch[256];
        const int32_t count = std::min(g->watch.count, 256);
        std::memcpy(watch, g->watch.nodes, sizeof(uint16_t) * size_t(count));
        ainav_SortByDistance(p->pos, watch, count);
        const NavNode* w = ainav_GetNode(watch[0]);
        const int32_t at[3] = {w->x, w->y, w->z};
        organic_HeadingTo(p, at);
        p->flags |= AITASK_ALERT;
    } else {
        p->flags &= ~AITASK_ALERT;
    }
    return AITASK_RUNNING;
}

void _AITaskGuard::DebugDraw() { taskCircle(brain ? brain->person : nullptr, 0xFF0000); }

void _AITaskGuard::Save(uint8_t* r) const {
    r[0] = AITASK_GUARD;
    taskPutXyz(r + 12, pos);
    put_i32le(r + 72, createdByTeam);
}

void _AITaskGuard::Load(const uint8_t* r, AIBrain* b, AITeam* t) {
    brain = b, team = t;
    taskGetXyz(r + 12, pos);
    createdByTeam = get_i32le(r + 72);
}

// ---- guard a fallen teammate's spot

_AITaskGuardTeammate::_AITaskGuardTeammate(AIBrain* b, AITeam* t, const int32_t spot[3]) : _AITask(b, t) {
    std::memcpy(pos, spot, sizeof pos);
    const int32_t n = ainav_FindNearestNode(pos, kTaskNodeLimit, nullptr);
    arrivalRadius = n != kNavNone ? ainav_GetNodeRadius(n) : 0x18000;
    // Drops the route of the previous task, so that the first Update sets a goal for this spot.
    taskInvalidatePath(b);
    const AIBrain* leader = t ? t->Leader() : nullptr;
    if (leader && leader->person && (leader->person->flags & kTaskPlayerPerson)) ai_TeamRadio(b, 6, 0);
}

int32_t _AITaskGuardTeammate::Update() {
    DCB* p = brain ? brain->person : nullptr;
    if (!p) return AITASK_NO_START;
    const int32_t d = taskDistance(p->pos, pos);
    // Once arrived is set the distance no longer matters: a person pushed off the spot does not
    // walk back but serves out the wait.
    if (d > arrivalRadius && !arrived) {
        if (!taskPathValid(brain) && !organic_SetMoveGoal(p, pos, 0, kNavNone)) return AITASK_NO_START;
        taskSetMove(brain, taskFollowStep(brain, move));
        return AITASK_RUNNING;
    }
    taskSetMove(brain, kTaskIdle);
    if (!arrived) {
        arrived = 1;
        // The wait starts at arrival, not at creation: arriving at step 1000 gives an end at step
        // 1930.
        endFrame = world_State.stepCount + kTaskGuardFrames;
        return AITASK_RUNNING;
    }
    return world_State.stepCount >= endFrame ? AITASK_DONE : AITASK_RUNNING;
}

void _AITaskGuardTeammate::DebugDraw() { taskCircle(brain ? brain->person : nullptr, 0xFF0000); }

void _AITaskGuardTeammate::Save(uint8_t* r) const {
    r[0] = AITASK_GUARD_TEAMMATE;
    taskPutXyz(r + 12, pos);
    put_i32le(r + 24, move);
    put_i32le(r + 28, arrivalRadius);
    put_i32le(r + 32, arrived);
    // An absolute step number, so it keeps its meaning only if world_State.stepCount is restored
    // along with it.
    put_i32le(r + 36, endFrame);
}

void _AITaskGuardTeammate::Load(const uint8_t* r, AIBrain* b, AITeam* t) {
    brain = b, team = t;
    taskGetXyz(r + 12, pos);
    move = get_i32le(r + 24);
    arrivalRadius = get_i32le(r + 28);
    arrived = get_i32le(r + 32);
    endFrame = get_i32le(r + 36);
}

// ---- go to a point

void _AITaskGoTo::SetTarget(const int32_t target[3]) {
    // Repeating the same target keeps the current route, so a caller may set it on each step
    // without forcing a new search. The comparison is exact; a change of one unit in any
    // coordinate replans.
    if (std::memcmp(pos, target, sizeof pos) == 0) return;
    std::memcpy(pos, target, sizeof pos);
    taskInvalidatePath(brain);
}

int32_t _AITaskGoTo::Update() {
    DCB* p = brain ? brain->person : nullptr;
    if (!p) return AITASK_NO_START;
    // Tested before arrival, so a held person already at the target reports held rather than done.
    // The path is left alone, and the walk can resume on it after release.
    if (taskHeldByGuard(brain, team)) {
        taskSetMove(brain, kTaskIdle);
        return AITASK_HELD;
    }
    if (taskDistance(p->pos, pos) <= arrivalRadius) return AITASK_DONE;
    if (!taskPathValid(brain) && !organic_SetMoveGoal(p, pos, 0, kNavNone)) return AITASK_NO_START;
    taskSetMove(brain, taskFollowStep(brain, move));
    return AITASK_RUNNING;
}

void _AITaskGoTo::DebugDraw() {
    if (brain && brain->person) taskArrow(brain->person->pos, pos, 0xFFFFFF);
}

void _AITaskGoTo::Save(uint8_t* r) const {
    r[0] = AITASK_GOTO;
    taskPutXyz(r + 12, pos);
    put_i32le(r + 24, move);
    put_i32le(r + 28, arrivalRadius);
}

void _AITaskGoTo::Load(const uint8_t* r, AIBrain* b, AITeam* t) {
    brain = b, team = t;
    taskGetXyz(r + 12, pos);
    move = get_i32le(r + 24);
    arrivalRadius = get_i32le(r + 28);
}

// ---- follow the leader

int32_t _AITaskFollow::Update() {
    DCB* p = brain ? brain->person : nullptr;
    if (!p) return AITASK_NO_START;
    if (!leader) return AITASK_DONE;  // the leader has gone from the world
    if (taskHeldByGuard(brain, team)) {
        taskSetMove(brain, kTaskIdle);
        return AITASK_HELD;
    }
    const int32_t position = brain->memberPosition;
    int32_t n = leader->person_ext ? static_cast<uint16_t>(leader->person_ext->cur_node) : kNavNone;
    // The goal is renewed on each step because the leader moves. If no route can be set, n becomes
    // kNavNone and the person is turned straight towards the leader below.
    if (!organic_SetMoveGoal(p, leader->pos, 0, n)) n = kNavNone;
    const int32_t a0 = taskFollowStep(brain, brain->move);
    if (n == kNavNone) organic_HeadingTo(p, leader->pos);
    int32_t action = a0;
    // These locals record whether each spacing is satisfied; the local second hides the member of
    // that name, hence this->second for the person.
    bool first = false, second = false;
    // The distance kept from the leader grows with the position: a spacing of 0x20000 gives
    // 0x40000 at position 2. The product is made in 64 bits and clamped, so it cannot wrap to a
    // negative radius.
    if (taskApproach(p, leader->pos,
                     static_cast<int32_t>(std::clamp<int64_t>(int64_t(spacing) * position, 0, INT32_MAX)), &action)) {
        first = true;
        if (!this->second) {
            second = true;
        } else if (position > 0) {
            if (n == kNavNone) organic_HeadingTo(p, this->second->pos);
            // Starts again from the unslowed action, discarding the idle that the leader test just
            // set. Otherwise a person near the leader but far from the second person would never
            // close up.
            action = a0;
            if (taskApproach(p, this->second->pos, spacing, &action)) second = true;
        }
    } else if (this->second && position > 0) {
        // The leader is still too far, yet nearness to the second person may slow or stop this
        // one. This test comes last, so its change to the pressing flag overrides the leader's.
        taskApproach(p, this->second->pos, spacing, &action);
    }
    taskSetMove(brain, action);
    // The alert flag changes only when standing: cleared when both spacings are satisfied, set
    // when the person stopped short of one. While moving it keeps its value.
    if (action == kTaskIdle) {
        if (first && second) p->flags &= ~AITASK_ALERT;
        else p->flags |= AITASK_ALERT;
    }
    return AITASK_RUNNING;
}

void _AITaskFollow::DebugDraw() {
    const DCB* p = brain ? brain->person : nullptr;
    if (!p) return;
    if (leader) taskArrow(p->pos, leader->pos, 0x00FF00);
    if (second) taskArrow(p->pos, second->pos, 0x00FFFF);
}

void _AITaskFollow::Save(uint8_t* r) const {
    r[0] = AITASK_FOLLOW;
    // People are saved by mission id, with 0 for none, since pointers mean nothing after a load. A
    // leader whose id is not found loads as null, and the next Update then reports done.
    put_i32le(r + 12, leader ? leader->mission_id : 0);
    put_i32le(r + 16, spacing);
    put_i32le(r + 20, second ? second->mission_id : 0);
}

void _AITaskFollow::Load(const uint8_t* r, AIBrain* b, AITeam* t) {
    brain = b, team = t;
    const int32_t leaderId = get_i32le(r + 12), secondId = get_i32le(r + 20);
    leader = leaderId ? dcb_FindById(leaderId) : nullptr;
    spacing = get_i32le(r + 16);
    second = secondId ? dcb_FindById(secondId) : nullptr;
}

// ---- overwatch

int32_t _AITaskOverwatch::Update() {
    if (!brain) return AITASK_NO_START;
    taskSetMove(brain, kTaskIdle);
    return AITASK_RUNNING;
}

void _AITaskOverwatch::DebugDraw() { taskCircle(brain ? brain->person : nullptr, 0xFF0000); }
void _AITaskOverwatch::Save(uint8_t* r) const { r[0] = AITASK_OVERWATCH; }
void _AITaskOverwatch::Load(const uint8_t*, AIBrain* b, AITeam* t) { brain = b, team = t; }

// ---- throw a grenade

int32_t _AITaskThrowGrenade::Update() {
    DCB* p = brain ? brain->person : nullptr;
    if (!p) return active ? AITASK_NO_START : AITASK_DONE;
    // The closing phase: active is already cleared when the throw action is chosen, and the task
    // stays running while goal_id is one of the four throw actions, 104 to 107.
    if (!active) {
        if (p->goal_id >= 104 && p->goal_id <= 107) return AITASK_RUNNING;  // the throw still plays
        taskSetMove(brain, kTaskIdle);
        return AITASK_DONE;
    }
    if (pointCount <= 0) {
        active = 0;
        taskSetMove(brain, kTaskIdle);
        return AITASK_RUNNING;
    }
    if (firstPass || !taskPathValid(brain)) {
        int32_t winner = -1;
        int32_t winnerSpot[3] = {};
        int64_t winnerDistance = INT64_MAX;
        // Can stay true only for a close throw order with all points within 0x50000; the order is
        // then dropped without a throw.
        bool allClose = closeThrow != 0;
        for (int32_t i = 0; i < pointCount; ++i) {
            int32_t spot[3] = {p->pos[0], p->pos[1], p->pos[2]};
            // In a close throw order a near point keeps the person's own position as its spot. Its
            // distance is then zero, so it beats farther points and the throw follows without a
            // walk.
            if (!closeThrow || taskDistance(p->pos, points[i]) > kTaskCloseThrow) {
                allClose = false;
                taskThrowSpot(p, points[i], spot);
            }
            const int64_t d = taskDistance(p->pos, spot);
            // The strict comparison lets the earlier point win a tie, which keeps the choice
            // repeatable.
            if (d < winnerDistance) {
                winnerDistance = d;
                winner = i;
                std::memcpy(winnerSpot, spot, sizeof spot);
            }
        }
        taskInvalidatePath(brain);  // the spot searches used the person's path buffer
        if (allClose) {
            active = firstPass = 0;
            taskSetMove(brain, kTaskIdle);
            return AITASK_RUNNING;
        }
        chosen = winner;
        std::memcpy(throwPos, winnerSpot, sizeof throwPos);
        if (firstPass) {
            // The route leads to the target point itself; the walk is cut short when the person
            // comes within reach of throwPos.
            organic_SetMoveGoal(p, points[chosen], 0, kNavNone);
            taskSetMove(brain, taskFollowStep(brain, kTaskWalk));
            // Forces a walk for the first step whatever the path follower answered, without
            // shifting previousMove a second time.
            brain->move = kTaskWalk;
            p->goal_id = kTaskWalk;
        }
        firstPass = 0;
    }
    // Keeps the index inside the list should the points have changed since the choice; pointCount
    // is at least 1 here.
    chosen = std::clamp(chosen, 0, pointCount - 1);
    if (taskDistance(p->pos, throwPos) > kTaskThrowReach) {
        if (!taskPathValid(brain)) organic_SetMoveGoal(p, points[chosen], 0, kNavNone);
        taskSetMove(brain, taskFollowStep(brain, brain->move));
        return AITASK_RUNNING;
    }
    // Compares the bearing to the target from the person with that from the order position, and
    // must run before the person is moved to throwPos. A smaller bearing picks 104 or 106,
    // otherwise 105 or 107.
    const bool left = taskAngle(p->pos, points[chosen]) < taskAngle(orderPos, points[chosen]);
    // Closes the remaining gap, at most 0x20000, in one move so that the throw starts from the
    // spot found to have a clear line.
    std::memcpy(p->pos, throwPos, sizeof throwPos);
    organic_SetLookPoint(p, points[chosen]);
    taskSetMove(brain, kind == 0 ? (left ? 104 : 105) : (left ? 106 : 107));
    active = firstPass = 0;
    return AITASK_RUNNING;
}

void _AITaskThrowGrenade::DebugDraw() { taskCircle(brain ? brain->person : nullptr, 0xFF0000); }

void _AITaskThrowGrenade::Save(uint8_t* r) const {
    r[0] = AITASK_THROW_GRENADE;
    put_i32le(r + 12, kind);
    const int32_t count = std::clamp(pointCount, 0, kAiGrenadePoints);
    // Points take 12 bytes each from offset 16, so ten fit before throwPos at 136; a larger
    // kAiGrenadePoints would need a new layout. Slots past count are not written.
    for (int32_t i = 0; i < count; ++i) taskPutXyz(r + 16 + 12 * i, points[i]);
    taskPutXyz(r + 136, throwPos);
    taskPutXyz(r + 148, orderPos);
    put_i32le(r + 160, count);
    put_i32le(r + 164, active);
    put_i32le(r + 168, firstPass);
    put_i32le(r + 172, closeThrow);
    put_i32le(r + 176, chosen);
}

void _AITaskThrowGrenade::Load(const uint8_t* r, AIBrain* b, AITeam* t) {
    brain = b, team = t;
    kind = get_i32le(r + 12);
    // The count is clamped before it drives the loop, so a damaged record cannot write past the
    // points array.
    pointCount = std::clamp(get_i32le(r + 160), 0, kAiGrenadePoints);
    for (int32_t i = 0; i < pointCount; ++i) taskGetXyz(r + 16 + 12 * i, points[i]);
    taskGetXyz(r + 136, throwPos);
    taskGetXyz(r + 148, orderPos);
    active = get_i32le(r + 164);
    firstPass = get_i32le(r + 168);
    closeThrow = get_i32le(r + 172);
    // Clamped to the loaded points, or 0 when there are none, so that the index is valid before
    // Update uses it.
    chosen = pointCount > 0 ? std::clamp(get_i32le(r + 176), 0, pointCount - 1) : 0;
}
