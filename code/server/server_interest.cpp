// The in-game state relay: each send tick a player gets its own state, the ten other players it
// is most interested in (one forced by a round robin and up to two it asked about always among
// them) and the eight objects nearest to it, five of them taken in turn so that every object is
// refreshed now and then however far it is.
#include "server/objnet.h"
#include "server/server_frame.h"

#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_relay.h"
#include "server/server_send.h"
#include "wire/mpwire.h"

#include "engine/containers.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/query.h"

#include <cstdlib>

namespace {

constexpr int kSintObjectEvent = 0x12;
constexpr int32_t kSintEventCode = 11;
constexpr int32_t kSintEventMax = 1024;

// A record whose person may be relayed to or ranked for others.
bool sint_Eligible(const ServerPlayer* p) {
    return p->inUse && p->state == SPS_IN_GAME && p->person && !(p->person->flags & DCB_HELD);
}

int64_t sint_Abs(int64_t v) { return v < 0 ? -v : v; }
int32_t sint_AbsDiff(int32_t a, int32_t b) { return static_cast<int32_t>(sint_Abs(int64_t(a) - b) & 0x7fffffff); }

// The 3D distance in 16.16 (callers shift it to whole units); each axis saturated so that far-apart objects
// never overflow the estimate.
int32_t sint_Distance(const DCB* a, const DCB* b) {
    const auto axis = [](int32_t u, int32_t v) {
        const int64_t d = sint_Abs(int64_t(u) - v);
        return static_cast<int32_t>(d > 0x1fffffff ? 0x1fffffff : d);
    };
    return math_FastDistance(axis(a->pos[0], b->pos[0]), axis(a->pos[1], b->pos[1]), axis(a->pos[2], b->pos[2]));
}

// |a - b| of two angle words, the short way round.
int64_t sint_AngleGap(int32_t a, int32_t b) {
    return sint_Abs(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}

// The score of a player whose person E is seen from Q: 0 beyond 1001 units.
int32_t sint_Score(DCB* q, DCB* e) {
    const int32_t d = sint_Distance(q, e);
    if (d >= kInterestRange) return 0;
    const int64_t dx = int64_t(e->pos[0]) - q->pos[0], dy = int64_t(e->pos[1]) - q->pos[1];
    const int64_t dz = int64_t(e->pos[2]) - q->pos[2];
    const int32_t ground = math_FastDistance(sint_AbsDiff(e->pos[0], q->pos[0]), sint_AbsDiff(e->pos[1], q->pos[1]), 0);
    const int32_t pitch = class_Bearing(ground, dz);
    const int32_t yaw = class_Bearing(dx, dy);
    const int64_t m = (sint_AngleGap(pitch, q->pitch) >> 25) + (sint_AngleGap(yaw, q->yaw) >> 24);
    const int32_t base = m <= 7 ? 8 : m <= 15 ? 5 : m <= 31 ? 4 : m <= 63 ? 3 : 2;
    const int32_t tenths = (d >> 16) / 10;
    int32_t score = base * (100 - (tenths < 100 ? tenths : 100));
    if (query_LineOfSight(q, e, q->pos, e->pos, 0, 0, nullptr) != 0) score *= 3;
    if (e->side != q->side) score = score * 3 / 2;
    return score;
}

RankedList* sint_Scratch(int32_t capacity) {
    RankedList*& list = srvframe_State.ranked;
    if (list && list->capacity < capacity) util_RankedListFree(&list);
    if (!list) list = util_RankedListCreate(capacity);
    if (list) util_RankedListClear(list);
    return list;
}

// Message 0x12 with the object's full state to the player alone, once (lifetime 0).
bool sint_SendEvent(ServerPlayer* p, DCB* object) {
    uint8_t b[kSintEventMax];
    const int32_t n = server_PackObjectEvent(b, sizeof b, object, kSintEventCode);
    if (n <= 0 || n > kSintEventMax) return false;
    server_SendTo(p, kSintObjectEvent, 0, b, n);
    return true;
}

}  // namespace

void server_RankPlayerInterest(ServerPlayer* p) {
    ServerPlayerTable* t = server_State.table;
    ServerPlayerFrame* f = srvframe_Slot(p);
    if (!t || !f || !p->person) return;
    for (int32_t i = 0; i < t->count; ++i)
        if (ServerPlayerFrame* g = srvframe_Slot(&t->players[i])) g->interest = 0;
    // One forced player a tick: the next eligible record after the cursor.
    for (int32_t step = 0; step < t->count; ++step) {
        f->robinCursor = static_cast<uint8_t>((f->robinCursor + 1) % t->count);
        ServerPlayer* r = &t->players[f->robinCursor];
        if (r == p || !sint_Eligible(r)) continue;
        srvframe_Slot(r)->interest = kInterestForced;
        break;
    }
    // Up to two players the client asked about.
    const int32_t asked = p->byteListCount < 2 ? p->byteListCount : 2;
    for (int32_t k = 0; k < asked; ++k) {
        DCB* wanted = dcb_PersonFromIndex(p->byteList[k]);
        for (int32_t i = 0; wanted && i < t->count; ++i) {
            ServerPlayer* r = &t->players[i];
            if (r == p || r->person != wanted || !sint_Eligible(r)) continue;
            srvframe_Slot(r)->interest = kInterestForced;
        }
    }
    p->byteListCount = 0;
    for (int32_t i = 0; i < t->count; ++i) {
        ServerPlayer* r = &t->players[i];
        if (r == p || !sint_Eligible(r) || r->person == p->person) continue;
        ServerPlayerFrame* g = srvframe_Slot(r);
        if (g->interest == 0) g->interest = sint_Score(p->person, r->person);
    }
}

int32_t server_SendPlayerStates(ServerPlayer* p) {
    ServerPlayerTable* t = server_State.table;
    if (!t || !p || !p->inUse || p->hostOwn || p->state != SPS_IN_GAME || !p->person) return 0;
    uint8_t b[kServerSendBufferSize];
    int32_t sent = 0;
    // The person's position is the relay origin: 0x05 carries it, and the events built for this
    // player pack their compact coordinates against it.
    objnet_SetReference(p->person->pos);
    const int n = server_PackPlayerState(b, sizeof b, p);
    if (n > 0 && server_SendTo(p, WIRE_PLAYER_STATE, 0, b, n) == 0) ++sent;
    server_RankPlayerInterest(p);
    RankedList* list = sint_Scratch(t->count);
    if (!list) return sent;
    for (int32_t i = 0; i < t->count; ++i) {
        ServerPlayer* r = &t->players[i];
        if (r == p || !sint_Eligible(r) || r->person == p->person) continue;
        util_RankedListPush(list, srvframe_Slot(r)->interest, r, 0, 0);
    }
    util_RankedListSortDesc(list);
    for (int32_t i = 0; i < list->count && i < kRelayedPlayers; ++i)
        if (sint_SendEvent(p, static_cast<ServerPlayer*>(list->entries[i].pointer)->person)) ++sent;
    return sent;
}

int32_t server_SendObjectStates(ServerPlayer* p) {
    ServerPlayerFrame* f = srvframe_Slot(p);
    if (!f || !p->person || !server_IsNetworked()) return 0;
    DCB* q = p->person;
    objnet_SetReference(q->pos);
    const int32_t people = dcb_Arrays.people ? dcb_Arrays.peopleCount : 0;
    const int32_t items = dcb_Arrays.items ? dcb_Arrays.itemCount : 0;
    RankedList* list = sint_Scratch(people + items);
    if (!list) return 0;
    for (int32_t i = 0; i < people; ++i) {
        DCB* o = &dcb_Arrays.people[i];
        if (o->def_index && o->def && !(o->flags & DCB_PLAYER_SLOT))
            util_RankedListPush(list, sint_Distance(o, q) >> 16, o, 0, 0);
    }
    for (int32_t i = 0; i < items; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        if (o->def_index) util_RankedListPush(list, o == q->riding.get() ? 0 : sint_Distance(o, q) >> 16, o, 0, 0);
    }
    if (list->count == 0) return 0;
    if (f->objectWindow < 0 || f->objectWindow >= list->count) f->objectWindow = 0;
    for (int32_t k = 0; k < kObjectWindow; ++k) list->entries[(f->objectWindow + k) % list->count].key = 0;
    f->objectWindow += kObjectWindow;
    util_RankedListSort(list);
    int32_t sent = 0;
    for (int32_t i = 0; i < list->count && i < kRelayedObjects; ++i) {
        DCB* o = static_cast<DCB*>(list->entries[i].pointer);
        if (o->def && o->def->netstate && sint_SendEvent(p, o)) ++sent;
    }
    return sent;
}
