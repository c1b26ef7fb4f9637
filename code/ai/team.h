// The AI teams: numbered teams (ids 0 to 63) of brains in member order, the first the leader, with
// the standing orders the player gives his own team (guard, fire at will, each for the whole team
// or its second fireteam; spacing), one team task at a time and the radio calls of its members.
// Radio calls are kept in a queue of {speaker's mission id, voice, event, delay} records that the
// mission script's action queue takes over.
#pragma once

#include <cstdint>
#include <vector>

struct AIBrain;
struct AITeam;
struct DCB;

constexpr int32_t kAiTeams = 64;
constexpr int32_t kAiTeamRecord = 272;
constexpr int32_t kAiTeamTaskRecord = 212;
constexpr int32_t kAiTeamDefaultSpacing = 0x34000;

// Base of the team tasks (follow the leader, room attacks). Owned by its team; deleting the
// team's current task leaves the team without one and releases every member's task.
struct _AITeamTask {
    AITeam* team;
    explicit _AITeamTask(AITeam* team) : team(team) {}
    _AITeamTask(const _AITeamTask&) = delete;
    _AITeamTask& operator=(const _AITeamTask&) = delete;
    virtual ~_AITeamTask();
    virtual const char* GetName() const { return "_AITeamTask"; }
    // How much the task wants to keep running, 0.0 to 1.0 (1.0 always runs to its end).
    virtual float Score() const = 0;
    // 0 while it runs; non-zero ends it (the team deletes it).
    virtual int32_t Update() = 0;
    virtual void DebugDraw() {}
    // Fills a 212-byte record (zeroed by the caller).
    virtual void Save(uint8_t* record) const = 0;
    // Restores from a 212-byte record.
    virtual void Load(const uint8_t* record) = 0;
    // The follow distance changed (only the follow-leader task keeps one).
    virtual void SetSpacing(int32_t) {}
};

struct AITeam {
    int32_t id = 0;
    std::vector<AIBrain*> members;  // not owned; leader first, each brain holds its position
    _AITeamTask* task = nullptr;    // owned
    int32_t formation = 0;
    int32_t guard = 0;           // the whole team holds position
    int32_t guardFireteam2 = 0;  // members at positions 2 and above hold position
    int32_t fireAtWill = 1;
    int32_t fireAtWill2 = 1;
    int32_t spacing = kAiTeamDefaultSpacing;  // 16.16 follow distance

    AITeam() = default;
    AITeam(const AITeam&) = delete;
    AITeam& operator=(const AITeam&) = delete;
    virtual ~AITeam();

    int32_t MemberCount() const { return static_cast<int32_t>(members.size()); }
    AIBrain* Leader() const { return members.empty() ? nullptr : members[0]; }
    // Joins the brain (leaving its old team first): a player or person not driven by its brain
    // leads when no player does; anyone else is appended. Its task goes; it takes the formation.
    void AddMember(AIBrain* brain);
    // 1 when the brain was a member and has left; 0 otherwise.
    int32_t RemoveMember(AIBrain* brain);
    // The mission moves people: with no other brain-driven member left, every task goes; the
    // formation and both guard switches clear (the fire switches stay).
    void ResetOrders(AIBrain* moving);
    // Chooses and runs the team task (once per member per step).
    void Update();
    // Leader first (a player or person not driven by its brain), then nearest to the leader.
    void OrderMembers();
    // Deletes the team task and releases every member's task.
    void ReleaseTasks();
};

// The team of an id, created in the next free slot when missing; null (logged) outside 0-63.
AITeam* ai_GetTeam(int32_t id);
// The same call for the mission events and the save code.
AITeam* ai_TeamFromId(int32_t id);
// The team of an id when it exists, else null (never creates).
AITeam* ai_FindTeam(int32_t id);
// Moves a person's brain from one team to another (both created when needed).
void ai_ChangeTeam(DCB* person, int32_t oldId, int32_t newId);
int32_t ai_GetTeamSize(int32_t id);
// The team of the local player's brain: its id (0 when none) and member count.
int32_t ai_GetPlayerTeamId();
int32_t ai_GetPlayerTeamSize();

// Orders to the local player's team.
int32_t ai_GetTeamGuard();
void ai_SetTeamGuard(int32_t on);
int32_t ai_GetTeam2Guard();
void ai_SetTeam2Guard(int32_t on);
int32_t ai_GetTeamFireAtWill();
void ai_SetTeamFireAtWill(int32_t on);
int32_t ai_GetTeam2FireAtWill();
void ai_SetTeam2FireAtWill(int32_t on);
void ai_SetTeamFormation(int32_t formation);
void ai_SetTeamSpacing(int32_t metres);
void ai_TeamThrowGrenade(int32_t kind);
void ai_TeamThrowFlashbang();
void ai_TeamThrowFrag();
int32_t ai_IsTeamOnTask();
void ai_CancelTeamTask();
void ai_TeamAttackRoom();

// A radio call: a null speaker is a random member of the team; a delay of 0 is 30 frames.
void ai_TeamRadio(AITeam* team, AIBrain* speaker, int32_t event, int32_t delay);
// A radio call by a member of its own team.
void ai_TeamRadio(AIBrain* speaker, int32_t event, int32_t delay);
// The radio voice of a speaker's item id (0 for an unknown one).
int32_t ai_RadioVoice(int32_t itemId);

// With a null buffer the size needed (teams in use x 272, after the empty teams go); else writes it.
int32_t ai_SaveTeams(uint8_t* buffer);
// Restores the teams; nothing unless the size is a multiple of 272. Brains rejoin with their own load.
void ai_LoadTeams(const uint8_t* buffer, int32_t size);

// The team tasks the teams run: the one to run this step, and the task a saved record names
// (null when it names none).
_AITeamTask* ai_ChooseTeamTask(AITeam* team);
_AITeamTask* ai_CreateTeamTask(const uint8_t* record, AITeam* team);

struct AiTeamCall {
    int32_t kind;  // 1 update, 2 remove member, 3 radio
    int32_t team;
    int32_t event, delay;
    int32_t objectId, voice;  // radio calls: the speaker's mission id and voice
};
// The mission script's squad event queue, installed by the program; null: the calls are only
// recorded here.
struct AiTeamHooks {
    void (*scheduleRadio)(int32_t speakerId, int32_t voice, int32_t event, int32_t delay) = nullptr;
};
struct AiTeamState {
    AiTeamHooks hooks;
    AITeam* slots[kAiTeams] = {};  // owned, in creation order
    int32_t slotCount = 0;
    int32_t index[kAiTeams] = {};  // team id -> slot, -1 none (set by ai_ResetTeams)
    int16_t roomOffer = -1;        // the room offered for clearing, -1 none
    AiTeamCall calls[256] = {};
    int32_t callCount = 0;
    int32_t radioCount = 0;
    int32_t lastRadioEvent = 0;
};
extern AiTeamState aiteam_State;
// Forgets the recorded calls (the teams stay).
void aiteam_Reset();
