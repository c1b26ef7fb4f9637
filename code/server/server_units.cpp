/*
 * Keeps the host's player units in a doubly linked list inside srvunit_State and reports changes
 * to the players as text. Membership is stored twice, as slots in the unit and as the unit pointer
 * in the player record, so the two must change together. A request is only remembered;
 * server_GrantUnitEntry turns it into a join when it names the granting unit, and otherwise
 * records the grant and sends an invitation. Disbanding reads the names, clears the players'
 * pointers and only then frees the unit, so code that may disband must not touch the unit
 * afterwards.
 */
#include "server/server_units.h"

#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"

#include <cstdio>
#include <cstring>
#include <new>

SrvunitState srvunit_State;

namespace {

constexpr int32_t kSvunitTextKind = 8;
constexpr int32_t kSvunitTextLifetime = 80;

// All texts to a player, a unit or a team pass through here. The flags say which of target, team
// and unit counts, and callers pass null or 0 for the others. Off the host, or for a null or empty
// text, nothing is sent and the result is 0.
int svunit_Send(int32_t flags, ServerPlayer* target, int32_t team, ServerUnit* unit, const char* text) {
    if (!server_IsHost() || !text || !text[0]) return 0;
    uint8_t b[300];
    const int n = wire_WriteText(b, sizeof b, kSvunitTextKind, text);
    server_SetRecipients(flags);
    ServerSendBuffer* sb = server_SendBuffer();
    sb->target = target;
    sb->team = team;
    sb->unit = unit;
    return server_Broadcast(WIRE_TEXT, 1, kSvunitTextLifetime, b, n);
}

// Does not touch the players' unit pointers; server_DisbandUnit clears those before it calls this.
void svunit_Free(ServerUnit* u) {
    SrvunitState& s = srvunit_State;
    if (u->prev) u->prev->next = u->next;
    else s.first = u->next;
    if (u->next) u->next->prev = u->prev;
    else s.last = u->prev;
    --s.count;
    // Requests and grants hold bare pointers. One left behind could match a later unit allocated
    // at the same address and let a player into a unit it never asked for.
    for (int32_t i = 0; i < 51; ++i) {
        if (s.requested[i] == u) s.requested[i] = nullptr;
        if (s.granted[i] == u) s.granted[i] = nullptr;
    }
    delete u;
}

void svunit_FreeAll() {
    while (srvunit_State.first) svunit_Free(srvunit_State.first);
}

bool svunit_Remove(ServerUnit* u, int32_t slot) {
    for (int32_t i = 0; i < u->memberCount; ++i) {
        if (u->members[i] != slot) continue;
        // Closing the gap keeps the joining order: removing slot 7 from {4, 7, 9} moves one entry
        // and leaves {4, 9}.
        std::memmove(u->members + i, u->members + i + 1, sizeof u->members[0] * size_t(u->memberCount - i - 1));
        --u->memberCount;
        return true;
    }
    return false;
}

// Does not look for duplicates: server_JoinUnit turns away a player who is already in the unit,
// and server_CreateUnit adds to an empty one.
bool svunit_Add(ServerUnit* u, ServerPlayer* p) {
    if (u->memberCount >= 51 || p->slot < 0 || p->slot >= 51) return false;
    u->members[u->memberCount++] = p->slot;
    return true;
}

void svunit_LeftLine(const ServerPlayer* p, const ServerUnit* u) {
    char line[160];
    std::snprintf(line, sizeof line, "Player #%ld \"%s\" has left unit #%ld \"%s\".", long(p->slot), p->name,
                  long(u->id), u->name);
    server_SendTeamText(u->team, line);
}

bool svunit_SlotOk(const ServerPlayer* p) { return p && p->slot >= 0 && p->slot < 51; }

}  // namespace

void srvunit_Reset() {
    svunit_FreeAll();
    srvunit_State = SrvunitState{};
}

void server_ResetUnits() {
    svunit_FreeAll();
    ServerPlayerTable* t = server_State.table;
    for (int32_t i = 0; t && i < t->count; ++i) t->players[i].unit = nullptr;
    // The fresh state below would start the numbers at 1 again, so the next one is carried over:
    // after units 1 to 4, the first unit of the new list is 5.
    const int32_t nextId = srvunit_State.nextId;
    srvunit_State = SrvunitState{};
    srvunit_State.nextId = nextId;
    srvunit_State.listExists = 1;
}

void server_FreeUnits() {
    server_ResetUnits();
    srvunit_State.listExists = 0;
}

ServerUnit* server_FindUnit(int32_t id) {
    for (ServerUnit* u = srvunit_State.first; u; u = u->next)
        if (u->id == id) return u;
    return nullptr;
}

int server_SendText(ServerPlayer* p, const char* text) {
    if (!p) return 0;
    return svunit_Send(SRF_TARGET, p, 0, nullptr, text);
}

void server_SendUnitText(ServerUnit* u, const char* text) {
    if (u) svunit_Send(SRF_IN_GAME | SRF_UNIT, nullptr, 0, u, text);
}

void server_SendTeamText(int32_t team, const char* text) {
    svunit_Send(SRF_IN_GAME | SRF_TEAM, nullptr, team, nullptr, text);
}

void server_ShowUnit(ServerPlayer* p, const ServerUnit* u) {
    char line[160];
    std::snprintf(line, sizeof line, "Unit (#%ld): \"%s\" (%ld member(s))", long(u->id), u->name, long(u->memberCount));
    server_SendText(p, line);
    for (int32_t i = 0; i < u->memberCount; ++i) {
        const ServerPlayer* m = server_GetPlayer(u->members[i]);
        std::snprintf(line, sizeof line, "  (%ld) %s", long(u->members[i]), m ? m->name : "");
        server_SendText(p, line);
    }
}

void server_ShowUnits(ServerPlayer* p) {
    if (!p) return;
    bool any = false;
    for (ServerUnit* u = srvunit_State.first; u; u = u->next) {
        if (u->team != p->team) continue;
        any = true;
        server_ShowUnit(p, u);
    }
    if (!any) server_SendText(p, "There are no units created on your team.");
}

void server_LeaveUnit(ServerPlayer* p) {
    if (!p) return;
    if (svunit_SlotOk(p)) {
        srvunit_State.requested[p->slot] = srvunit_State.granted[p->slot] = nullptr;
        srvunit_State.invitation[p->slot] = 0;
    }
    ServerUnit* u = p->unit;
    if (!u) return;
    // The line needs the unit's name and number, so it goes out before the unit can be disbanded.
    svunit_LeftLine(p, u);
    svunit_Remove(u, p->slot);
    p->unit = nullptr;
    // The player's pointer is already null here, so the disbanding does not announce the same
    // player's leaving a second time. The unit is gone after this call.
    if (u->memberCount == 0) server_DisbandUnit(u);
}

void server_CreateUnit(ServerPlayer* p, const char* name) {
    if (!svunit_SlotOk(p)) return;
    char line[160];
    auto* u = new (std::nothrow) ServerUnit{};
    if (!u) {
        std::snprintf(line, sizeof line, "Unable to create unit \"%s\"!", name ? name : "");
        server_SendText(p, line);
        return;
    }
    SrvunitState& s = srvunit_State;
    u->id = s.nextId++;
    std::snprintf(u->name, sizeof u->name, "%s", name ? name : "");
    u->team = p->team;
    u->prev = s.last;
    if (s.last) s.last->next = u;
    else s.first = u;
    s.last = u;
    ++s.count;
    // Must run before p->unit is set to the new unit, because it leaves whatever unit that pointer
    // names. It also drops the player's open request and grant.
    server_LeaveUnit(p);
    svunit_Add(u, p);
    p->unit = u;
    std::snprintf(line, sizeof line, "Unit \"%s\" created.", u->name);
    server_SendTeamText(u->team, line);
}

void server_JoinUnit(ServerPlayer* p, ServerUnit* u) {
    if (!svunit_SlotOk(p) || !u) return;
    char line[160];
    if (p->team != u->team) {
        server_SendText(p, "Cannot join units of different teams.");
        return;
    }
    // Without this a second join would put the same slot into the member list twice.
    if (p->unit == u) return;
    if (p->unit) {
        // Leaving first keeps the old unit's lines before the join's; the old unit may be disbanded.
        ServerUnit* old = p->unit;
        svunit_LeftLine(p, old);
        svunit_Remove(old, p->slot);
        p->unit = nullptr;
        if (old->memberCount == 0) server_DisbandUnit(old);
    }
    if (!svunit_Add(u, p)) {
        std::snprintf(line, sizeof line, "Unable to join unit \"%s\"!", u->name);
        server_SendText(p, line);
        return;
    }
    p->unit = u;
    srvunit_State.invitation[p->slot] = 0;
    srvunit_State.requested[p->slot] = srvunit_State.granted[p->slot] = nullptr;
    std::snprintf(line, sizeof line, "Player #%ld \"%s\" has joined unit #%ld \"%s\".", long(p->slot), p->name,
                  long(u->id), u->name);
    server_SendTeamText(u->team, line);
}

void server_GrantUnitEntry(ServerPlayer* p, int32_t slot) {
    if (!svunit_SlotOk(p)) return;
    char line[200];
    ServerUnit* u = p->unit;
    if (!u) {
        server_SendText(p, "You do not belong to a unit.");
        return;
    }
    ServerPlayer* q = server_GetPlayer(slot);
    if (!q || !q->inUse || !svunit_SlotOk(q)) {
        std::snprintf(line, sizeof line, "Player #%ld doesn't exist.", long(slot));
        server_SendText(p, line);
        return;
    }
    // Stored before the request is looked at; if the join below succeeds it clears the grant
    // again. A request for some other unit does not match and leads to an invitation instead.
    srvunit_State.granted[q->slot] = u;
    if (srvunit_State.requested[q->slot] == u) {
        server_JoinUnit(q, u);
        return;
    }
    std::snprintf(line, sizeof line, "Player #%ld \"%s\" has invited player #%ld \"%s\" to join your unit.",
                  long(p->slot), p->name, long(q->slot), q->name);
    server_SendUnitText(u, line);
    std::snprintf(line, sizeof line, "Unit #%ld \"%s\" has invited you to join.", long(u->id), u->name);
    server_SendText(q, line);
    // Request and grant share one countdown per slot, so an invitation that arrives with 20
    // seconds left on an older request gives both the full 60 again.
    srvunit_State.invitation[q->slot] = kUnitInvitationSeconds;
}

void server_RequestUnit(ServerPlayer* p, ServerUnit* u) {
    if (!svunit_SlotOk(p) || !u) return;
    // One request per slot: asking a second unit replaces the first request.
    srvunit_State.requested[p->slot] = u;
    srvunit_State.invitation[p->slot] = kUnitInvitationSeconds;
    char line[160];
    std::snprintf(line, sizeof line, "Player #%ld \"%s\" wishes to join your unit.", long(p->slot), p->name);
    server_SendUnitText(u, line);
}

void server_DisbandUnit(ServerUnit* u) {
    if (!u) return;
    char line[160];
    ServerPlayerTable* t = server_State.table;
    // Two passes: the leaving lines go out first, while the player records still point to the
    // unit, and the pointers are cleared afterwards. The second pass also covers records not in
    // use, so none keeps a pointer to freed memory.
    for (int32_t i = 0; t && i < t->count; ++i) {
        ServerPlayer* p = &t->players[i];
        if (p->inUse && p->unit == u) svunit_LeftLine(p, u);
    }
    std::snprintf(line, sizeof line, "Unit #%ld \"%s\" has been disbanded.", long(u->id), u->name);
    server_SendTeamText(u->team, line);
    for (int32_t i = 0; t && i < t->count; ++i)
        if (t->players[i].unit == u) t->players[i].unit = nullptr;
    svunit_Free(u);
}

void server_TickUnitInvitations() {
    SrvunitState& s = srvunit_State;
    for (int32_t i = 0; i < 51; ++i) {
        // 0 means nothing is pending. A countdown set to 60 reaches 0 on the sixtieth call, and
        // that call forgets the request and the grant.
        if (s.invitation[i] <= 0) continue;
        if (--s.invitation[i] == 0) s.requested[i] = s.granted[i] = nullptr;
    }
}
