// The AI controller of a person and the tasks it runs: stand guard, guard a fallen teammate's
// spot, go to a point, follow the leader, overwatch, throw a grenade. A brain owns its task; the
// person's PersonExt owns the brain.
#pragma once

#include <cstdint>

struct DCB;
struct AITeam;
struct _AITask;

// Object flags the tasks set for the person update.
enum : uint32_t {
    AITASK_ALERT = 0x100000,     // idle as "stop" and skip the idle turning
    AITASK_PRESSING = 0x200000,  // start no attack of its own
};
// Task status values.
enum : int32_t { AITASK_RUNNING = 0, AITASK_DONE = 1, AITASK_NO_START = 2, AITASK_HELD = 3 };
// Saved task type codes.
enum : uint8_t {
    AITASK_GUARD = 0x80,
    AITASK_GUARD_TEAMMATE = 0x81,
    AITASK_GOTO = 0x82,
    AITASK_FOLLOW = 0x83,
    AITASK_OVERWATCH = 0x84,
    AITASK_THROW_GRENADE = 0x85,
};
constexpr int32_t kAiBrainRecord = 304;
constexpr int32_t kAiTaskRecord = 180;
constexpr int32_t kAiGrenadePoints = 10;  // the most a grenade task holds (its saved record's room)

struct AIBrain {
    DCB* person = nullptr;
    AITeam* team = nullptr;
    _AITask* task = nullptr;
    int32_t formation = 0;
    int32_t memberPosition = 0;
    int32_t distanceKey = 0;
    int32_t move = 0;
    int32_t previousMove = 0;
    int32_t lastHealth = 0;
    int32_t threeQuarter = 0;
    int32_t half = 0;
    int32_t lastStatus = 0;

    explicit AIBrain(DCB* person);
    virtual ~AIBrain();
    AIBrain(const AIBrain&) = delete;
    AIBrain& operator=(const AIBrain&) = delete;

    // Deletes the current task and installs this one (null: none).
    void SetTask(_AITask* next);
    // Releases the current task.
    void DropTask();
    // Starts a grenade task on a copy of the points (at most 10 kept); kind 0 flashbang, 1 frag.
    void ThrowGrenade(const int32_t (*points)[3], int32_t count, int32_t kind, int32_t closeThrow);
    // One step: the team's update, the health radio calls, the task. 1 while a task runs (the
    // move word then holds its action), 0 when there is none or it has just finished.
    int32_t Update(int32_t* moveWord);
};

// Base of the person tasks. Its kind is told by GetName, compared without regard to case.
struct _AITask {
    AIBrain* brain;
    AITeam* team;
    _AITask(AIBrain* brain, AITeam* team) : brain(brain), team(team) {}
    virtual const char* GetName() const { return "_AITask"; }
    virtual ~_AITask();
    virtual int32_t Update() = 0;
    virtual void DebugDraw() {}
    // Fills a 180-byte record (zeroed by the caller).
    virtual void Save(uint8_t* record) const = 0;
    virtual void Load(const uint8_t* record, AIBrain* brain, AITeam* team) = 0;
};

struct _AITaskGuard : _AITask {
    int32_t pos[3] = {};
    int32_t createdByTeam = 0;
    using _AITask::_AITask;
    const char* GetName() const override { return "_AITaskGuard"; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

struct _AITaskGuardTeammate : _AITask {
    int32_t pos[3] = {};
    int32_t move = 36;
    int32_t arrivalRadius = 0;
    int32_t arrived = 0;
    int32_t endFrame = 0;
    using _AITask::_AITask;
    // On a spot: the arrival radius from the nearest node, the person's path marked invalid.
    _AITaskGuardTeammate(AIBrain* brain, AITeam* team, const int32_t spot[3]);
    const char* GetName() const override { return "_AITaskGuardTeammate"; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

struct _AITaskGoTo : _AITask {
    int32_t pos[3] = {};
    int32_t move = 36;
    int32_t arrivalRadius = 0x4000;
    using _AITask::_AITask;
    const char* GetName() const override { return "_AITaskGoTo"; }
    // A new target marks the person's path invalid when it differs.
    void SetTarget(const int32_t target[3]);
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

struct _AITaskFollow : _AITask {
    DCB* leader = nullptr;
    int32_t spacing = 0;
    DCB* second = nullptr;
    using _AITask::_AITask;
    const char* GetName() const override { return "_AITaskFollow"; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

struct _AITaskOverwatch : _AITask {
    using _AITask::_AITask;
    const char* GetName() const override { return "_AITaskOverwatch"; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

struct _AITaskThrowGrenade : _AITask {
    int32_t kind = 0;
    int32_t points[kAiGrenadePoints][3] = {};
    int32_t throwPos[3] = {};
    int32_t orderPos[3] = {};
    int32_t pointCount = 0;
    int32_t active = 0;
    int32_t firstPass = 0;
    int32_t closeThrow = 0;
    int32_t chosen = 0;
    using _AITask::_AITask;
    const char* GetName() const override { return "_AITaskThrowGrenade"; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record, AIBrain* brain, AITeam* team) override;
};

// The person's brain, created when its PersonExt has none; null without a PersonExt.
AIBrain* ai_GetBrain(DCB* person);
// Hands the dying person's spot to a teammate and deletes the brain; 1.
int32_t ai_FreeBrain(DCB* person);
// Deletes every brain (the world is cleared).
void ai_FreeAllBrains();
// The task a 180-byte record names (types 0x80-0x85), loaded; null for any other type.
_AITask* ai_CreateTask(const uint8_t* record, AIBrain* brain, AITeam* team);
// With a null buffer the size needed (people high-water count x 304); else writes and returns it.
int32_t ai_SaveBrains(uint8_t* buffer);
// Restores the brains of the people that have one; nothing when the block is too small. Teams
// are loaded first.
void ai_LoadBrains(const uint8_t* buffer, int32_t size);
// The saved task type of a task, 0 for none.
int32_t ai_TaskType(const _AITask* task);

// What the tasks' debug drawing hands to the HUD's projected 3D calls; recorded until those are
// installed.
struct AiDebugShape {
    int32_t kind;  // 1 line, 2 arrow, 3 circle
    int32_t from[3], to[3];
    int32_t radius;
    uint32_t colour;
};
struct AiTaskState {
    void (*drawLine3D)(const int32_t from[3], const int32_t to[3], uint32_t colour) = nullptr;
    void (*drawArrow3D)(const int32_t from[3], const int32_t to[3], uint32_t colour) = nullptr;
    void (*drawCircle3D)(const int32_t centre[3], int32_t radius, uint32_t colour) = nullptr;
    AiDebugShape recorded[64] = {};
    int32_t recordedCount = 0;
};
extern AiTaskState aitask_State;
void aitask_Reset();

// CRC-32 continuation over the brain records as saved, then the teams (ai_TeamDigest) and the seat
// links (seat_Digest).
uint32_t ai_BrainDigest(uint32_t crc);
