// The base particle emitter and the live effect's operations: emission over time and on demand,
// the per-particle simulation, child emission and the manager's step of every live system.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/mem.h"
#include "particles/emitter_local.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"

namespace {
// Keeps the particles of an effect as packed records in one heap block per emitter, and ages,
// moves, spawns and removes them step by step. The manager's Update walks the live systems and
// their emitters. An emitter's Update gives child particles first, then removes the dead, moves
// the rest and spawns new ones through SpawnParticle. Init has to run before these, as it sets the
// rates, builds the child emitter and fixes the record size. Emitters that report themselves
// finished are unlinked from their system, and a system with none left alive is unlinked from the
// manager.
uint32_t g_randomState = 1;
}  // namespace

void particle_SeedRandom(uint32_t seed) { g_randomState = seed; }
// A linear congruential step modulo 2^32 whose bits 16 to 30 are returned, so results lie in
// 0..32767. Seed 1 gives state 2745024 and the result 41. The state is one sequence shared by its
// callers, so adding or reordering draws changes what a given seed produces.
int32_t particle_Random() {
    g_randomState = g_randomState * 214013u + 2531011u;
    return int32_t((g_randomState >> 16) & 0x7FFF);
}

void particle_CurrentLook(const Particle& p, uint32_t light, uint32_t* colorOut, float* scaleOut) {
    ptl::currentLook(p, light, colorOut, scaleOut);
}

// ---- the base emitter

ParticleEmitter::ParticleEmitter(_ParticleManager* m, ParticleDef* d) : def(d), manager(m) {
    flags = d ? d->data.flags : 0;
}

// The block goes back to the manager's heap, so the manager must still exist here. The child is
// left alone: it is an entry of the system's emitter list and is removed through that.
ParticleEmitter::~ParticleEmitter() {
    if (particles && manager) mem_HeapFree(&manager->heap, particles);
    particles = nullptr;
}

ParticleEmitter* ParticleEmitter::Create(_ParticleManager* manager, ParticleDef* def) {
    return new ParticleEmitter(manager, def);
}

// The result depends on whether `child` is set, so Init calls this after creating the child.
// Rounding up keeps the next record aligned: with an alignment of 8, 100 bytes become (100 + 7) /
// 8 * 8 = 104.
int32_t ParticleEmitter::RecordSize() {
    size_t n = sizeof(Particle) + (child ? sizeof(ChildEmission) : 0);
    n = (n + alignof(Particle) - 1) / alignof(Particle) * alignof(Particle);
    return int32_t(n);
}

void ParticleEmitter::Init(const EmitterSpawn& spawn, ParticleSystem* owner) {
    const ParticleDefData& d = def->data;
    flags = d.flags;
    // One graphic of blend kind 0 is enough to give the whole emitter ambient light in Update.
    for (int g = 0; g < d.graphic_count && g < 4; ++g)
        if (d.graphics[g].blend_kind == 0) flags |= PTL_AMBIENTCOLOR;

    system = owner;
    initialised = 1;
    self_emitting = spawn.emission != 0;
    driven = spawn.driven_by_parent;
    peak = 0;
    sequence = 0;
    std::memcpy(pos, spawn.position, sizeof pos);
    std::memcpy(prev_pos, pos, sizeof pos);
    std::memcpy(bounds_min, pos, sizeof pos);
    std::memcpy(bounds_max, pos, sizeof pos);
    if (flags & PTL_EMITVECTOR) std::memcpy(dir, spawn.direction, sizeof dir);
    else dir[0] = 0, dir[1] = 1, dir[2] = 0;
    ptl::identity(orient);
    ptl::identity(orient_inv);
    use_gravity_mask = !(d.gravity_mask[0] == 1.0f && d.gravity_mask[1] == 1.0f && d.gravity_mask[2] == 1.0f);
    carry = 0;
    light = 0xFFFFFFFF;

    float duration = d.emit_dur + ptl::drawS() * d.emit_dur_adj;
    float rate = d.emit_rate + ptl::drawS() * d.emit_rate_adj;
    gravity_accel = d.gravity * -0.098f;
    drag_factor = d.drag * 0.01f;
    // An emitter that does not emit by itself gets the endless budget too, so it stays alive until
    // StopEmitting sets that to 0. Otherwise the budget counts particles, not bursts: rate 10 for
    // 2.5 seconds with bursts of 3 gives 25 * 3 = 75.
    if ((flags & PTL_FOREVEREMIT) || !self_emitting) emissions_left = ptl::kForever;
    else emissions_left = ptl::clampToInt(double(ptl::clampToInt(double(rate) * duration)) * d.emit_burst);
    countdown = d.emit_delay;
    const uint8_t* rateTable = d.emit_rate_func.table;
    // A table entry of 128 stands for the plain rate. Rate 10 with a first entry of 64 becomes 5 a
    // second, an interval of 0.2.
    interval = rateTable ? ptl::safeRecip(rate * rateTable[0] / 128.0f) : ptl::safeRecip(rate);
    age = d.age;
    age_adj = d.age_adj;
    bump_scale = d.bump_scale;
    view_offset = -d.z_offset;
    // The phase gains 256 over duration plus delay: 1.5 and 0.5 seconds give 128 a second. IsAlive
    // ends a self-emitting emitter without particles at 256. The cap turns an infinite rate into
    // the largest float.
    phase_rate = std::fmin(256.0f * ptl::safeRecip(duration + d.emit_delay), std::numeric_limits<float>::max());
    phase = phase_rate > 0 ? -(d.emit_delay / phase_rate) : 0.0f;

    if (d.emit_maxoverride != 0) {
        max_particles = d.emit_maxoverride;
    } else {
        // Sizes the block for the highest rate and the longest times. A table byte can raise the
        // rate by at most 255 / 128, hence the doubling.
        double rmax = double(d.emit_rate) + d.emit_rate_adj;
        if (rateTable) rmax *= 2;
        double dmax = double(d.emit_dur) + d.emit_dur_adj, lmax = double(d.age) + d.age_adj;
        int32_t k = ptl::clampToInt(spawn.count_scale);
        // The live count is bounded both by what is emitted in the whole duration and by what is
        // emitted within one lifetime, so the smaller bound serves. Rate 10, duration 2 and age 5
        // give min(21, 51) = 21, before the count scale and the burst size multiply it.
        double worst = std::fmin(rmax * dmax + 1, rmax * lmax + 1);
        max_particles = ptl::clampToInt(double(ptl::clampToInt(k * worst)) * d.emit_burst);
    }
    if (max_particles < 0) max_particles = 0;

    // Definitions whose emitters are being initialised up the child chain: a child naming one of
    // them (a cycle of child ids) gets no emitter rather than recursing without end.
    static thread_local std::vector<const ParticleDef*> chain;
    bool cyclic = false;
    for (const ParticleDef* c : chain) cyclic |= c == def->child;
    // This definition is not on the chain until the push below, so a child naming its own parent
    // needs a separate test.
    if (def->child == def) cyclic = true;
    if (def->child && def->child->emitter_class && system && !cyclic) {
        // Pushed before the child's Init, which may create a grandchild and must see this
        // definition. The matching pop has to follow on every path, or later effects would be
        // taken for cycles.
        chain.push_back(def);
        const EmitterClass* cls = def->child->emitter_class;
        ParticleEmitter* c = cls->factory(def->child->Manager(), def->child);
        if (c) {
            c->system = system;
            // The system's list holds the child like any other emitter; `child` is a second
            // pointer to it, which RemoveEmitter clears when the child goes.
            system->emitters.Append(c);
            child = c;
            if (!c->initialised) {
                // The child starts from the parent's spawn values but does not emit on its own.
                // Its capacity is scaled by the parent's: 50 parent particles with a bound of 21
                // each ask for room for 1050, times the child's burst.
                EmitterSpawn cs = spawn;
                cs.emission = 0;
                cs.count_scale = float(max_particles);
                cs.driven_by_parent = 1;
                c->Init(cs, system);
            }
        }
        chain.pop_back();
    }

    record_size = RecordSize();
    // The 64-bit product cannot wrap: 200 bytes for 20,000,000 particles is 4,000,000,000, which
    // the limit below rejects instead of allocating a small block.
    int64_t bytes = int64_t(record_size) * max_particles;
    particles = nullptr;
    if (bytes > 0 && bytes <= std::numeric_limits<int32_t>::max() && manager->heap_made)
        particles = static_cast<uint8_t*>(mem_HeapAlloc(&manager->heap, size_t(bytes), 16, 0, d.id));
    if (particles) {
        manager->Message("SYSTEM: %s Alloced mem for %d particles", d.id, max_particles);
    } else {
        manager->Message("SYSTEM: %s could not alloc mem for %d particles", d.id, max_particles);
        // A capacity of 0 makes SpawnParticle turn down every request, so an emitter without a
        // block can still be updated and removed.
        max_particles = 0;
    }
    count = 0;
    manager->Report(2, this, 0);
    // The child state sits directly behind the Particle within the same record, so copying
    // record_size bytes moves both together.
    child_states = particles ? particles + sizeof(Particle) : nullptr;
}

// Particles still living keep an emitter alive after its budget or its phase has run out. The
// phase limit is ignored for emitters that do not emit by themselves.
int32_t ParticleEmitter::IsAlive() {
    if (count <= 0 && (emissions_left <= 0 || (phase >= 256.0f && self_emitting))) return 0;
    return 1;
}

void ParticleEmitter::StopEmitting() { emissions_left = 0; }

// The third output is left untouched. The endless budget of an emitter that does not emit by
// itself is reported as 0, and null outputs are skipped.
void ParticleEmitter::GetCounts(int32_t* live, int32_t* left, int32_t*, int32_t* peakOut) {
    if (live) *live = count;
    if (left) *left = self_emitting ? emissions_left : 0;
    if (peakOut) *peakOut = peak;
}

int32_t ParticleEmitter::Update(float dt) {
    if (flags & PTL_NOVISNOUPDATE) {
        // Move leaves the bounds inside out when there are no particles, so they are collapsed to
        // the emitter's position before the sphere is taken from them.
        if (count == 0) {
            std::memcpy(bounds_min, pos, sizeof pos);
            std::memcpy(bounds_max, pos, sizeof pos);
        }
        float c[3], half[3];
        for (int k = 0; k < 3; ++k)
            c[k] = (bounds_min[k] + bounds_max[k]) * 0.5f, half[k] = (bounds_max[k] - bounds_min[k]);
        // `half` holds the full extents of the box, so the factor 0.5 turns the diagonal into a
        // radius: extents 3, 4 and 0 give 2.5.
        float radius = 0.5f * std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
        if (radius == 0) radius = 0.01f;
        // An unseen emitter skips the whole step: nothing ages, moves or spawns, and dt is
        // dropped, not saved for later.
        if (!system || !system->visible || !pfx_SphereVisible(c, radius)) return IsAlive();
    }
    if (flags & PTL_AMBIENTCOLOR) light = (system && system->volumes[0]) ? manager->ambient[0] : manager->ambient[1];
    else light = manager->ambient[2];

    // Must come before the removal below: a particle about to die still needs its record to give
    // its last child particles.
    if (child && count > 0) ChildEmit(dt);
    if (count > peak) peak = count;

    // The last record fills the hole of a dead one, so `i` stays put to test the record just moved
    // in. Indices and order therefore do not survive a step. Testing life against dt before Move
    // removes a particle that would run out during this step.
    for (int32_t i = 0; i < count;) {
        Particle* p = At(i);
        bool dead = p->life < dt || ((flags & PTL_INITIALYCLIP) && p->pos[1] < pos[1]);
        if (!dead) {
            ++i;
            continue;
        }
        --count;
        if (i != count) std::memcpy(p, At(count), size_t(record_size));
    }
    Move(dt);
    // Emission follows Move, so new particles are not moved or aged by the step that created them.
    if (self_emitting) EmitOverTime(dt);
    std::memcpy(prev_pos, pos, sizeof pos);
    phase += dt * phase_rate;
    int32_t r = IsAlive();
    // A finished parent can no longer feed its child, whose endless budget would otherwise keep it
    // alive for good. Particles the child already has live on.
    if (!r && child) child->StopEmitting();
    return r;
}

// Each particle emits the child's particles on its own countdown (at its death with ONMYDEATH).
void ParticleEmitter::ChildEmit(float dt) {
    const ParticleDefData& cd = child->def->data;
    const uint8_t* table = cd.emit_rate_func.table;
    for (int32_t i = 0; i < count; ++i) {
        Particle* p = At(i);
        ChildEmission* ce = ChildAt(i);
        if (ce->remaining <= 0) continue;
        // The test is strict: an event due exactly at the end of the step waits for the next one.
        if (dt - ce->countdown > 0) {
            float t = dt, offset = 0;
            int32_t n = 0;
            const float next = ptl::nextCountdown(table, ce->interval, p->phase);
            do {
                if (child->count >= child->max_particles && ce->countdown == next && next > 0) {
                    // The child's block is full: the remaining events of this step add nothing.
                    double events = std::ceil(double(t) / next);
                    n = ptl::clampToInt(double(n) + events * std::fmax(cd.emit_burst, 0));
                    t = float(double(t) - events * next);
                    break;
                }
                t -= ce->countdown;
                ce->countdown = next;
                for (int32_t j = 0; j < cd.emit_burst; ++j) {
                    if (child->count >= child->max_particles) {
                        // The part of a burst that finds the child full still counts as spent, so
                        // a crowded child does not postpone its particles.
                        n = ptl::clampToInt(double(n) + (cd.emit_burst - j));
                        break;
                    }
                    int distribute = j > 0 && (cd.flags & PTL_BURSTDISTRIBUTE);
                    // The parent particle's velocity serves as the axis, so child particles spread
                    // around its direction of travel. The first of a burst draws a random angle
                    // and the others are spaced from it.
                    child->SpawnParticle(p->pos, p->vel, t, offset, i, this, distribute);
                    ++n;
                }
                offset += ce->interval;
            } while (t - ce->countdown > 0);
            if (n > 0) ce->remaining -= n;
            else ce->countdown -= t;
        } else {
            ce->countdown -= dt;
        }
    }
}

void ParticleEmitter::StepParticle(Particle* p, float dt, bool normal, float drag) {
    // The position uses the velocity from before this step's gravity and drag.
    for (int k = 0; k < 3; ++k) p->pos[k] += dt * p->vel[k];
    if (normal) {
        p->vel[1] += dt * gravity_accel;
    } else {
        // The vector points from the emitter to the particle. As gravity_accel is negative for a
        // positive gravity setting, the particle is pulled towards the emitter.
        float a[3] = {p->pos[0] - pos[0], p->pos[1] - pos[1], p->pos[2] - pos[2]};
        ptl::normalise(a);
        if (use_gravity_mask) {
            // The mask applies to the emitter's own axes, so the direction is turned into that
            // frame, scaled per axis and turned back.
            ptl::rotate(a, orient_inv, a);
            for (int k = 0; k < 3; ++k) a[k] *= def->data.gravity_mask[k];
            ptl::rotate(a, orient, a);
        }
        for (int k = 0; k < 3; ++k) p->vel[k] += dt * gravity_accel * a[k];
    }
    // Drag takes a fraction of the speed: a setting of 50 with dt 0.1 gives 0.1 * 0.5 = 0.05, a
    // loss of 5 percent.
    for (int k = 0; k < 3; ++k) p->vel[k] -= p->vel[k] * drag;
    p->drawn = 0;
    p->roll += dt * p->roll_speed;
    // A particle that never ages keeps its life, but its phase goes on advancing.
    if (!(flags & PTL_NEVERAGE)) p->life -= dt;
    p->phase += dt * p->phase_rate;
}

void ParticleEmitter::Move(float dt) {
    const ParticleDefData& d = def->data;
    // Inverted bounds let the first particle set both corners. PTL_NORMAL wins when both move bits
    // are set; with neither, the particles stay where they are and do not age.
    for (int k = 0; k < 3; ++k) bounds_min[k] = 1e15f, bounds_max[k] = -1e15f;
    bool normal = d.move & PTL_NORMAL, gravitate = !normal && (d.move & PTL_GRAVITATE);
    if (!normal && !gravitate) return;
    const float drag = dt * drag_factor;
    for (int32_t i = 0; i < count; ++i) {
        Particle* p = At(i);
        StepParticle(p, dt, normal, drag);
        ptl::grow(bounds_min, bounds_max, p->pos);
    }
}

void ParticleEmitter::EmitOverTime(float dt) {
    const ParticleDefData& d = def->data;
    const uint8_t* table = d.emit_rate_func.table;
    // Time left from the last step counts first. With carry 0, dt 0.1 and countdowns of 0.04,
    // events happen at acc 0.1 and 0.06, and 0.02 is carried on, so the rate does not depend on
    // the step length.
    float acc = carry + dt, offset = 0;
    while (emissions_left > 0 && acc - countdown > 0) {
        const float next = ptl::nextCountdown(table, interval, phase);
        if (count >= max_particles && countdown == next && next > 0 && d.emit_burst > 0) {
            // A full block adds nothing, so a tiny interval would spin through millions of
            // events; spend the rest of this step's events at once when there are that many.
            double events = std::ceil(double(acc) / next) - 1;
            // The minus 1 above matches the loop's strict test: acc 0.1 with next 0.04 gives
            // ceil(2.5) - 1 = 2 events. A limited budget caps the number: 10 emissions left in
            // bursts of 4 allow 3 events. The budget may then end at -2, which the loop and
            // IsAlive treat like 0.
            if (!(flags & PTL_FOREVEREMIT))
                events = std::fmin(events, std::ceil(double(emissions_left) / d.emit_burst));
            if (events > 1000) {
                if (!(flags & PTL_FOREVEREMIT))
                    emissions_left = ptl::clampToInt(double(emissions_left) - events * d.emit_burst);
                acc = float(double(acc) - events * next);
                offset = float(double(offset) + events * next);
                continue;
            }
        }
        for (int32_t j = 0; j < d.emit_burst; ++j) {
            int distribute = j > 0 && (flags & PTL_BURSTDISTRIBUTE);
            if (count >= max_particles) {  // the rest of the burst adds nothing: spend it at once
                if (!(flags & PTL_FOREVEREMIT))
                    emissions_left = ptl::clampToInt(double(emissions_left) - (d.emit_burst - j));
                break;
            }
            SpawnParticle(pos, dir, acc - countdown, offset, -1, nullptr, distribute);
            // The emission is spent even when SpawnParticle rejects a particle as already expired.
            if (!(flags & PTL_FOREVEREMIT)) --emissions_left;
        }
        acc -= countdown;
        countdown = next;
        offset += countdown;
        // A burst of 0 never spends an emission; stop rather than spin on a zero countdown.
        if (d.emit_burst <= 0 && countdown <= 0) break;
    }
    carry = acc;
}

int32_t ParticleEmitter::SpawnParticle(const float at[3], const float axis[3], float sinceBirth, float offset,
                                       int32_t parentIndex, ParticleEmitter* parent, int32_t distribute) {
    // The record is built at index `count` and joins the live ones only at the increment near the
    // end. An earlier return leaves it to be overwritten by the next spawn.
    if (count >= max_particles || !particles) return 0;
    const ParticleDefData& d = def->data;
    Particle* p = At(count);
    std::memset(p, 0, size_t(record_size));

    // At least 1, so the remainder below never divides by zero; a definition without graphics uses
    // entry 0. The particle keeps a pointer into the definition, which must outlive it.
    int gcount = d.graphic_count > 0 ? (d.graphic_count < 4 ? d.graphic_count : 4) : 1;
    const ParticleGraphic& g = d.graphics[particle_Random() % gcount];
    p->graphic = &g;
    p->table_flags = (g.alpha_func.table ? 0x1u : 0) | (g.red_func.table ? 0x2u : 0) | (g.green_func.table ? 0x4u : 0) |
                     (g.blue_func.table ? 0x8u : 0) | (g.scale_func.table ? 0x10u : 0) |
                     (g.flip_frames > 1 ? 0x20u : 0) | ((g.blend_kind == 3 || g.blend_kind == 6) ? 0x80u : 0);
    p->scale = g.scale + ptl::drawS() * g.scale_adj;
    const uint32_t colors[4] = {g.color1, g.color2, g.color3, g.color4};
    uint32_t alpha = uint32_t(ptl::clampToInt(g.alpha * 255.0f)) & 255;
    // The alpha is ORed in, so the four colour words need an empty top byte.
    p->color = (alpha << 24) | colors[particle_Random() & 3];
    p->life = age + ptl::drawS() * age_adj;
    p->roll = d.orientation[2] + ptl::drawU() * d.orientationadj[2];
    p->roll_speed = ptl::drawSign(flags) * d.roll_rot + ptl::drawS() * d.roll_rot_adj;
    p->phase = 0;
    // Taken from the full life, before the offset is subtracted below, so that the phase reaches
    // 256 as the life reaches 0. Life 2 gives 128 a second; an offset of 0.5 then leaves life 1.5
    // and phase 64, and 64 + 1.5 * 128 = 256.
    p->phase_rate = 256.0f * ptl::safeRecip(p->life);

    float o[3] = {0, d.y_offset, 0};
    const float* size = d.emit_shape_size;
    const float* skip = d.emit_shape_size_skip;
    switch (d.emit_shape) {
    case 1: {  // box shell
        // One axis is kept out of the inner box while the other two range over the full size. For
        // size 10 and skip 6 the chosen axis lies 3 to 5 from the centre.
        int k = particle_Random() % 3;
        o[k] += ptl::drawSign(flags) * skip[k] / 2;
        for (int i = 0; i < 3; ++i) {
            if (i != k) o[i] += ptl::drawS() * size[i] / 2;
            else if (o[k] > 0) o[k] += ptl::drawU() * (size[k] - skip[k]) / 2;
            else o[k] -= ptl::drawU() * (size[k] - skip[k]) / 2;
        }
        break;
    }
    case 2: {  // sphere shell
        float dv[3];
        RandomDirection(dv, axis, 360.0f, 0.0f);
        // Size and skip are radii here, not full widths as for the box, and the distance is drawn
        // anew for each axis.
        for (int i = 0; i < 3; ++i) o[i] += (skip[i] + ptl::drawU() * (size[i] - skip[i])) * dv[i];
        break;
    }
    case 3: {  // cylinder
        float dv[3];
        RandomDirection(dv, axis, 90.0f, 90.0f);
        o[0] += (skip[0] + ptl::drawU() * (size[0] - skip[0])) * dv[0];
        o[2] += (skip[2] + ptl::drawU() * (size[2] - skip[2])) * dv[2];
        // The height is drawn apart from the direction, on either side of the centre, so size[1]
        // is half the full height.
        o[1] += ptl::drawSign(flags) * (skip[1] + ptl::drawU() * (size[1] - skip[1]));
        break;
    }
    default: break;
    }

    if (distribute) BurstDirection(p->vel, axis, d.spread, d.spread_skip);
    else RandomDirection(p->vel, axis, d.spread, d.spread_skip);
    float speed = d.speed + ptl::drawS() * d.speed_adj;
    for (int k = 0; k < 3; ++k) p->vel[k] *= speed;

    p->seq = sequence++;
    for (int k = 0; k < 3; ++k) p->pos[k] = o[k] + at[k];
    p->life -= offset;
    p->phase = offset * p->phase_rate;

    // The parent's record is read during this call only; no pointer to it is kept, since the
    // parent's removals move records about.
    if (parentIndex >= 0 && parent && parentIndex < parent->count) {
        const Particle& pp = *parent->At(parentIndex);
        if (flags & (PTL_USEPARENTSCALE | PTL_USEPARENTCOLOR | PTL_USEPARENTALPHA)) {
            uint32_t c;
            float s;
            particle_CurrentLook(pp, light, &c, &s);
            if (flags & PTL_USEPARENTSCALE) p->scale = s;
            // Alpha and colour are replaced separately, each mask keeping the bytes that the other
            // flag governs.
            if (flags & PTL_USEPARENTALPHA) p->color = (p->color & 0x00FFFFFF) | (c & 0xFF000000);
            if (flags & PTL_USEPARENTCOLOR) p->color = (p->color & 0xFF000000) | (c & 0x00FFFFFF);
        }
        if (flags & PTL_USEPARENTROTATIONS) p->roll = pp.roll;
    }

    if (child) {
        const ParticleDefData& cd = child->def->data;
        ChildEmission* ce = ChildAt(count);
        ce->countdown = cd.emit_delay;
        float rate = cd.emit_rate + ptl::drawS() * cd.emit_rate_adj;
        ce->interval = ptl::safeRecip(rate);
        ce->remaining = ptl::clampToInt(double(rate) * (cd.emit_dur + ptl::drawS() * cd.emit_dur_adj));
        if (flags & PTL_ONMYDEATH) {
            // The countdown equals the remaining life, offset included, so it runs out in the very
            // step in which Update finds the particle dead.
            ce->countdown = p->life;
            ce->remaining = cd.emit_burst;
        }
    }

    // A particle that would have died before the step ends is not added: life 0.01 with 0.06
    // seconds since birth is dropped. Its sequence number and random draws stay used.
    if (p->life >= 0 && p->life <= sinceBirth) return 0;
    ++count;
    ptl::grow(bounds_min, bounds_max, p->pos);
    return 1;
}

void ParticleEmitter::RandomDirection(float out[3], const float axis[3], float spread, float skip) {
    last_azimuth = ptl::drawU() * 2.0f * ptl::kPi;
    ptl::directionAt(out, axis, spread, skip, last_azimuth);
}

void ParticleEmitter::BurstDirection(float out[3], const float axis[3], float spread, float skip) {
    // Each call turns on from the last azimuth by an equal share of the circle, a quarter turn for
    // a burst of 4. The lower limit of 1 avoids a division by zero.
    int32_t burst = def->data.emit_burst > 0 ? def->data.emit_burst : 1;
    last_azimuth = last_azimuth + 2.0f * ptl::kPi / float(burst);
    ptl::directionAt(out, axis, spread, skip, last_azimuth);
}

// ---- the live system

void ParticleSystem::SetPosition(const float p[3]) {
    for (ParticleList::Node* n = emitters.First(); n && !n->sentinel; n = n->next) {
        auto* e = static_cast<ParticleEmitter*>(n->data);
        for (int k = 0; k < 3; ++k) {
            // Only the emitter and its bounds shift; particles already out keep their places until
            // the next Move rebuilds the bounds around them.
            float d = p[k] - e->pos[k];
            e->pos[k] = p[k];
            e->bounds_min[k] += d;
            e->bounds_max[k] += d;
        }
    }
}

void ParticleSystem::SetDirection(const float d[3]) {
    std::memcpy(direction, d, sizeof direction);
    float n[3] = {d[0], d[1], d[2]};
    ptl::normalise(n);
    float r[16], inv[16];
    ptl::identity(r);
    // A direction straight up or down keeps the identity. Otherwise the rows are x, the direction
    // and z, which makes the direction the emitter's local y axis.
    if (std::fabs(n[1]) != 1.0f) {
        float x[3], z[3];
        ptl::basisFor(n, x, z);
        for (int k = 0; k < 3; ++k) r[k] = x[k], r[4 + k] = n[k], r[8 + k] = z[k];
    }
    // A rotation's inverse is its transpose.
    ptl::identity(inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv[i * 4 + j] = r[j * 4 + i];
    for (ParticleList::Node* nd = emitters.First(); nd && !nd->sentinel; nd = nd->next) {
        auto* e = static_cast<ParticleEmitter*>(nd->data);
        if (!(e->flags & PTL_EMITVECTOR)) continue;
        std::memcpy(e->dir, d, sizeof e->dir);
        std::memcpy(e->orient, r, sizeof r);
        std::memcpy(e->orient_inv, inv, sizeof inv);
    }
}

void ParticleSystem::EmitOne(const float p[3], const float d[3]) {
    for (ParticleList::Node* n = emitters.First(); n && !n->sentinel; n = n->next) {
        auto* e = static_cast<ParticleEmitter*>(n->data);
        // Driven emitters are left out because their particles come from a parent's particles.
        if (!e->driven) e->SpawnParticle(p, d, 0.0f, 0.0f, -1, nullptr, 0);
    }
}

void ParticleSystem::StopEmitting() {
    for (ParticleList::Node* n = emitters.First(); n && !n->sentinel; n = n->next) {
        auto* e = static_cast<ParticleEmitter*>(n->data);
        // A driven emitter goes on until its parent finishes, so the parent's remaining particles
        // can still produce children.
        if (!e->driven) e->StopEmitting();
    }
}

void ParticleSystem::RemoveEmitter(ParticleList::Node* node) {
    auto* e = static_cast<ParticleEmitter*>(emitters.Remove(node));
    if (!e) return;
    // A parent still pointing at a removed child would spawn into freed memory.
    for (ParticleList::Node* n = emitters.First(); n && !n->sentinel; n = n->next)
        if (static_cast<ParticleEmitter*>(n->data)->child == e) static_cast<ParticleEmitter*>(n->data)->child = nullptr;
    // A result of 0 from Report leaves the unlinked emitter undeleted. The report comes after the
    // unlinking, so the emitter is no longer in the list by then.
    if (manager->Report(3, e, 1) != 0) delete e;
}

void ParticleSystem::RemoveAllEmitters() {
    while (ParticleList::Node* n = emitters.First()) RemoveEmitter(n);
}

// ---- the manager's step

void _ParticleManager::Update(float dt) {
    ParticleList::Node* n = systems.First();
    while (n && !n->sentinel) {
        // Read before the body runs, as the system and its node may be gone by the end of it;
        // `enext` does the same for emitters.
        ParticleList::Node* next = n->next;
        auto* system = static_cast<ParticleSystem*>(n->data);
        // Set before the emitters run, since their Update reads it to decide whether to skip the
        // step.
        system->visible = pfx_SystemVisible(system);
        int anyAlive = 0;
        ParticleList::Node* en = system->emitters.First();
        while (en && !en->sentinel) {
            ParticleList::Node* enext = en->next;
            auto* e = static_cast<ParticleEmitter*>(en->data);
            if (e->Update(dt)) {
                anyAlive = 1;
            } else {
                system->RemoveEmitter(en);
            }
            en = enext;
        }
        if (!anyAlive) {
            systems.Remove(n);
            // The report is made while the system still exists, and its answer is kept because the
            // emitters are removed before the system itself is deleted. An answer of 0 spares the
            // system but not its emitters' removal.
            int keep = Report(1, system, 1) == 0;
            system->RemoveAllEmitters();
            if (!keep) delete system;
        }
        n = next;
    }
}
