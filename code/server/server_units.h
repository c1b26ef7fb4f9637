// Player units: named squads of one team, created, joined by request and grant, chatting among
// themselves and dissolved when their last member leaves or a member disbands them. They live on
// the hosting server only; players see them through text messages 0x0f of kind 8.
#pragma once

#include <cstdint>

struct ServerPlayer;

constexpr int32_t kUnitNameSize = 32;
constexpr int32_t kUnitInvitationSeconds = 60;

struct ServerUnit {
    ServerUnit* prev;
    ServerUnit* next;
    int32_t id;  // never reused within a run; the first unit is 1
    char name[kUnitNameSize];
    int32_t team;
    int32_t members[51];  // slots, in joining order
    int32_t memberCount;
};
using PlayerUnit = ServerUnit;

struct SrvunitState {
    int32_t listExists = 0;  // unit commands are answered only while the list exists
    ServerUnit* first = nullptr;
    ServerUnit* last = nullptr;
    int32_t count = 0;
    int32_t nextId = 1;
    // Per slot: the unit asked to join, the unit that granted entry, seconds the two are kept.
    ServerUnit* requested[51] = {};
    ServerUnit* granted[51] = {};
    int32_t invitation[51] = {};
};
extern SrvunitState srvunit_State;
// Frees every unit and forgets the list (program start state; the unit numbers restart at 1).
void srvunit_Reset();

// A new empty list (server start), freeing the units of the old one; server_FreeUnits at stop.
void server_ResetUnits();
void server_FreeUnits();
ServerUnit* server_FindUnit(int32_t id);

// Text 0x0f {8, text} (send flags 1, lifetime 80): to one player (the Broadcast result), to the
// in-game members of a unit, to the in-game players of a team.
int server_SendText(ServerPlayer* player, const char* text);
void server_SendUnitText(ServerUnit* unit, const char* text);
void server_SendTeamText(int32_t team, const char* text);

void server_ShowUnits(ServerPlayer* player);
// One unit's line and its members' lines to the player.
void server_ShowUnit(ServerPlayer* player, const ServerUnit* unit);
void server_CreateUnit(ServerPlayer* player, const char* name);
void server_JoinUnit(ServerPlayer* player, ServerUnit* unit);
void server_GrantUnitEntry(ServerPlayer* player, int32_t slot);
void server_DisbandUnit(ServerUnit* unit);
// The player leaves its unit, if it is in one (with the leaving line; an emptied unit is disbanded).
void server_LeaveUnit(ServerPlayer* player);
// A join request ("JOINUNIT <unit #>"): remembered for 60 seconds, the unit is told.
void server_RequestUnit(ServerPlayer* player, ServerUnit* unit);
// Once a second: the invitations' countdowns; at 0 requests and grants are forgotten.
void server_TickUnitInvitations();
