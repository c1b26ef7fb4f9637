// The AI teams as the brains use them: numbered teams (ids 0 to 63) of brains in member order, the
// first the leader, with the formation and the standing guard switches. (Stand-in until the teams
// exist: a team's update and its radio calls do nothing but are recorded in aiteam_State, so that
// the brains' calls can be seen.)
#pragma once

#include <cstdint>

struct AIBrain;

constexpr int32_t kAiTeams = 64;
constexpr int32_t kAiTeamMembers = 64;

struct AITeam {
    int32_t id = 0;
    int32_t formation = 0;
    int32_t spacing = 0x20000;
    int32_t guard = 0;           // the whole team holds position
    int32_t guardFireteam2 = 0;  // members past position 1 hold position
    AIBrain* members[kAiTeamMembers] = {};
    int32_t memberCount = 0;

    AIBrain* Leader() const { return memberCount > 0 ? members[0] : nullptr; }
    // Appends the brain (leaving its old team first); it takes the team's formation.
    void AddMember(AIBrain* brain);
    void RemoveMember(AIBrain* brain);
    void Update();
};

// The team of an id, created when missing; null outside 0-63.
AITeam* ai_GetTeam(int32_t id);
// The team of an id when it exists, else null.
AITeam* ai_TeamFromId(int32_t id);
// A radio call by a member.
void ai_TeamRadio(AIBrain* speaker, int32_t event, int32_t delay);

struct AiTeamCall {
    int32_t kind;  // 1 update, 2 remove member, 3 radio
    int32_t team;
    int32_t event, delay;
};
struct AiTeamState {
    AITeam* teams[kAiTeams] = {};
    AiTeamCall calls[256] = {};
    int32_t callCount = 0;
    int32_t radioCount = 0;
    int32_t lastRadioEvent = 0;
};
extern AiTeamState aiteam_State;
// Forgets the recorded calls (the teams stay).
void aiteam_Reset();
