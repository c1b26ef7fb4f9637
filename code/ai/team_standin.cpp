// The teams until they exist: membership and the switches the brains read; updates and radio
// calls are recorded, nothing more.
#include <cstring>

#include "ai/ai.h"
#include "ai/brain.h"
#include "ai/team.h"

// Holds the teams in a table indexed directly by id, each with a fixed member array. ai_GetTeam
// creates a team on first use; AddMember and RemoveMember keep memberPosition equal to the array
// index and the brain's team pointer in step. Updates and radio calls only go into a ring of 256
// recorded calls, so nothing here directs a member.
AiTeamState aiteam_State;

namespace {

void teamsRecord(int32_t kind, int32_t team, int32_t event, int32_t delay) {
    AiTeamState& s = aiteam_State;
    s.calls[s.callCount % 256] = {kind, team, event, delay};
    ++s.callCount;
}

void teamsRenumber(AITeam& t) {
    for (int32_t i = 0; i < t.memberCount; ++i) t.members[i]->memberPosition = i;
}

void teamsDestroyAll() {
    for (AITeam*& t : aiteam_State.teams) {
        if (!t) continue;
        // Brains can outlive their team, so each member's team pointer is cleared before the team
        // goes.
        for (int32_t i = 0; i < t->memberCount; ++i) t->members[i]->team = nullptr;
        delete t;
        t = nullptr;
    }
}

}  // namespace

void aiteam_Reset() { aiteam_State.callCount = aiteam_State.radioCount = aiteam_State.lastRadioEvent = 0; }

void AITeam::AddMember(AIBrain* brain) {
    // A full team refuses before the brain leaves its old one, so a failed join changes nothing.
    if (!brain || memberCount >= kAiTeamMembers) return;
    if (brain->team) brain->team->RemoveMember(brain);
    members[memberCount] = brain;
    brain->memberPosition = memberCount++;
    brain->team = this;
    brain->formation = formation;
}

void AITeam::RemoveMember(AIBrain* brain) {
    teamsRecord(2, id, 0, 0);
    for (int32_t i = 0; i < memberCount; ++i) {
        if (members[i] != brain) continue;
        // Closes the gap: removing index 1 of 4 members moves 4 - 1 - 1 = 2 pointers down, and the
        // freed last entry becomes null.
        std::memmove(&members[i], &members[i + 1], sizeof(AIBrain*) * size_t(memberCount - i - 1));
        members[--memberCount] = nullptr;
        brain->team = nullptr;
        teamsRenumber(*this);
        return;
    }
}

void AITeam::Update() { teamsRecord(1, id, 0, 0); }

AITeam* ai_GetTeam(int32_t id) {
    if (id < 0 || id >= kAiTeams) return nullptr;
    AITeam*& t = aiteam_State.teams[id];
    if (!t) {
        t = new AITeam();
        t->id = id;
    }
    return t;
}

// Only looks, unlike ai_GetTeam: null for an id that has no team yet.
AITeam* ai_TeamFromId(int32_t id) { return id >= 0 && id < kAiTeams ? aiteam_State.teams[id] : nullptr; }

void ai_TeamRadio(AIBrain* speaker, int32_t event, int32_t delay) {
    teamsRecord(3, speaker && speaker->team ? speaker->team->id : -1, event, delay);
    ++aiteam_State.radioCount;
    aiteam_State.lastRadioEvent = event;
}

void ai_AddToTeam(int32_t teamId, AIBrain* brain) {
    if (AITeam* t = ai_GetTeam(teamId)) t->AddMember(brain);
}

void ai_ResetTeams() { teamsDestroyAll(); }
// The world is cleared: the teams, and the brains of its people with them.
void ai_FreeTeams() {
    teamsDestroyAll();
    ai_FreeAllBrains();
}
