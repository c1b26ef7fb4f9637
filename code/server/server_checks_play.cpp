// The checks of a player's play: its clock (a probe it must echo), the check keys it mixes into
// its table answers, its movement speed and floating, its kill counts and how long it carries a
// flag.
#include "engine/math.h"
#include "net/msg.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_gamestate.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/services.h"

#include <cstdlib>
#include <cstring>

namespace {

// Tests players against limits and hands out the values their answers are checked with. The entry
// points do not call one another; their state stays in the player's records: the running probe,
// the keys, the last movement sample and the carry count, which the HUD marks also read. The
// movement check compares each sample with the one before and stores the new one last, so it
// depends on repeated calls. Breaking a limit ends in a punt, except for the carry limit, which
// drops the flag and sets the carrier's hit points to -1.
constexpr int32_t kSplayCarryLimit = 600;  // seconds a flag may be carried
constexpr int32_t kSplayAirborneLimit = 186;
// In 1/65536 units, so about 0.98 of a unit.
constexpr int32_t kSplayFloatRise = 64225;
constexpr int32_t kSplaySpeedLimit = 49153;  // three quarters of a unit per frame
// The fourteenth fast sample without a slow one between them trips the check.
constexpr int32_t kSplayFastSamples = 13;

// True also guarantees a non-null person, which the callers then use without a test.
bool splay_Alive(const ServerPlayer* p) {
    return p->person && p->person->hit_points > 0 && !(p->person->flags & DCB_DESTROYED);
}

// Sends to one player through the recipient filter (send flags and lifetime as given).
void splay_SendTo(ServerPlayer* p, int32_t type, int32_t flags, int32_t lifetime, const uint8_t* b, int32_t n) {
    server_SetRecipients(SRF_TARGET);
    server_SendBuffer()->target = p;
    server_Broadcast(type, flags, lifetime, b, n);
}

void splay_Kill(ServerPlayer* p, int32_t code, uint32_t a, uint32_t b) {
    server_PuntPlayer(p->slot, code, a, b);
    // The person is looked up again after the punt, and hit points already at or below 0 are kept.
    if (p->person && p->person->hit_points > 0) p->person->hit_points = 0;
    sys_CallEventHook(p->eventHook, code, 0);
}

int32_t splay_GameType() { return server_State.settings.gameType; }

// The person's movement mode from its flag word: bits 19 and 20 the speed (0 standing still), read
// as 1 (walking) while prone. Standing still is never judged for speed.
int32_t splay_MovementMode(const DCB* d) {
    const int32_t speed = static_cast<int32_t>((d->person_flags >> 19) & 3u);
    return speed != 0 && (d->person_flags & 0x20u) ? 1 : speed;
}

}  // namespace

void server_StartClockProbe(ServerPlayer* p) {
    if (!p || !server_IsHost()) return;
    // clockProbe: 0 running id, 1 unanswered count, 2 test start, 3 probe start, 7 the last id.
    uint32_t* c = p->clockProbe;
    const uint32_t now = msg_Now();
    if (c[2] == 0) c[2] = now;
    // While an id is running, a repeated call sends the same id again and keeps its start time.
    if (c[0] == 0) {
        // Id 0 means no probe is running, so the counter skips it when it wraps.
        if (++c[7] == 0) c[7] = 1;
        c[0] = c[7];
        c[3] = now;
    }
    uint8_t b[4];
    put_u32le(b, c[0]);
    server_SendTo(p, WIRE_TIME_PROBE, -1, b, 4);
}

void server_SendCheckKeys() {
    ServerPlayerTable* t = server_State.table;
    // Calls alternate: one sends the first key, the next only draws a missing second key and sends
    // nothing.
    srvchk_State.keyToggle ^= 1;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next) {
        if (p->state != SPS_IN_GAME || p->hostOwn || !splay_Alive(p)) continue;
        if (srvchk_State.keyToggle) {
            while (p->checkKeys[0] == 0) p->checkKeys[0] = math_Rand1() & 0xFFFFu;
            uint8_t b[3] = {255};
            // The low byte goes first: key 0x1234 is sent as 255, 0x34, 0x12.
            put_u16le(b + 1, static_cast<uint16_t>(p->checkKeys[0]));
            splay_SendTo(p, WIRE_WEAPON_CHECK, 0, 0, b, 3);
        } else if (p->person->weapon_index >= 0 && p->checkKeys[1] == 0) {
            while (p->checkKeys[1] == 0) p->checkKeys[1] = math_Rand1();
        }
    }
}

void server_CheckCarryAndKills() {
    ServerPlayerTable* t = server_State.table;
    if (!server_IsNetworked() || !t) return;
    const int32_t type = splay_GameType();
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) {
        if (p->state != SPS_IN_GAME || !p->person) continue;
        ServerCheckRecord* c = server_CheckRecord(p);
        if (c && type >= 7 && type <= 9) {
            const DCB* carried = p->person->carried;
            // The count rises by one per call and falls to 0 as soon as no flag is carried, so
            // only an unbroken carry reaches the limit.
            c->carryCount = carried && world_IsFlagItem(carried) ? c->carryCount + 1 : 0;
            if (c->carryCount >= kSplayCarryLimit) {
                c->carryCount = 0;
                // Taken before the drop, so the item can still be synced if the drop clears the
                // carrier's pointer.
                DCB* item = p->person->carried;
                dcb_Drop(p->person);
                if (item) dcb_SyncPosition(item);
                p->person->hit_points = -1;
            }
        }
        // The carry limit above applies to the host's player and robots too; only the tests below
        // spare them.
        if (p->hostOwn || p->robot || p->punted) continue;
        const int32_t limit = srvchk_State.killLimit;
        const char* word = nullptr;
        // A negative limit turns this test off. With a limit of 50, a count of 50 passes and 51
        // does not.
        if (limit >= 0 && limit < p->stats.word(2)) word = "#FK>x";
        else if (p->stats.word(1) >= 10) word = "#S>9";
        if (!word) continue;
        server_LogPunt(p, word, "");
        server_PuntPlayer(p->slot, 6, static_cast<uint32_t>(p->stats.word(2)), static_cast<uint32_t>(p->stats.word(1)));
        server_KickPlayer(p->slot);
    }
}

void server_CheckMovementSpeed(ServerPlayer* p) {
    if (!p || p->state != SPS_IN_GAME || !server_IsNetworked() || !splay_Alive(p) || p->punted) return;
    // Returning here leaves the old sample whole, so the next speed is averaged over the entire
    // gap.
    if (server_State.frameCount < 240 || server_GetStartDelay() > 0 || server_GameState == 2) return;
    DCB* d = p->person;
    ServerMovementCheck& m = p->movement;
    ServerCheckRecord* c = server_CheckRecord(p);
    const int32_t start = m.position[2];
    // Long airborne and no more than the allowed rise above the last sampled height. The sum is
    // 64-bit so that it cannot overflow.
    if (p->air.airSteps >= kSplayAirborneLimit && int64_t{start} + kSplayFloatRise >= d->pos[2]) {
        server_LogPunt(p, "FALL", "");
        splay_Kill(p, 22, static_cast<uint32_t>(start), static_cast<uint32_t>(d->pos[2]));
        (void)c;
    } else if (server_State.secondTimer == 0 && splay_MovementMode(d) != 0 && m.resetMarker == 0 && !d->seat_link &&
               !d->parent.get()) {
        int32_t frames = server_State.frameCount - m.frame;
        // Keeps the division below from dividing by zero when two calls fall in one frame.
        if (frames < 1) frames = 1;
        const auto whole = [](int64_t v) {
            // Drops the fraction, so 1.9 units count as 1, and caps each axis so that two of them
            // still add up within 32 bits.
            return static_cast<int32_t>(std::llabs(v) > INT32_MAX / 2 ? INT32_MAX / 2 : std::llabs(v)) & ~0xFFFF;
        };
        const int32_t dist =
            math_FastDistance(whole(int64_t{d->pos[0]} - m.position[0]), whole(int64_t{d->pos[1]} - m.position[1]), 0);
        const int32_t speed = dist / frames;
        // A distance of 24 units in 32 frames gives 49152 and is slow; 25 units give 51200 and is
        // fast. Samples that are not judged leave the count as it is.
        if (speed < kSplaySpeedLimit) {
            m.fastCount = 0;
        } else if (++m.fastCount > kSplayFastSamples) {
            server_LogPunt(p, "FAST", "");
            splay_Kill(p, 19, static_cast<uint32_t>(speed), static_cast<uint32_t>(frames));
        }
    }
    // Stored whether or not the sample was judged, so a skipped stretch is not charged to the next
    // one.
    std::memcpy(m.position, d->pos, sizeof m.position);
    m.orientation[0] = d->yaw;
    m.orientation[1] = d->pitch;
    m.orientation[2] = d->roll;
    m.frame = server_State.frameCount;
    // A marker of 1 skips the speed test for one sample; 2 stays and keeps it off until it is
    // changed elsewhere.
    if (m.resetMarker != 2) m.resetMarker = 0;
}
