// Guided missiles, rockets, artillery holders and flares, with the guided classes' round events.
//
// Round-event payloads (after the 5-byte head of the round event; little-endian):
//   code 4 done          built: u8 0
//   code 5 lock lost     built: u8 0
//   code 6 locked        u32 the target's object index (whole object block, 0-based)
//   code 7 phase         u32 phase, s32 aim x, y, z
//   code 8 decoyed       s32 aim x, y, z
//   code 9 start/alive   nothing from the server; a client sends its stored aim point (3 x s32)
#include "weapons/ord_missile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "engine/math.h"
#include "engine/mission_clock.h"
#include "hud/incoming.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/objnet_cursor.h"
#include "weapons/ord.h"
#include "weapons/round.h"
#include "weapons/round_event.h"
#include "weapons/wpnstate.h"
#include "world/bearing.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/scan.h"

namespace {

// Steers guided rounds, drops artillery shells and moves flares, one think call per tick. A think
// function copies the round's state, picks an aim point, takes the bearing to it and lets
// ord_Steer turn the round and rebuild its velocity. The target pointer and the round's flags live
// outside that copy and change at once, while the copy must be written back before a round event
// whose payload reads it. In a networked game the host decides on locks, decoys and endings, and
// ord_MissileState carries them to the clients.
constexpr int32_t kDefaultTurn = 6734910;  // about 35 degrees a second
// Above this error a round counts as still turning, which holds back its next target scan.
constexpr int64_t kTurning = 23860928;     // 2 degrees
constexpr int64_t kMiss = 0x3FFFFFC0;      // just under 90 degrees
constexpr int64_t kPassed = 1193046400;    // 100 degrees
constexpr int32_t kHit = 0x8000;           // 0.5 unit
// Ticks the lofted missile flies straight before it takes its target.
constexpr int32_t kStartTicks = 6;
constexpr int32_t kApproachMin = 300 << 16, kApproachMax = 1000 << 16;
constexpr int32_t kDown = static_cast<int32_t>(0xC0000040u);
constexpr int32_t kShellHeight = 700 << 16;
constexpr int32_t kShellSpread = 50 << 16;  // x (r & 0x1FFFF): up to 100 units
constexpr int32_t kFlareDrag = 62914;       // x 0.96
constexpr int32_t kFlareEject = 31211, kFlareLift = 6689, kFlarePush = 1336;
constexpr int32_t kFlareBounces = 7;
constexpr int32_t kDecoyLife = 10;
constexpr int32_t kWarningTicks = 31;
constexpr int32_t kEventFlags = 0x4 | 0x8;  // in-game players other than the host

// {threshold, climb} of the lofted approach phases 0-4 (16.16).
constexpr int32_t kPhaseThreshold[5] = {0x10000, 0x8CCC, 0x8000, 0x4CCC, 0x2666};
// Both tables are fractions of the approach distance. For an approach of 600 units phase 1 aims
// 300 above the target until 330 remain, phase 2 aims 240 above until 300, and phase 3 aims 90
// above until 180.
constexpr int32_t kPhaseClimb[5] = {0x9999, 0x8000, 0x6666, 0x2666, 0};

// Shared by all launchers, so the alternation runs over the flares of everybody together.
uint32_t g_flareSide = 0;  // alternates the side of consecutive ejected flares

bool networkedHost() { return server_IsNetworked() && server_IsHost(); }
// Widened to 64 bits because the negative of the lowest 32-bit angle, a half turn, does not fit in
// 32.
int64_t absAngle(int32_t a) { return a < 0 ? -int64_t(a) : int64_t(a); }

// Null for a missing round or an index outside the ammunition table. The guided and flare thinks
// take null as nothing to do.
const AmmoDef* missileAmmo(const Round* r) {
    return r && r->ammoIndex >= 0 && r->ammoIndex < ammodef_Count() ? ammodef_Get(r->ammoIndex) : nullptr;
}

// Turns units per second into 16.16 units per tick at 62 ticks a second: a velocity of 310 gives
// 327680, or 5 units a tick.
int32_t baseSpeed(const AmmoDef* a) { return a ? static_cast<int32_t>(int64_t(a->velocity) * 65536 / 62) : 0; }

// Does nothing off a networked host, so callers need no test of their own. For codes whose payload
// holds state, store the state first.
void sendEvent(Round* r, int32_t code) {
    if (!networkedHost() || !r) return;
    events_RoundEvent(r, code, kRoundEventType, 1, ord_MissileEventLifetime(code), kEventFlags);
}

// The done mark is set in the caller's copy only and needs ord_SetMissile afterwards, while the
// end flag reaches the round at once.
void endNow(Round* r, MissileState& s) {
    s.flags |= kMissileDone;
    r->ammoFlags |= kRoundEndNow;
}

void setTarget(DCB* o, DCB* target) { o->class_state.refs[CLASSREF_32] = target; }

// The launcher's designation through its class query (code 0 at launch, 5 the current one).
DCB* designation(DCB* launcher, int32_t code, int32_t aim[6]) {
    // Without a launcher or a query the result is null and the aim words keep their old values.
    DCB* target = nullptr;
    if (launcher && launcher->def && launcher->def->query) launcher->def->query(launcher, code, aim, &target);
    return target;
}

void bearingOf(int32_t b[BEARING_WORDS], const DCB* o, const int32_t point[3]) {
    FixMatrix m{};
    // Roll is left out so the errors come in plain yaw and pitch, the two angles ord_Steer adds
    // to.
    const PosRecord at{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, 0};
    math_MatrixFromPosition(&m, &at);
    ord_TargetBearing(b, &m, point);
}

// Replaces only the position. The three angle words behind it stay.
void aimAtObject(MissileState& s, DCB* target) {
    FixVec p{};
    dcb_GetAimPoint(&p, target);
    s.aim[0] = p.x, s.aim[1] = p.y, s.aim[2] = p.z;
}

// A round's artillery words in its class-state area.
void storeArtillery(DCB* o, const ArtilleryState& a) { std::memcpy(o->class_state.raw, &a, sizeof a); }

// The holder's generator on its pitch word.
uint32_t nextRandom(uint32_t x) { return (std::rotl(x + std::rotl(x, 11), 4)) ^ 1u; }

}  // namespace

// Returns a copy, zeroed for a null object. Changes reach the round only through ord_SetMissile.
MissileState ord_GetMissile(const DCB* o) {
    MissileState s{};
    if (o) std::memcpy(&s, o->class_state.raw, sizeof s);
    return s;
}
void ord_SetMissile(DCB* o, const MissileState& s) {
    if (o) std::memcpy(o->class_state.raw, &s, sizeof s);
}
DCB* ord_MissileTarget(const DCB* o) { return o ? o->class_state.refs[CLASSREF_32] : nullptr; }
// Reads the same bytes as ord_GetMissile in another layout, so it fits only an artillery holder.
ArtilleryState ord_GetArtillery(const DCB* o) {
    ArtilleryState a{};
    if (o) std::memcpy(&a, o->class_state.raw, sizeof a);
    return a;
}
static_assert(sizeof(MissileState) <= sizeof(DcbClassState::raw) &&
              sizeof(ArtilleryState) <= sizeof(DcbClassState::raw));

// Writes the lead alone, not the point to aim at: the target's movement per tick times the flight
// ticks. With 300 units to go at 5 units a tick that is 60 ticks, so the target's velocity is
// multiplied by 60.
void ord_AimVector(int32_t out[3], const int32_t target[3], const int32_t v[3], const int32_t from[3],
                   const AmmoDef* ammo) {
    const int64_t s = ammo ? (int64_t(ammo->velocity) << 16) / 62 : 0;
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        // Differences in 1/256 units square to whole square units after the shift: 300 units is
        // 76800, and its square shifted gives 90000. This keeps the sum small, and the distance
        // comes out in whole units.
        const int64_t d = (int64_t(target[k]) - from[k]) >> 8;
        sum += (d * d) >> 16;
    }
    const int64_t dist = std::llround(std::sqrt(double(sum))) << 16;
    // A round that does not move (no definition, velocity 0) gives no lead.
    const int64_t n = s > 0 ? ((dist << 16) / s) >> 16 : 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t lead = int64_t(v[k]) * n;
        // A long flight against a fast target can pass the 32-bit range, so the lead is capped
        // instead of wrapping.
        out[k] = static_cast<int32_t>(lead > INT32_MAX ? INT32_MAX : lead < INT32_MIN ? INT32_MIN : lead);
    }
}

// Takes the pitch error first and the yaw error second, and turns by at most the ammunition's rate
// per tick. The velocity is then rebuilt along the new heading, so whatever direction the round
// had before is lost and only the given speed counts.
void ord_Steer(DCB* o, const int32_t offsets[2], int32_t speed) {
    if (!o) return;
    const Round* r = round_FromObject(o);
    const AmmoDef* a = missileAmmo(r);
    // The default limits stay for a round without a definition, for ammunition index 0, and for
    // each rate that is not positive.
    int64_t lp = kDefaultTurn, lh = kDefaultTurn;
    if (a && r->ammoIndex != 0) {
        if (a->maxPitchTurnRate > 0) lp = a->maxPitchTurnRate;
        if (a->maxYawTurnRate > 0) lh = a->maxYawTurnRate;
    }
    const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(offsets[0], -lp, lp));
    const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(offsets[1], -lh, lh));
    // Added as unsigned so an angle passing the half turn wraps round instead of overflowing.
    o->yaw = static_cast<int32_t>(static_cast<uint32_t>(o->yaw) + static_cast<uint32_t>(h));
    o->pitch = static_cast<int32_t>(static_cast<uint32_t>(o->pitch) + static_cast<uint32_t>(p));
    int32_t sh, ch, sp, cp;
    math_SinCos(static_cast<uint32_t>(o->yaw), &sh, &ch);
    math_SinCos(static_cast<uint32_t>(o->pitch), &sp, &cp);
    // Sine and cosine carry 22 fraction bits, hence a shift after each product. The cosine of the
    // pitch shortens the horizontal part as the round climbs or dives.
    o->vel[0] = static_cast<int32_t>((int64_t(speed) * ch >> 22) * cp >> 22);
    o->vel[1] = static_cast<int32_t>((int64_t(speed) * sh >> 22) * cp >> 22);
    o->vel[2] = static_cast<int32_t>(int64_t(speed) * sp >> 22);
}

// Looks from the round's own pose with the heat range and cone of its ammunition, on the shooter's
// side or on the round's own if the shooter is gone. The result may be a flare, which the caller
// has to tell apart.
DCB* ord_ScanForTarget(DCB* o) {
    const Round* r = round_FromObject(o);
    const AmmoDef* a = missileAmmo(r);
    if (!o || !a) return nullptr;
    const int32_t pose[6] = {o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    TargetScan scan{};
    scan.pose = pose;
    scan.scanner = o;
    scan.flags = kScanFilter;
    scan.type = server_IsNetworked() ? 11 : 6;
    scan.heatRange = static_cast<int32_t>(int64_t(a->heatDetectRange) << 16);
    scan.heatCone = static_cast<uint32_t>(a->boresightMaxAngle);
    scan.side = (r->shooter ? r->shooter : o)->side;
    return query_ScanTargets(&scan, nullptr, 0);
}

// The countdown in retarget decides when to scan: positive counts down, 0 scans this tick and -1
// switches scanning off, which is how clients are kept from choosing targets.
void ord_StingerThink(DCB* o) {
    Round* r = round_FromObject(o);
    const AmmoDef* a = missileAmmo(r);
    if (!a) return;
    MissileState s = ord_GetMissile(o);
    if (s.flags & kMissileDone) return;
    if (s.retarget > 0) --s.retarget;
    if (networkedHost() && r->remainingAge == -1) sendEvent(r, 4);
    // The first ticks: the launcher's designation.
    if (r->initialAge - r->remainingAge <= 1) {
        if (!(s.flags & kMissileStarted)) {
            s.flags |= kMissileStarted;
            DCB* target = designation(r->shooter, 0, s.aim);
            setTarget(o, target);
            if (target) {
                s.flags |= kMissileLocked;
                s.retarget = server_IsHost() ? kRetargetTicks : -1;
            } else {
                // Without a target a networked host starts with scanning off. A turn of more than
                // 2 degrees towards a designated point starts the countdown again further down.
                s.retarget = server_IsNetworked() ? -1 : kRetargetTicks;
            }
        }
        ord_SetMissile(o, s);
        return;
    }
    DCB* target = ord_MissileTarget(o);
    if (server_IsHost()) {
        // A dead target is dropped and the countdown set to 0, so the scan below looks for another
        // in the same tick.
        if ((s.flags & kMissileLocked) && target && target->hit_points <= 0) {
            s.flags &= ~kMissileLocked;
            s.retarget = 0;
            setTarget(o, target = nullptr);
            ord_SetMissile(o, s);
            sendEvent(r, 5);
        }
        if (s.retarget == 0) {
            // Reset before the scan, so an empty result waits a full interval and keeps the
            // present target.
            s.retarget = kRetargetTicks;
            DCB* found = ord_ScanForTarget(o);
            // A flare takes the lock away and leaves only its position as a fixed aim point. The
            // round flies to where the flare was at the scan, not after it as it falls.
            if (found && round_IsFlare(found)) {
                std::memcpy(s.aim, found->pos, sizeof found->pos);
                s.aim[3] = found->yaw, s.aim[4] = found->pitch, s.aim[5] = found->roll;
                setTarget(o, target = nullptr);
                s.flags &= ~kMissileLocked;
                ord_SetMissile(o, s);
                sendEvent(r, 8);
            } else if (found) {
                setTarget(o, target = found);
                s.flags |= kMissileLocked;
                ord_SetMissile(o, s);
                sendEvent(r, 6);
            }
        }
    } else if ((s.flags & kMissileLocked) && target && target->hit_points <= 0) {
        s.flags &= ~kMissileLocked;
        s.retarget = -1;
        setTarget(o, target = nullptr);
    }
    // Covers a target reference that has become null by other means. The round then goes on
    // towards its last aim point.
    if (!target) s.flags &= ~kMissileLocked;
    if (s.flags & kMissileLocked) {
        aimAtObject(s, target);
    } else if (s.aim[0] == 0 && s.aim[1] == 0 && s.aim[2] == 0) {
        ord_SetMissile(o, s);
        return;
    }
    int32_t b[BEARING_WORDS] = {};
    bearingOf(b, o, s.aim);
    const int32_t h = b[BEARING_YAW], p = b[BEARING_ELEVATION], range = b[BEARING_DISTANCE];
    if (server_IsHost()) {
        const int64_t off = std::max(absAngle(p), absAngle(h));
        // While the round still has to turn by more than 2 degrees the countdown is refilled, so
        // scans come only once it points steadily at its aim.
        if (off > kTurning) s.retarget = kRetargetTicks;
        // Must follow the refill above, since it sets the countdown to 0 for a scan on the next
        // tick. The target reference stays, but without the flag the aim point is no longer
        // refreshed.
        if ((s.flags & kMissileLocked) && off > 8 * int64_t(a->boresightMaxAngle)) {
            s.flags &= ~kMissileLocked;
            s.retarget = 0;
            ord_SetMissile(o, s);
            sendEvent(r, 5);
        }
        // The aim point lies abeam or behind, so the round has passed it and ends here.
        if (off > kMiss) {
            endNow(r, s);
            ord_SetMissile(o, s);
            sendEvent(r, 4);
            return;
        }
        s.previousRange = range;
        if (range < kHit) {
            endNow(r, s);
            ord_SetMissile(o, s);
            sendEvent(r, 4);
            return;
        }
    }
    ord_SetMissile(o, s);
    // Runs on whichever machine has the target as its local person, and sets the warning again at
    // each steered tick.
    if (target && target == localperson_State.object) {
        hud_MissileWarning = kWarningTicks;
        hud_NoteIncomingMissile(o, o->pos);
    }
    const int32_t offsets[2] = {p, h};
    ord_Steer(o, offsets, baseSpeed(a));
}

// Flies a lofted path in phases: straight out, two climbs over a stored point, a lower approach
// over the current designation, then straight at it. A lost launcher ends guidance for good, while
// one not moving as a gunship only leaves the round unsteered for that tick.
void ord_HellfireThink(DCB* o) {
    Round* r = round_FromObject(o);
    const AmmoDef* a = missileAmmo(r);
    if (!a) return;
    MissileState s = ord_GetMissile(o);
    DCB* launcher = r->shooter;
    if (!launcher) s.flags |= kMissileDone;
    if ((s.flags & kMissileDone) || !launcher || launcher->think != gunship_Move) {
        ord_SetMissile(o, s);
        return;
    }
    int32_t b[BEARING_WORDS] = {};
    bool steered = false;
    // Sets the aim above the given point by a fraction of the approach distance and takes the
    // bearing to it. ratioBelow reads that bearing, so this has to run first.
    auto climbTo = [&](const int32_t from[3], int32_t climb) {
        int32_t point[3] = {from[0], from[1], static_cast<int32_t>(from[2] + ((int64_t(s.approach) * climb) >> 16))};
        std::memcpy(s.aim, point, sizeof point);
        bearingOf(b, o, point);
        steered = true;
    };
    auto ratioBelow = [&](int32_t threshold) {
        // An approach of 0 gives false, which also avoids a division by zero.
        return s.approach > 0 && (int64_t(b[BEARING_HORIZONTAL]) << 16) / s.approach < threshold;
    };
    if (s.phase == 0) {
        // In phase 0 this word counts up the straight ticks after launch and has nothing to do
        // with scanning.
        if (s.retarget < kStartTicks) {
            ++s.retarget;
        } else {
            if (!(s.flags & kMissileStarted)) {
                // The launcher's locked target comes first; without one its designated point is
                // used, and no lock is set.
                DCB* locked = launcher->person_ext ? launcher->person_ext->target : nullptr;
                if (locked) {
                    s.flags |= kMissileStarted | kMissileLocked;
                    setTarget(o, locked);
                    aimAtObject(s, locked);
                } else {
                    s.flags |= kMissileStarted;
                    setTarget(o, designation(launcher, 5, s.aim));
                }
                bearingOf(b, o, s.aim);
                // With no horizontal distance there is no approach to divide into phases, so the
                // round ends.
                if (b[BEARING_HORIZONTAL] == 0) {
                    endNow(r, s);
                    ord_SetMissile(o, s);
                    sendEvent(r, 4);
                    return;
                }
                // A target 100 units away counts as 300, a ratio of 0.33. Phases 1 and 2 then pass
                // in one tick each, and phase 3 lasts until less than 90 units remain.
                s.approach = std::clamp(b[BEARING_HORIZONTAL], kApproachMin, kApproachMax);
                // Phases 1 and 2 fly over this fixed copy, so moving the designation during the
                // climb does not bend the path.
                std::memcpy(s.stored, s.aim, sizeof s.stored);
            }
            ord_SetMissile(o, s);
            sendEvent(r, 9);
            s.flags |= kMissilePhaseChanged;
            // The phase 1 step below already runs in this same tick.
            s.phase = 1;
        }
    }
    if (s.phase == 1 || s.phase == 2) {
        climbTo(s.stored, kPhaseClimb[s.phase]);
        if (ratioBelow(kPhaseThreshold[s.phase])) {
            ++s.phase;
            s.flags |= kMissilePhaseChanged;
        }
    } else if (s.phase == 3) {
        int32_t now[6] = {};
        designation(launcher, 5, now);
        climbTo(now, kPhaseClimb[3]);
        if (ratioBelow(kPhaseThreshold[3])) {
            s.phase = 4;
            // Phase 4 also starts in this tick. The largest value keeps its receding test false
            // until a real distance has been recorded.
            s.previousRange = INT32_MAX;
            s.retarget = 0;
            s.flags |= kMissilePhaseChanged;
        }
    }
    // The flag gathers the changes of one tick, so passing from 0 through 1 to 2 sends a single
    // event with the last phase and aim point.
    if (s.flags & kMissilePhaseChanged) {
        s.flags &= ~kMissilePhaseChanged;
        ord_SetMissile(o, s);
        sendEvent(r, 7);
    }
    if (s.phase == 4) {
        int32_t now[6] = {};
        designation(launcher, 5, now);
        climbTo(now, 0);
        // Both conditions are needed: the point lies well behind and the distance is growing. A
        // sharp turn alone does not end the round.
        if (std::max(absAngle(b[BEARING_YAW]), absAngle(b[BEARING_ELEVATION])) > kPassed &&
            s.previousRange < b[BEARING_DISTANCE]) {
            endNow(r, s);
            ord_SetMissile(o, s);
            sendEvent(r, 4);
            return;
        }
    }
    if (steered) s.previousRange = b[BEARING_DISTANCE];
    ord_SetMissile(o, s);
    const int64_t base = baseSpeed(a);
    // Summed as doubles, since squares of 32-bit speeds do not fit in 32 bits.
    const int64_t length = std::llround(
        std::sqrt(double(o->vel[0]) * o->vel[0] + double(o->vel[1]) * o->vel[1] + double(o->vel[2]) * o->vel[2]));
    // Keeps the round's own speed within 3/8 and 3/2 of its nominal one: for 5 units a tick,
    // between 1.875 and 7.5.
    const int32_t speed = static_cast<int32_t>(std::clamp<int64_t>(length, base * 3 / 8, base * 3 / 2));
    // In an unsteered tick the errors are zero, so the heading stays but the velocity is still
    // laid along it.
    const int32_t offsets[2] = {steered ? b[BEARING_ELEVATION] : 0, steered ? b[BEARING_YAW] : 0};
    ord_Steer(o, offsets, speed);
    // Comes after ord_Steer, which overwrites the vertical speed. The next tick measures the
    // changed length, so the missile slows in a climb and gains in a dive.
    o->vel[2] -= kOrdGravity;
}

// Rockets are not steered. The first call only moves the phase to 1.
void ord_RocketThink(DCB* o) {
    MissileState s = ord_GetMissile(o);
    if (o && s.phase == 0) {
        s.phase = 1;
        ord_SetMissile(o, s);
    }
}

void ord_MissileSpawn(DCB* o) {
    if (!o) return;
    MissileState s = ord_GetMissile(o);
    s.flags = 0;
    ord_SetMissile(o, s);
}

void ord_StingerSpawn(DCB* o) {
    if (!o) return;
    MissileState s = ord_GetMissile(o);
    s.retarget = server_IsClient() ? -1 : kRetargetTicks;
    ord_SetMissile(o, s);
}

// The holder itself does not fly: it keeps the start tick, the number of shells left and the shell
// ammunition for ord_ArtilleryThink.
void ord_ArtillerySpawn(DCB* o) {
    if (!o) return;
    const AmmoDef* a = missileAmmo(round_FromObject(o));
    ArtilleryState s{};
    s.startTick = mission_tick;
    s.shellsLeft = kArtilleryShells;
    s.lifetime = a ? a->maxAge : 0;
    s.armDelay = a ? a->armAge : 0;
    storeArtillery(o, s);
    o->weapon_index = ammodef_FindByName("ARTYRND");
}

int32_t ord_MissileEvent(DCB* o, int32_t, int32_t) {
    // About 75 hours at 62 ticks a second, so in practice the event function is not called again.
    if (o) o->class_state.decide_steps = 0x1000000;
    return 0;
}

void ord_ArtilleryThink(DCB* o) {
    if (!o) return;
    // Cleared at each call so the holder stays in place.
    std::memset(o->vel, 0, sizeof o->vel);
    ArtilleryState s = ord_GetArtillery(o);
    if (s.startTick && s.shellsLeft > 0) {
        const int64_t e = int64_t(mission_tick) - s.startTick;
        // One shell is due per interval, at an offset of 0 to 31 ticks taken from the roll word.
        // Holders started together with different rolls therefore do not fire in step.
        if (e > s.armDelay && e % kArtilleryInterval == ((static_cast<uint32_t>(o->roll) >> 16) & 31)) {
            // The pitch word holds the generator's state, not a direction. The first number sets
            // the distance and the second the direction, and the second is kept as the start for
            // the next shell.
            const uint32_t r1 = nextRandom(static_cast<uint32_t>(o->pitch));
            const uint32_t r2 = nextRandom(r1);
            o->pitch = static_cast<int32_t>(r2);
            const int64_t d = (int64_t(r1 & 0x1FFFF) * kShellSpread) >> 16;
            int32_t sine = 0, cosine = 0;
            math_SinCosFast(static_cast<uint32_t>(o->yaw) - (r2 << 16), &sine, &cosine);
            PosRecord at{};
            at.x = static_cast<int32_t>(o->pos[0] + ((d * cosine) >> 22));
            at.y = static_cast<int32_t>(o->pos[1] + ((d * sine) >> 22));
            // Measured from the ground below the chosen point, so shells start equally high over
            // hills and valleys.
            at.z = trn_SampleCoarseMap(at.x, at.y) + kShellHeight;
            at.yaw = o->yaw;
            at.pitch = kDown;
            at.roll = o->roll;
            const Round* r = round_FromObject(o);
            wpn_LaunchAmmo(&at, r ? r->shooter : nullptr, o->weapon_index);
            --s.shellsLeft;
            storeArtillery(o, s);
        }
    }
    if (networkedHost()) sendEvent(round_FromObject(o), 9);
}

namespace {
// Both flares: the heat of the definition and the ground height kept in the previous height word.
void flareCommon(DCB* o, bool withLauncher) {
    if (withLauncher && o->def) o->heat_sig = o->def->heatsig;
    // A flare does not use its previous height, so the word holds the ground height for
    // ord_FlareThink.
    o->prev_pos[2] = trn_GetHeightSmooth(o->pos[0], o->pos[1]);
}
}  // namespace

void ord_AirFlareSpawn(DCB* o) {
    if (!o) return;
    const Round* r = round_FromObject(o);
    DCB* launcher = r ? r->shooter : nullptr;
    if (launcher) {
        const int32_t side = (g_flareSide++ & 1) ? -kFlareEject : kFlareEject;
        // The sideways and upward push is given in the launcher's frame and turned by its matrix,
        // so it follows the launcher's heading and bank.
        const FixVec eject{0, side, kFlareLift};
        FixVec v{};
        math_RotateFix(&launcher->matrix, &eject, &v);
        o->vel[0] = launcher->vel[0] + v.x;
        o->vel[1] = launcher->vel[1] + v.y;
    } else {
        o->vel[0] = o->vel[1] = 0;
        o->vel[2] = -kFlarePush;
    }
    flareCommon(o, launcher != nullptr);
}

// Takes over the launcher's whole velocity with a small upward push, or rises straight up with
// that push alone.
void ord_GroundFlareSpawn(DCB* o) {
    if (!o) return;
    const Round* r = round_FromObject(o);
    DCB* launcher = r ? r->shooter : nullptr;
    if (launcher) {
        std::memcpy(o->vel, launcher->vel, sizeof o->vel);
        o->vel[2] += kFlarePush;
    } else {
        o->vel[0] = o->vel[1] = 0;
        o->vel[2] = kFlarePush;
    }
    flareCommon(o, launcher != nullptr);
}

// Moves the flare itself, keeps its decoy going and lets its heat fade. The round expires when the
// decoy is gone, after too many bounces, or when it stops bouncing.
void ord_FlareThink(DCB* o) {
    Round* r = round_FromObject(o);
    const AmmoDef* a = missileAmmo(r);
    if (!a) return;
    // Drag acts on the horizontal speed only, which falls to about half in 17 ticks.
    o->vel[0] = static_cast<int32_t>((int64_t(o->vel[0]) * kFlareDrag) >> 16);
    o->vel[1] = static_cast<int32_t>((int64_t(o->vel[1]) * kFlareDrag) >> 16);
    o->vel[2] -= kOrdGravity;
    for (int k = 0; k < 3; ++k) o->pos[k] += o->vel[k];
    if (a->moveParticle > 0) {
        EffectSpawn spawn{};
        spawn.handle = a->moveParticle;
        spawn.owner = o;
        spawn.flags = 1;
        std::memcpy(spawn.pos, o->pos, sizeof spawn.pos);
        std::memcpy(spawn.dir, o->vel, sizeof spawn.dir);
        pfx_Spawn(&spawn, nullptr);
    }
    r->decoy = round_UpdateDecoy(o, r->decoy, kDecoyLife);
    // Loses about 1 percent a tick, and the division drops the fraction: 100 becomes 98, and 1
    // becomes 0.
    o->heat_sig = static_cast<int16_t>(int32_t(o->heat_sig) * 4055 / 4096);
    if (!r->decoy) r->remainingAge = -1;
    // The terrain is sampled only while the flare moves sideways; otherwise the kept height is
    // still right.
    if (o->vel[0] || o->vel[1]) o->prev_pos[2] = trn_GetHeightSmooth(o->pos[0], o->pos[1]);
    const int32_t ground = o->prev_pos[2];
    // Below the water level the ground test is skipped, so a flare that enters water sinks on
    // without bouncing.
    if (o->pos[2] >= env_State.waterHeight && o->pos[2] < ground) {
        o->pos[2] = ground;
        // The count is tested before it is raised, so eight bounces are allowed and the ninth
        // contact ends the flare.
        if (o->bounce_count > kFlareBounces) {
            r->remainingAge = -1;
        } else {
            o->vel[0] >>= 1;
            o->vel[1] >>= 1;
            // Turns the fall into a rise at half the speed. A fall of 1 gives 0, which counts as
            // come to rest.
            o->vel[2] = (-o->vel[2]) >> 1;
            ++o->bounce_count;
            if (o->vel[2] == 0) r->remainingAge = -1;
        }
    }
}

int32_t ord_MissileEventLifetime(int32_t code) {
    switch (code) {
    case 4: return 32;
    case 8: return 16;
    default: return 80;
    }
}

// Builds or applies the payload of one event code. Unknown codes and modes are refused before the
// state is read.
int32_t ord_MissileState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o || c->code < 4 || c->code > 9 || c->mode < OBJNET_BUILD_SERVER || c->mode > OBJNET_APPLY_SERVER) return -1;
    // What a client sends is accepted but changes nothing on the server.
    if (c->mode == OBJNET_APPLY_SERVER) return 0;
    MissileState s = ord_GetMissile(o);
    auto putAim = [c](const int32_t* p) {
        for (int k = 0; k < 3; ++k) objnet_PutI32(c, p[k]);
    };
    auto getAim = [c](int32_t* p) {
        for (int k = 0; k < 3; ++k) p[k] = objnet_GetI32(c);
    };
    if (c->mode == OBJNET_BUILD_SERVER || c->mode == OBJNET_BUILD_CLIENT) {
        switch (c->code) {
        case 4:
        case 5: objnet_PutU8(c, 0); break;
        case 6: {
            // The object helpers count from 1 and the message from 0: object 5 travels as 4, and
            // the receiver adds 1 again.
            const int32_t index = dcb_PersonIndex(ord_MissileTarget(o));
            objnet_PutU32(c, static_cast<uint32_t>(index > 0 ? index - 1 : 0));
            break;
        }
        case 7:
            objnet_PutU32(c, s.phase);
            putAim(s.aim);
            break;
        case 8: putAim(s.aim); break;
        default:
            if (c->mode == OBJNET_BUILD_CLIENT) putAim(s.stored);  // a client tells its stored aim point
            break;
        }
        return c->overrun ? -1 : 0;
    }
    // A client follows the host. Every field is read before anything changes.
    Round* r = round_FromObject(o);
    switch (c->code) {
    case 4:
        s.flags |= kMissileDone;
        if (r) r->ammoFlags |= kRoundEndNow;
        break;
    case 5:
        s.flags &= ~kMissileLocked;
        setTarget(o, nullptr);
        // Keeps the client from scanning on its own. A new target arrives with code 6.
        s.retarget = -1;
        break;
    case 6: {
        const uint32_t index = objnet_GetU32(c);
        // An index outside the object block or a short payload gives null and is refused, with the
        // old target still in place.
        DCB* target =
            !c->overrun && index < uint32_t(DCB_TOTAL) ? dcb_PersonFromIndex(static_cast<int32_t>(index) + 1) : nullptr;
        if (!target) return -1;
        s.flags |= kMissileLocked;
        setTarget(o, target);
        s.retarget = -1;
        break;
    }
    case 7: {
        const uint32_t phase = objnet_GetU32(c);
        int32_t aim[3];
        getAim(aim);
        // Phases above 4 are refused, as the approach knows only 0 to 4.
        if (c->overrun || phase > 4) return -1;
        s.phase = static_cast<uint16_t>(phase);
        std::memcpy(s.aim, aim, sizeof aim);
        break;
    }
    case 8: {
        int32_t aim[3];
        getAim(aim);
        if (c->overrun) return -1;
        std::memcpy(s.aim, aim, sizeof aim);
        s.flags &= ~kMissileLocked;
        setTarget(o, nullptr);
        s.retarget = -1;
        break;
    }
    default: return 0;
    }
    // Reached only by codes that passed their checks; a refused payload returns earlier with the
    // stored state untouched.
    ord_SetMissile(o, s);
    return 0;
}

// The class rows of the guided classes and flares.
void ord_RocketMove(DCB* o) { ord_RocketThink(o); }
void ord_StingerMove(DCB* o) { ord_StingerThink(o); }
void ord_HellfireMove(DCB* o) { ord_HellfireThink(o); }
void ord_ArtilleryMove(DCB* o) { ord_ArtilleryThink(o); }
void ord_FlareMove(DCB* o) { ord_FlareThink(o); }
// Air and ground flares differ only in how they are spawned and share one think function.
void ord_GroundFlareMove(DCB* o) { ord_FlareThink(o); }
