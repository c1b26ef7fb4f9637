// The round table, firing, and one tick of flight with its segment trace.
#include "weapons/round.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/frame_report.h"
#include "gfx/light.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/round_grid.h"
#include "weapons/round_hit.h"
#include "weapons/round_trace.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/class_util.h"
#include "world/classes.h"
#include "world/digest.h"
#include "world/game_info.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

RoundState round_State{};

namespace {

Round g_rounds[kRoundSlots];
// Says which slots hold a round. A removed round's data stays in its slot until the slot is handed
// out again, so test this before trusting anything in g_rounds.
uint8_t g_inUse[kRoundSlots];
// One past the highest slot handed out since the table was last cleared: the slots above it are
// still as the clear left them, so the next clear stops there.
int32_t g_roundHigh = kRoundSlots;
// Slot of the round handed out last. The search for the next one starts a slot further on, and the
// firing functions return this value as their result.
int32_t g_cursor = 0;
int32_t g_counter = 0;
int32_t g_decoyNext = 0;

// Tracer counting of each shooter, kept by person extension.
struct TracerCount {
    uint8_t count;
    int32_t lastFrame;
};
TracerCount g_tracers[DCB_PERSON_EXTS];
// Far enough back that a person's first shot counts as a long pause and shows its tracer. The
// subtraction in tracerShown is done in 64 bits because frame minus INT32_MIN does not fit in 32.
constexpr int32_t kNeverShot = INT32_MIN;

// Every entry never shot: one copy of a fresh table, made once, as every world clear does this.
void resetTracers() {
    static const auto fresh = [] {
        std::array<TracerCount, DCB_PERSON_EXTS> t;
        t.fill({0, kNeverShot});
        return t;
    }();
    static_assert(sizeof fresh == sizeof g_tracers);
    std::memcpy(static_cast<void*>(g_tracers), fresh.data(), sizeof g_tracers);
}

constexpr int32_t kClaymoreMaxPellets = 32;
constexpr int32_t kHitBackoff = 2048;      // 1/32
constexpr int32_t kHitStepPast = 4096;     // 1/16
constexpr int32_t kLowestHeight = -65536;  // -1.0
constexpr int64_t kLowestTraceEnd = -16000LL * 65536;
constexpr int32_t kSlowUnderwater = 0x4000;  // 0.25 units per tick
constexpr int32_t kFlatSegment = 6553;       // 0.1
constexpr int32_t kFatBulletRadius = 6553;   // 0.1
constexpr int32_t kDecoyRefreshSize = 2 << 16;
constexpr int kFlightLoopHold = 15;  // frames a tracer's flight loop sounds without a refresh
constexpr int32_t kPresetFragmentAge = 400;
constexpr int32_t kDirtTicks = 10;

// Shooter marks of a shot: muzzle flashes, the not-silenced mark and "shot fired".
constexpr uint32_t kMarkMuzzle1 = kShotMuzzleFlash1, kMarkMuzzle2 = kShotMuzzleFlash2, kMarkLoud = 0x4000,
                   kMarkShot = 0x8000000;

uint32_t mpattrib() { return server_GameInfo.mpattrib; }

// A no-op think counts as none, so such a round still gets the gravity and drag that round_Tick
// applies to rounds without a think of their own.
bool hasThink(const DCB* o) { return o->think && !class_IsNoOp(o->think); }

// Works in doubles because the squares of three 32-bit components can add up to more than 64
// signed bits hold. The length itself can exceed 32 bits, hence the wide result.
int64_t speedOf(const int32_t v[3]) {
    const double s = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    return std::llround(s);
}

// Unlinks both ways: the cleared object makes round_TickAll skip the entry, and the cleared
// pointer keeps this round from touching the entry once another object uses it.
void releaseDecoy(Round* r) {
    if (r->decoy) {
        r->decoy->object = nullptr;
        r->decoy = nullptr;
    }
}

// Gives back what the round holds outside the table: its particle trail, decoy entry, light and
// live flag. This has to happen before the slot is overwritten, since the handles are stored only
// in the round.
void evict(Round* r, int32_t index) {
    if (r->trail) pfx_Stop(r->trail);
    r->trail = nullptr;
    releaseDecoy(r);
    if (r->light) light_Free(r->light);
    r->light = 0;
    dcb_ClearLiveFlag(&r->obj);
    g_inUse[index] = 0;
    r->remainingAge = 0;
}

// A preset id is used as it is, without moving the counter, for each round made while it is set.
// Otherwise the id joins player number and counter: player 3 with counter 5 gives 3 * 512 + 5 =
// 1541.
uint16_t nextId() {
    if (round_State.presetId != kRoundIdGenerate) return round_State.presetId;
    g_counter = (g_counter + 1) & kRoundCounterMask;
    return static_cast<uint16_t>((round_State.options.localPlayerNumber << 9) | g_counter);
}

// The shooter's tracer counter decides whether this round shows its tracer.
bool tracerShown(const AmmoDef* ammo, DCB* shooter) {
    // A round that shows no tracer keeps its body, think function and sound; round_Fire only takes
    // away its model. Without a rate or a person to count for, the tracer is shown.
    if (!ammo->tracerRate || !shooter || !shooter->person_ext) return true;
    const int64_t ext = shooter->person_ext - dcb_State.personExts;
    if (ext < 0 || ext >= DCB_PERSON_EXTS) return true;
    TracerCount& t = g_tracers[ext];
    const int32_t frame = round_MissionFrame();
    // The first shot after a pause restarts the count at 0 and shows. With a rate of 3 the
    // following counts are 1, 2, 0, 1, 2, 0, so every third shot shows. Pellets are not counted
    // singly, as this runs once per shot.
    if (int64_t(frame) - t.lastFrame > kTracerResetFrames) {
        t.count = 0;
    } else {
        t.count = static_cast<uint8_t>(t.count + 1);
        if (t.count >= ammo->tracerRate) t.count = 0;
    }
    t.lastFrame = frame;
    return t.count == 0;
}

// Scales the 16.16 unit direction by a speed in units per tick. The product is taken in 64 bits
// and saturated, so an extreme speed cannot flip the sign of a component.
void velocityFrom(int32_t out[3], int32_t heading, int32_t pitch, int64_t speed) {
    int32_t dir[3];
    round_Direction(dir, heading, pitch);
    for (int a = 0; a < 3; ++a) out[a] = class_Sat(int64_t(dir[a]) * speed / 65536);
}

// The fields every fired round and pellet shares.
void fillRound(Round* r, const AmmoDef* ammo, int32_t ammoIndex, const PosRecord* at, DCB* shooter) {
    // These are the round's own flags and may change in flight without touching the definition.
    // Callers must add their extra flags after this call, because it overwrites the whole word.
    r->ammoFlags = ammo->flags;
    r->obj.yaw = at->yaw;
    r->obj.pitch = at->pitch;
    r->obj.pos[0] = at->x;
    r->obj.pos[1] = at->y;
    r->obj.pos[2] = at->z;
    // Previous and current position start out equal, so a round that has not flown yet has moved 0
    // and draws no streak.
    std::memcpy(r->obj.prev_pos, r->obj.pos, sizeof r->obj.pos);
    r->obj.prev_pos[3] = at->yaw;
    r->obj.prev_pos[4] = at->pitch;
    r->obj.prev_pos[5] = at->roll;
    r->shooter = shooter;
    r->remainingAge = r->initialAge = ammo->maxAge;
    r->ammoIndex = ammoIndex;
    r->radius = ammo->radius;
    r->mass = ammo->mass;
    // Halved at the start of each tick, so it goes 3, 1, 0 over the first two ticks.
    r->hiddenParts = 3;
    r->obj.side = shooter ? shooter->side : 0;
    if (shooter) {
        r->obj.inventory = shooter->inventory;
        std::memcpy(r->obj.volume_hits, shooter->volume_hits, sizeof r->obj.volume_hits);
    }
}

void markShooter(DCB* shooter, const AmmoDef* ammo) {
    if (!shooter) return;
    if (ammo->flags & kAmmoMuzzle1) shooter->flags |= kMarkMuzzle1;
    if (ammo->flags & kAmmoMuzzle2) shooter->flags |= kMarkMuzzle2;
    if (!(ammo->flags & kAmmoSilenced)) shooter->flags |= kMarkLoud;
    shooter->flags |= kMarkShot;
}

// A negative count fires nothing, an unset count of 0 fires one pellet, and larger counts stop at
// the limit: -1 gives 0, 0 gives 1 and 40 gives 32.
int32_t pelletCount(const AmmoDef* ammo) {
    if (ammo->spreadCount < 0) return 0;
    if (ammo->spreadCount == 0) return 1;
    return std::min(ammo->spreadCount, kClaymoreMaxPellets);
}

// One pellet of a fan: no body, no marks, no recoil; the unspread angles are kept.
void firePellet(const FireRecord* f, const AmmoDef* ammo, int32_t heading, int32_t pitch) {
    Round* r = round_AllocSlot();
    r->weaponId = static_cast<uint16_t>(f->weaponId);
    // The spread angles go into the velocity only. The muzzle speed is not scaled by the record's
    // speedScale, which round_Fire applies to single rounds alone.
    velocityFrom(r->obj.vel, heading, pitch, round_MuzzleSpeed(ammo->velocity));
    fillRound(r, ammo, f->ammo, f->origin, f->shooter);
    // From inside a building, the pellet skips the terrain part of the trace in round_Tick, and
    // also the removal below kLowestHeight.
    if (f->shooter && (f->shooter->flags & DCB_IN_BUILDING)) r->ammoFlags |= kAmmoNoCollide;
    r->ignored = f->ignored;
}

// Spreads pellets evenly across a flat wedge: heading within p to either side, pitch from the
// origin's up to p above it. With p = 1000, u = 0 gives -1000 and u = 32768 gives 0, while v =
// 32768 gives a pitch of +500.
int32_t claymoreFan(const FireRecord* f, const AmmoDef* ammo) {
    const int32_t n = pelletCount(ammo);
    const int64_t p = ammo->killZoneHalfSlice;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t u = math_Rand3() & 0xFFFF, v = math_Rand3() & 0xFFFF;
        const int32_t heading = static_cast<int32_t>(static_cast<uint32_t>(f->origin->yaw + ((u * 2 * p) >> 16) - p));
        const int32_t pitch = static_cast<int32_t>(static_cast<uint32_t>(f->origin->pitch + ((v * p) >> 16)));
        firePellet(f, ammo, heading, pitch);
    }
    // The result is the slot of the last pellet. Neither marks nor recoil are given to the shooter
    // on this path.
    return n ? g_cursor : 0;
}

// Scatters the pellets in a round cone, unlike the flat wedge of claymoreFan. The shooter is
// marked once for the whole shot, even if the count comes to no pellets.
void shotgunFan(const FireRecord* f, const AmmoDef* ammo) {
    const int32_t n = pelletCount(ammo);
    for (int32_t i = 0; i < n; ++i) {
        int32_t dh = 0, dp = 0;
        round_SpreadAngle(&dh, &dp, ammo->killZoneHalfSlice);
        // Angles are added as unsigned numbers so that passing the end of the range wraps around
        // the circle; signed overflow would be undefined.
        firePellet(f, ammo, static_cast<int32_t>(static_cast<uint32_t>(f->origin->yaw) + static_cast<uint32_t>(dh)),
                   static_cast<int32_t>(static_cast<uint32_t>(f->origin->pitch) + static_cast<uint32_t>(dp)));
    }
    markShooter(f->shooter, ammo);
}

// Only persons dip their arms. The sum is unsigned for the same reason as the angles: repeated
// shots may wrap it.
void applyRecoil(DCB* shooter, const AmmoDef* ammo) {
    if (shooter && shooter->def && shooter->def->category == ITEM_PERSON)
        shooter->arm_dip =
            static_cast<int32_t>(static_cast<uint32_t>(shooter->arm_dip) + (uint32_t(ammo->recoil) << 20));
}

void bindTracer(Round* r, const AmmoDef* ammo) {
    // Without a local person each round counts as a foe's. A foe's round falls back to the
    // friendly tracer when no foe tracer is given, but a friend's round has no fallback and stays
    // without a body.
    const bool friendly = localperson_State.object && r->obj.side == localperson_State.object->side;
    int32_t t = friendly ? ammo->friendlyTracer : (ammo->foeTracer ? ammo->foeTracer : ammo->friendlyTracer);
    if (wpn_State.specialAmmo.claymore == ammo && (ammo->flags & kAmmoForceTracer) && !(mpattrib() & 0x8000))
        t = ammo->foeTracer;
    // Leaving here gives the round no item definition, hence no model, no think function and no
    // loop sound. It flies on under the plain gravity and drag.
    if (!t || (round_State.options.tracersOff && !(ammo->flags & kAmmoForceTracer))) return;
    ItemDef* def = itemdef_Get(t);
    if (!def) return;
    r->obj.def_index = t;
    // The class of the body gives ordnance its think function and runs its spawn function.
    itemdef_BindToObject(&r->obj);
    r->obj.def = def;
    r->obj.model = def->models[0];
    // The tracer's flight loop (its item's first loop sound) follows the round for 15 frames.
    if (SndTrigSet* loop = def->soundloopSets[0])
        wsnd_AddLoopEmitter(&r->obj, loop, r->obj.pos, 0, kFlightLoopHold, 0x10000, 0xFFFF, r->obj.vel);
}

// Describes one tick of flight as a segment. The speed must not be zero, because the direction is
// divided by it; round_Tick returns before this call in that case.
void traceSetup(Round* r, RoundTrace* t, const AmmoDef* ammo, int64_t speed) {
    *t = RoundTrace{};
    for (int a = 0; a < 3; ++a) {
        t->direction[a] = class_Sat(int64_t(r->obj.vel[a]) * 65536 / speed);
        t->start[a] = r->obj.pos[a];
        t->end[a] = class_Sat(int64_t(r->obj.pos[a]) + r->obj.vel[a]);
        t->boxMin[a] = std::min(t->start[a], t->end[a]);
        t->boxMax[a] = std::max(t->start[a], t->end[a]);
        t->moverVelocity[a] = r->obj.vel[a];
    }
    t->moverAngles[0] = r->obj.yaw;
    t->moverAngles[1] = r->obj.pitch;
    t->moverAngles[2] = r->obj.roll;
    // Velocity is in units per tick, so the speed is also the segment's length, and hit distances
    // along the direction can be compared with it directly.
    t->length = class_Sat(speed);
    t->ammoFlags = ammo->flags;
    DCB* s = r->shooter;
    // The shooter cannot hit itself, except with shrapnel. The object it rides, that object's
    // parent and the one named by the fire record are passed over as well.
    if (s && !(r->ammoFlags & kAmmoShrapnel)) t->ignored[0] = s;
    if (s && s->riding) {
        t->ignored[1] = s->riding;
        t->ignored[2] = s->riding->parent;
    }
    t->ignored[3] = r->ignored;
}

// The terrain part of the trace: class 0 at the distance, or false when the terrain is clear.
bool traceTerrain(const RoundTrace* t, int64_t* distance) {
    const TrnPoint a{t->start[0], t->start[1], t->start[2]}, b{t->end[0], t->end[1], t->end[2]};
    TrnPoint h{};
    // A true result means the line is clear, in which case h holds no hit point.
    if (trn_LineOfSight(&a, &b, &h)) return false;
    // A leg spans up to 2^32 units, so its square needs all 64 unsigned bits.
    const auto square = [](int32_t from, int32_t to) {
        const uint64_t leg = uint64_t(std::llabs(int64_t(to) - from));
        return double((leg * leg) >> 16);
    };
    // Each square drops 16 bits, so the root is the distance divided by 256 and the shift by 8
    // restores it. A leg of 65536 gives 65536, then 256, then 65536 again.
    const double sum = square(a.x, h.x) + square(a.y, h.y) + square(a.z, h.z);
    const int64_t d = int64_t(std::sqrt(std::max(0.0, sum))) << 8;
    if (d <= t->length) {
        *distance = d;
        return true;
    }
    // The measured point lies past the segment, so the hit is placed by height instead. Falling
    // from 10.0 to 6.0 over ground at 8.0 gives half the length. A nearly level segment takes its
    // full length, which keeps the division away from a rise near zero.
    const int64_t ground = trn_GetHeightSmooth(b.x, b.y);
    if (b.z < ground) {
        const int64_t rise = std::llabs(int64_t(a.z) - b.z);
        *distance = rise <= kFlatSegment ? t->length : int64_t(t->length) * std::llabs(a.z - ground) / rise;
    } else {
        *distance = d;
    }
    return true;
}

void playImpactAt(const AmmoDef* ammo, int32_t tag, Round* r) {
    ImpactInfo info{};
    info.object = nullptr;
    std::memcpy(info.position, r->obj.pos, sizeof info.position);
    info.flags = kImpactSound | kImpactVisual;
    info.source = &r->obj;
    ammodef_PlayImpact(ammo, tag, &info);
}

// Starts the effect on the first call with age left, and from then on only moves it. A round whose
// age has run out starts none; evict stops a running one.
void moveTrail(Round* r, const AmmoDef* ammo, const int32_t at[3]) {
    if (!r->trail && r->remainingAge > 0) {
        if (ammo->moveParticle > 0) {
            EffectSpawn s{};
            s.handle = ammo->moveParticle;
            s.owner = &r->obj;
            std::memcpy(s.pos, at, sizeof s.pos);
            std::memcpy(s.dir, r->obj.vel, sizeof s.dir);
            s.flags = 1;
            r->trail = pfx_Spawn(&s, nullptr);
        }
    } else if (r->trail) {
        pfx_SetPosition(r->trail, at, 0);
    }
}

}  // namespace

int32_t round_MissionFrame() { return world_State.stepCount; }

// Null means nobody is listening, and round_Tick then skips its near miss test. An override
// position wins over the listener object.
const int32_t* round_ListenerPosition() {
    if (!client_HasLocalPlayer) return nullptr;
    if (world_State.listenerOverride) return world_State.listenerOverride;
    return dcb_State.listenerObject ? dcb_State.listenerObject->pos : nullptr;
}

// Turns the definition's speed into 16.16 units per tick at 62 ticks: 620 becomes 655360, which is
// 10.0 units each tick.
int32_t round_MuzzleSpeed(int32_t velocity) { return class_Sat(int64_t(velocity) * 65536 / 62); }

// Only the upper 16 bits of an angle count. A sine of 1.0 is 1 << 22, so a product of two needs a
// shift by 28 and a single one a shift by 6 to reach 16.16 alike.
void round_Direction(int32_t out[3], int32_t heading, int32_t pitch) {
    int32_t sh = 0, ch = 0, sp = 0, cp = 0;
    math_SinCos(static_cast<uint32_t>(heading) & 0xFFFF0000u, &sh, &ch);
    math_SinCos(static_cast<uint32_t>(pitch) & 0xFFFF0000u, &sp, &cp);
    out[0] = static_cast<int32_t>((int64_t(ch) * cp) >> 28);
    out[1] = static_cast<int32_t>((int64_t(sh) * cp) >> 28);
    out[2] = sp >> 6;
}

// Picks a point inside a circle of radius `angle`. The first number sets the distance from the
// centre by the cosine of up to a quarter turn, the second the direction. With u1 = 32768 the
// distance is about 0.71 of the angle; with u2 = 16384 all of it goes into the heading.
void round_SpreadAngle(int32_t* outHeading, int32_t* outPitch, int64_t angle) {
    const uint32_t u1 = math_Rand3() & 0xFFFF, u2 = math_Rand3() & 0xFFFF;
    const double a = std::cos(double(u1) * 2.0 * M_PI / 262144.0) * double(angle);
    const double b = double(u2) * 2.0 * M_PI / 65536.0;
    *outHeading = static_cast<int32_t>(static_cast<int64_t>(std::sin(b) * a));
    *outPitch = static_cast<int32_t>(static_cast<int64_t>(std::cos(b) * a));
}

void round_RandomSpread(int32_t* outHeading, int32_t* outPitch, int32_t spread) {
    *outHeading = *outPitch = 0;
    // A spread of zero returns before any random number is drawn, so the random sequence stays
    // where it was.
    if (spread == 0) return;
    // Spread is in 16.16 degrees and a full turn is 2^32, so 1.0 degree (65536) becomes 11930464.
    // The product needs 64 bits.
    round_SpreadAngle(outHeading, outPitch, int64_t(spread) * 65536 / 360);
}

Round* round_AllocSlot() {
    // Allocation cannot fail: when the table is full, an older round gives up its slot. The id is
    // drawn before the slot is cleared and is stored afterwards.
    const uint16_t id = nextId();
    const int32_t first = (g_cursor + 1) % kRoundSlots;
    g_cursor = first;
    // Priority rounds are passed over; when every slot holds one, the first slot looked at is taken.
    while (g_inUse[g_cursor]) {
        Round* held = &g_rounds[g_cursor];
        // A used slot without priority is recycled at once, even when free slots follow it, so the
        // table works as a ring. Eviction must come before the reset below, or the old trail and
        // light would be left running.
        if (!(held->ammoFlags & kAmmoPriority)) {
            evict(held, g_cursor);
            break;
        }
        g_cursor = (g_cursor + 1) % kRoundSlots;
        if (g_cursor == first) {
            evict(&g_rounds[g_cursor], g_cursor);
            break;
        }
    }
    Round* r = &g_rounds[g_cursor];
    // Must be kept up here, because round_ClearAll resets no rounds above this mark.
    g_roundHigh = std::max(g_roundHigh, g_cursor + 1);
    *r = Round{};
    r->id = id;
    dcb_SetLiveFlag(&r->obj);
    g_inUse[g_cursor] = 1;
    return r;
}

void round_Remove(Round* r) {
    const int32_t index = round_IndexOf(r);
    if (index < 0) return;
    evict(r, index);
}

// Changes the caller's origin in place: the sight correction and the spread are written into its
// angles. Returns the slot of the last round made, or 0 when the shot makes none.
int32_t round_Fire(FireRecord* f) {
    if (!f || !f->origin) return 0;
    AmmoDef* ammo = f->ammo >= 0 && f->ammo < ammodef_Count() ? ammodef_Get(f->ammo) : nullptr;
    if (!ammo) return 0;
    DCB* shooter = f->shooter;
    PosRecord* origin = f->origin;
    // 1. sight range
    const int32_t step = f->aim & 0x3F;
    if (shooter && step && shooter->inventory && shooter->inventory->def)
        origin->pitch =
            static_cast<int32_t>(static_cast<uint32_t>(origin->pitch) +
                                 static_cast<uint32_t>(shooter->inventory->def->zeroTable[std::min(step, 39)]));
    // 2. tracer count
    const bool tracer = tracerShown(ammo, shooter);
    // 3. special ammunitions
    if (ammo->flags & kAmmoInstantKillZone) {
        // This ammunition makes its blast at the origin right away, so no round flies, the shooter
        // gets no marks and there is no recoil.
        round_QueueImpactBlast(ammo, origin, shooter, nullptr, f->weaponId, f->blastOffset[0], f->blastOffset[1],
                               f->blastOffset[2]);
        return 0;
    }
    if (ammo->flags & kAmmoDetonateSatchels) {
        ord_TriggerSatchels(shooter);
        return 0;
    }
    if (ammo->flags & kAmmoClaymore) return claymoreFan(f, ammo);
    if (ammo->flags & kAmmoShotgun) {
        shotgunFan(f, ammo);
        applyRecoil(shooter, ammo);
        return g_cursor;
    }
    // 4. spread
    int32_t spread = 0;
    if (f->weaponKind == FireWeapon::kDefinition && f->weapon) {
        // A weapon's own error applies only to shooters in a player slot, and only when the
        // attribute bit for the kind of session is set. Ammunition fired without a weapon uses its
        // own error.
        const uint32_t option = server_IsNetworked() ? 0x2000 : 0x4000;
        if (shooter && (shooter->flags & DCB_PLAYER_SLOT) && (mpattrib() & option))
            spread = ((f->aim & 0x80) || shooter->aiming) ? f->weapon->errorUp : f->weapon->errorHip;
    } else if (f->weaponKind == FireWeapon::kNone) {
        spread = ammo->error;
    }
    if (spread) {
        int32_t dh = 0, dp = 0;
        round_RandomSpread(&dh, &dp, spread);
        origin->yaw = static_cast<int32_t>(static_cast<uint32_t>(origin->yaw) + static_cast<uint32_t>(dh));
        origin->pitch = static_cast<int32_t>(static_cast<uint32_t>(origin->pitch) + static_cast<uint32_t>(dp));
    }
    // 5.-8. the round
    Round* r = round_AllocSlot();
    r->ignored = f->ignored;
    r->weaponId = static_cast<uint16_t>(f->weaponId);
    r->lethalHits = 0;
    int64_t speed = round_MuzzleSpeed(ammo->velocity);
    // The scale is in 1/256 steps, so 128 halves the speed. Values of 0 and 255 leave it whole.
    if (f->speedScale >= 1 && f->speedScale <= 254) speed = speed * (int64_t(f->speedScale) * 256) / 65536;
    velocityFrom(r->obj.vel, origin->yaw, origin->pitch, speed);
    // Has to come before bindTracer, which reads the side and position, and before the indoor flag
    // below, which it would otherwise wipe out.
    fillRound(r, ammo, f->ammo, origin, shooter);
    // 9. tracer item
    bindTracer(r, ammo);
    // 10. shooter marks
    if (shooter) {
        if (shooter->flags & DCB_IN_BUILDING) {
            r->ammoFlags |= kAmmoNoCollide;
            r->obj.flags |= kRoundIndoors;
        }
        markShooter(shooter, ammo);
    }
    // 11. recoil
    applyRecoil(shooter, ammo);
    // 12. move light
    if (ammo->moveLightRadius > 0) {
        const int32_t at[3] = {r->obj.pos[0], r->obj.pos[1],
                               class_Sat(int64_t(r->obj.pos[2]) + ammo->moveLightRadius / 2)};
        // The light has no lifetime of its own: round_Tick moves it with the round and evict frees
        // it.
        r->light = light_Alloc(at, ammo->moveLightRadius, ammo->moveLightColour, LIGHT_PERMANENT, -1);
    }
    // 13. no tracer this time
    if (!tracer) r->obj.model = nullptr;
    return g_cursor;
}

void round_ApplyDrag(Round* r) {
    const AmmoDef* ammo = ammodef_Get(r->ammoIndex);
    if (!ammo) return;
    const int64_t d = ammo->drag;
    if (r->obj.pos[2] > env_State.waterHeight) {
        // Above water, drag acts relative to moving air, so horizontal speed drifts towards the
        // negated wind value. At rest with wind 1000 and drag 32768, the result is 500 - 1000 =
        // -500. The vertical part has no wind and is just scaled.
        const int32_t w[3] = {env_State.wind[0], env_State.wind[1], 0};
        for (int a = 0; a < 3; ++a) r->obj.vel[a] = class_Sat((int64_t(r->obj.vel[a]) + w[a]) * d / 65536 - w[a]);
    } else {
        for (int a = 0; a < 3; ++a) r->obj.vel[a] = class_Sat(int64_t(r->obj.vel[a]) * d / 65536);
    }
}

// Advances one round by a tick: think, trace the segment, let the nearest hit's handler act, then
// move, apply gravity and drag, and age. Each early return below ends the tick before the round
// has moved.
void round_Tick(Round* r) {
    const int32_t index = round_IndexOf(r);
    if (index < 0 || !g_inUse[index]) return;
    // 1.
    if (r->ammoIndex < 0 || r->ammoIndex >= ammodef_Count() || r->remainingAge <= 0) {
        // A round whose age reaches zero lives until this point of its next tick. Code further
        // down relies on that by setting the age to 0 or -1 instead of removing the round itself.
        round_Remove(r);
        return;
    }
    const AmmoDef* ammo = ammodef_Get(r->ammoIndex);
    // 2.
    r->hiddenParts >>= 1;
    // 3. end now
    if (r->ammoFlags & kRoundEndNow) {
        if (ammo->killZoneType) {
            const PosRecord at{r->obj.pos[0], r->obj.pos[1], r->obj.pos[2], r->obj.yaw, r->obj.pitch, r->obj.roll};
            round_QueueImpactBlast(ammo, &at, r->shooter, nullptr, r->weaponId, 0, 0, 0);
            playImpactAt(ammo, kTagObj, r);
        }
        round_Remove(r);
        return;
    }
    // 4. ordnance that flies itself
    if (r->ammoFlags & kAmmoUseOwnMove) {
        // The think does the moving here, so the trace, gravity and drag below are skipped and
        // hits are not looked for.
        if (hasThink(&r->obj)) {
            r->obj.think(&r->obj);
            round_GridPassSettle();  // a charge that came to rest is a new item
        }
        world_UpdateIndoorState(&r->obj);
        if (!(r->ammoFlags & kAmmoNoAge) && r->remainingAge > 0) --r->remainingAge;
        moveTrail(r, ammo, r->obj.pos);
        return;
    }
    // 5.
    if (hasThink(&r->obj)) {
        // Runs before the segment is built, so a velocity changed by the think already counts for
        // this tick's trace.
        r->obj.think(&r->obj);
        round_GridPassSettle();
    }
    // 6. resting rounds only age
    if (r->ammoFlags & kAmmoIgnore) {
        if (r->remainingAge > 0) --r->remainingAge;
        // Such a grenade goes with a dirt impact once 10 ticks or fewer are left. Other resting
        // rounds stay until their age is used up.
        if ((r->ammoFlags & kAmmoTGrenade) && r->remainingAge <= kDirtTicks) {
            playImpactAt(ammo, kTagDirt, r);
            world_UpdateIndoorState(&r->obj);
            round_Remove(r);
        }
        return;
    }
    // 7.
    if (!(r->ammoFlags & kAmmoNoCollide) && r->obj.pos[2] < kLowestHeight) {
        round_Remove(r);
        return;
    }
    // 8.
    const int64_t speed = speedOf(r->obj.vel);
    if (r->obj.pos[2] < env_State.waterHeight && speed < kSlowUnderwater) {
        // Nearly stopped under water: the rest of this tick still runs, and the next one removes
        // the round.
        r->remainingAge = 0;
        r->obj.def_index = 0;
    }
    if (speed == 0) {
        // A speed of zero would be a division by zero in traceSetup, so the tick ends here and the
        // next one removes the round.
        r->obj.vel[2] = -kRoundGravity;
        r->remainingAge = -1;
        return;
    }
    // 9.
    RoundTrace trace;
    traceSetup(r, &trace, ammo, speed);
    if (int64_t(r->obj.pos[2]) + r->obj.vel[2] < kLowestTraceEnd) {
        round_Remove(r);
        return;
    }
    // 10.-14. the nearest hit; a later class must be strictly nearer
    int64_t best = trace.length;
    // Classes are 0 ground, 1 decoration, 2 item, 3 person, 4 water, and -1 for no hit. On equal
    // distances the earlier test wins: ground, water, decorations, items, people.
    int32_t cls = -1;
    RoundTrace hit = trace;
    if (!(r->ammoFlags & kAmmoNoCollide) && !(r->obj.flags & kRoundIndoors)) {
        int64_t d = 0;
        if (traceTerrain(&trace, &d)) {
            best = d;
            cls = 0;
        }
    }
    const int32_t w = env_State.waterHeight;
    // A water height of 0 means there is no water. A crossing counts in both directions, and its
    // distance is the height difference over the slope: 3.0 above the surface with a vertical
    // direction of -0.5 gives 6.0.
    if (w != 0) {
        int64_t d = -1;
        if (trace.start[2] > w && trace.end[2] <= w && trace.direction[2] < 0)
            d = (int64_t(trace.start[2]) - w) * 65536 / -trace.direction[2];
        else if (trace.start[2] < w && trace.end[2] >= w && trace.direction[2] > 0)
            d = (int64_t(w) - trace.start[2]) * 65536 / trace.direction[2];
        if (d >= 0 && d < best) {
            best = d;
            cls = 4;
        }
    }
    DCB* const arrays[2] = {dcb_Arrays.decorations, dcb_Arrays.items};
    const int32_t counts[2] = {dcb_Arrays.decorationCount, dcb_Arrays.itemCount};
    for (int k = 0; k < 2; ++k) {
        // Each list gets a fresh copy, so the results of one test cannot leak into the next. `hit`
        // keeps the copy of the nearest one.
        RoundTrace t = trace;
        if (round_TraceObjects(arrays[k], counts[k], &t, 1) == 0 && t.hitDistance < best) {
            best = t.hitDistance;
            cls = 1 + k;
            hit = t;
        }
    }
    {
        // Only the host widens rounds, and only those of player slots other than its own person. A
        // radius already above 0.1 is kept.
        int32_t radius = r->radius;
        if (server_IsNetworked() && server_IsHost() && server_GameInfo.fatbullets && r->shooter &&
            (r->shooter->flags & DCB_PLAYER_SLOT) && r->shooter != localperson_State.object)
            radius = std::max(radius, kFatBulletRadius);
        RoundTrace t = trace;
        if (round_TraceBones(&t, radius) == 0 && t.hitDistance < best) {
            best = t.hitDistance;
            cls = 3;
            hit = t;
        }
    }
    // 15.
    int32_t next[3];
    const int32_t start[3] = {trace.start[0], trace.start[1], trace.start[2]};
    if (cls < 0) {
        std::memcpy(next, trace.end, sizeof next);
    } else {
        // The impact lies 1/32 in front of the surface, so its effects do not start inside it. A
        // hit at 65536 is reported at 63488.
        best -= kHitBackoff;
        int32_t at[3];
        for (int a = 0; a < 3; ++a) at[a] = class_Sat(start[a] + best * trace.direction[a] / 65536);
        hit.ammoFlags = trace.ammoFlags;
        switch (cls) {
        case 0: round_HitGround(r, at[0], at[1], at[2]); break;
        case 1:
        case 2: round_HitObject(r, at[0], at[1], at[2], cls, &hit, trace.direction); break;
        case 3: round_HitPerson(r, at[0], at[1], at[2], &hit); break;
        default: round_HitWater(r, at[0], at[1], at[2], trace.direction); break;
        }
        if (round_State.eventHook) {
            RoundEvent e{};
            e.kind = RoundEventKind::kHit;
            e.roundId = r->id;
            e.hitClass = cls;
            DCB* const lists[4] = {nullptr, dcb_Arrays.decorations, dcb_Arrays.items, dcb_Arrays.people};
            if (cls >= 1 && cls <= 3 && lists[cls] && hit.hitIndex >= 0) e.object = &lists[cls][hit.hitIndex];
            e.material = cls == 0 ? trn_GetSurfaceType(at[0], at[1]) : hit.hitMaterial;
            // The hit record is shared by all rounds, so its damage counts only when it names this
            // one.
            const HitRecord* h = round_GetHitInfo();
            e.damage = h->round == r ? h->damage : 0;
            std::memcpy(e.position, at, sizeof e.position);
            round_State.eventHook(&e);
        }
        // A handler that removed the round ends its tick.
        if (!g_inUse[index] || &g_rounds[index] != r) return;
        // A round that survives its hit goes on behind the surface, or the next trace would start
        // in front of it and hit it again: from 63488 to 67584 for a hit at 65536. Behind a
        // person, the body's radius is added too.
        best += kHitStepPast;
        if (cls == 3 && hit.hitIndex >= 0 && hit.hitIndex < DCB_PEOPLE) best += dcb_Arrays.people[hit.hitIndex].radius;
        // The new position comes from the trace, so a position set by a hit handler is overwritten
        // below, while a changed velocity or flag lasts.
        for (int a = 0; a < 3; ++a) next[a] = class_Sat(start[a] + best * trace.direction[a] / 65536);
    }
    // 16.
    moveTrail(r, ammo, r->obj.pos);
    // 17. near miss
    if (!(r->ammoFlags & (kAmmoTGrenade | kAmmoFGrenade | kRoundWhizzed))) {
        // A coarse test on x and y alone: on each axis, the start or the end of the segment must
        // lie within the zip radius. Rounds already marked as heard are passed over.
        const int32_t* l = round_ListenerPosition();
        const int64_t z = ammo->zipRadius;
        if (l && (std::llabs(int64_t(start[0]) - l[0]) < z || std::llabs(int64_t(next[0]) - l[0]) < z) &&
            (std::llabs(int64_t(start[1]) - l[1]) < z || std::llabs(int64_t(next[1]) - l[1]) < z))
            round_NearMiss(&trace, r);
    }
    // 18.
    std::memcpy(r->obj.prev_pos, r->obj.pos, sizeof r->obj.pos);
    r->obj.prev_pos[3] = r->obj.yaw;
    r->obj.prev_pos[4] = r->obj.pitch;
    r->obj.prev_pos[5] = r->obj.roll;
    std::memcpy(r->obj.pos, next, sizeof next);
    // 19.
    if (!hasThink(&r->obj)) {
        // Gravity and drag act after the move and so shape the next tick's segment. A round with
        // its own think must handle both itself.
        if (!(r->ammoFlags & kAmmoNoGravity)) {
            const bool sinking = (r->ammoFlags & kAmmoTGrenade) && r->obj.pos[2] <= env_State.waterHeight;
            r->obj.vel[2] = class_Sat(int64_t(r->obj.vel[2]) - (sinking ? kRoundSinkGravity : kRoundGravity));
        }
        round_ApplyDrag(r);
    }
    // 20.
    if (r->remainingAge > 0) --r->remainingAge;
    if (r->light) light_SetPosition(r->light, r->obj.pos);
}

// Slots run in rising order, so a round fired during the pass flies in the same tick if its slot
// lies ahead, and in the next one if it lies behind.
void round_TickAll() {
    // One pass: the rounds' traces go through grids of the objects (round_grid.h).
    round_GridPassBegin();
    for (int32_t i = 0; i < kRoundSlots; ++i)
        if (g_inUse[i]) round_Tick(&g_rounds[i]);
    round_GridPassEnd();
    for (int32_t i = 0; i < round_State.trackedCount && i < kTrackedRounds; ++i) {
        TrackedRound& e = round_State.tracked[i];
        if (!e.object) continue;
        if (--e.life <= 0) {
            // Rounds drop the expired entry before it can be reused; otherwise evict would later
            // clear an entry that belongs to another object.
            for (Round& r : g_rounds)
                if (r.decoy == &e) r.decoy = nullptr;
            e.object = nullptr;
        }
    }
}

Round* round_GetRounds() { return g_rounds; }
const uint8_t* round_InUse() { return g_inUse; }

int32_t round_IndexOf(const Round* r) {
    if (r < g_rounds || r >= g_rounds + kRoundSlots) return -1;
    return static_cast<int32_t>(r - g_rounds);
}

Round* round_FromObject(const DCB* object) {
    // Works only while obj is the first member of Round, so that both share an address. An object
    // outside the table gives null, which makes the call usable as a test.
    const Round* r = reinterpret_cast<const Round*>(object);
    return round_IndexOf(r) >= 0 ? const_cast<Round*>(r) : nullptr;
}

// Ids can repeat, through a preset or a wrapped counter; the lowest slot in use wins.
Round* round_FindById(int32_t id) {
    for (int32_t i = 0; i < kRoundSlots; ++i)
        if (g_inUse[i] && g_rounds[i].id == id) return &g_rounds[i];
    return nullptr;
}

void round_SetPresetId(uint16_t id) { round_State.presetId = id; }

// Numbers outside 0 to 127 become 0. 127 with a full counter gives 65535, the largest 16-bit id,
// so 128 would not fit.
void round_SetLocalPlayerNumber(int32_t number) {
    // An id keeps 7 bits for the number above the 9 of the counter.
    round_State.options.localPlayerNumber = number >= 0 && number < 128 ? number : 0;
}

void round_SetSessionOptions(uint32_t options) { round_State.options.tracersOff = (options & 0x1u) ? 1 : 0; }

// Resets options, hook, preset and decoy entries but leaves the rounds alone. round_ClearAll does
// the reverse and keeps the options and the hook.
void round_Reset() { round_State = RoundState{}; }

void round_ClearAll() {
    for (int32_t i = 0; i < g_roundHigh; ++i) g_rounds[i] = Round{};
    g_roundHigh = 0;
    std::memset(g_inUse, 0, sizeof g_inUse);
    resetTracers();
    static_assert(std::is_trivially_copyable_v<TrackedRound>);
    std::memset(static_cast<void*>(round_State.tracked), 0, sizeof round_State.tracked);
    round_State.trackedCount = 0;
    g_decoyNext = 0;
    // As allocation looks one slot past the cursor, the first round after a clear goes into slot
    // 1.
    g_cursor = 0;
    g_counter = 0;
    round_State.presetId = kRoundIdGenerate;
    *round_GetHitInfo() = HitRecord{};
    round_ClearBlasts();
}

bool round_IsFlare(const DCB* object) {
    return object && (object->think == ord_FlareMove || object->think == ord_GroundFlareMove);
}

// With an entry, this refreshes it, or releases it when the lifetime is 0. Without one, it takes
// the next entry of the ring and overwrites whatever was there.
TrackedRound* round_UpdateDecoy(DCB* object, TrackedRound* entry, int32_t lifetime) {
    if (entry) {
        // The entry has since gone to another object, and the null result tells the caller that
        // its pointer is stale.
        if (entry->object != object) return nullptr;
        if (lifetime == 0) {
            entry->object = nullptr;
            return entry;
        }
        if (object) std::memcpy(entry->pos, object->pos, sizeof entry->pos);
        entry->life = lifetime;
        entry->radius = kDecoyRefreshSize;
        return entry;
    }
    entry = &round_State.tracked[g_decoyNext];
    g_decoyNext = (g_decoyNext + 1) % kTrackedRounds;
    round_State.trackedCount = std::min(round_State.trackedCount + 1, kTrackedRounds);
    entry->object = object;
    if (object) std::memcpy(entry->pos, object->pos, sizeof entry->pos);
    entry->life = lifetime;
    entry->radius = object ? object->bounds_radius : 0;
    return entry;
}

int32_t round_LaunchPreset(const PosRecord* origin, DCB* shooter, int32_t speed) {
    // Index 0 counts as no preset here, unlike in round_Fire, where it is a valid ammunition.
    if (!origin || round_State.presetFragmentAmmo <= 0 || round_State.presetFragmentAmmo >= ammodef_Count()) return 0;
    const AmmoDef* ammo = ammodef_Get(round_State.presetFragmentAmmo);
    Round* r = round_AllocSlot();
    velocityFrom(r->obj.vel, origin->yaw, origin->pitch, speed / 64);
    fillRound(r, ammo, round_State.presetFragmentAmmo, origin, shooter);
    // Replaces all flags taken from the definition, so the fragment can also hit its own shooter.
    // This and the age and radius must follow fillRound, which sets them from the ammunition.
    r->ammoFlags = kAmmoShrapnel;
    if (shooter && (shooter->flags & DCB_IN_BUILDING)) r->ammoFlags |= kAmmoNoCollide;
    r->remainingAge = r->initialAge = kPresetFragmentAge;
    r->radius = 0;
    return g_cursor;
}

TracerValues round_TracerValues(const Round* r, int32_t cameraDistance, bool optics) {
    TracerValues v{};
    int64_t moved = 0;
    {
        double sq = 0;
        for (int a = 0; a < 3; ++a) {
            const double d = double(r->obj.pos[a]) - r->obj.prev_pos[a];
            sq += d * d;
        }
        moved = std::llround(std::sqrt(sq));
    }
    // The smaller value is used, so a round stopped short by a hit, or not moved yet, shows no
    // longer streak than the way it covered. A streak of 65536 gives (65536 - 2114) * 65536 /
    // 1353001 = 3072.
    const int64_t streak = std::min(moved, speedOf(r->obj.vel));
    if (streak <= 2114) v.streak = 0;
    else if (streak >= 1353001) v.streak = 0xFFFF;
    else v.streak = static_cast<int32_t>((streak - 2114) * 65536 / 1353001);
    // Runs from 0 at 10 units to full at 1280. At 650 units it is 640 / 1280, or 32768, and
    // looking through optics makes that 8192.
    const int64_t c = cameraDistance;
    if (c <= (10 << 16)) v.distance = 0;
    else if (c >= (1280LL << 16)) v.distance = 0xFFFF;
    else v.distance = static_cast<int32_t>((c - (10 << 16)) * 65536 / (1280LL << 16));
    if (optics) v.distance /= 4;
    return v;
}

void round_TracerDrawPrep(DCB* object) {
    Round* r = round_FromObject(object);
    // A missing model marks a round without a tracer, so there is nothing to prepare. Without a
    // viewer the distance counts as 0.
    if (!r || !object->model) return;
    const DCB* eye = localperson_State.viewObject ? localperson_State.viewObject : localperson_State.object;
    int64_t c = 0;
    if (eye) {
        double sq = 0;
        for (int a = 0; a < 3; ++a) {
            const double d = double(object->pos[a]) - eye->pos[a];
            sq += d * d;
        }
        c = std::llround(std::sqrt(sq));
    }
    r->tracer = round_TracerValues(r, class_Sat(c), wpnplayer_State.scopeState != 0);
    framerep_Note(FDRAW_EFFECT, "tracer", object->def ? object->def->name : "",
                  int32_t(std::min<int64_t>(c >> 16, INT32_MAX)));
}

// Sums up the flying rounds that have a think, independent of their slots. Each round is digested
// alone from 0, so the same rounds in other slots give the same result.
uint32_t round_SavedDigest(uint32_t crc) {
    std::vector<uint32_t> each;
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        const Round& r = g_rounds[i];
        if (!g_inUse[i] || r.remainingAge <= 0 || !r.obj.think) continue;
        uint32_t c = world_DigestWord(0, dcb_PersonIndex(r.shooter));
        c = world_DigestWord(c, r.shooter ? r.shooter->side : r.obj.side);
        c = world_DigestWord(c, r.obj.def ? r.obj.def->id : 0);
        c = world_DigestWord(c, static_cast<int32_t>(r.obj.flags));
        c = world_DigestWord(c, r.weaponId);
        for (int a = 0; a < 3; ++a) c = world_DigestWord(c, r.obj.pos[a]);
        for (int32_t v : {r.obj.yaw, r.obj.pitch, r.obj.roll}) c = world_DigestWord(c, v);
        for (int a = 0; a < 3; ++a) c = world_DigestWord(c, r.obj.vel[a]);
        for (int a = 0; a < 3; ++a) c = world_DigestWord(c, r.obj.spin[a]);
        c = world_DigestWord(c, r.remainingAge);
        each.push_back(world_DigestWord(c, r.ammoIndex));
    }
    // Sorting removes the slot order before the values are folded together.
    std::sort(each.begin(), each.end());
    crc = world_DigestWord(crc, static_cast<int32_t>(each.size()));
    for (uint32_t c : each) crc = world_DigestWord(crc, static_cast<int32_t>(c));
    return crc;
}

// Unlike round_SavedDigest, this depends on slot numbers, cursor and counter, so two tables match
// only if their allocation went the same way. Changing the order or choice of fields changes each
// result.
uint32_t round_Digest(uint32_t crc) {
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        if (!g_inUse[i]) continue;
        const Round& r = g_rounds[i];
        crc = world_DigestWord(crc, i);
        crc = world_DigestWord(crc, r.id);
        crc = world_DigestWord(crc, r.ammoIndex);
        crc = world_DigestWord(crc, static_cast<int32_t>(r.ammoFlags));
        for (int a = 0; a < 3; ++a) crc = world_DigestWord(crc, r.obj.pos[a]);
        for (int a = 0; a < 3; ++a) crc = world_DigestWord(crc, r.obj.vel[a]);
        crc = world_DigestWord(crc, r.remainingAge);
        crc = world_DigestWord(crc, r.lethalHits);
        crc = world_DigestWord(crc, r.obj.def_index);
        crc = world_DigestWord(crc, dcb_PersonIndex(r.shooter));
    }
    crc = world_DigestWord(crc, g_cursor);
    crc = world_DigestWord(crc, g_counter);
    crc = world_DigestWord(crc, round_State.trackedCount);
    for (int32_t i = 0; i < round_State.trackedCount && i < kTrackedRounds; ++i) {
        const TrackedRound& e = round_State.tracked[i];
        crc = world_DigestWord(crc, dcb_PersonIndex(e.object));
        crc = world_DigestWord(crc, e.life);
        for (int a = 0; a < 3; ++a) crc = world_DigestWord(crc, e.pos[a]);
    }
    for (int32_t i = 0; i < DCB_PERSON_EXTS; ++i) {
        // Entries never used are left out, and the index of each counted one is folded in to tell
        // the shooters apart.
        if (g_tracers[i].lastFrame == kNeverShot) continue;
        crc = world_DigestWord(crc, i);
        crc = world_DigestWord(crc, g_tracers[i].count);
        crc = world_DigestWord(crc, g_tracers[i].lastFrame);
    }
    const int32_t blasts = round_BlastCount();
    crc = world_DigestWord(crc, blasts);
    for (int32_t i = 0; i < blasts; ++i) {
        const BlastRecord* b = round_GetBlast(i);
        for (int a = 0; a < 3; ++a) crc = world_DigestWord(crc, b->position[a]);
        crc = world_DigestWord(crc, b->kind);
        crc = world_DigestWord(crc, b->weaponId);
    }
    const HitRecord* h = round_GetHitInfo();
    for (int a = 0; a < 6; ++a) crc = world_DigestWord(crc, h->position[a]);
    crc = world_DigestWord(crc, h->damage);
    crc = world_DigestWord(crc, h->part);
    crc = world_DigestWord(crc, dcb_PersonIndex(h->object));
    crc = world_DigestWord(crc, h->weaponId);
    return crc;
}
