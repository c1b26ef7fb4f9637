// The person's AI controller: its creation with the PersonExt, the health radio calls, running
// the current task, the hand-over of a dying person's spot, and the brain records of save games.
#include "ai/brain.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "ai/seat.h"
#include "ai/team.h"
#include "ai/teamtask.h"
#include "engine/bytes.h"
#include "engine/util.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/itemdef.h"

namespace {

constexpr uint32_t kBrainPlayerPerson = 0x1;
constexpr int32_t kBrainRadioHurt = 4;
constexpr int32_t kBrainRadioBadlyHurt = 27;
constexpr int32_t kBrainRadioDelay = 5;

// Every live brain, so that brains no PersonExt owns any more (a copied person's) are found and
// none outlives the world.
std::vector<AIBrain*> g_brainLive;

// A null person counts as no player, so callers need no check of their own.
bool brainIsPlayer(const DCB* p) { return p && (p->flags & kBrainPlayerPerson); }

// The health calls are spoken for a player, or for someone whose team leader is a player; without
// a team or a leader the answer is no.
bool brainSpeaks(const AIBrain& b) {
    if (brainIsPlayer(b.person)) return true;
    const AIBrain* leader = b.team ? b.team->Leader() : nullptr;
    return leader && brainIsPlayer(leader->person);
}

// Clearing the whole record first leaves the unwritten offsets at zero. Without a task the type
// byte at 48 stays 0 as well, which ai_CreateTask later turns into no task.
void brainWriteRecord(const AIBrain& b, uint8_t* r) {
    std::memset(r, 0, kAiBrainRecord);
    put_i32le(r, b.person ? b.person->mission_id : 0);
    put_i32le(r + 4, b.team ? b.team->id : 0);
    put_i32le(r + 8, b.formation);
    put_i32le(r + 12, b.memberPosition);
    put_i32le(r + 20, b.distanceKey);
    put_i32le(r + 28, b.move);
    put_i32le(r + 32, b.previousMove);
    put_i32le(r + 36, b.lastHealth);
    put_i32le(r + 40, b.threeQuarter);
    put_i32le(r + 44, b.half);
    if (b.task) b.task->Save(r + 48);
}

void brainDeleteFor(DCB* person) {
    if (person && person->person_ext && person->person_ext->brain) delete person->person_ext->brain;
}

}  // namespace

// The marks come from the item's full health: 100 gives 75 and 50, and 75 gives 56 and 37, since
// the shifts drop fractions.
AIBrain::AIBrain(DCB* p) : person(p) {
    const ItemDef* def = p ? p->def : nullptr;
    if (def) {
        threeQuarter = (def->hp * 3) >> 2;
        half = def->hp >> 1;
        lastHealth = def->hp;
    } else {
        // With all three values equal and at the maximum, neither health call in Update can pass
        // its first comparison.
        threeQuarter = half = lastHealth = 0x7FFFFFFF;
    }
    // The constructor hooks itself into the PersonExt and does not delete a brain already there,
    // so a caller checks first, as ai_GetBrain does.
    if (p && p->person_ext) p->person_ext->brain = this;
    g_brainLive.push_back(this);
}

// The task goes first, while team and person are still set. The brain then leaves its team and the
// live list, so neither keeps a pointer to freed memory.
AIBrain::~AIBrain() {
    DropTask();
    if (team) team->RemoveMember(this);
    // The PersonExt may already hold a different brain, and that link must survive.
    if (person && person->person_ext && person->person_ext->brain == this) person->person_ext->brain = nullptr;
    g_brainLive.erase(std::remove(g_brainLive.begin(), g_brainLive.end(), this), g_brainLive.end());
}

// Installing the task that already runs must not delete it, hence the comparison.
void AIBrain::SetTask(_AITask* next) {
    if (task != next) DropTask();
    task = next;
}

// The pointer is cleared before the delete, so the brain does not point at a task that is being
// destroyed.
void AIBrain::DropTask() {
    _AITask* old = task;
    task = nullptr;
    delete old;
}

void AIBrain::ThrowGrenade(const int32_t (*points)[3], int32_t count, int32_t kind, int32_t closeThrow) {
    auto* t = new _AITaskThrowGrenade(this, team);
    t->kind = kind;
    // Null points give a count of 0; otherwise the count is held to the array's room, so 12
    // becomes 10 and -1 becomes 0.
    t->pointCount = points ? std::clamp(count, 0, kAiGrenadePoints) : 0;
    for (int32_t i = 0; i < t->pointCount; ++i) std::memcpy(t->points[i], points[i], sizeof t->points[i]);
    t->active = t->firstPass = 1;
    t->closeThrow = closeThrow;
    if (person) {
        // Both positions start where the person stands now; without a person they keep their
        // zeros.
        std::memcpy(t->throwPos, person->pos, sizeof t->throwPos);
        std::memcpy(t->orderPos, person->pos, sizeof t->orderPos);
    }
    t->chosen = 0;
    SetTask(t);
}

int32_t AIBrain::Update(int32_t* moveWord) {
    // The team steps before this member's health and task are looked at, so a task it installs
    // here already runs in this step.
    if (team) team->Update();
    const int32_t h = person ? person->hit_points : 0;
    // At zero health no call is made, so a death is not announced as a wound.
    if (h != 0 && brainSpeaks(*this)) {
        // A call needs a crossing, not just low health. With marks 75 and 50, going from 80 to 70
        // gives the first call, while 80 to 40 skips it and gives the second.
        if (lastHealth > threeQuarter && h < threeQuarter && h > half)
            ai_TeamRadio(this, kBrainRadioHurt, kBrainRadioDelay);
        else if (lastHealth > half && h < half) ai_TeamRadio(this, kBrainRadioBadlyHurt, kBrainRadioDelay);
    }
    // Remembering the health on each step keeps a call from repeating while the person stays below
    // a mark; healing above the mark arms it again.
    lastHealth = h;
    if (!task || !moveWord) return 0;
    // The task works on the brain's copy of the move word. It is written back only if the task
    // goes on, so a finishing task leaves the caller's word untouched.
    move = *moveWord;
    lastStatus = task->Update();
    // Only AITASK_DONE ends a task; any other status keeps it installed and returns 1.
    if (lastStatus == AITASK_DONE) {
        DropTask();
        return 0;
    }
    *moveWord = move;
    return 1;
}

// This covers a task deleted directly rather than through DropTask, which has already cleared the
// pointer.
_AITask::~_AITask() {
    if (brain && brain->task == this) brain->task = nullptr;
}

// The search for stale brains runs from the end and tests the index again, because each delete
// shortens the list it walks.
AIBrain* ai_GetBrain(DCB* person) {
    if (!person || !person->person_ext) return nullptr;
    if (person->person_ext->brain) return person->person_ext->brain;
    // A brain left on this person by an earlier PersonExt (a copied record) goes first.
    for (size_t i = g_brainLive.size(); i-- > 0;)
        if (i < g_brainLive.size() && g_brainLive[i]->person == person) delete g_brainLive[i];
    // No assignment is needed here, as the constructor stores the new brain in the PersonExt.
    return new AIBrain(person);
}

int32_t ai_FreeBrain(DCB* person) {
    AIBrain* b = person && person->person_ext ? person->person_ext->brain : nullptr;
    if (!b) return 1;
    if (AITeam* t = b->team) {
        // The walk goes from the last member down to place 1 and stops at the first one that fits,
        // so place 0 is not sent and at most one teammate goes.
        for (int32_t i = t->MemberCount() - 1; i >= 1; --i) {
            AIBrain* m = t->members[size_t(i)];
            if (m == b || !m->person || brainIsPlayer(m->person)) continue;
            // SetTask replaces whatever this teammate was doing.
            m->SetTask(new _AITaskGuardTeammate(m, t, person->pos));
            break;
        }
    }
    // The brain is deleted last, because the hand-over reaches the team through it.
    delete b;
    return 1;
}

// Each destructor takes its brain off the list, which is what ends the loop.
void ai_FreeAllBrains() {
    while (!g_brainLive.empty()) delete g_brainLive.back();
}

// Call this before an object's slot is reused or cleared, while the pointers can still be matched
// against it.
void ai_ForgetObject(const DCB* object) {
    if (!object) return;
    aiveh_ForgetTarget(object);
    for (AIBrain* b : g_brainLive) {
        // The type test has to come before the cast below, which checks nothing itself.
        if (!b->task || ai_TaskType(b->task) != AITASK_FOLLOW) continue;
        auto* f = static_cast<_AITaskFollow*>(b->task);
        if (f->leader == object) f->leader = nullptr;  // the follow ends on its next step
        if (f->second == object) f->second = nullptr;
    }
}

// The type is found by the task's full name, so "_AITaskGuard" does not match the teammate
// variant. A new task kind needs an entry here and a case in ai_CreateTask.
int32_t ai_TaskType(const _AITask* task) {
    if (!task) return 0;
    static const struct {
        const char* name;
        uint8_t type;
    } kBrainTaskNames[] = {{"_AITaskGuard", AITASK_GUARD},         {"_AITaskGuardTeammate", AITASK_GUARD_TEAMMATE},
                           {"_AITaskGoTo", AITASK_GOTO},           {"_AITaskFollow", AITASK_FOLLOW},
                           {"_AITaskOverwatch", AITASK_OVERWATCH}, {"_AITaskThrowGrenade", AITASK_THROW_GRENADE}};
    for (const auto& n : kBrainTaskNames)
        if (strcasecmp(task->GetName(), n.name) == 0) return n.type;
    return 0;
}

_AITask* ai_CreateTask(const uint8_t* record, AIBrain* brain, AITeam* team) {
    if (!record) return nullptr;
    _AITask* t = nullptr;
    switch (record[0]) {
    case AITASK_GUARD: t = new _AITaskGuard(brain, team); break;
    case AITASK_GUARD_TEAMMATE: t = new _AITaskGuardTeammate(brain, team); break;
    case AITASK_GOTO: t = new _AITaskGoTo(brain, team); break;
    case AITASK_FOLLOW: t = new _AITaskFollow(brain, team); break;
    case AITASK_OVERWATCH: t = new _AITaskOverwatch(brain, team); break;
    case AITASK_THROW_GRENADE: t = new _AITaskThrowGrenade(brain, team); break;
    // Type 0, as left by a brain without a task, also ends here and gives null.
    default: return nullptr;
    }
    t->Load(record, brain, team);
    return t;
}

int32_t ai_SaveBrains(uint8_t* buffer) {
    const int32_t count = dcb_Arrays.people ? std::clamp(dcb_Arrays.peopleCount, 0, int32_t(DCB_PEOPLE)) : 0;
    // There is one record per people slot, with or without a brain, so a slot's index gives its
    // offset: 5 slots take 1520 bytes, and slot 2 starts at 608.
    const int32_t size = count * kAiBrainRecord;
    if (!buffer) return size;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* r = buffer + i * kAiBrainRecord;
        const DCB* p = &dcb_Arrays.people[i];
        // A slot without a brain is filled with 0xFF, so its person id reads -1 rather than the
        // valid 0.
        const AIBrain* b = p->person_ext ? p->person_ext->brain : nullptr;
        if (b) brainWriteRecord(*b, r);
        else std::memset(r, 0xFF, kAiBrainRecord);
    }
    return size;
}

// Loading takes three passes: match records to people and join teams, put each team's members in
// order, then restore the fields and tasks.
void ai_LoadBrains(const uint8_t* buffer, int32_t size) {
    const int32_t count = dcb_Arrays.people ? std::clamp(dcb_Arrays.peopleCount, 0, int32_t(DCB_PEOPLE)) : 0;
    if (!buffer || size < count * kAiBrainRecord) return;
    std::vector<std::pair<AIBrain*, int32_t>> places;  // each joining brain's saved place in its team
    std::vector<int32_t> joined;                       // the people slots whose brains took their records
    for (int32_t i = 0; i < count; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        AIBrain* b = p->person_ext ? p->person_ext->brain : nullptr;
        if (!b) continue;
        const uint8_t* r = buffer + i * kAiBrainRecord;
        // The record must name this slot's person; any other record would give it a second brain.
        // A person the game made without a mission id (a transport run's crew) is named by 0.
        const int32_t id = get_i32le(r);
        // Id 0 fits only a slot in use whose person has no mission id. Any other id must lead
        // dcb_FindById back to this very slot, or the brain is deleted.
        if (id == 0 ? !p->def_index || p->mission_id != 0 : dcb_FindById(id) != p) {
            brainDeleteFor(p);
            continue;
        }
        joined.push_back(i);
        places.emplace_back(b, get_i32le(r + 12));
        const int32_t teamId = get_i32le(r + 4);
        // Team 0 is joined only when the loaded teams hold one: a brain saved without a team
        // (written as id 0) otherwise stays teamless.
        AITeam* t = teamId == 0 ? ai_FindTeam(0) : ai_GetTeam(teamId);
        // The old team is left before the new one is joined, so a brain is not listed in two
        // teams.
        if (b->team && b->team != t) b->team->RemoveMember(b);
        if (t && b->team != t) t->AddMember(b);
    }
    // Joining puts a leader first and the rest in slot order; each team's members then take the
    // places they were saved in.
    std::sort(places.begin(), places.end());
    // INT32_MIN sorts before any saved place, so the search lands on the brain's own entry. A
    // member without a record gets INT32_MAX and goes to the end.
    auto placeOf = [&places](AIBrain* b) {
        const auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(b, INT32_MIN));
        return it != places.end() && it->first == b ? it->second : INT32_MAX;
    };
    for (int32_t k = 0; k < aiteam_State.slotCount; ++k) {
        AITeam* t = aiteam_State.slots[k];
        if (!t) continue;
        // A stable sort keeps the joining order among members with equal places.
        std::stable_sort(t->members.begin(), t->members.end(),
                         [&placeOf](AIBrain* a, AIBrain* b) { return placeOf(a) < placeOf(b); });
        // Renumbering closes gaps: members saved at 0, 2 and 5 become 0, 1 and 2.
        for (size_t m = 0; m < t->members.size(); ++m) t->members[m]->memberPosition = int32_t(m);
    }
    // This pass waits until the teams are settled, because each loaded task is given its brain's
    // final team.
    for (const int32_t i : joined) {
        AIBrain* b = dcb_Arrays.people[i].person_ext->brain;
        const uint8_t* r = buffer + i * kAiBrainRecord;
        b->formation = get_i32le(r + 8);
        b->distanceKey = get_i32le(r + 20);
        b->move = get_i32le(r + 28);
        b->previousMove = get_i32le(r + 32);
        // Without the saved value, a new brain's full health would make an already wounded person
        // call out again on the first step.
        b->lastHealth = get_i32le(r + 36);
        b->threeQuarter = get_i32le(r + 40);
        b->half = get_i32le(r + 44);
        // A record without a known task type gives null here, which clears the current task.
        b->SetTask(ai_CreateTask(r + 48, b, b->team));
    }
}

// The brains, then the teams with their tasks and the room offer, then the seat and gun links.
uint32_t ai_BrainDigest(uint32_t crc) {
    // The first call only measures; with no people the checksum passes on unchanged to the teams
    // and seats.
    const int32_t size = ai_SaveBrains(nullptr);
    if (size > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        ai_SaveBrains(bytes.data());
        crc = util_Crc32Continue(bytes.data(), size, crc);
    }
    return seat_Digest(ai_TeamDigest(crc));
}
