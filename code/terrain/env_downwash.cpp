// Rotor downwash volumes (dust and spray under helicopters, forces on particles, vegetation and
// people) and the mission's wind. Positions are 16.16 world coordinates, z up; products of two
// 16.16 values are taken in 64 bits (128 where a square of a 32-bit distance is summed).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "engine/mission_clock.h"
#include "particles/pfx.h"
#include "terrain/cfg_detail.h"
#include "terrain/cmd_flags.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/wake.h"

namespace {

// Keeps a table of rotor downwash volumes, raises dust or spray beneath them, and answers how they
// push on a given point; it also sets the wind. A volume is added once, then refreshed by its
// owner through env_UpdateDownwash, which supplies the position and box that the queries test.
// env_TickDownwash weakens volumes that are no longer refreshed and drives their dust effects.
// Volumes under ENV_DOWNWASH_ACTIVE are passed over, and slots are given back only all together,
// by env_ResetDownwash.
int32_t g_downwashCount = 0;  // volumes in use, at the front of env_State.downwash
int32_t g_downwashBusy = 0;   // the handle of the volume being stepped, or 0
int32_t g_precipitationMode = 0;

constexpr int32_t kLift = 0x1C000;  // 1.75 units

// DUST_NONE equals no real surface kind, so a new volume always starts an effect attempt at its
// first dust point.
enum DustKind : int32_t { DUST_NONE = -1, DUST_DIRT, DUST_WATER, DUST_GRASS, DUST_SNOW, DUST_SAND };

int32_t stockHandle(int32_t kind) {
    const PfxStockEffects& s = pfx_State.stockEffects;
    switch (kind) {
    case DUST_WATER: return s.handle[PFX_RWWATER];
    case DUST_GRASS: return s.handle[PFX_RWGRASS];
    case DUST_SNOW: return s.handle[PFX_RWSNOW];
    case DUST_SAND: return s.handle[PFX_RWSAND];
    default: return s.handle[PFX_RWDUST];
    }
}

int32_t sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void forgetDustEffect(ParticleSystem* effect, void* slot) {
    // The slot is the volume's own dustEffect field. It is cleared only if it still holds the
    // effect that ended, so a late call for a replaced effect cannot wipe out its successor.
    auto** held = static_cast<ParticleSystem**>(slot);
    if (*held == effect) *held = nullptr;
}

DownwashVolume* volumeOf(int32_t handle) {
    // A handle is the table index with bit 0x8000 set, which keeps 0 free for "none" even though
    // index 0 is in use: the third volume is 0x8002. An index at or past the count is refused, so
    // handles from before a reset fail until their slot is filled again.
    if (!(handle & 0x8000)) return nullptr;
    int32_t i = handle & 0x7FFF;
    return i < g_downwashCount ? &env_State.downwash[i] : nullptr;
}

// The rotor's downward axis: the placement's third rotation row, negated, 10.22 -> 16.16.
void axisOf(const DownwashVolume& v, int64_t u[3]) {
    for (int k = 0; k < 3; ++k) u[k] = -(int64_t(v.placement[8 + k]) >> 6);
}

bool inBox(const DownwashVolume& v, const int32_t p[3]) {
    for (int k = 0; k < 3; ++k)
        if (p[k] < v.boxMin[k] || p[k] > v.boxMax[k]) return false;
    return true;
}

// Rounded square root of (sum of squares >> shift), as a 64-bit integer.
int64_t rootOf(const int64_t* d, int n, int shift) {
    // Squaring a 16.16 value and shifting by 16 leaves a root in 1/256 units, so callers shift the
    // result left by 8; with a shift of 22 they shift left by 11. For offsets 3.0 and 4.0 the sum
    // is 589824 + 1048576, the root 1280, and 1280 << 8 is 5.0. Differences of two 32-bit
    // positions need 33 bits, so their squares can exceed 64.
    unsigned __int128 sum = 0;
    for (int i = 0; i < n; ++i) sum += (static_cast<unsigned __int128>(static_cast<__int128>(d[i]) * d[i])) >> shift;
    return std::llround(std::sqrt(static_cast<double>(sum)));
}

// The axis geometry: depth w of P along the axis from the hub, offset D from the axis, horizontal
// distance b.
struct Axis {
    int64_t u[3];
    int64_t w;
    int64_t d[3];
    int64_t b;
};
Axis axisGeometry(const DownwashVolume& v, const int32_t p[3]) {
    Axis a{};
    axisOf(v, a.u);
    // w is the axis direction times (hub - P), so under an upright rotor it is negative: hub at
    // height 50 and P at 30 give w = -20. The next line depends on this sign to find the axis
    // point level with P, and env_DownwashDrift takes the absolute value where it needs a
    // distance.
    for (int k = 0; k < 3; ++k) a.w += ((a.u[k] * v.position[k]) >> 16) - ((a.u[k] * p[k]) >> 16);
    for (int k = 0; k < 3; ++k) a.d[k] = int64_t(p[k]) - (int64_t(v.position[k]) - ((a.u[k] * a.w) >> 16));
    a.b = rootOf(a.d, 2, 16) << 8;
    return a;
}

int32_t groundAt(int32_t x, int32_t y) { return std::max(trn_GetHeight(x, y), env_State.waterHeight); }

}  // namespace

void env_ResetDownwash() {
    std::memset(env_State.downwash, 0, sizeof env_State.downwash);
    g_downwashCount = 0;
    g_downwashBusy = 0;
}

int32_t env_AddDownwash(DCB* owner, int32_t dustRadius, int32_t radius, int32_t strength) {
    if (g_downwashCount >= ENV_DOWNWASH_VOLUMES) {
        std::fprintf(stderr, "Downwash: all %d volumes are in use\n", ENV_DOWNWASH_VOLUMES);
        return 0;
    }
    DownwashVolume& v = env_State.downwash[g_downwashCount];
    // Position and box start as zeros, so the volume has no real place until the first
    // env_UpdateDownwash.
    v = DownwashVolume{};
    v.owner = owner;
    v.dustRadius = dustRadius;
    v.radius = radius;
    v.outerRadius = sat(int64_t(radius) * 3);
    v.strength = strength;
    v.lastUpdate = mission_tick;
    v.dustEffect = nullptr;
    v.dustEffectKind = DUST_NONE;
    // The increment yields the old count, so the handle carries the index of the slot just filled.
    return g_downwashCount++ | 0x8000;
}

void env_UpdateDownwash(int32_t handle, DCB* owner, const FixMatrix* placement, int32_t margin, int32_t strength) {
    DownwashVolume* v = volumeOf(handle);
    // The owner must match, so a stale handle whose slot now belongs to someone else cannot move
    // that volume.
    if (!v || v->owner != owner || !placement) return;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) v->placement[r * 4 + c] = placement->m[r][c];
    v->margin = margin;
    v->position[0] = placement->m[0][3];
    v->position[1] = placement->m[1][3];
    v->position[2] = placement->m[2][3];
    // The box reaches outerRadius plus margin from the hub on every axis. It is the cheap first
    // test that inBox makes before any square root is taken.
    int64_t reach = int64_t(v->outerRadius) + margin;
    for (int k = 0; k < 3; ++k) {
        v->boxMin[k] = sat(v->position[k] - reach);
        v->boxMax[k] = sat(v->position[k] + reach);
    }
    v->strength = strength;
    v->lastUpdate = mission_tick;
}

void env_TickDownwash() {
    if (!cfg_Downwash || kCmdFlags[0] || kCmdFlags[1]) return;
    const int32_t t = mission_tick;
    const TrnPoint& cam = trn_State.mainCamera.position;
    for (int32_t e = 0; e < g_downwashCount; ++e) {
        DownwashVolume& v = env_State.downwash[e];
        if (v.strength < ENV_DOWNWASH_ACTIVE) continue;
        // After 15 ticks without a refresh the strength halves on every call. From 65536 it goes
        // 32768, 16384, 8192 and 4096, so the fourth halving takes it below ENV_DOWNWASH_ACTIVE
        // and out of use.
        if (int64_t(t) - v.lastUpdate > 15) {
            v.strength /= 2;
            if (v.strength < ENV_DOWNWASH_ACTIVE) continue;
        }
        int64_t dx = std::llabs(int64_t(v.position[0]) - cam.x), dy = std::llabs(int64_t(v.position[1]) - cam.y);
        // A distance estimate without a root, never below the true value: offsets of 400 and 300
        // give 550 where the exact answer is 500.
        int64_t h = std::max(dx, dy) + std::min(dx, dy) / 2;
        if (h > 0x2200000) continue;
        int64_t a = v.strength;
        // Beyond 32 units, each further unit costs 128. A strength of 65536 is thus used up at 32
        // + 512 = 544 units, which is just the cut-off distance above.
        if (h >= 0x200000) a -= (h - 0x200000) >> 9;
        // The random part turns the fraction into a chance: an amount of 65536 always gives 2 dust
        // points, while 49152 gives 1 or 2 equally often. A faded amount below zero gives none.
        int64_t n = (a + (math_Rand4() & 0x7FFF)) >> 15;
        uint32_t theta = (math_Rand4() + (uint32_t(t) << 14)) << 12;
        int64_t u[3];
        axisOf(v, u);
        FixMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] = v.placement[r * 4 + c];
        for (int64_t i = 0; i < n; ++i) {
            // Half a turn, so successive points fall on opposite sides of the rotor.
            theta -= 0x80000000u;
            // The point lies at least 5 units from the hub: a dustRadius of 20 gives 5 plus a
            // random share of 14.
            int64_t radius = ((int64_t(math_Rand4()) * (int64_t(v.dustRadius) - 6 * kFixOne)) >> 16) + 5 * kFixOne;
            int32_t s, c;
            math_SinCos(theta, &s, &c);
            FixVec local{sat((radius * c) >> 22), sat((radius * s) >> 22), 0}, l;
            math_TransformFix(&m, &local, &l);
            int64_t half = v.margin / 2;
            // Walks down the rotor axis in steps of one unit, over half the margin plus a random
            // share of the other half. If the ground is not met in that length, the rotor is too
            // high and this point raises no dust.
            int64_t steps = (half + ((int64_t(math_Rand4()) * half) >> 16)) >> 16;
            int64_t lx = l.x, ly = l.y, lz = l.z;
            int32_t g = 0;
            bool stopped = false;
            for (int64_t k = 0; k < steps; ++k) {
                lx += u[0];
                ly += u[1];
                lz += u[2];
                g = groundAt(sat(lx), sat(ly));
                if (g > lz) {
                    stopped = true;
                    break;
                }
            }
            if (!stopped) continue;
            // Steps back by one, since the walk ended below the surface, and adds the lift, so the
            // effect sits clear of the ground.
            int32_t at[3] = {sat(lx - u[0]), sat(ly - u[1]), sat(lz + kLift - u[2])};
            // While this is set, env_FindDownwashAt returns this volume without searching, so
            // anything that asks during the spawn or move below is tied to the right rotor.
            g_downwashBusy = e | 0x8000;
            int32_t kind = DUST_DIRT;
            // groundAt returns the higher of terrain and water, so equality means that the water
            // surface was hit.
            if (g == env_State.waterHeight) {
                kind = DUST_WATER;
            } else {
                switch (trn_GetSurfaceType(at[0], at[1])) {
                case TSD_GRASS: kind = DUST_GRASS; break;
                case TSD_SNOW: kind = DUST_SNOW; break;
                case TSD_SAND: kind = DUST_SAND; break;
                default: break;
                }
            }
            // One effect is kept per volume and simply moved from point to point; it is replaced
            // only when the surface kind changes.
            if (kind != v.dustEffectKind) {
                if (v.dustEffect) pfx_ReleaseEffect(v.dustEffect);
                v.dustEffect = nullptr;
                int32_t stock = stockHandle(kind);
                if (stock > 0) v.dustEffect = pfx_SpawnAt(nullptr, nullptr, at, stock);
                // The volume forgets an effect that ends without it (all effects killed).
                pfx_SetCallback(v.dustEffect, forgetDustEffect, &v.dustEffect);
                v.dustEffectKind = kind;
            }
            if (v.dustEffect) pfx_MoveEffect(v.dustEffect, at, 0);
            g_downwashBusy = 0;
        }
        // A margin of 0 has no reach: no wake.
        if (env_State.waterHeight != 0 && (t & 7) == 0 && v.margin > 0) {
            // The wake weakens with the hub's height over the water: 10 units up with a margin of
            // 40 gives 0.75. The wake point is the hub moved along the axis by that height, so a
            // tilted rotor leaves its wake off to the side.
            int64_t d = int64_t(v.position[2]) - env_State.waterHeight;
            double strength = 1.0 - static_cast<double>(d) / v.margin;
            if (strength > 1.0) strength = 1.0;
            if (strength > 0.0)
                trn_AddWake(sat(v.position[0] + ((u[0] * d) >> 16)), sat(v.position[1] + ((u[1] * d) >> 16)), 0,
                            static_cast<float>(strength));
        }
    }
}

int32_t env_GetDownwashForce(const int32_t p[3], int32_t* strength, int32_t direction[3]) {
    for (int32_t e = 0; e < g_downwashCount; ++e) {
        const DownwashVolume& v = env_State.downwash[e];
        if (v.strength < ENV_DOWNWASH_ACTIVE || !inBox(v, p)) continue;
        Axis a = axisGeometry(v, p);
        // Also guards the division below: an outer radius of 0 is skipped here, since b is never
        // negative.
        if (a.b >= v.outerRadius) continue;
        *strength = static_cast<int32_t>(65536.0 - static_cast<double>(a.b) * 65536.0 / v.outerRadius);
        // On the axis itself there is no sideways direction.
        int64_t q = a.b > 0 ? (int64_t{1} << 32) / a.b : 0;
        // q is 1 / b in 16.16, so this yields offset / distance: 2.0 out of 2.0 gives 65536, a
        // full unit.
        for (int k = 0; k < 3; ++k) direction[k] = sat((a.d[k] * q) >> 16);
        // The first fitting volume answers, not the strongest. When none fits, 0 is returned and
        // both outputs stay as they were.
        return e | 0x8000;
    }
    return 0;
}

void env_DownwashDrift(int32_t handle, int32_t p[3], int32_t vel[3]) {
    DownwashVolume* vp = volumeOf(handle);
    if (!cfg_Downwash || !vp || vp->strength < ENV_DOWNWASH_ACTIVE || !inBox(*vp, p) || vp->margin <= 0) return;
    const DownwashVolume& v = *vp;
    Axis a = axisGeometry(v, p);
    int64_t n[3];
    // Within 256 raw units of the axis the quotient would be unreliable or divide by zero, so a
    // small multiple of the offset stands in for the direction.
    for (int k = 0; k < 3; ++k) n[k] = a.b > 256 ? (a.d[k] * ((int64_t{1} << 32) / a.b)) >> 16 : a.d[k] * 16;
    int64_t g = std::max(int64_t(trn_GetHeight(p[0], p[1])) + kLift, int64_t(env_State.waterHeight) + kLift);
    int64_t px = p[0], py = p[1], pz = p[2], vx = vel[0], vy = vel[1], vz = vel[2];
    const int64_t str = v.strength;
    // Inside the dust radius, air pushes down and outward. The downward push is greatest at hub
    // level, 2048 per tick at strength 65536, and fades to nothing one margin away.
    if (a.b < v.dustRadius) {
        if (a.w < v.margin / 2) {
            int64_t t = (std::llabs(a.w) << 8) / v.margin;
            int64_t k = t <= 255 ? (((256 - t) << 3) * str) >> 16 : 0;
            vz -= k;
        }
        if (vz > 0) vz -= 1024;
        pz -= 4096;
        // Tests where the particle would be after this tick. On the ground the fall stops and the
        // outward push is four times as strong as in the air (shift 6 against 8).
        if (pz + vz <= g) {
            pz = g;
            vz = 0;
            vx += ((n[0] * str) >> 16) >> 6;
            vy += ((n[1] * str) >> 16) >> 6;
        } else {
            vx += ((n[0] * str) >> 16) >> 8;
            vy += ((n[1] * str) >> 16) >> 8;
        }
    } else if (a.b < v.radius) {
        // In the ring outside the dust radius the particle loses 1/16 of its sideways speed per
        // tick, is drawn back towards the axis and lifted gently, so dust curls up and returns.
        vx = vx - (vx >> 4) - (n[0] >> 7);
        vy = vy - (vy >> 4) - (n[1] >> 7);
        if (vz < 2048) vz += 128;
    }
    if (pz <= g) {
        pz = g;
        if (vz < 0) vz = 0;
    }
    p[0] = sat(px);
    p[1] = sat(py);
    p[2] = sat(pz);
    vel[0] = sat(vx);
    vel[1] = sat(vy);
    vel[2] = sat(vz);
}

void env_DownwashBlow(int32_t handle, int32_t p[3], int32_t vel[3], int32_t* magnitude) {
    DownwashVolume* vp = volumeOf(handle);
    // Returns without touching `magnitude`, so the caller must give it a value beforehand.
    if (!cfg_Downwash || !vp || vp->strength < ENV_DOWNWASH_ACTIVE) return;
    const DownwashVolume& v = *vp;
    int64_t d[3];
    for (int k = 0; k < 3; ++k) d[k] = int64_t(p[k]) - v.position[k];
    int64_t r = rootOf(d, 2, 16) << 8;
    int64_t g = std::max(int64_t(trn_GetHeight(p[0], p[1])) + kLift, int64_t(env_State.waterHeight));
    int64_t c = std::llabs(d[2]);
    int64_t t = 0, k = 0;
    const int64_t outer = v.outerRadius;
    int64_t vz = vel[2];
    if (outer > 0 && c <= outer && r < outer) {
        // Falls from 1.0 level with the hub to 0 at outerRadius above or below it.
        k = 65536 - (c << 16) / outer;
        t = k;
        vz = -t >> 2;
        if (r > v.dustRadius) {
            int64_t rr = std::min(r, outer);
            // Works out to 4 * height offset / outer. A point 10 below the hub, with outer 40, has
            // k = 0.75 + 1.0 = 1.75: outside the dust radius, lower points are blown harder.
            if (rr > 0) k -= ((((d[2] << 16) / rr) * 4) * ((rr << 16) / outer)) >> 16;
        }
    }
    if (vz + p[2] <= g) {
        // A body that would reach the ground is set on it and loses the downward part, so only the
        // sideways share k counts towards the magnitude.
        p[2] = sat(g);
        vz = 0;
        t = 0;
    }
    vel[2] = sat(vz);
    if (k != 0) {
        int64_t e[3] = {0, 0, 0};
        if (r > 256) {
            double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
            int64_t l = static_cast<int64_t>(len);
            if (l > 0)
                for (int i = 0; i < 3; ++i) e[i] = (d[i] << 16) / l;
        }
        // Replaces the sideways velocity instead of adding to it, so repeated calls do not
        // accumulate speed. Almost on the axis the direction is zero and the sideways motion
        // stops.
        vel[0] = sat(((e[0] * k) >> 16) >> 4);
        vel[1] = sat(((e[1] * k) >> 16) >> 4);
    }
    *magnitude = sat(std::llabs(k + t));
}

int32_t env_FindDownwashAt(const int32_t p[3]) {
    // Set only while env_TickDownwash is placing dust; the point is then not looked at.
    if (g_downwashBusy) return g_downwashBusy;
    int32_t best = 0;
    uint64_t bestD = UINT64_MAX;
    for (int32_t e = 0; e < g_downwashCount; ++e) {
        const DownwashVolume& v = env_State.downwash[e];
        if (v.strength < ENV_DOWNWASH_ACTIVE || !inBox(v, p)) continue;
        int64_t d[3];
        for (int k = 0; k < 3; ++k) d[k] = int64_t(v.position[k]) - p[k];
        uint64_t dist = uint64_t(rootOf(d, 3, 22)) << 11;
        if (dist < uint64_t(uint32_t(v.outerRadius)) && dist < bestD) {
            bestD = dist;
            best = e | 0x8000;
        }
    }
    return best;
}

DownwashVolume* env_FindNearestDownwash(const int32_t p[3], int32_t radius) {
    int64_t best = radius;
    DownwashVolume* answer = nullptr;
    for (int32_t e = 0; e < g_downwashCount; ++e) {
        DownwashVolume& v = env_State.downwash[e];
        if (v.strength < ENV_DOWNWASH_ACTIVE) continue;
        int64_t dx = int64_t(v.position[0]) - p[0], dy = int64_t(v.position[1]) - p[1];
        if (std::llabs(dx) > best || std::llabs(dy) > best) continue;
        // Half the height counts, and only volumes level with the point or above it are taken.
        // With strength 65536 and a radius of 100, a rotor up to 200 units overhead passes this
        // test. `best` shrinks with each hit, so the limits tighten as the search goes on.
        int64_t up = (int64_t(v.position[2]) - p[2]) >> 1;
        if (up < 0 || up > ((int64_t(v.strength) * best) >> 16)) continue;
        int64_t d3[3] = {dx, dy, up};
        int64_t d = rootOf(d3, 3, 22) << 11;
        if (d < best) {
            best = d;
            answer = &v;
        }
    }
    return answer;
}

// ---------------------------------------------------------------- wind

namespace {
void windFrom(uint32_t angle, int64_t kmh) {
    // Converts km/h to 16.16 units per tick: 36 km/h gives 10082, about 0.15 units. Sine and
    // cosine carry 22 fraction bits, hence the shifts below.
    int64_t perTick = kmh * 65536000 / 234000;
    int32_t s, c;
    math_SinCos(angle, &s, &c);
    env_State.wind[0] = sat((int64_t(c) * perTick) >> 22);
    env_State.wind[1] = sat((int64_t(s) * perTick) >> 22);
    env_State.wind[2] = 0;
}
// Turns a clockwise compass bearing from +y into a counterclockwise angle from +x, with a full
// circle as 32 bits: 0 degrees becomes a quarter turn and 90 becomes 0. Negative results wrap to
// the right angle in the cast.
uint32_t compassAngle(int64_t degrees) { return static_cast<uint32_t>(((90 - degrees) * 65536 / 360) << 16); }
}  // namespace

// The half turn makes `degrees` the side the wind comes from: at 0 degrees it blows towards -y.
void env_SetWind(int32_t degrees, int32_t kmh) { windFrom(compassAngle(degrees) + 0x80000000u, kmh); }

void env_RandomizeWind() {
    int64_t g = (360 * int64_t(math_Rand1())) >> 16;
    int64_t k = math_Rand1() >> 11;
    windFrom(compassAngle(g), k);
}

void env_SetPrecipitation(int32_t mode) { g_precipitationMode = mode; }
// Keeps nothing: no other step reads a per-frame wind at the player, and the sound listener
// follows the player through wsnd_SetListener.
void env_UpdateWind(int32_t, int32_t, int32_t) {}
void env_ClearPrecipitation() {
    g_precipitationMode = 0;
    // Clears the wind as well, so a wind set before this call is lost.
    env_State.wind[0] = env_State.wind[1] = env_State.wind[2] = 0;
}
