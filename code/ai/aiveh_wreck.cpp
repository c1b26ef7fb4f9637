// How destroyed helicopters end: the blasts and effects of the destruction, the falling wreck that
// tumbles, splashes once into water and sinks, or lands on the ground and settles to the slope.
//
// A wreck keeps its motion in the object's own words: `vel` its velocity, `spin[1]` its pitch rate,
// `spin[2]` its roll rate (angle words per step) and, once landed, `spin[0]` the pitch it settles to.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "ai/aiveh.h"
#include "ai/aiveh_draw_link.h"
#include "ai/debris_move.h"
#include "engine/math.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"

namespace {

constexpr int32_t kWreckGravity = 334;
constexpr int32_t kWreckSinkLimit = -2048;
constexpr int32_t kWreckSettleStep = 23860928;  // 2 degrees
constexpr int32_t kWreckSettleNear = 47721855;  // 4 degrees
constexpr int32_t kWreckHalfMetre = 0x8000;
constexpr double kWreckDegree = 4294967296.0 / 360.0;

void wreckSound(const char* name, const int32_t pos[3], const DCB* o) {
    if (debris_State.outputs.playNamed) debris_State.outputs.playNamed(name, pos, o);
}

void wreckEffect(const char* name, const int32_t pos[3], DCB* o) {
    if (!debris_State.outputs.spawn) return;
    EffectSpawn r{};
    r.name = name;
    r.owner = o;
    std::memcpy(r.pos, pos, sizeof r.pos);
    debris_State.outputs.spawn(&r, nullptr);
}

void wreckSplash(DCB* o) {
    const int32_t at[3] = {o->pos[0], o->pos[1], env_State.waterHeight};
    wreckEffect("Effect_MedSplash", at, o);
    wreckSound("EXPLO_HELO_WATER", at, o);
}

bool wreckSameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The two blasts of a crash, queued on the host only (clients learn of the damage from it).
void wreckBlasts(DCB* o) {
    if (!class_IsHost() || !destroy_State.outputs.queueBlast) return;
    for (const char* name : {"kz_OrganicBlast", "kz_MItemBlast"}) {
        const AmmoDef* ammo = ammodef_Get(ammodef_FindByName(name));
        if (ammo && wreckSameName(ammo->name, name)) destroy_State.outputs.queueBlast(ammo, o->pos, o, 0, 0.0f);
    }
}

int32_t wreckAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wreckSat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The ground under the hull: four samples along the heading over the object's length; the highest
// is the ground height, the nose-to-tail difference gives the slope pitch.
void wreckHullGround(const DCB* o, int32_t* ground, int32_t* slopePitch) {
    const int32_t half = std::max(o->radius, kFixOne);
    int32_t s = 0, c = 0;
    math_SinCos(static_cast<uint32_t>(o->yaw), &s, &c);
    int32_t h[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t along = int64_t(half) * (3 - 2 * i) / 3;  // nose first
        // Samples stay within the coordinate range at the edge of the world.
        const int32_t x = wreckSat(int64_t(o->pos[0]) + ((along * c) >> 22));
        const int32_t y = wreckSat(int64_t(o->pos[1]) + ((along * s) >> 22));
        h[i] = aiveh_State.wreckGround ? aiveh_State.wreckGround(x, y) : trn_GetHeightSmooth(x, y);
    }
    *ground = *std::max_element(h, h + 4);
    const double rise = double(h[0]) - double(h[3]);
    *slopePitch = static_cast<int32_t>(
        std::llround(std::atan2(rise, 2.0 * half) / (2.0 * 3.14159265358979323846) * 4294967296.0));
}

void wreckLand(DCB* o, int32_t ground, int32_t slopePitch) {
    o->think = aiveh_WreckSettleThink;
    o->pos[2] = wreckSat(int64_t(ground) - kWreckHalfMetre);
    o->spin[0] = slopePitch;
    o->vel[0] = o->vel[1] = o->vel[2] = 0;
    wreckEffect("Effect_HeloGroundHit", o->pos, o);
    if (debris_State.outputs.scorch) debris_State.outputs.scorch(o->pos[0], o->pos[1], 7);
    wreckBlasts(o);
    wreckSound("EXPLO_VEHCL_LG", o->pos, o);
}

}  // namespace

int32_t aiveh_DestroyHelicopter(DCB* v, int32_t falling, int32_t cause) {
    if (!v) return 0;
    std::memcpy(v->prev_pos, v->pos, sizeof v->prev_pos);
    wreckBlasts(v);
    destroy_Generic(v, nullptr, cause);
    destroy_SpawnWreck(v, cause);
    if (falling) {
        if (!(v->flags & DCB_STATIC_MATRIX)) dcb_RefreshMatrix(v);
        v->think = aiveh_CrashThink;
    } else if (!(cause & kDestroySilent)) {
        if (v->pos[2] > env_State.waterHeight) {
            wreckEffect("Effect_HeloGroundHit", v->pos, v);
            wreckSound("EXPLO_HELO_LAND", v->pos, v);
        } else {
            wreckSplash(v);
        }
    }
    v->flags |= DCB_DESTROYED | DCB_SHOW_DEAD;
    const double rollDeg = std::max(double(math_Rand3() % 100) / 100.0 * 0.65, 0.45);
    const double pitchDeg = std::max(double(math_Rand3() % 100) / 100.0 * 0.35, 0.15);
    v->spin[2] = static_cast<int32_t>(rollDeg * kWreckDegree);
    v->spin[1] = -static_cast<int32_t>(pitchDeg * kWreckDegree);
    return 1;
}

// The falling wreck of a destroyed helicopter (also the unit-type-3 crash think).
void aiveh_CrashThink(DCB* o) {
    if (!o) return;
    const int32_t water = env_State.waterHeight;
    if (o->pos[2] < water) {
        if (int64_t{o->pos[2]} - o->vel[2] >= water) {
            o->vel[2] = -1;
            o->spin[1] = o->spin[2] = 0;
            wreckSplash(o);
        }
        o->vel[0] /= 2;
        o->vel[1] /= 2;
        o->vel[2] = std::clamp(wreckSat(int64_t(o->vel[2]) * 2), kWreckSinkLimit, 0);
    } else {
        o->roll = wreckAdd(o->roll, o->spin[2]);
        o->pitch = wreckAdd(o->pitch, o->spin[1]);
        o->vel[2] = std::max(wreckSat(int64_t(o->vel[2]) - kWreckGravity), -0x40000000);
    }
    for (int i = 0; i < 3; ++i) o->pos[i] = wreckAdd(o->pos[i], o->vel[i]);
    destroy_StartPointEffects(o);
    int32_t ground = 0, slope = 0;
    wreckHullGround(o, &ground, &slope);
    if (o->pos[2] < ground) {
        if (o->pos[2] >= water) {
            wreckLand(o, ground, slope);
        } else {
            // A sunk wreck comes to rest on the bottom instead of sinking without end (where it was,
            // when it was already below the ground: a wreck is never lifted).
            o->pos[2] = std::min(ground, wreckAdd(o->pos[2], -o->vel[2]));
            o->vel[0] = o->vel[1] = o->vel[2] = 0;
            o->flags &= ~DCB_STATIC_MATRIX;
            dcb_RefreshMatrix(o);
            destroy_StopWreck(o);
            return;
        }
    }
    o->flags &= ~DCB_STATIC_MATRIX;
    dcb_RefreshMatrix(o);
}

void aiveh_WreckSettleThink(DCB* o) {
    if (!o) return;
    const int32_t want = o->spin[0];
    if (o->pitch == want) {
        o->think = nullptr;
        destroy_StopWreck(o);
        return;
    }
    const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(want) - static_cast<uint32_t>(o->pitch));
    if (diff > kWreckSettleNear) o->pitch = wreckAdd(o->pitch, kWreckSettleStep);
    else if (diff < -kWreckSettleNear) o->pitch = wreckAdd(o->pitch, -kWreckSettleStep);
    else o->pitch = want;
    destroy_StartPointEffects(o);
    o->flags &= ~DCB_STATIC_MATRIX;
    dcb_RefreshMatrix(o);
}
