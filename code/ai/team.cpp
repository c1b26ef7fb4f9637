// The AI teams: the registry of 64 slots with its id table, membership and the leader rule, the
// member ordering, the player's standing orders, the radio calls and the team records of save
// games.
#include "ai/team.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/brain.h"
#include "ai/teamtask.h"
#include "character/person_state.h"
#include "character/player.h"
#include "character/player_view.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/util.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/query.h"

// Keeps the AI teams packed in creation order in a slot array, with an id table that turns a team
// id into its slot. ai_GetTeam creates a missing team, so orders reach the local player's team
// even before anyone has joined it; ai_FindTeam only looks. A brain and its team point at each
// other, and AddMember and RemoveMember keep both ends and the member positions in step. Update
// lets ai_ChooseTeamTask pick the one team task and then runs it. Saving packs the registry first;
// loading empties it and rebuilds it from the records.
AiTeamState aiteam_State;

namespace {

constexpr uint32_t kTeamPlayerPerson = 0x1;  // DCB flags: a player's person
constexpr uint32_t kTeamHoldFire = 0x1;      // PersonExt flags: picks up no target of its own
constexpr int32_t kTeamRadioDefaultDelay = 30;

// A ring of the last 256 calls: callCount is the running total, so call 256 overwrites entry 0 and
// the newest entry sits at (callCount - 1) % 256.
void teamsRecord(const AiTeamCall& call) {
    AiTeamState& s = aiteam_State;
    s.calls[s.callCount % 256] = call;
    ++s.callCount;
}

void teamsLogId(const char* what, int32_t id) {
    char line[96];
    std::snprintf(line, sizeof line, "AI teams: %s team id %d outside 0-63 refused", what, id);
    util_ErrLog(line);
}

bool teamsIsPlayer(const AIBrain* b) { return b && b->person && (b->person->flags & kTeamPlayerPerson); }
// False as soon as the brain, its person or the person_ext is missing, so teamsLeads counts a
// brain without a person as leading.
bool teamsBrainDriven(const AIBrain* b) {
    return b && b->person && b->person->person_ext && b->person->person_ext->order_value1 == ORDER_BRAIN;
}
// A person that leads rather than follows: a player, or one its brain does not drive.
bool teamsLeads(const AIBrain* b) { return teamsIsPlayer(b) || !teamsBrainDriven(b); }
bool teamsFollower(const AIBrain* b) { return teamsBrainDriven(b) && !teamsIsPlayer(b); }

// Restores the rule that memberPosition equals the index in members, which an insert at the front
// or an erase breaks.
void teamsRenumber(AITeam& t) {
    for (int32_t i = 0; i < t.MemberCount(); ++i) t.members[size_t(i)]->memberPosition = i;
}

// The id stored in the slot is compared too, so a table entry that is no real link gives -1.
// Before ai_ResetTeams the table is all zero: with team 5 in slot 0, asking for team 3 also lands
// on slot 0 and is turned down because the ids differ.
int32_t teamsSlotOf(int32_t id) {
    const AiTeamState& s = aiteam_State;
    if (id < 0 || id >= kAiTeams) return -1;
    const int32_t slot = s.index[id];
    if (slot < 0 || slot >= s.slotCount || !s.slots[slot] || s.slots[slot]->id != id) return -1;
    return slot;
}

void teamsDeleteAll() {
    AiTeamState& s = aiteam_State;
    for (AITeam*& t : s.slots) {
        delete t;
        t = nullptr;
    }
    for (int32_t& e : s.index) e = -1;
    s.slotCount = 0;
}

// Drops the empty teams; the teams behind each move down a slot and the id table follows.
void teamsCompact() {
    AiTeamState& s = aiteam_State;
    // i advances only past a team that stays; after a removal the next team has moved into slot i
    // and is tested there.
    for (int32_t i = 0; i < s.slotCount;) {
        AITeam* t = s.slots[i];
        if (t && !t->members.empty()) {
            ++i;
            continue;
        }
        // Mirrors the move below: with slots 0 to 3 in use and slot 1 empty, the id at slot 1
        // becomes -1 and those at 2 and 3 become 1 and 2.
        for (int32_t& e : s.index) {
            if (e == i) e = -1;
            else if (e > i) --e;
        }
        delete t;
        std::memmove(&s.slots[i], &s.slots[i + 1], sizeof(AITeam*) * size_t(s.slotCount - i - 1));
        // After the move the last pointer exists twice; clearing it keeps teamsDeleteAll from
        // deleting that team a second time.
        s.slots[--s.slotCount] = nullptr;
    }
}

AIBrain* teamsPlayerBrain() {
    DCB* p = localperson_State.object;
    return p && p->person_ext ? p->person_ext->brain : nullptr;
}

// The local player's team, created when missing (team 0 when the player has none).
AITeam* teamsPlayerTeam() { return ai_GetTeam(ai_GetPlayerTeamId()); }

// The person flag is the opposite of the order: fire at will clears it, hold fire sets it. from is
// a member position, 0 for the whole team and 2 for the second fireteam.
void teamsSetHoldFire(AITeam& t, int32_t from, int32_t fireAtWill) {
    for (int32_t i = from; i < t.MemberCount(); ++i) {
        const AIBrain* b = t.members[size_t(i)];
        if (!b->person || !b->person->person_ext) continue;
        if (fireAtWill) b->person->person_ext->flags &= ~kTeamHoldFire;
        else b->person->person_ext->flags |= kTeamHoldFire;
    }
}

int32_t teamsAbs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

// Only the counters return to zero; the old entries stay in the ring until they are overwritten.
void aiteam_Reset() {
    AiTeamState& s = aiteam_State;
    s.callCount = s.radioCount = s.lastRadioEvent = 0;
}

// Members leave through RemoveMember so that each brain loses its team pointer and its task. The
// loop ends because AddMember refuses null, so the front member is found and erased each time.
AITeam::~AITeam() {
    while (!members.empty()) RemoveMember(members.front());
    delete task;
    task = nullptr;
}

// Deleting a team task already drops the members' tasks through its destructor; the loop serves a
// team that has no team task at the moment.
void AITeam::ReleaseTasks() {
    delete task;
    task = nullptr;
    for (AIBrain* m : members) m->DropTask();
}

void AITeam::AddMember(AIBrain* brain) {
    if (!brain || brain->team == this) return;
    // Leaving first keeps a brain in one team at a time and renumbers the team it came from.
    if (brain->team) brain->team->RemoveMember(brain);
    // A leading newcomer goes to the front only while no player is a member: a player joining A, B
    // gives P, A, B, and a second player is then appended.
    const bool playerLeads = std::any_of(members.begin(), members.end(), teamsIsPlayer);
    if (teamsLeads(brain) && !playerLeads) {
        members.insert(members.begin(), brain);
        teamsRenumber(*this);
    } else {
        members.push_back(brain);
        brain->memberPosition = MemberCount() - 1;
    }
    brain->team = this;
    brain->DropTask();
    brain->formation = formation;
}

int32_t AITeam::RemoveMember(AIBrain* brain) {
    // Recorded before the membership test, so a call for a brain that is no member counts too.
    teamsRecord({2, id, 0, 0, 0, 0});
    const auto it = std::find(members.begin(), members.end(), brain);
    if (!brain || it == members.end()) return 0;
    members.erase(it);
    teamsRenumber(*this);
    // While a brain-driven follower remains, only the leaver loses its task. With none left the
    // team task has nobody to direct, so all tasks go; the leaver is already out of members and
    // needs its own DropTask.
    if (std::any_of(members.begin(), members.end(), teamsFollower)) brain->DropTask();
    else {
        ReleaseTasks();
        brain->DropTask();
    }
    brain->team = nullptr;
    return 1;
}

// The moving brain is still a member here, so it is left out when looking for remaining followers.
void AITeam::ResetOrders(AIBrain* moving) {
    const bool others =
        std::any_of(members.begin(), members.end(), [&](const AIBrain* m) { return m != moving && teamsFollower(m); });
    if (!others) ReleaseTasks();
    formation = guard = guardFireteam2 = 0;
}

void AITeam::Update() {
    teamsRecord({1, id, 0, 0, 0, 0});
    // The choice deletes the task it replaces, and the base destructor then nulls this team's
    // task. A replacement therefore compares against null, and the delete below has nothing left
    // to do.
    _AITeamTask* chosen = ai_ChooseTeamTask(this);
    if (chosen != task) {
        delete task;
        task = chosen;
    }
    // A non-zero result ends the task at once; deleting it also drops the members' tasks, and the
    // next Update chooses again.
    if (task && task->Update() != 0) {
        delete task;
        task = nullptr;
    }
}

void AITeam::OrderMembers() {
    const int32_t n = MemberCount();
    if (n < 2) return;
    for (int32_t i = 1; i < n; ++i) {
        AIBrain* m = members[size_t(i)];
        if (!teamsLeads(m)) continue;
        if (m->memberPosition != 0) {
            std::swap(members[0], members[size_t(i)]);
            members[0]->memberPosition = 0;
            members[size_t(i)]->memberPosition = i;
        }
        break;
    }
    const DCB* lead = members[0]->person;
    for (AIBrain* m : members) {
        // Each place adds 4 units (0x40000 in 16.16), so members at nearly the same distance do
        // not keep trading places. Taking distances as exact and level, place 1 at 10 units has 4
        // + 10 = 14; place 2 at 7 units has 8 + 7 = 15 and stays, but at 5 units it has 13 and
        // moves ahead.
        int32_t key = m->memberPosition * 0x40000;
        if (lead && m->person) {
            const int32_t dz = teamsAbs(m->person->pos[2] - lead->pos[2]);
            // The height difference counts twice, inside the distance and again on top, so someone
            // on another floor ranks behind someone equally far away on the level.
            key += math_FastDistance(teamsAbs(m->person->pos[0] - lead->pos[0]),
                                     teamsAbs(m->person->pos[1] - lead->pos[1]), dz) +
                   dz;
        }
        m->distanceKey = key;
    }
    bool sorted = true;
    for (int32_t i = 1; i < n && sorted; ++i)
        sorted = members[size_t(i - 1)]->distanceKey <= members[size_t(i)]->distanceKey;
    if (sorted) return;
    for (int32_t j = 0; j + 1 < n; ++j) {
        int32_t best = -1;
        for (int32_t k = j + 1; k < n; ++k)
            if (best < 0 || members[size_t(k)]->distanceKey < members[size_t(best)]->distanceKey) best = k;
        // Only a strictly smaller key swaps; equal keys are no reason to move anyone.
        if (best < 0 || members[size_t(best)]->distanceKey >= members[size_t(j)]->distanceKey) continue;
        std::swap(members[size_t(j)], members[size_t(best)]);
        members[size_t(j)]->memberPosition = j;
        members[size_t(best)]->memberPosition = best;
        if (j == 0) members[0]->distanceKey = 0;
    }
}

// Also null when all 64 slots are taken. A new team starts with both fire switches on and the
// default spacing.
AITeam* ai_GetTeam(int32_t id) {
    if (id < 0 || id >= kAiTeams) {
        teamsLogId("asked for", id);
        return nullptr;
    }
    const int32_t slot = teamsSlotOf(id);
    if (slot >= 0) return aiteam_State.slots[slot];
    AiTeamState& s = aiteam_State;
    if (s.slotCount >= kAiTeams) return nullptr;
    auto* t = new AITeam();
    t->id = id;
    s.slots[s.slotCount] = t;
    s.index[id] = s.slotCount++;
    return t;
}

AITeam* ai_TeamFromId(int32_t id) { return ai_GetTeam(id); }

AITeam* ai_FindTeam(int32_t id) {
    const int32_t slot = teamsSlotOf(id);
    return slot >= 0 ? aiteam_State.slots[slot] : nullptr;
}

void ai_AddToTeam(int32_t teamId, AIBrain* brain) {
    if (AITeam* t = ai_GetTeam(teamId)) t->AddMember(brain);
}

// oldId need not be the brain's real team: RemoveMember then changes nothing and AddMember takes
// the brain out of the team it is in.
void ai_ChangeTeam(DCB* person, int32_t oldId, int32_t newId) {
    AIBrain* b = person && person->person_ext ? person->person_ext->brain : nullptr;
    if (!b) return;
    if (AITeam* old = ai_GetTeam(oldId)) old->RemoveMember(b);
    b->DropTask();
    if (AITeam* t = ai_GetTeam(newId)) t->AddMember(b);
}

// Uses the lookup that never creates, so asking for a size adds no team.
int32_t ai_GetTeamSize(int32_t id) {
    const AITeam* t = ai_FindTeam(id);
    return t ? t->MemberCount() : 0;
}

int32_t ai_GetPlayerTeamId() {
    const AIBrain* b = teamsPlayerBrain();
    return b && b->team ? b->team->id : 0;
}

int32_t ai_GetPlayerTeamSize() { return ai_GetTeamSize(ai_GetPlayerTeamId()); }

int32_t ai_GetTeamGuard() {
    const AITeam* t = teamsPlayerTeam();
    return t ? t->guard : 0;
}

void ai_SetTeamGuard(int32_t on) {
    AITeam* t = teamsPlayerTeam();
    if (!t) return;
    // The whole-team order carries the second fireteam with it, both on and off.
    t->guard = t->guardFireteam2 = on ? 1 : 0;
    ai_TeamRadio(t, teamsPlayerBrain(), on ? 18 : 20, 0);
}

int32_t ai_GetTeam2Guard() {
    const AITeam* t = teamsPlayerTeam();
    return t ? t->guardFireteam2 : 0;
}

void ai_SetTeam2Guard(int32_t on) {
    AITeam* t = teamsPlayerTeam();
    if (!t) return;
    // While the whole team guards, the fireteam switch keeps its value, so the second fireteam is
    // not released on its own.
    if (!t->guard) t->guardFireteam2 = on ? 1 : 0;
    ai_TeamRadio(t, teamsPlayerBrain(), on ? 19 : 21, 0);
}

int32_t ai_GetTeamFireAtWill() {
    const AITeam* t = teamsPlayerTeam();
    return t ? t->fireAtWill : 0;
}

void ai_SetTeamFireAtWill(int32_t on) {
    AITeam* t = teamsPlayerTeam();
    if (!t) return;
    // The flags on the members' persons carry out the order; the two switches on the team keep it
    // for the getters and the save record.
    teamsSetHoldFire(*t, 0, on);
    t->fireAtWill = t->fireAtWill2 = on ? 1 : 0;
    ai_TeamRadio(t, teamsPlayerBrain(), on ? 14 : 15, 0);
}

int32_t ai_GetTeam2FireAtWill() {
    const AITeam* t = teamsPlayerTeam();
    return t ? t->fireAtWill2 : 0;
}

void ai_SetTeam2FireAtWill(int32_t on) {
    AITeam* t = teamsPlayerTeam();
    if (!t) return;
    teamsSetHoldFire(*t, 2, on);
    t->fireAtWill2 = on ? 1 : 0;
    ai_TeamRadio(t, teamsPlayerBrain(), on ? 16 : 17, 0);
}

void ai_SetTeamFormation(int32_t formation) {
    if (AITeam* t = teamsPlayerTeam()) t->formation = formation;
}

void ai_SetTeamSpacing(int32_t metres) {
    AITeam* t = teamsPlayerTeam();
    if (!t) return;
    // 16.16 with 1.25 units (0x14000) added: 2 gives 0x20000 + 0x14000 = 0x34000, the default
    // spacing, and 5 gives 0x64000. The 64-bit product cannot overflow before the cast.
    t->spacing = static_cast<int32_t>(int64_t(metres) * 65536 + 0x14000);
    // The follow task works from its own copy of the spacing, taken when it was built, so a
    // running one has to be told.
    if (t->task && std::strcmp(t->task->GetName(), "_AITeamTaskFollowLeader") == 0) t->task->SetSpacing(t->spacing);
    const int32_t event = metres == 2 ? 11 : metres == 5 ? 12 : metres == 10 ? 13 : 0;
    if (event) ai_TeamRadio(t, nullptr, event, 0);
}

// Position 1, the first member behind the leader, throws. Kind 0 is the flashbang and 1 the frag,
// as the two wrappers below pass them.
void ai_TeamThrowGrenade(int32_t kind) {
    AITeam* t = teamsPlayerTeam();
    DCB* player = localperson_State.object;
    if (!t || t->MemberCount() < 2 || !player) return;
    ai_TeamRadio(t, teamsPlayerBrain(), kind == 0 ? 9 : 10, 0);
    int32_t aim[3];
    if (!player_GetViewPoint(0x640000, aim)) return;
    query_TraceBetween(player, player->pos, aim);
    // Half a unit back towards the player, so the grenade lands on this side of what was hit.
    const int64_t d[3] = {int64_t(player->pos[0]) - aim[0], int64_t(player->pos[1]) - aim[1],
                          int64_t(player->pos[2]) - aim[2]};
    const int32_t len = math_FastDistance(teamsAbs(int32_t(d[0])), teamsAbs(int32_t(d[1])), teamsAbs(int32_t(d[2])));
    // d points from the hit to the player. At 10 units along one axis d and len are both 0xA0000,
    // so aim moves by 0xA0000 * 0x8000 / 0xA0000 = 0x8000. The product needs 64 bits, and a zero
    // length must not reach the division.
    if (len > 0)
        for (int32_t i = 0; i < 3; ++i) aim[i] += static_cast<int32_t>(d[i] * 0x8000 / len);
    t->members[1]->ThrowGrenade(&aim, 1, kind, 1);
}

void ai_TeamThrowFlashbang() { ai_TeamThrowGrenade(0); }
void ai_TeamThrowFrag() { ai_TeamThrowGrenade(1); }

// Following the leader counts as no task, so 1 means that another team task, such as a room
// attack, is running.
int32_t ai_IsTeamOnTask() {
    const AITeam* t = teamsPlayerTeam();
    return t && t->task && std::strcmp(t->task->GetName(), "_AITeamTaskFollowLeader") != 0 ? 1 : 0;
}

void ai_CancelTeamTask() {
    if (AITeam* t = teamsPlayerTeam()) t->ReleaseTasks();
}

void ai_TeamAttackRoom() {
    AITeam* t = teamsPlayerTeam();
    if (!t || aiteam_State.roomOffer < 0) return;
    // The start below checks the leader's node again and may refuse; the old tasks are gone by
    // then, and the next Update picks a new one.
    t->ReleaseTasks();
    ai_StartOrderedRoomAttack(t);
}

int32_t ai_RadioVoice(int32_t itemId) {
    static const struct {
        int32_t item, voice;
    } kTeamVoices[] = {{5300, 1}, {5302, 1}, {5303, 1}, {1744, 2}, {1763, 2}, {1745, 3}, {1764, 3},
                       {1747, 4}, {1771, 4}, {1667, 5}, {1754, 6}, {4514, 8}, {1752, 9}, {1772, 10}};
    for (const auto& v : kTeamVoices)
        if (v.item == itemId) return v.voice;
    return 0;
}

void ai_TeamRadio(AITeam* team, AIBrain* speaker, int32_t event, int32_t delay) {
    if (!speaker) {
        if (!team || team->members.empty()) return;
        // Any member can be drawn, the leader included. The team is not empty here, so the modulo
        // has a non-zero divisor.
        speaker = team->members[math_Rand1() % uint32_t(team->MemberCount())];
    }
    const DCB* p = speaker->person;
    const int32_t voice = p && p->def ? ai_RadioVoice(p->def->id) : 0;
    AiTeamState& s = aiteam_State;
    const int32_t frames = delay == 0 ? kTeamRadioDefaultDelay : delay;
    // Recorded and counted with or without a hook; team -1 stands for a speaker without a team,
    // mission id 0 for one without a person.
    teamsRecord({3, team ? team->id : -1, event, frames, p ? p->mission_id : 0, voice});
    if (s.hooks.scheduleRadio) s.hooks.scheduleRadio(p ? p->mission_id : 0, voice, event, frames);
    ++s.radioCount;
    s.lastRadioEvent = event;
}

void ai_TeamRadio(AIBrain* speaker, int32_t event, int32_t delay) {
    if (speaker) ai_TeamRadio(speaker->team, speaker, event, delay);
}

int32_t ai_SaveTeams(uint8_t* buffer) {
    // Done on the size query as well, so that the size and the following write agree as long as no
    // team changes in between.
    teamsCompact();
    const AiTeamState& s = aiteam_State;
    const int32_t size = s.slotCount * kAiTeamRecord;
    if (!buffer) return size;
    for (int32_t i = 0; i < s.slotCount; ++i) {
        uint8_t* r = buffer + i * kAiTeamRecord;
        // The head takes 16 bytes and the task up to 212 from offset 16, which leaves 44 bytes at
        // zero. Tasks write only their own fields and rely on this clearing.
        std::memset(r, 0, kAiTeamRecord);
        const AITeam& t = *s.slots[i];
        put_i32le(r, t.id);
        put_i32le(r + 4, t.formation);
        put_i32le(r + 8, t.spacing);
        // A team with the default switches stores 4 + 8 = 12; with the second fireteam on guard as
        // well it stores 14.
        put_i32le(r + 12,
                  (t.guard ? 1 : 0) | (t.guardFireteam2 ? 2 : 0) | (t.fireAtWill ? 4 : 0) | (t.fireAtWill2 ? 8 : 0));
        if (t.task) t.task->Save(r + 16);
    }
    return size;
}

// A size that is no multiple of the record leaves the registry untouched, while a size of 0 is
// valid and just empties it.
void ai_LoadTeams(const uint8_t* buffer, int32_t size) {
    if (!buffer || size < 0 || size % kAiTeamRecord != 0) return;
    for (int32_t i = 0; dcb_Arrays.people && i < std::min(dcb_Arrays.peopleCount, int32_t(DCB_PEOPLE)); ++i) {
        const DCB& p = dcb_Arrays.people[i];
        AIBrain* b = p.person_ext ? p.person_ext->brain : nullptr;
        if (b && b->team) b->team->RemoveMember(b);
    }
    // Every team is empty now (their members' tasks gone with them): they go, and the saved ones
    // come back in their saved order, as the save (which drops empty teams) left them.
    teamsCompact();
    // At most one record per team slot; the rest cannot name a team of their own.
    const int32_t count = std::min(size / kAiTeamRecord, kAiTeams);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = buffer + i * kAiTeamRecord;
        const int32_t id = get_i32le(r);
        if (id < 0 || id >= kAiTeams) {
            teamsLogId("saved", id);
            continue;
        }
        AITeam* t = ai_GetTeam(id);
        if (!t) continue;
        t->formation = get_i32le(r + 4);
        t->spacing = get_i32le(r + 8);
        const int32_t bits = get_i32le(r + 12);
        t->guard = bits & 1;
        t->guardFireteam2 = (bits >> 1) & 1;
        t->fireAtWill = (bits >> 2) & 1;
        t->fireAtWill2 = (bits >> 3) & 1;
        // A fresh team has no task; this matters when two records carry the same id, where the
        // later one wins.
        delete t->task;
        t->task = ai_CreateTeamTask(r + 16, t);
    }
}

// A new mission: the room offer is withdrawn and the registry empties (any team a previous
// mission left is deleted rather than lost).
void ai_ResetTeams() {
    aiteam_State.roomOffer = -1;
    teamsDeleteAll();
}

// The world is cleared: the teams, and the brains of its people with them.
void ai_FreeTeams() {
    // The teams go first, because each team's destructor still writes to the brains of its
    // members.
    teamsDeleteAll();
    ai_FreeAllBrains();
}
