// The position checks: every reported position is judged against the player's history of accepted
// positions; once a frame the timing of the players' answers is judged and, every 620 frames, the
// next batch of check requests goes out.
#include "server/server_checks.h"

#include "character/charattr.h"
#include "engine/math.h"
#include "gfx/model_cache.h"
#include "net/msg.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_gamestate.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

#include <cstdlib>
#include <cstring>

// Judges each reported position against the player's last accepted ones and watches how promptly
// players answer. Position packets end in server_ApplyPosition, which either punts the player or
// stores the report in the 64-entry history that the next report is measured from. Once a frame
// server_CheckPositions walks the players in use, runs the timing checks, sends request batches
// and HUD marks, and drops punted players. The per-slot records in srvchk_State link the two
// paths: handlers refresh ticks there, and the frame pass reads them to detect silence.
SrvchkState srvchk_State;

// Assigning a fresh value also clears the event hook and the checksum source and puts the kill
// limit back to -1, so either callback has to be installed after this call.
void srvchk_Reset() { srvchk_State = SrvchkState{}; }

namespace {

constexpr int32_t kSchkBatchFrames = 620;
// Three batches of 620 frames; it serves both as the silence limit and as the grace period after a
// player enters.
constexpr uint32_t kSchkSilentFrames = 1860;
// Twelve batches of 620 frames.
constexpr uint32_t kSchkLostFrames = 7440;
// Both the stride between requests and the most sums compared in one answer; the two uses must
// stay equal or some models would be skipped.
constexpr int32_t kSchkModelsPerRequest = 50;
// Frames a client's numbering may run ahead of the server's before it stops widening the limits:
// room for packets that arrive bunched.
constexpr uint32_t kSchkFrameSlack = 16;

void schk_Checksums(const uint32_t** sums, int32_t* count) {
    if (srvchk_State.checksums) srvchk_State.checksums(sums, count);
    else model_GetChecksums(sums, count);
}

// Unsigned, so that the difference of two ticks stays right when the counter wraps.
uint32_t schk_Now() { return static_cast<uint32_t>(server_State.frameCount); }

// Differences of two int32 coordinates can reach 4294967295, which does not fit the int32
// arguments of the distance function; larger values are cut to 1073741823.
int32_t schk_Clamp(int64_t v) {
    if (v > INT32_MAX / 2) return INT32_MAX / 2;
    if (v < -(INT32_MAX / 2)) return -(INT32_MAX / 2);
    return static_cast<int32_t>(v);
}

// The person dies for nobody: hit points 0, no killer.
void schk_Kill(ServerPlayer* p) {
    DCB* d = p->person;
    // A person who is already dead keeps the attacker recorded for that death.
    if (!d || d->hit_points <= 0) return;
    d->hit_points = 0;
    dcb_SetLink(&d->last_attacker, nullptr);
}

// `a` and `b` are the details reported with the code, such as the reported and the highest frame
// for code 30. The kill comes last and does nothing for a player without a person.
void schk_Punt(ServerPlayer* p, int32_t code, uint32_t a, uint32_t b, bool kick, bool kill) {
    server_PuntPlayer(p->slot, code, a, b);
    if (kick) server_KickPlayer(p->slot);
    if (!p->hostOwn) sys_CallEventHook(p->eventHook, code, 0);
    if (kill) schk_Kill(p);
}

// Keeps only the newest accepted entry, moved to slot 0, so the next step is still measured from a
// known place but under the loose limits. Used when an exempt or carried stretch ends, since
// entries made under wider limits must not count against the strict ones. The base frames stay as
// they were.
void schk_RestartFromLast(ServerPlayer* p, ServerCheckRecord* c) {
    const int32_t last = c->historyIndex == 0 ? 63 : c->historyIndex - 1;
    const ServerHistoryEntry kept = p->history[last];
    const uint32_t keptAt = c->storedAt[last];
    std::memset(p->history, 0, sizeof p->history);
    std::memset(c->storedAt, 0, sizeof c->storedAt);
    p->history[0] = kept;
    c->storedAt[0] = keptAt;
    c->historyIndex = 1;
    c->historyValid = 1;
    c->historyFresh = 1;
    c->sideways = c->upward = 0;
}

// Tests the reported place, not the person's current one, against each neighbour: touching means
// the centres are no further apart than the two radii together. The sum is taken in 64 bits so
// that large radii cannot overflow.
bool schk_TouchesNeighbour(const DCB* d, const PositionReport& r) {
    for (int32_t i = 0; d->neighbours && i < d->neighbour_count; ++i) {
        const DCB* o = d->neighbours[i];
        if (!o || o == d) continue;
        const int64_t reach = int64_t{d->radius} + o->radius;
        const int32_t dist = math_FastDistance(schk_Clamp(std::llabs(int64_t{r.x} - o->pos[0])),
                                               schk_Clamp(std::llabs(int64_t{r.y} - o->pos[1])),
                                               schk_Clamp(std::llabs(int64_t{r.z} - o->pos[2])));
        if (dist <= reach) return true;
    }
    return false;
}

// A turn counts as well as a shift. The comparison reads 24 bytes from prev_pos on, so the
// previous yaw, pitch and roll must directly follow the previous position in that order.
bool schk_ParentMoved(const DCB* d) {
    const DCB* parent = d->parent.get();
    if (!parent) return false;
    const int32_t now[6] = {parent->pos[0], parent->pos[1], parent->pos[2], parent->yaw, parent->pitch, parent->roll};
    return std::memcmp(now, parent->prev_pos, sizeof now) != 0;
}

// The frames a report may have covered: the client's count since the last entry, but never more
// than the server frames elapsed since the history began (plus slack).
int64_t schk_Frames(const ServerCheckRecord* c, uint32_t reportFrame, uint32_t lastFrame) {
    // With a base of client frame 1000 at server frame 5000, a report at server frame 5012 may
    // count up to 1028. If it claims 1100 and the last entry is 1010, it gets 28 - 10 = 18 frames,
    // not 90.
    const uint64_t allowed = uint64_t{c->baseClientFrame} + (schk_Now() - c->baseServerFrame) + kSchkFrameSlack;
    const uint64_t frame = reportFrame < allowed ? reportFrame : allowed;
    const int64_t n = static_cast<int64_t>(frame) - lastFrame;
    // At least one frame, so a repeated frame number still has a limit above zero.
    return n < 1 ? 1 : n;
}

// The height rule; true when the climb fails.
bool schk_HeightFails(ServerCheckRecord* c, const DCB* d, bool loose, int64_t dz, int64_t n) {
    const int64_t up = std::llabs(dz);
    if (loose) return up > 0xA0000 * n;
    if (c->exempt) return up > 0x60000 * n;
    if (c->carried) return up > 0x100000 * n;
    if (d->parent.get()) return up > 0x60000 * n;
    // Climbs between 26214 and 81920 per frame are tolerated three times in a row; the fourth
    // fails. For n = 2, a rise of 60000 lies above 52428 and below 163840, so it adds one strike.
    // A steeper climb fails at once.
    if (dz > 26214 * n) {
        if (dz >= 81920 * n) return true;
        return ++c->upward > 3;
    }
    // Falling has a wider limit than climbing and collects no strikes; a step within both limits
    // clears the count.
    if (dz < -49152 * n) return true;
    c->upward = 0;
    return false;
}

// Works like the height rule: up to 13107 per frame clears the strikes, 131072 or more fails at
// once, and the fourth step in a row between them fails. The loose, exempt, parented and carried
// limits leave the strikes alone.
bool schk_SidewaysFails(ServerCheckRecord* c, const DCB* d, bool loose, int64_t dist, int64_t n) {
    if (loose) return dist > 0xA0000 * n;
    if (c->exempt || (d->parent.get() && !c->carried)) return dist > 0x62000 * n;
    if (c->carried) return dist > 0x102000 * n;
    if (dist <= 13107 * n) {
        c->sideways = 0;
        return false;
    }
    if (dist >= 0x20000 * n) return true;
    return ++c->sideways > 3;
}

// Stores a report in the history (the offsets that follow count from it); `moves` places the
// person there too.
void schk_Store(ServerPlayer* p, ServerCheckRecord* c, const PositionReport& r, bool moves) {
    // Only the first entry of a history sets the base pair that schk_Frames measures elapsed time
    // from.
    if (!c->historyValid) {
        c->baseClientFrame = r.frame;
        c->baseServerFrame = schk_Now();
    }
    p->history[c->historyIndex] = ServerHistoryEntry{r.x, r.y, r.z, static_cast<int32_t>(r.frame)};
    c->storedAt[c->historyIndex] = schk_Now();
    c->historyValid = 1;
    // After slot 63 the ring restarts at 0 and the history stops being fresh, which brings in the
    // strict limits. The strikes are cleared with it.
    if (++c->historyIndex >= 64) {
        c->historyIndex = 0;
        c->historyFresh = 0;
        c->sideways = c->upward = 0;
    }
    // While exempt or carried, the report is recorded but the server's own position of the person
    // stands.
    if (moves && !c->carried && !c->exempt) {
        p->person->pos[0] = r.x;
        p->person->pos[1] = r.y;
        p->person->pos[2] = r.z;
    }
}

// The batch of check requests: character-record check, clock probe, model checksums.
void schk_SendBatch(ServerPlayer* p, ServerCheckRecord* c) {
    // Counts requests sent; schk_Timing punts once the count stands at 8.
    ++c->charCheckPending;
    while (c->charCheckKey == 0) c->charCheckKey = math_Rand1();
    uint8_t b[8];
    put_u32le(b, c->charCheckKey);
    server_SendTo(p, WIRE_CHAR_CHECKSUM, -1, b, 4);
    put_u16le(b, static_cast<uint16_t>(charattr_GetDisabledMask()));
    server_SetRecipients(SRF_TARGET);
    server_SendBuffer()->target = p;
    server_Broadcast(WIRE_CLASS_MASK, 0, 0, b, 2);
    // Counts probes in the same way, with the same limit of 8.
    ++p->clockProbe[1];
    server_StartClockProbe(p);
    if (srvchk_State.skinsAllowed) {  // any skin may be worn: nothing to check
        // No answer will come, so the tick is renewed here; otherwise the 7440-frame limit in
        // schk_Timing would punt the player.
        c->modelCheckTick = schk_Now();
        return;
    }
    const uint32_t* sums = nullptr;
    int32_t count = 0;
    schk_Checksums(&sums, &count);
    // The index advances before it is sent: with 120 models the requests start at 50, 100, 0 and
    // so on. With 50 models or fewer it is 0 every time.
    c->modelCheckIndex += kSchkModelsPerRequest;
    if (count <= 0 || c->modelCheckIndex >= static_cast<uint32_t>(count)) c->modelCheckIndex = 0;
    put_u32le(b, c->modelCheckIndex);
    server_SetRecipients(SRF_TARGET);
    server_SendBuffer()->target = p;
    server_Broadcast(WIRE_MODEL_CHECK, 1, 0, b, 4);
}

// The timing checks of one in-game player of a networked game.
void schk_Timing(ServerPlayer* p, ServerCheckRecord* c) {
    if (p->secondsSinceLastPacket > 30 && !p->robot) {
        // A link that went quiet: the person dies and the checks start over, without a punt.
        server_ResetPlayerChecks(p, 1);
        schk_Kill(p);
        return;
    }
    {
        const bool remote = !p->hostOwn && !p->robot;
        const bool alive = p->person && p->person->hit_points > 0 && !(p->person->flags & DCB_DESTROYED);
        if (!alive) {
            // The dead are not expected to report, so their silence is not counted; the wait
            // starts anew when they live again.
            c->positionTick = schk_Now();
        } else if (remote && c->positionTick != 0) {
            const uint32_t t = c->positionTick, e = schk_Now() - t;
            if (e > kSchkLostFrames) {
                server_LogPunt(p, "SPOS1", "");
                schk_Punt(p, 24, t, schk_Now(), true, true);
            } else if (e > kSchkSilentFrames) {
                // Past 1860 frames the person is killed but the player is not kicked; the kick is
                // kept for more than 7440.
                server_LogPunt(p, "SPOS2", "");
                schk_Punt(p, 24, t, schk_Now(), false, true);
            }
        }
        if (remote && !p->punted) {
            if (c->charCheckPending >= 8) {
                server_LogPunt(p, "ATT1", "");
                schk_Punt(p, 16, 0, 0, true, false);
            } else if (p->clockProbe[1] >= 8) {
                server_LogPunt(p, "ATT2", "");
                schk_Punt(p, 24, 0, 0, true, false);
            }
        }
        if (remote && schk_Now() - c->modelCheckTick > kSchkLostFrames) schk_Punt(p, 34, 0, 0, true, false);
    }
    if (--c->checkCountdown <= 0) {
        c->checkCountdown = kSchkBatchFrames;
        schk_SendBatch(p, c);
    }
}

// A punted player leaves once its removal notice is on its way. A parked link would send only its
// parked word, so the park is lifted for this last packet.
void schk_DropPunted(ServerPlayer* p) {
    if (!p->punted || p->hostOwn || p->robot) return;
    p->parked[0] = p->parked[1] = 0;
    server_SendPending(p);
    server_RemovePlayer(p);
}

}  // namespace

// The pointer must lie inside the running table and its slot within the 51 records, because
// callers index shared state with the result. A non-null result also proves that the player is
// non-null.
ServerCheckRecord* server_CheckRecord(const ServerPlayer* p) {
    ServerPlayerTable* t = server_State.table;
    if (!p || !t || p < t->players || p >= t->players + t->count || p->slot < 0 || p->slot >= 51) return nullptr;
    return &srvchk_State.players[p->slot];
}

int32_t sys_CallEventHook(int32_t handle, int32_t code, int32_t value) {
    if (!srvchk_State.eventHook) return -1;
    uint8_t record[44] = {};
    put_u32le(record, 44);
    put_u32le(record + 4, static_cast<uint32_t>(handle));
    put_u32le(record + 8, static_cast<uint32_t>(code));
    put_u32le(record + 12, static_cast<uint32_t>(value));
    return srvchk_State.eventHook(record, sizeof record) >= 0 ? 0 : -1;
}

void server_ResetPlayerChecks(ServerPlayer* p, int32_t keepClock) {
    ServerCheckRecord* c = server_CheckRecord(p);
    if (!c) return;
    // The record is wiped as a whole, so fields that must outlive a reset are copied back from
    // this value; a new lasting field needs the same treatment.
    const ServerCheckRecord kept = *c;
    *c = ServerCheckRecord{};
    // The key is drawn once; the HUD-mark pace goes on.
    c->charCheckKey = kept.charCheckKey;
    c->markCountdown = kept.markCountdown;
    c->markPhase = kept.markPhase;
    c->markResume = kept.markResume;
    std::memset(p->history, 0, sizeof p->history);
    c->checkCountdown = kSchkBatchFrames;
    // With historyValid now 0, the next report is stored without a distance check and the ones
    // after it get the loose limits.
    c->historyFresh = 1;
    c->positionTick = schk_Now();
    c->modelCheckTick = schk_Now();
    if (keepClock) {
        c->highestFrame = kept.highestFrame;
    } else {
        std::memset(p->clockProbe, 0, sizeof p->clockProbe);
    }
}

int32_t server_ApplyPosition(ServerPlayer* p, const PositionReport& r) {
    ServerCheckRecord* c = server_CheckRecord(p);
    if (!c || !server_IsNetworked() || p->hostOwn || !p->person || p->punted) return 0;
    DCB* d = p->person;
    // Renewed before any judgement: even a refused report shows that the player is answering.
    c->positionTick = schk_Now();
    if (r.frame < c->highestFrame && p->movement.resetMarker == 0) {
        schk_Punt(p, 30, r.frame, c->highestFrame, false, true);
        return 30;
    }
    if (r.frame > c->highestFrame) c->highestFrame = r.frame;
    // While the marker is set, reports only raise the highest frame; they are neither judged nor
    // stored.
    if (p->movement.resetMarker) return 0;
    // A dead body stays where the kill left it, where every player's copy of it stays too: the
    // reports its owner sent before it learnt of the death are not judged and do not move it, but
    // they are kept, so that the offsets after them count from their frames. The respawn starts the
    // history again.
    if ((d->flags & DCB_DESTROYED) || d->hit_points <= 0) {
        schk_Store(p, c, r, false);
        return 0;
    }
    // The flags are settled before the limits are chosen, so the report that begins the contact
    // already gets the wider limits, and the first one after it gets the loose ones.
    if (d->seat_link || (d->flags & 0x400000u) || schk_TouchesNeighbour(d, r)) {
        c->exempt = 1;
    } else if (c->exempt) {
        schk_RestartFromLast(p, c);
        c->exempt = 0;
    }
    if (schk_ParentMoved(d)) {
        c->carried = 1;
    } else if (c->carried) {
        schk_RestartFromLast(p, c);
        c->carried = 0;
    }
    if (c->historyValid) {
        const int32_t lastSlot = c->historyIndex == 0 ? 63 : c->historyIndex - 1;
        const ServerHistoryEntry& L = p->history[lastSlot];
        const auto lastFrame = static_cast<uint32_t>(L.frame);
        if (r.frame < lastFrame) {
            schk_Punt(p, 30, r.frame, lastFrame, false, true);
            return 30;
        }
        const int64_t n = schk_Frames(c, r.frame, lastFrame);
        // Loose applies to a fresh history and also to the step measured from slot 0, just after
        // the ring has wrapped.
        const bool loose = lastSlot == 0 || c->historyFresh;
        const int64_t dz = int64_t{r.z} - L.z;
        // A failed report returns before schk_Store, so later steps are still measured from the
        // last accepted entry.
        if (schk_HeightFails(c, d, loose, dz, n)) {
            schk_Punt(p, 18, static_cast<uint32_t>(schk_Clamp(dz)), 0, false, true);
            return 18;
        }
        const int64_t dist = math_FastDistance(schk_Clamp(std::llabs(int64_t{r.x} - L.x)),
                                               schk_Clamp(std::llabs(int64_t{r.y} - L.y)), 0);
        if (schk_SidewaysFails(c, d, loose, dist, n)) {
            schk_Punt(p, 19, static_cast<uint32_t>(dist), 0, false, true);
            return 19;
        }
    }
    schk_Store(p, c, r, true);
    return 0;
}

void server_OnFullPosition(void* ctx, const uint8_t* payload, int length) {
    auto* p = static_cast<ServerPlayer*>(ctx);
    if (!p || !payload || length < 16) return;
    const PositionReport r{static_cast<int32_t>(get_u32le(payload + 4)), static_cast<int32_t>(get_u32le(payload + 8)),
                           static_cast<int32_t>(get_u32le(payload + 12)), get_u32le(payload)};
    server_ApplyPosition(p, r);
}

void server_OnPositionOffset(void* ctx, const uint8_t* payload, int length) {
    auto* p = static_cast<ServerPlayer*>(ctx);
    ServerCheckRecord* c = server_CheckRecord(p);
    // An offset means nothing without an entry to add it to, so it is dropped until a first
    // position is stored. From an entry at x 1000 and frame 500, an offset of -40 gives x 960 at
    // frame 501.
    if (!c || !payload || length < 6 || !c->historyValid) return;
    const ServerHistoryEntry& L = p->history[c->historyIndex == 0 ? 63 : c->historyIndex - 1];
    const auto offset = [&](int at) { return static_cast<int16_t>(get_u16le(payload + at)); };
    // Wrapping sums: an offset past the world's edge is judged (and refused) as a long step.
    const PositionReport r{static_cast<int32_t>(static_cast<uint32_t>(L.x) + static_cast<uint32_t>(offset(0))),
                           static_cast<int32_t>(static_cast<uint32_t>(L.y) + static_cast<uint32_t>(offset(2))),
                           static_cast<int32_t>(static_cast<uint32_t>(L.z) + static_cast<uint32_t>(offset(4))),
                           static_cast<uint32_t>(L.frame) + 1u};
    server_ApplyPosition(p, r);
}

// Catches movement that passes step by step but adds up to too much, by comparing the newest entry
// with the one b - 1 entries before it. It needs b entries since the ring last wrapped, so the
// span never crosses the wrap.
void server_CheckMovement(ServerPlayer* p) {
    ServerCheckRecord* c = server_CheckRecord(p);
    if (!c || !server_IsNetworked() || p->hostOwn || p->punted || p->state != SPS_IN_GAME || !p->person) return;
    const int32_t b = p->secondInterval;
    if (p->person->hit_points <= 0 || p->movement.resetMarker || !c->historyValid || c->historyFresh || c->exempt ||
        c->carried || b <= 0 || c->historyIndex < b)
        return;
    const ServerHistoryEntry& A = p->history[c->historyIndex - 1];
    const ServerHistoryEntry& B = p->history[c->historyIndex - b];
    // This comes to 65536 per entry: 786432 for b = 12, 393216 for b = 6.
    const auto limit = static_cast<int64_t>(double(b) / 12.0 * 786432.0);
    const int64_t h =
        math_FastDistance(schk_Clamp(std::llabs(int64_t{B.x} - A.x)), schk_Clamp(std::llabs(int64_t{B.y} - A.y)), 0);
    const int64_t dz = std::llabs(int64_t{B.z} - A.z);
    if (h > limit) schk_Punt(p, 19, static_cast<uint32_t>(h), 0, false, true);
    else if (dz > limit) schk_Punt(p, 18, static_cast<uint32_t>(schk_Clamp(dz)), 0, false, true);
}

void server_OnModelChecksums(void* ctx, const uint8_t* payload, int length) {
    auto* p = static_cast<ServerPlayer*>(ctx);
    ServerCheckRecord* c = server_CheckRecord(p);
    if (!c || !payload || length < 4 || p->hostOwn || p->punted) return;
    const uint32_t first = get_u32le(payload);
    const uint32_t* sums = nullptr;
    int32_t count = 0;
    schk_Checksums(&sums, &count);
    // Only whole sums count: 204 bytes hold 50, and 10 bytes hold one.
    const int32_t given = (length - 4) / 4;
    // The index is added in 64 bits so that a large `first` cannot wrap round to a valid one.
    for (int32_t k = 0; k < kSchkModelsPerRequest && k < given && sums && first < uint32_t(count) &&
                        uint64_t{first} + uint32_t(k) < uint64_t(count);
         ++k) {
        const uint32_t mine = sums[first + uint32_t(k)], theirs = get_u32le(payload + 4 + 4 * k);
        if (mine == theirs) continue;
        schk_Punt(p, 32, mine, theirs, true, false);
        break;  // the first difference decides; the record is punted from here on
    }
    c->modelCheckTick = schk_Now();
}

int32_t server_CountAirborne(ServerPlayer* p) {
    if (!p) return 0;
    // The count is advanced before it is read, so each call changes it; this is not a plain
    // getter.
    server_CountAirStep(&p->air);
    return p->air.airSteps;
}

void server_ClearAirborne(ServerPlayer* p) {
    if (p) server_ClearAirSteps(&p->air);
}

void server_CheckPositions() {
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    for (ServerPlayer* p = t->inUse.first; p;) {
        // Taken first, because dropping a punted player removes its record from the list being
        // walked.
        ServerPlayer* next = p->next;
        ServerCheckRecord* c = server_CheckRecord(p);
        if (!c || p->punted) {
            if (c) schk_DropPunted(p);
            p = next;
            continue;
        }
        if (p->state != SPS_IN_GAME) {
            // Repeated every frame until the player is in the game, so its checks start from an
            // empty history and a full countdown.
            if (server_IsNetworked()) server_ResetPlayerChecks(p, 0);
            p = next;
            continue;
        }
        if (server_GameState == 2 || server_GetStartDelay() > 0) {
            // Waiting time is not counted as silence. Spawn protection does not run down in this
            // branch either.
            c->positionTick = schk_Now();
        } else if (p->person && p->person->spawn_protection > 0) {
            if (server_IsNetworked()) --p->person->spawn_protection;
            else p->person->spawn_protection = 0;
        }
        if (server_IsNetworked() && uint32_t(server_State.frameCount - p->entryFrame) >= kSchkSilentFrames)
            schk_Timing(p, c);
        if (p->inUse && c->markCountdown <= 0) {
            server_SendHudMarks(p->slot);
            // The send frame sets 31, the next 31 frames count it down to 0, and the 32nd sends
            // again; the four phases take 128 frames.
            c->markCountdown = 31;
            c->markPhase = (c->markPhase + 1) % 4;
        } else if (p->inUse) {
            --c->markCountdown;
        }
        // A player punted by the timing checks above leaves in the same pass.
        if (p->punted) schk_DropPunted(p);
        p = next;
    }
}
