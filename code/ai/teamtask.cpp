// The team tasks and room clearing: the choice between following the leader and attacking a
// room, the room offer of the player's team with its markers, both room attacks and the saved
// team-task records. Everything reads the game step, the graph and the world only, so one seed
// gives one run.
#include "ai/teamtask.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/ai_frame.h"
#include "ai/ai_player.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/translucent.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

// Decides what a team does as a group and carries it out by handing tasks to its members' brains.
// ai_ChooseTeamTask runs on each team update: it refreshes the room offer, then keeps the current
// task, starts an attack on the room the leader has just entered, or falls back to following. Both
// room attacks are state machines over an AiRoomClearing and share ttAssign, ttAdvance and ttHold;
// the ordered one puts a grenade phase in front. Members divide the clearing nodes by claim flags
// kept in the navigation graph itself, so an attack has to clear old claims before it assigns
// nodes.
AiTeamTaskState aiteamtask_State;

namespace {

constexpr uint32_t kTtPlayerPerson = 0x1;  // DCB flags: a player's person
constexpr uint32_t kTtHoldFire = 0x1;      // PersonExt flags
constexpr int32_t kTtRun = 36;
constexpr int32_t kTtArrival = 0x4000;
// One above 2.0 units in 16.16, so with the less-than test a distance of exactly 2 units still
// counts as reached.
constexpr int32_t kTtReached = 0x20001;
constexpr int32_t kTtMaxListed = 256;

bool ttIsPlayer(const DCB* p) { return p && (p->flags & kTtPlayerPerson); }
DCB* ttPersonAt(const AITeam* t, int32_t i) {
    return t && i >= 0 && i < t->MemberCount() ? t->members[size_t(i)]->person : nullptr;
}
DCB* ttLeader(const AITeam* t) { return ttPersonAt(t, 0); }
AIBrain* ttLocalBrain() {
    DCB* p = localperson_State.object;
    return p && p->person_ext ? p->person_ext->brain : nullptr;
}
uint32_t ttNow() { return static_cast<uint32_t>(world_State.stepCount); }
// The signed difference keeps working when the step counter wraps: with at = 0xFFFFFFF0 and now =
// 0x10 it is 0x20, so the time has passed. Deadlines must lie less than 2^31 steps ahead.
bool ttPassed(uint32_t at) { return static_cast<int32_t>(ttNow() - at) >= 0; }

// The person's current node when it lies in the graph, else null.
const NavNode* ttCurNode(const DCB* p, int32_t* index = nullptr) {
    if (!p || !p->person_ext) return nullptr;
    // The cast makes a negative node number a large index: -1 becomes 65535. The index is reported
    // even when the node lookup gives null.
    const int32_t n = static_cast<uint16_t>(p->person_ext->cur_node);
    if (index) *index = n;
    return ainav_GetNode(n);
}
const NavNode* ttPrevNode(const DCB* p) {
    return p && p->person_ext ? ainav_GetNode(static_cast<uint16_t>(p->person_ext->prev_node)) : nullptr;
}

// A node outside the graph gives the origin rather than leaving the output unset.
void ttNodePos(int32_t node, int32_t out[3]) {
    const NavNode* n = ainav_GetNode(node);
    out[0] = n ? n->x : 0, out[1] = n ? n->y : 0, out[2] = n ? n->z : 0;
}

int32_t ttDistance(const int32_t a[3], const int32_t b[3]) {
    // Two 32-bit coordinates can lie further apart than an int32 holds, so the difference is taken
    // in 64 bits and capped at INT32_MAX.
    auto d = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v < 0 ? -v : v, INT32_MAX)); };
    return math_FastDistance(d(int64_t(a[0]) - b[0]), d(int64_t(a[1]) - b[1]), d(int64_t(a[2]) - b[2]));
}

NavRoom* ttRoom(int32_t room) { return ainav_GetRoom(room); }
uint32_t ttRoomFlags(int32_t room) {
    const NavRoom* r = ttRoom(room);
    return r ? r->flags : 0;
}
void ttSetRoomFlag(int32_t room, uint32_t flag) {
    if (NavRoom* r = ttRoom(room)) r->flags |= flag;
}

// The room's node list of a role, copied (at most 256) and sorted by distance from the point.
int32_t ttSortedNodes(const NavNodeList* list, const int32_t from[3], uint16_t* out) {
    if (!list || !list->nodes) return 0;
    const int32_t count = std::min(list->count, kTtMaxListed);
    // Works on a copy, because sorting the graph's own list would change its order for everyone
    // else who reads it.
    std::memcpy(out, list->nodes, sizeof(uint16_t) * size_t(count));
    ainav_SortByDistance(from, out, count);
    return count;
}
int32_t ttClearingCount(int32_t room) {
    const NavGroup* g = ainav_GetGroup(room);
    return g ? g->clearing.count : 0;
}
// Claims live on the shared nodes and outlast the attack that set them; left in place they would
// make ttNextFree skip those nodes in the next attack.
void ttClearClaims(int32_t room) {
    const NavGroup* g = ainav_GetGroup(room);
    if (!g) return;
    for (int32_t i = 0; i < g->clearing.count; ++i)
        if (NavNode* n = ainav_GetNodeMutable(g->clearing.nodes[i])) n->flags &= ~NAVNODE_CLAIMED;
}
void ttClaim(int32_t node) {
    if (NavNode* n = ainav_GetNodeMutable(node)) n->flags |= NAVNODE_CLAIMED;
}

void ttSetHoldFire(DCB* p, bool hold) {
    if (!p || !p->person_ext) return;
    if (hold) p->person_ext->flags |= kTtHoldFire;
    else p->person_ext->flags &= ~kTtHoldFire;
}

// The name test stands in for a type check: callers cast the task to its class only after it has
// matched.
bool ttTaskIs(const AIBrain* b, const char* name) { return b && b->task && strcasecmp(b->task->GetName(), name) == 0; }

// The member's task becomes a run to the point, or its running run is retargeted.
void ttGoTo(AIBrain* b, const int32_t point[3]) {
    if (ttTaskIs(b, "_AITaskGoTo")) {
        // ttAdvance calls this on each step, so a run in progress only gets the new target and is
        // not started over.
        static_cast<_AITaskGoTo*>(b->task)->SetTarget(point);
        return;
    }
    auto* g = new _AITaskGoTo(b, b->team);
    std::memcpy(g->pos, point, sizeof g->pos);
    g->move = kTtRun;
    g->arrivalRadius = kTtArrival;
    // The stored path was planned for an earlier destination, so it is marked invalid before the
    // new run starts.
    if (NavPath* path = ainav_GetPath(b->person)) path->valid = 0;
    b->SetTask(g);
}

void ttGuardAt(AIBrain* b, const int32_t point[3]) {
    auto* g = new _AITaskGuard(b, b->team);
    std::memcpy(g->pos, point, sizeof g->pos);
    g->createdByTeam = 1;
    b->SetTask(g);
}

_AITaskFollow* ttFollow(AIBrain* b, DCB* leader, DCB* second, int32_t spacing) {
    auto* f = new _AITaskFollow(b, b->team);
    f->leader = leader;
    f->second = second;
    f->spacing = spacing;
    b->SetTask(f);
    return f;
}

void ttClearPressing(AITeam* t) {
    for (AIBrain* m : t->members)
        if (m->person) m->person->flags &= ~AITASK_PRESSING;
}

uint8_t ttTopByte(uint32_t angle) { return static_cast<uint8_t>(angle >> 24); }
// Compares, in 1/256 of a turn, the direction from the node to the leader with the leader's own
// yaw. 0 when the node or the leader is missing.
int32_t ttSideDifference(int32_t node, const DCB* leader) {
    const NavNode* n = ainav_GetNode(node);
    if (!n || !leader) return 0;
    const double a = std::atan2(double(leader->pos[1]) - n->y, double(leader->pos[0]) - n->x);
    const int32_t d = int32_t(ttTopByte(math_RadiansToAngle(a))) - int32_t(ttTopByte(uint32_t(leader->yaw)));
    return d < 0 ? -d : d;
}

// The first step of the advance: every member heads for one of the two clearing nodes nearest the
// entrance. The leader's attack splits by the side each node lies on as seen from the leader; the
// ordered attack sends odd places to the nearest.
void ttAssign(AITeam* t, AiRoomClearing& c, bool bySide) {
    const NavGroup* g = ainav_GetGroup(c.room);
    uint16_t nodes[kTtMaxListed];
    int32_t entry[3];
    ttNodePos(c.entryNode, entry);
    // With fewer than two nodes assigned stays 0. Both attacks check the count in state 0, so they
    // normally arrive here with enough.
    if (ttSortedNodes(g ? &g->clearing : nullptr, entry, nodes) < 2) return;
    const uint16_t a = nodes[0], b = nodes[1];
    int32_t s = 0;
    // By side, odd places get the node with the smaller difference. With a at 100 and b at 30, s
    // is 1 and odd takes b; with a at 30 and b at 100, s is 0 and odd takes a.
    if (bySide) s = ttSideDifference(a, ttLeader(t)) >= ttSideDifference(b, ttLeader(t)) ? 1 : 0;
    const uint16_t odd = s ? b : a, even = s ? a : b;
    const int32_t n = std::min(t->MemberCount(), kAiRoomMembers);
    for (int32_t j = 0; j < n; ++j) {
        const uint16_t node = (j & 1) ? odd : even;
        // first is kept apart from target because ttAdvance sends a finished member back to it.
        c.target[j] = c.first[j] = node;
        ttClaim(node);
        // A start of now with no delay lets every member move in the same step.
        c.start[j] = ttNow();
        c.delay[j] = 0;
    }
    c.assigned = 1;
}

// The next free clearing node among the three nearest the member's current one, kNavNone when none.
int32_t ttNextFree(const AiRoomClearing& c, int32_t from) {
    const NavGroup* g = ainav_GetGroup(c.room);
    uint16_t nodes[kTtMaxListed];
    int32_t at[3];
    ttNodePos(from, at);
    // The node the member stands for is itself a clearing node at distance 0 and already claimed,
    // so in effect its two nearest neighbours are on offer.
    const int32_t count = std::min(ttSortedNodes(g ? &g->clearing : nullptr, at, nodes), 3);
    for (int32_t i = 0; i < count; ++i) {
        const NavNode* n = ainav_GetNode(nodes[i]);
        if (n && !(n->flags & NAVNODE_CLAIMED)) return nodes[i];
    }
    return kNavNone;
}

// Members beyond the ten a room attack directs keep following the leader.
void ttExtrasFollow(AITeam* t) {
    for (int32_t j = kAiRoomMembers; j < t->MemberCount(); ++j) {
        AIBrain* m = t->members[size_t(j)];
        if (!m->task && !ttIsPlayer(m->person)) ttFollow(m, ttLeader(t), nullptr, t->spacing);
    }
}

// States 3 and 4: members move from clearing node to clearing node until none is free near them;
// once every AI member has reached its last node the team holds (state 5).
void ttAdvance(AITeam* t, AiRoomClearing& c) {
    // One bit for each place. With a player at place 0 and AI members at 1 and 2, expected becomes
    // binary 110 and the advance ends when reached is 110 too; a player is never waited for.
    uint32_t expected = 0, reached = 0;
    const int32_t n = std::min(t->MemberCount(), kAiRoomMembers);
    for (int32_t j = 0; j < n; ++j) {
        if (!ttPassed(c.start[j] + c.delay[j])) continue;
        AIBrain* m = t->members[size_t(j)];
        DCB* p = m->person;
        if (!p) continue;
        const bool ai = !ttIsPlayer(p);
        const uint32_t h = 1u << j;
        if (ai) expected |= h;
        int32_t target[3];
        // A member marked done on one step is handled here from the next step on: it guards its
        // first node, stops pressing and counts as reached.
        if (c.done & h) {
            int32_t first[3];
            ttNodePos(c.first[j], first);
            if (ai) ttGuardAt(m, first);
            p->flags &= ~AITASK_PRESSING;
            reached |= h;
            continue;
        }
        ttNodePos(c.target[j], target);
        if (ttDistance(p->pos, target) < kTtReached) {
            const int32_t next = ttNextFree(c, c.target[j]);
            if (next == kNavNone) {
                // A player never gets the done bit; with no free node near his target he is just
                // passed over.
                if (ai) c.done |= h;
                continue;
            }
            c.target[j] = static_cast<uint16_t>(next);
            // Claimed at once, so that a member later in this same loop cannot pick the same node.
            ttClaim(next);
            ttNodePos(next, target);
        }
        if (ai) {
            ttGoTo(m, target);
            p->flags |= AITASK_PRESSING;
        }
    }
    if (reached == expected) {
        c.state = 5;
        // All ten deadlines are set, also for empty places, so ttHold never reads an old value if
        // the team grows.
        for (int32_t j = 0; j < kAiRoomMembers; ++j) c.hold[j] = ttNow() + kAiRoomHoldFrames;
    }
    ttExtrasFollow(t);
}

// State 5: the team holds until every deadline has passed with no member facing an enemy.
void ttHold(AITeam* t, AiRoomClearing& c) {
    const int32_t n = std::min(t->MemberCount(), kAiRoomMembers);
    for (int32_t j = 0; j < n; ++j)
        if (!ttPassed(c.hold[j])) return;
    const bool enemy = std::any_of(t->members.begin(), t->members.end(), [](const AIBrain* m) {
        return m->person && m->person->person_ext && m->person->person_ext->target;
    });
    if (!enemy) {
        c.state = 6;
        return;
    }
    for (uint32_t& h : c.hold) h = ttNow() + kAiRoomHoldFrames;
}

void ttDraw(const AITeam* t, const AiRoomClearing& c) {
    if (!c.assigned) return;
    const int32_t n = std::min(t->MemberCount(), kAiRoomMembers);
    for (int32_t j = 0; j < n; ++j) {
        const DCB* p = t->members[size_t(j)]->person;
        if (!p) continue;
        int32_t to[3];
        ttNodePos(c.target[j], to);
        // An installed arrow hook draws directly; otherwise the arrows go into a ring of 64
        // recorded shapes.
        if (aitask_State.drawArrow3D) {
            aitask_State.drawArrow3D(p->pos, to, 0x00FF00);
            continue;
        }
        AiTaskState& s = aitask_State;
        s.recorded[s.recordedCount % 64] =
            AiDebugShape{2, {p->pos[0], p->pos[1], p->pos[2]}, {to[0], to[1], to[2]}, 0, 0x00FF00};
        ++s.recordedCount;
    }
}

void ttPutNodes(uint8_t* r, const uint16_t* v) {
    for (int32_t i = 0; i < kAiRoomMembers; ++i) put_u16le(r + 2 * i, v[i]);
}
void ttGetNodes(const uint8_t* r, uint16_t* v) {
    for (int32_t i = 0; i < kAiRoomMembers; ++i) v[i] = get_u16le(r + 2 * i);
}
void ttPutWords(uint8_t* r, const uint32_t* v) {
    for (int32_t i = 0; i < kAiRoomMembers; ++i) put_u32le(r + 4 * i, v[i]);
}
void ttGetWords(const uint8_t* r, uint32_t* v) {
    for (int32_t i = 0; i < kAiRoomMembers; ++i) v[i] = get_u32le(r + 4 * i);
}
// The room part of a record: head at 4, arrays from `arrays` (targets, first, 20 zero bytes, state,
// done, starts, delays, holds).
void ttSaveRoom(uint8_t* r, const AiRoomClearing& c, int32_t arrays) {
    put_u16le(r + 4, c.entryNode);
    r[6] = c.room;
    r[7] = c.assigned;
    ttPutNodes(r + arrays, c.target);
    ttPutNodes(r + arrays + 20, c.first);
    put_i32le(r + arrays + 60, c.state);
    put_u32le(r + arrays + 64, c.done);
    ttPutWords(r + arrays + 68, c.start);
    ttPutWords(r + arrays + 108, c.delay);
    ttPutWords(r + arrays + 148, c.hold);
}
void ttLoadRoom(const uint8_t* r, AiRoomClearing& c, int32_t arrays) {
    c.entryNode = get_u16le(r + 4);
    c.room = r[6];
    c.assigned = r[7];
    ttGetNodes(r + arrays, c.target);
    ttGetNodes(r + arrays + 20, c.first);
    c.state = get_i32le(r + arrays + 60);
    c.done = get_u32le(r + arrays + 64);
    ttGetWords(r + arrays + 68, c.start);
    ttGetWords(r + arrays + 108, c.delay);
    ttGetWords(r + arrays + 148, c.hold);
}

// Null once the person no longer belongs to this team, which lets the grenade phase go on without
// him.
AIBrain* ttBrainOf(const AITeam* t, DCB* p) {
    AIBrain* b = p && p->person_ext ? p->person_ext->brain : nullptr;
    return b && b->team == t ? b : nullptr;
}

}  // namespace

// Puts the whole state back to its initial value, the drawMarker hook included.
void aiteamtask_Reset() { aiteamtask_State = AiTeamTaskState{}; }

_AITeamTask::~_AITeamTask() {
    // Only the team's current task cleans up. A task that was never installed, or has already been
    // replaced, must not clear its successor or drop the tasks the members hold now.
    if (!team || team->task != this) return;
    team->task = nullptr;
    for (AIBrain* m : team->members) m->DropTask();
}

// ---- choice, score and the room offer

_AITeamTask* ai_ChooseTeamTask(AITeam* team) {
    if (!team) return nullptr;
    // Comes first, so the offer is refreshed also on steps where the current task simply goes on.
    ai_DetectRoom(team);
    _AITeamTask* cur = team->task;
    float threshold = 0.1f;
    bool fallback = true;
    if (cur) {
        const float s = cur->Score();
        if (s >= 1.0f) return cur;
        // A task scoring from 0.1 up to 1.0 stays unless a room attack beats it: at 0.5 the
        // attack's 0.75 wins, at 0.8 it does not. Below 0.1 the task gives way in any case, to the
        // attack or to a new follow task.
        if (s >= 0.1f) threshold = s, fallback = false;
    }
    if (ai_ScoreRoomAttack(team, 0) > threshold) {
        // Deleting the old task nulls team->task and drops every member's task, so the new one
        // starts with idle members.
        delete cur;
        return new _AITeamTaskAttackRoom(team);
    }
    if (!fallback) return cur;
    delete cur;
    return new _AITeamTaskFollowLeader(team);
}

// Scores only while the leader's previous and current nodes lie in different groups, that is just
// after he crossed into a room. 0.75 beats the default threshold of 0.1 but not a task that scores
// 1.0.
float ai_ScoreRoomAttack(AITeam* team, int32_t force) {
    if (force) return 1.0f;
    const DCB* l = ttLeader(team);
    const NavNode* prev = ttPrevNode(l);
    const NavNode* cur = ttCurNode(l);
    if (!prev || !cur || prev->group == cur->group) return 0.0f;
    return (ttRoomFlags(cur->group) & NAVROOM_ROOM) ? 0.75f : 0.0f;
}

void ai_DetectRoom(AITeam* team) {
    const DCB* l = ttLeader(team);
    // Teams not led by a player leave here, before the offer is touched; otherwise their updates
    // would wipe the offer made to the player's team.
    if (ainav_GetNodeCount() <= 0 || !l || !l->person_ext || !ttIsPlayer(l)) return;
    if (team->task && strcasecmp(team->task->GetName(), "_AITeamTaskAutoAttackRoom") == 0) return;
    // Withdrawn on each pass and made again below only while the leader stands on a fitting
    // entrance, so it vanishes when he walks on.
    aiteam_State.roomOffer = -1;
    const NavNode* n = ttCurNode(l);
    if (!n || n->type != NAVTYPE_ENTRANCE || n->roomEntered == n->group) return;
    const int32_t room = n->roomEntered;
    const uint32_t flags = ttRoomFlags(room);
    if (!(flags & NAVROOM_OFFERABLE)) return;
    // The flag stays on the room, so the call comes once for each room even though the offer
    // itself is renewed on every pass.
    if (!(flags & NAVROOM_OFFER_RADIOED)) {
        ai_TeamRadio(team, ttLocalBrain(), 22, 0);
        ttSetRoomFlag(room, NAVROOM_OFFER_RADIOED);
    }
    if (!(flags & NAVROOM_CLEARED)) aiteam_State.roomOffer = static_cast<int16_t>(room);
}

int32_t ai_IsRoomAvailable() { return aiteam_State.roomOffer != -1 ? 1 : 0; }
void ai_ClearRoomOffer() { aiteam_State.roomOffer = -1; }

void ai_DrawRoomMarkers() {
    aiteamtask_State.markersDrawn = 0;
    const NavGroup* g = aiteam_State.roomOffer >= 0 ? ainav_GetGroup(aiteam_State.roomOffer) : nullptr;
    const int32_t defIndex = itemdef_FindById(kAiRoomMarkerItem);
    ItemDef* def = defIndex > 0 ? itemdef_Get(defIndex) : nullptr;
    if (!g || !def || g->markers.count <= 0) return;
    for (int32_t i = 0; i < g->markers.count; ++i) {
        const NavNode* n = ainav_GetNode(g->markers.nodes[i]);
        if (!n) continue;
        // A temporary object on the stack, filled with just what drawing needs and never entered
        // among the world's objects.
        DCB marker{};
        marker.def = def;
        marker.def_index = defIndex;
        marker.model = def->models[0];
        marker.pos[0] = n->x, marker.pos[1] = n->y, marker.pos[2] = n->z;
        // The upper four bits give the heading in sixteenths of a turn: sectors 0x40 gives 4 *
        // 0x10000000 = 0x40000000, a quarter turn.
        marker.yaw = static_cast<int32_t>(uint32_t(n->sectors >> 4) * 0x10000000u);
        ++aiteamtask_State.markersDrawn;
        if (aiteamtask_State.drawMarker) {
            aiteamtask_State.drawMarker(&marker);
            continue;
        }
        const ModelNode* model = marker.model;
        if (!model || model->renderModelCount < 1 || !model->renderModels[0]) continue;
        FixMatrix fix;
        math_MatrixFromPosition(&fix, dcb_Placement(&marker));
        MatrixF m;
        math_FixToD3DMatrix(&m, &fix);
        model_Draw(model->renderModels[0], &m);
    }
    r3d_FlushTranslucent();
}

// Folds the teams in slot order into a running checksum, so two runs agree only if their teams
// also arose in the same order. Numbers go in low byte first, whatever the machine's own byte
// order.
uint32_t ai_TeamDigest(uint32_t crc) {
    const AiTeamState& s = aiteam_State;
    std::vector<uint8_t> bytes;
    auto word = [&bytes](int32_t v) {
        for (int32_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
    };
    for (int32_t i = 0; i < s.slotCount; ++i) {
        const AITeam* t = s.slots[i];
        if (!t) continue;
        word(t->id), word(t->formation), word(t->spacing);
        word(t->guard | t->guardFireteam2 << 1 | t->fireAtWill << 2 | t->fireAtWill2 << 3);
        word(t->MemberCount());
        for (const AIBrain* m : t->members) word(m->person ? m->person->mission_id : 0);
        // Zeroed and appended even without a task, so that each team adds a task part of fixed
        // length and no undefined bytes reach the checksum.
        uint8_t record[kAiTeamTaskRecord] = {};
        if (t->task) t->task->Save(record);
        bytes.insert(bytes.end(), record, record + kAiTeamTaskRecord);
    }
    word(s.roomOffer);
    return util_Crc32Continue(bytes.data(), static_cast<int32_t>(bytes.size()), crc);
}

// ---- records

_AITeamTask* ai_CreateTeamTask(const uint8_t* record, AITeam* team) {
    if (!record) return nullptr;
    _AITeamTask* t = nullptr;
    switch (record[0]) {
    case AITEAMTASK_FOLLOW: t = new _AITeamTaskFollowLeader(team); break;
    case AITEAMTASK_ATTACK_ROOM: t = new _AITeamTaskAttackRoom(team); break;
    case AITEAMTASK_ORDERED_ROOM: t = new _AITeamTaskAutoAttackRoom(team); break;
    default: return nullptr;
    }
    t->Load(record);
    return t;
}

// ---- follow the leader

_AITeamTaskFollowLeader::_AITeamTaskFollowLeader(AITeam* t) : _AITeamTask(t) {
    if (!t) return;
    // A formation of -1 becomes 1 on the team itself, not just in this task's copy.
    if (t->formation == -1) t->formation = 1;
    formation = t->formation;
    spacing = t->spacing;
}

// Returns 0 throughout, so following never ends by itself; it goes when ai_ChooseTeamTask replaces
// it or the team's tasks are released.
int32_t _AITeamTaskFollowLeader::Update() {
    AITeam* t = team;
    if (!t || t->members.empty()) return 0;
    DCB* first = ttLeader(t);
    // The order is frozen while either guard switch is on, because the second fireteam is defined
    // by position and a reordering would change who belongs to it.
    if (!t->guard && !t->guardFireteam2) t->OrderMembers();
    const int32_t n = t->MemberCount();
    for (int32_t i = 1; i < n; ++i) {
        AIBrain* m = t->members[size_t(i)];
        if (!ttTaskIs(m, "_AITaskFollow")) continue;
        auto* f = static_cast<_AITaskFollow*>(m->task);
        f->leader = first;
        // Running followers form a chain: member 1 has only the leader, member 3 has member 2 as
        // its second.
        f->second = i == 1 ? nullptr : ttPersonAt(t, i - 1);
        f->spacing = spacing;
    }
    for (int32_t i = 1; i < n; ++i) {
        AIBrain* m = t->members[size_t(i)];
        if (m->task || !m->person) continue;
        DCB* second = nullptr;
        // A member without a task starts with the nearest person ahead of it in the order as its
        // second, the leader included. While it keeps following, the loop above sets the second to
        // its direct predecessor on later updates.
        if (i > 1) {
            int32_t best = INT32_MAX;
            for (int32_t k = 0; k < i; ++k) {
                DCB* c = ttPersonAt(t, k);
                if (!c) continue;
                const int32_t d = ttDistance(m->person->pos, c->pos);
                if (d < best) best = d, second = c;
            }
        }
        ttFollow(m, first, second, t->spacing);
    }
    return 0;
}

void _AITeamTaskFollowLeader::Save(uint8_t* r) const {
    r[0] = AITEAMTASK_FOLLOW;
    put_i32le(r + 4, formation);
    put_i32le(r + 8, spacing);
}

void _AITeamTaskFollowLeader::Load(const uint8_t* r) {
    formation = get_i32le(r + 4);
    spacing = get_i32le(r + 8);
}

// ---- the room the leader walks into

_AITeamTaskAttackRoom::_AITeamTaskAttackRoom(AITeam* t) : _AITeamTask(t) {
    // The leader's node at this moment fixes both the entrance and the room. Without a node the
    // entrance is kNavNone and the room 0.
    int32_t node = kNavNone;
    const NavNode* n = ttCurNode(ttLeader(t), &node);
    c.entryNode = static_cast<uint16_t>(n ? node : kNavNone);
    c.room = n ? n->group : 0;
}

// States run 0, 3, 5, 6. Any non-zero result makes the team delete the task, which also drops the
// members' tasks.
int32_t _AITeamTaskAttackRoom::Update() {
    AITeam* t = team;
    DCB* l = ttLeader(t);
    const NavNode* here = ttCurNode(l);
    // The attack lasts only while the leader is in the room: leaving before the hold returns 2,
    // afterwards 1. Both end it.
    if (!here || here->group != c.room) return c.state < 5 ? 2 : 1;
    switch (c.state) {
    case 0:
        c.state = 3;
        // ttAssign needs two different nodes to split the team, so a room with fewer ends the
        // attack here.
        if (ttClearingCount(c.room) < 2) {
            c.state = 6;
            return 1;
        }
        ttClearClaims(c.room);
        // The entry call is made once for each room; the flag also decides in state 6 whether the
        // closing call is made.
        if (ttIsPlayer(l) && !(ttRoomFlags(c.room) & NAVROOM_ENTRY_CALLED)) {
            ai_TeamRadio(t, ttLocalBrain(), 1, 0);
            ttSetRoomFlag(c.room, NAVROOM_ENTRY_CALLED);
        }
        return 0;
    case 3:
    case 4:
        if (!c.assigned) ttAssign(t, c, true);
        ttAdvance(t, c);
        return 0;
    case 5: ttHold(t, c); return 0;
    case 6:
        if (ttIsPlayer(l) && (ttRoomFlags(c.room) & NAVROOM_ENTRY_CALLED)) ai_TeamRadio(t, nullptr, 2, 0);
        ttClearPressing(t);
        return 1;
    default: return 0;
    }
}

void _AITeamTaskAttackRoom::DebugDraw() { ttDraw(team, c); }

void _AITeamTaskAttackRoom::Save(uint8_t* r) const {
    r[0] = AITEAMTASK_ATTACK_ROOM;
    ttSaveRoom(r, c, 8);
}

void _AITeamTaskAttackRoom::Load(const uint8_t* r) { ttLoadRoom(r, c, 8); }

// ---- the room the player orders cleared

_AITeamTask* ai_StartOrderedRoomAttack(AITeam* t) {
    int32_t node = kNavNone;
    const NavNode* n = ttCurNode(ttLeader(t), &node);
    if (!n || n->type != NAVTYPE_ENTRANCE || n->roomEntered == n->group) return nullptr;
    const uint32_t flags = ttRoomFlags(n->roomEntered);
    if (!(flags & NAVROOM_OFFERABLE) || (flags & NAVROOM_CLEARED)) return nullptr;
    // Marked before the attack begins, so the room is not offered again however the attack ends.
    ttSetRoomFlag(n->roomEntered, NAVROOM_CLEARED);
    delete t->task;
    auto* task = new _AITeamTaskAutoAttackRoom(t);
    task->c.entryNode = static_cast<uint16_t>(node);
    task->c.room = n->roomEntered;
    // Installed before its first Update. If that one ends the attack, the delete below finds the
    // task current and the destructor clears t->task again.
    t->task = task;
    if (task->Update() != 0) {
        delete task;
        return nullptr;
    }
    return task;
}

// States run 0, 1, 2, 3, 5, 6: setup and the throw happen in the first call, then it waits for the
// grenadier, advances, holds and reports.
int32_t _AITeamTaskAutoAttackRoom::Update() {
    AITeam* t = team;
    DCB* l = ttLeader(t);
    if (!l) return 2;
    switch (c.state) {
    case 0:
        ai_ClearRoomOffer();
        c.state = 1;
        if (ttClearingCount(c.room) < 2) {
            c.state = 6;
            return 1;
        }
        ttClearClaims(c.room);
        if (ttIsPlayer(l)) ai_TeamRadio(t, nullptr, 23, 0);
        // The order overrides standing orders: hold-fire flags, fire switches and guard switches
        // are reset together so that the persons and the team agree.
        for (AIBrain* m : t->members) ttSetHoldFire(m->person, false);
        t->fireAtWill = t->fireAtWill2 = 1;
        t->guard = t->guardFireteam2 = 0;
        [[fallthrough]];
    case 1: {
        AIBrain* g = t->MemberCount() > 1 ? t->members[1] : nullptr;
        const NavGroup* group = ainav_GetGroup(c.room);
        // Without a member behind the leader, or without grenade points in the room, the attack
        // ends before anyone moves.
        if (!g || !g->person || !group || group->grenade.count <= 0) {
            c.state = 6;
            return 1;
        }
        grenadier = g->person;
        // Place 0 of hold serves as the grenadier's deadline during state 2, with 0 for not set
        // yet; ttAdvance later refills the whole array for the final hold.
        c.hold[0] = 0;
        int32_t points[kAiGrenadePoints][3];
        const int32_t count = std::min(group->grenade.count, kAiGrenadePoints);
        for (int32_t i = 0; i < count; ++i) ttNodePos(group->grenade.nodes[i], points[i]);
        // Keeps the grenadier from picking up a target of his own during the throw; state 2 lifts
        // it again.
        ttSetHoldFire(grenadier, true);
        std::memcpy(grenadierPos, grenadier->pos, sizeof grenadierPos);
        grenadier->flags &= ~AITASK_PRESSING;
        g->ThrowGrenade(points, count, 0, 0);
        grenadier->flags |= AITASK_ALERT;
        // The other AI members gather behind the grenadier, not the leader, until the advance
        // gives them nodes.
        for (AIBrain* m : t->members)
            if (m != g && m->person && !ttIsPlayer(m->person)) ttFollow(m, grenadier, nullptr, t->spacing);
        c.state = 2;
        return 0;
    }
    case 2: {
        AIBrain* g = ttBrainOf(t, grenadier);
        // Waits for as long as the throw task is still his current task.
        if (g && ttTaskIs(g, "_AITaskThrowGrenade")) return 0;
        // Runs once, on the first step after the throw: he guards the place he threw from while
        // the deadline runs. If he has left the team, the wait is skipped and state 3 follows at
        // once.
        if (g && c.hold[0] == 0) {
            ttGuardAt(g, grenadierPos);
            c.hold[0] = ttNow() + kAiRoomGrenadeHoldFrames;
            if (ttIsPlayer(l)) ai_TeamRadio(t, g, 24, 0);
        }
        if (g && !ttPassed(c.hold[0])) return 0;
        if (g) {
            ttSetHoldFire(grenadier, false);
            grenadier->flags = (grenadier->flags & ~AITASK_ALERT) | AITASK_PRESSING;
            // Removes the guard task, so that he is free for the node ttAssign gives him on the
            // next step.
            g->DropTask();
        }
        c.state = 3;
        return 0;
    }
    case 3:
    case 4:
        // ttAssign sets assigned, so the call and the split happen on the first step of the
        // advance only.
        if (!c.assigned) {
            if (ttIsPlayer(l)) ai_TeamRadio(t, ttLocalBrain(), 25, 0);
            ttAssign(t, c, false);
        }
        ttAdvance(t, c);
        return 0;
    case 5: ttHold(t, c); return 0;
    case 6:
        if (ttIsPlayer(l)) ai_TeamRadio(t, nullptr, 26, 0);
        ttClearPressing(t);
        return 1;
    default: return 0;
    }
}

void _AITeamTaskAutoAttackRoom::DebugDraw() { ttDraw(team, c); }

void _AITeamTaskAutoAttackRoom::Save(uint8_t* r) const {
    r[0] = AITEAMTASK_ORDERED_ROOM;
    ttSaveRoom(r, c, 24);
    // Fills bytes 8 to 23, the 16 bytes between the head and the arrays that start at 24: four for
    // the mission id and twelve for the position. The id is stored because a pointer would mean
    // nothing after loading.
    put_i32le(r + 8, grenadier ? grenadier->mission_id : 0);
    for (int32_t i = 0; i < 3; ++i) put_i32le(r + 12 + 4 * i, grenadierPos[i]);
}

// A grenadier that cannot be found again restarts the order from its beginning, which picks
// member 1 anew (or ends the attack when there is none).
void _AITeamTaskAutoAttackRoom::Load(const uint8_t* r) {
    ttLoadRoom(r, c, 24);
    const int32_t id = get_i32le(r + 8);
    grenadier = id ? dcb_FindById(id) : nullptr;
    if (grenadier && !grenadier->person_ext) grenadier = nullptr;
    for (int32_t i = 0; i < 3; ++i) grenadierPos[i] = get_i32le(r + 12 + 4 * i);
    // From state 3 on the grenadier is no longer needed, so a later state goes on without him.
    if (!grenadier && c.state <= 2) c.state = 0;
}
