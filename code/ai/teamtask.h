// The team tasks: follow the leader (the default), attack the room the leader has just walked
// into, and clear a room on the player's order after a flashbang. Rooms are node groups of the
// navigation graph with flag bits; entrances (type 2) name the room behind them, type-6 nodes are
// the positions to take, type-8 nodes grenade targets, type-9 nodes the markers of an offer.
//
// Team-task record, 212 bytes, little-endian, zero where nothing is listed:
//   all     0  type: 1 follow leader, 2 room attack, 3 ordered room attack
//   1       4  formation (i32)          8  spacing (i32, 16.16)
//   2, 3    4  entry node (u16)         6  room (u8)     7  positions-assigned flag (u8)
//   2       8  10 current target nodes (u16)   28  10 first assigned nodes (u16)   48  20 zero
//          68  state (i32)  72  done bits (u32)  76  10 start frames  116  10 delays  156  10 hold deadlines
//   3       8  grenadier's mission object id (i32)   12  grenadier's position when ordered (3 x i32)
//          24  10 current target nodes   44  10 first assigned nodes   64  20 zero
//          84  state  88  done bits  92  10 start frames  132  10 delays  172  10 hold deadlines
#pragma once

#include <cstdint>

#include "ai/ai_frame.h"
#include "ai/ai_player.h"
#include "ai/team.h"

struct DCB;

constexpr int32_t kAiRoomMembers = 10;  // the most members a room attack directs
constexpr int32_t kAiRoomHoldFrames = 465;
constexpr int32_t kAiRoomGrenadeHoldFrames = 310;
constexpr int32_t kAiRoomMarkerItem = 2143;

enum : uint8_t { AITEAMTASK_FOLLOW = 1, AITEAMTASK_ATTACK_ROOM = 2, AITEAMTASK_ORDERED_ROOM = 3 };

struct _AITeamTaskFollowLeader : _AITeamTask {
    int32_t formation = 0;
    int32_t spacing = 0;
    // Takes the team's formation (1 when it is -1, which the team then takes too) and spacing.
    explicit _AITeamTaskFollowLeader(AITeam* team);
    const char* GetName() const override { return "_AITeamTaskFollowLeader"; }
    float Score() const override { return 0.2f; }
    int32_t Update() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record) override;
    void SetSpacing(int32_t value) override { spacing = value; }
};

// What both room attacks keep: the room, the nodes each member heads for and its timers. Members
// are addressed by their place in the team's list at each update; only the first ten take part.
struct AiRoomClearing {
    uint16_t entryNode = 0;
    uint8_t room = 0;
    uint8_t assigned = 0;
    uint16_t target[kAiRoomMembers] = {};
    uint16_t first[kAiRoomMembers] = {};
    uint32_t start[kAiRoomMembers] = {};
    uint32_t delay[kAiRoomMembers] = {};
    uint32_t hold[kAiRoomMembers] = {};
    int32_t state = 0;
    uint32_t done = 0;
};

struct _AITeamTaskAttackRoom : _AITeamTask {
    AiRoomClearing c;
    // Entry node: the leader's current node; room: that node's group.
    explicit _AITeamTaskAttackRoom(AITeam* team);
    const char* GetName() const override { return "_AITeamTaskAttackRoom"; }
    float Score() const override { return 1.0f; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record) override;
};

struct _AITeamTaskAutoAttackRoom : _AITeamTask {
    AiRoomClearing c;
    DCB* grenadier = nullptr;  // the person of member 1 when ordered (its brain is looked up at use)
    int32_t grenadierPos[3] = {};
    explicit _AITeamTaskAutoAttackRoom(AITeam* team) : _AITeamTask(team) {}
    const char* GetName() const override { return "_AITeamTaskAutoAttackRoom"; }
    float Score() const override { return 1.0f; }
    int32_t Update() override;
    void DebugDraw() override;
    void Save(uint8_t* record) const override;
    void Load(const uint8_t* record) override;
};

// 1.0 when forced; 0.75 when the leader has just stepped from one group into a room; else 0.0.
float ai_ScoreRoomAttack(AITeam* team, int32_t force);
// Keeps the room offer of the player's team up to date (and radios the first sight of a room).
void ai_DetectRoom(AITeam* team);
// Withdraws the room offer.
void ai_ClearRoomOffer();
// The ordered room attack from the leader's entrance node: installed as the team's task and run
// once. Null (the team's task untouched) when the leader stands on no entrance to an offerable,
// not yet cleared room; also null when that first run already ended it.
_AITeamTask* ai_StartOrderedRoomAttack(AITeam* team);

// CRC-32 continuation over every team in slot order (id, formation, spacing, the four switches,
// member mission ids, the task's 212-byte record) and the room offer. Changes nothing.
uint32_t ai_TeamDigest(uint32_t crc);

// Where the room markers are drawn: a hook the frame renderer may install; without it each
// marker's model is drawn at the temporary object's matrix.
struct AiTeamTaskState {
    void (*drawMarker)(DCB* marker) = nullptr;
    int32_t markersDrawn = 0;  // markers handed out by the last ai_DrawRoomMarkers
};
extern AiTeamTaskState aiteamtask_State;
void aiteamtask_Reset();
