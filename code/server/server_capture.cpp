// Object capture on the host. Messages: 0x4d {u16 object index; byte side} and 0x50 (packed by
// server_PackCaptureProgress), both to the in-game players, send flags 1, reliable; the spawn-point
// notices go out as message 0x19 (server_SendNotice).
#include "server/server_capture.h"

#include <cstdlib>

#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_handlers.h"
#include "server/server_kill.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"

// Claims are requests waiting for the next server_ProcessCaptures; captures are the timed runs
// that last over several passes. The entries only point to objects and persons, while the two
// arrays belong to this state and are freed by server_ResetCaptures.
CaptureState capture_State;

namespace {

constexpr int32_t kCaptureSideMessage = WIRE_SIDE_RECHECK;
constexpr int32_t kCaptureProgressMessage = WIRE_CAPTURE;
constexpr int32_t kCaptureReliable = -1;

bool capture_FreeForAll(int32_t gameType) { return gametype_IsFreeForAll(gameType); }

// The index used in the messages is the person index less one, and -1 stands for no object.
int32_t capture_Index(const DCB* o) { return o ? dcb_PersonIndex(o) - 1 : -1; }

bool capture_IsSpawnPoint(const DCB* o) { return o && o->def && (o->def->attributes & ITEMATTR_SPAWNPOINT); }

// The in-use player whose person this is, or null.
ServerPlayer* capture_PlayerOf(const DCB* person) {
    if (!person || !(person->flags & DCB_PLAYER_SLOT)) return nullptr;
    ServerPlayer* p = server_FindPlayerByDcb(person);
    return p && p->inUse ? p : nullptr;
}

template <typename T>
bool capture_Grow(T*& array, int32_t& capacity, int32_t count, int32_t growth) {
    // Adds a single step of growth, so growth must be positive. If realloc fails, the old array
    // and capacity stay valid because they are replaced only afterwards. Entries are moved as raw
    // bytes, and pointers into the array do not survive a growth.
    if (count < capacity) return true;
    const int64_t wanted = int64_t(capacity) + growth;
    void* grown = std::realloc(array, static_cast<size_t>(wanted) * sizeof(T));
    if (!grown) return false;
    array = static_cast<T*>(grown);
    capacity = static_cast<int32_t>(wanted);
    return true;
}

void capture_SendProgress(DCB* o, int32_t side, int32_t capturing, int32_t done, int32_t needed) {
    uint8_t b[8];
    const int n = server_PackCaptureProgress(b, sizeof b, capture_Index(o), side, capturing, done, needed);
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(kCaptureProgressMessage, 1, kCaptureReliable, b, n);
}

// Closes the gaps in place and keeps the order of the rest, which matters because
// capture_TakeClaim works from the front.
void capture_DropClaimsFor(const DCB* o) {
    CaptureState& s = capture_State;
    int32_t kept = 0;
    for (int32_t i = 0; i < s.claimCount; ++i)
        if (s.claims[i].object != o) s.claims[kept++] = s.claims[i];
    s.claimCount = kept;
}

void capture_DropCapturesOf(const DCB* o) {
    CaptureState& s = capture_State;
    int32_t kept = 0;
    for (int32_t i = 0; i < s.captureCount; ++i)
        if (s.captures[i].object != o) s.captures[kept++] = s.captures[i];
    s.captureCount = kept;
}

const CaptureClaim* capture_FindClaim(const DCB* o, auto matches) {
    for (int32_t i = 0; i < capture_State.claimCount; ++i)
        if (capture_State.claims[i].object == o && matches(capture_State.claims[i].side))
            return &capture_State.claims[i];
    return nullptr;
}

CaptureRun* capture_FindRun(const DCB* o) {
    for (int32_t i = 0; i < capture_State.captureCount; ++i)
        if (capture_State.captures[i].object == o) return &capture_State.captures[i];
    return nullptr;
}

void capture_Complete(DCB* o, int32_t side, DCB* person) {
    // The side is set first because the two calls after it read it from the object: a side other
    // than 0 scores as a takeover, and the notice is chosen by the new side.
    server_SetObjectSide(o, side, person);
    server_ScoreCapture(o, person);
    server_SendCaptureDone(o, person);
}

// One pass over the running captures: a claim by another side turns a capture, else it advances.
void capture_AdvanceRuns() {
    CaptureState& s = capture_State;
    // The loop header has no increment because finishing a capture removes its entry and moves the
    // next one into place i.
    for (int32_t i = 0; i < s.captureCount;) {
        // A copy, so the side and person are still at hand after the array is changed below.
        CaptureRun c = s.captures[i];
        DCB* o = c.object;
        // The run restarts at 0 for the other side and keeps its needed count. The claims are left
        // in place, so capture_TakeClaim handles them in the same server_ProcessCaptures and can
        // put the new claimant's person into the run.
        if (const CaptureClaim* other = capture_FindClaim(o, [&](int32_t side) { return side != c.side; })) {
            s.captures[i].side = other->side;
            s.captures[i].done = 0;
            capture_SendProgress(o, o->side, other->side, 0, 0);
            ++i;
            continue;
        }
        c.done = ++s.captures[i].done;
        capture_SendProgress(o, o->side, c.side, c.done, c.needed);
        // Only claims by the capturing side can be left here; dropping them keeps
        // capture_TakeClaim from scoring the same attempt again.
        capture_DropClaimsFor(o);
        // Progress is counted in passes: with needed at 3, the third advance completes the
        // capture.
        if (c.done < c.needed) {
            ++i;
            continue;
        }
        capture_Complete(o, c.side, c.person);
        capture_DropClaimsFor(o);
        capture_DropCapturesOf(o);  // the entry at i is gone: i stays
    }
}

// The first remaining claim, against the owner and against other claimants of its object.
void capture_TakeClaim() {
    // Each way out of this function drops all claims for the object, the first one included. The
    // loop in server_ProcessCaptures relies on that to come to an end.
    CaptureState& s = capture_State;
    const CaptureClaim claim = s.claims[0];
    DCB* o = claim.object;
    const int32_t owner = o->side;
    // A claim by the owner's side, even when it is the only one, cancels the others for this pass;
    // so do claims by two different sides.
    const bool defended = capture_FindClaim(o, [&](int32_t side) { return side == owner; }) != nullptr;
    const bool contested = capture_FindClaim(o, [&](int32_t side) { return side != claim.side; }) != nullptr;
    if (defended || contested) return capture_DropClaimsFor(o);
    // With no capture time the object changes hands at once. An owned object is first made neutral
    // and scored as an attempt, then given to the claimant and scored as a takeover; a neutral one
    // scores the takeover alone.
    if (s.captureSeconds <= 0) {
        if (owner != 0) {
            server_SetObjectSide(o, 0, claim.person);
            server_ScoreCapture(o, claim.person);
        }
        capture_Complete(o, claim.side, claim.person);
        return capture_DropClaimsFor(o);
    }
    // Neutral before scoring, because server_ScoreCapture takes side 0 to mean an attempt.
    if (owner != 0) server_SetObjectSide(o, 0, claim.person);
    server_ScoreCapture(o, claim.person);
    CaptureRun* run = capture_FindRun(o);
    bool tell = true;
    if (run) {
        // A repeated claim by the same person continues the run without announcing it again.
        tell = run->person != claim.person;
        run->person = claim.person;
    } else if (capture_Grow(s.captures, s.captureCapacity, s.captureCount, s.captureGrowth)) {
        run = &s.captures[s.captureCount++];
        *run = CaptureRun{o, claim.side, 0, s.captureSeconds, claim.person};
    } else {
        tell = false;
    }
    if (tell && run) {
        // Sends the owner saved at the top, since the object's own side is already 0 by now.
        capture_SendProgress(o, owner, claim.side, run->done, run->needed);
        server_SendCaptureStarted(o, claim.side, run->person);
    }
    capture_DropClaimsFor(o);
}

}  // namespace

void server_ClaimObject(DCB* object, int32_t side, DCB* person) {
    if (!object || !server_IsHost() || capture_FreeForAll(server_GameInfo.gameType)) return;
    CaptureState& s = capture_State;
    // One claim for each object and side is enough, so the first person to claim for a side is the
    // one recorded.
    if (capture_FindClaim(object, [&](int32_t k) { return k == side; })) return;
    if (!capture_Grow(s.claims, s.claimCapacity, s.claimCount, s.claimGrowth)) return;
    s.claims[s.claimCount++] = CaptureClaim{object, side, person};
}

void server_ProcessCaptures() {
    // Running captures go first so that they see rival claims before those are consumed. It also
    // means a run started in this pass first advances in the next: with 3 seconds set, a claim
    // taken in pass 1 completes in pass 4.
    capture_AdvanceRuns();
    while (capture_State.claimCount > 0) capture_TakeClaim();
}

void server_SetObjectSide(DCB* o, int32_t side, DCB* person) {
    (void)person;
    // An unchanged side returns here, so nothing is sent twice.
    if (!o || !server_IsHost() || o->side == side) return;
    o->side = static_cast<uint8_t>(side);
    if (ServerPlayer* p = capture_PlayerOf(o)) p->team = static_cast<uint8_t>(side);
    const int32_t index = capture_Index(o);
    if (server_IsNetworked()) {
        uint8_t b[3];
        put_u16le(b, static_cast<uint16_t>(index));
        b[2] = static_cast<uint8_t>(side);
        server_SetRecipients(SRF_IN_GAME);
        server_Broadcast(kCaptureSideMessage, 1, kCaptureReliable, b, 3);
    }
    // The id query answers the object's new side.
    ServerIdEntry* freeEntry = nullptr;
    // An entry for this index is updated in place; otherwise the first free one seen on the way is
    // filled. When the list is full, nothing is added.
    for (ServerIdEntry& e : srvmsg_State.idList) {
        if (e.used && e.person == index) return void(e.team = static_cast<uint8_t>(side));
        if (!e.used && !freeEntry) freeEntry = &e;
    }
    if (freeEntry)
        *freeEntry = ServerIdEntry{static_cast<uint16_t>(o->mission_id), static_cast<uint16_t>(index),
                                   static_cast<uint8_t>(side), 1};
}

void server_ScoreCapture(DCB* o, DCB* person) {
    if (!o || !server_IsNetworked() || capture_FreeForAll(server_GameInfo.gameType) || !capture_PlayerOf(person))
        return;
    // The event follows the object's side at the time of the call, so callers must set the side
    // first.
    score_Event(server_GameInfo.gameType, person, o->side != 0 ? SCORE_EV_PSP_TAKEOVER : SCORE_EV_PSP_ATTEMPT, o);
}

void server_SendCaptureStarted(DCB* o, int32_t side, DCB* person) {
    if (!capture_IsSpawnPoint(o) || (side != 1 && side != 2)) return;
    // The notice number carries the side, and 255 stands for no person.
    server_SendNotice(side == 1 ? 41 : 42, person ? capture_Index(person) : 255, 0, 0, 0);
}

void server_SendCaptureDone(DCB* o, DCB* person) {
    if (!capture_IsSpawnPoint(o) || (o->side != 1 && o->side != 2)) return;
    server_SendNotice(o->side == 1 ? 43 : 44, person ? capture_Index(person) : 255, 0, 0, 0);
}

void server_ResetCaptures() {
    std::free(capture_State.claims);
    std::free(capture_State.captures);
    // The capture time is a setting and outlives the reset. Everything else returns to its
    // defaults, which also drops the freed pointers.
    const int32_t seconds = capture_State.captureSeconds;
    capture_State = CaptureState{};
    capture_State.captureSeconds = seconds;
}
