// The two emitter kinds beside the base emitter: OrientedEmitter (per-particle yaw and pitch,
// orbits, wind, downwash pushes, particles carried with the emitter, inherited alignment, quads
// fixed in the world) and TopAlignedEmitter (quads whose up axis follows the motion).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mathf.h"
#include "particles/emitter_local.h"
#include "particles/ptlmgr.h"
#include "terrain/env.h"

namespace {
// Multiplying by this turns degrees into radians and dividing turns them back, so 180 * kDegrees
// is pi.
constexpr float kDegrees = ptl::kPi / 180.0f;

void toMatrix16(float out[16], const MatrixF& m) { std::memcpy(out, &m.m[0][0], 16 * sizeof(float)); }
void toMatrix9(float out[9], const MatrixF& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = m.m[r][c];
}
}  // namespace

namespace ptl {
void toFix(int32_t out[3], const float v[3]) {
    const Vec3F f{v[0], v[1], v[2]};
    FixVec x;
    math_D3DToFixVector(&x, &f);
    out[0] = x.x, out[1] = x.y, out[2] = x.z;
}
void fromFix(float out[3], const int32_t v[3]) {
    const FixVec x{v[0], v[1], v[2]};
    Vec3F f;
    math_FixToD3DVector(&f, &x);
    out[0] = f.x, out[1] = f.y, out[2] = f.z;
}
}  // namespace ptl

// ---- registration

int particle_TopAlignTest(uint32_t flags, uint32_t, int32_t) { return (flags & PTL_TOPALIGN) ? 1 : 0; }

void particle_RegisterOrientedEmitter(_ParticleManager* manager) {
    manager->RegisterEmitterClass(OrientedEmitter::Create, nullptr, 0x7FFEDF7, 7, 0);
}

// The mask differs from the oriented kind's only in bit 0x8, the TOPALIGN word of the flag table.
void particle_RegisterTopAlignedEmitter(_ParticleManager* manager) {
    manager->RegisterEmitterClass(TopAlignedEmitter::Create, particle_TopAlignTest, 0x7FFEDFF, 7, 0);
}

ParticleEmitter* OrientedEmitter::Create(_ParticleManager* manager, ParticleDef* def) {
    return new OrientedEmitter(manager, def);
}

ParticleEmitter* TopAlignedEmitter::Create(_ParticleManager* manager, ParticleDef* def) {
    return new TopAlignedEmitter(manager, def);
}

// ---- OrientedEmitter

int32_t OrientedEmitter::RecordSize() {
    size_t n = size_t(ParticleEmitter::RecordSize()) + sizeof(ParticleOrient);
    // Rounds up so that the Particle at the start of the next record stays aligned: with an
    // alignment of 8, a sum of 100 becomes 104.
    n = (n + alignof(Particle) - 1) / alignof(Particle) * alignof(Particle);
    return int32_t(n);
}

void OrientedEmitter::Init(const EmitterSpawn& spawn, ParticleSystem* owner) {
    ParticleEmitter::Init(spawn, owner);
    // The orientation words follow the base part of each record, so this points at those of record
    // 0. It is null without a particle buffer, which SpawnParticle tests before it copies from a
    // parent.
    extras = particles ? particles + ParticleEmitter::RecordSize() : nullptr;
    // Rows X, a, Z around the orbital axis a.
    float a[3] = {def->data.orbital_axis[0], def->data.orbital_axis[1], def->data.orbital_axis[2]};
    ptl::normalise(a);
    float ref[3] = {0, 0, 1};
    // An axis within about 18 degrees of z would make the cross product below nearly vanish, so y
    // becomes the reference instead. The default axis (0, 1, 0) keeps z and gives x = (1, 0, 0)
    // and z = (0, 0, 1), an identity frame.
    if (std::fabs(ptl::dot(ref, a)) > 0.95f) ref[1] = 1, ref[2] = 0;
    float x[3], z[3];
    ptl::cross(x, a, ref);
    ptl::normalise(x);
    ptl::cross(z, x, a);
    ptl::normalise(z);
    ptl::identity(orbit_frame);
    for (int k = 0; k < 3; ++k) orbit_frame[k] = x[k], orbit_frame[4 + k] = a[k], orbit_frame[8 + k] = z[k];
}

int32_t OrientedEmitter::SpawnParticle(const float at[3], const float axis[3], float sinceBirth, float offset,
                                       int32_t parentIndex, ParticleEmitter* parent, int32_t distribute) {
    if (!ParticleEmitter::SpawnParticle(at, axis, sinceBirth, offset, parentIndex, parent, distribute)) return 0;
    const ParticleDefData& d = def->data;
    // The base call has appended the new particle, so it is the last record. When that call
    // answers 0, nothing here is written.
    Particle* p = At(count - 1);
    ParticleOrient* o = OrientAt(count - 1);
    // The adjustment only adds: an orientation of 10 with an adjustment of 20 gives 10 to 30.
    o->yaw = d.orientation[0] + ptl::drawU() * d.orientationadj[0];
    // The adjustment goes both ways around a signed base: 90 with an adjustment of 10 gives 80 to
    // 100, or -100 to -80 when the sign draw is negative.
    o->yaw_speed = ptl::drawSign(flags) * d.yaw_rot + ptl::drawS() * d.yaw_rot_adj;
    o->pitch = d.orientation[1] + ptl::drawU() * d.orientationadj[1];
    o->pitch_speed = ptl::drawSign(flags) * d.pitch_rot + ptl::drawS() * d.pitch_rot_adj;
    // Kept in radians because Move hands it straight to the axis-angle call; yaw, pitch and their
    // speeds stay in degrees until a matrix is built.
    o->orbit_speed = (ptl::drawSign(flags) * d.orbitalspeed + ptl::drawS() * d.orbitalspeed_adj) * kDegrees;
    int32_t fix[3];
    ptl::toFix(fix, p->pos);
    p->downwash = env_FindDownwashAt(fix);
    // Only a parent of an oriented kind carries the words to copy.
    auto* oriented = dynamic_cast<OrientedEmitter*>(parent);
    if ((flags & PTL_CONTROLEDALLIGNMENT) && oriented && parentIndex >= 0 && parentIndex < parent->count &&
        oriented->extras) {
        const ParticleOrient* po = oriented->OrientAt(parentIndex);
        // Replaces the angles drawn above, while the turning speeds remain the particle's own, so
        // the two can drift apart afterwards.
        o->yaw = po->yaw;
        o->pitch = po->pitch;
        p->roll = parent->At(parentIndex)->roll;
    }
    if (d.move & PTL_ORBIT) ptl::transformPoint(p->pos, orbit_frame, p->pos);
    return 1;
}

void OrientedEmitter::Move(float dt) {
    const ParticleDefData& d = def->data;
    // Starts inside out so that the first particle sets both corners; with no particles, or on the
    // early return below, the box stays inverted.
    for (int k = 0; k < 3; ++k) bounds_min[k] = 1e15f, bounds_max[k] = -1e15f;
    for (int k = 0; k < 3; ++k) wind[k] = (flags & PTL_GLOBALWIND) ? manager->wind[k] : 0.0f;
    const float motion[3] = {pos[0] - prev_pos[0], pos[1] - prev_pos[1], pos[2] - prev_pos[2]};
    // NORMAL wins when both bits are set. With neither, the method returns before any particle is
    // stepped, turned or carried.
    const bool normal = d.move & PTL_NORMAL, gravitate = !normal && (d.move & PTL_GRAVITATE);
    if (!normal && !gravitate) return;
    const float drag = dt * drag_factor;
    MatrixF orbit;
    bool orbiting = d.move & PTL_ORBIT;
    const Vec3F axis{d.orbital_axis[0], d.orbital_axis[1], d.orbital_axis[2]};
    for (int32_t i = 0; i < count; ++i) {
        Particle* p = At(i);
        ParticleOrient* o = OrientAt(i);
        StepParticle(p, dt, normal, drag);
        // Wind shifts the position and leaves the velocity alone, so it does not build up from
        // step to step.
        for (int k = 0; k < 3; ++k) p->pos[k] += dt * wind[k];
        if (flags & PTL_FOCALWIND) {
            int32_t fix[3];
            // Spreads the lookups over particles and time: index 3 at phase 12.4 sums to 15 and
            // looks again, index 4 does not. The 64-bit sum cannot overflow when the phase is
            // pinned to the largest integer.
            if ((int64_t(i) + ptl::clampToInt(p->phase)) % 16 == 15) {
                ptl::toFix(fix, p->pos);
                p->downwash = env_FindDownwashAt(fix);
            }
            if (p->downwash) {
                int32_t v[3];
                // Converted again because the lookup above fills fix only on its own turns.
                ptl::toFix(fix, p->pos);
                ptl::toFix(v, p->vel);
                env_DownwashDrift(p->downwash, fix, v);  // works on a copy: the position is not kept
                ptl::fromFix(p->vel, v);
            }
        }
        o->yaw += dt * o->yaw_speed;
        o->pitch += dt * o->pitch_speed;
        if (orbiting) {
            // Built per particle, since each has its own orbit speed.
            math_AxisAngleF(&orbit, &axis, dt * o->orbit_speed);
            float r[3] = {p->pos[0] - pos[0], p->pos[1] - pos[1], p->pos[2] - pos[2]};
            float q[16];
            toMatrix16(q, orbit);
            ptl::rotate(r, q, r);
            for (int k = 0; k < 3; ++k) p->pos[k] = pos[k] + r[k];
            // The velocity turns by the same angle as the offset from the emitter; otherwise the
            // particle would keep its old heading while circling.
            ptl::rotate(p->vel, q, p->vel);
        }
        if (flags & PTL_POSITIONRELATIVE)
            for (int k = 0; k < 3; ++k) p->pos[k] += motion[k];
        // Comes after every shift so the box holds final positions; it covers particle centres,
        // not the extent of their quads.
        ptl::grow(bounds_min, bounds_max, p->pos);
    }
}

namespace {
// The world-fixed corner matrix: yaw, pitch and roll of the particle.
void yawPitchRollCorners(ParticleEmitter* self, Particle* p, float out[9]) {
    auto* e = static_cast<OrientedEmitter*>(self);
    // Recovers the index from the byte offset, so p must point into the emitter's own buffer and
    // not at a copy: offset 600 with records of 200 is particle 3.
    const ParticleOrient* o = e->OrientAt(int32_t((reinterpret_cast<uint8_t*>(p) - e->particles) / e->record_size));
    MatrixF m;
    math_YawPitchRollF(&m, o->yaw * kDegrees, o->pitch * kDegrees, p->roll * kDegrees);
    toMatrix9(out, m);
}

// The corner matrix that turns the quad's up axis along the particle's motion; the angle is kept
// in the particle's roll.
void topAlignedCorners(ParticleEmitter* self, Particle* p, float out[9]) {
    auto* e = static_cast<OrientedEmitter*>(self);
    const _ParticleManager* m = e->manager;
    float head[3] = {p->pos[0] + p->vel[0], p->pos[1] + p->vel[1], p->pos[2] + p->vel[2]};
    float tail[3] = {p->pos[0], p->pos[1], p->pos[2]};
    float up[3] = {0, 1, 0};
    MatrixF y;
    const bool yawPitch = e->flags & PTL_YAWANDPITCH;
    if (yawPitch) {
        const ParticleOrient* o = e->OrientAt(int32_t((reinterpret_cast<uint8_t*>(p) - e->particles) / e->record_size));
        math_YawPitchRollF(&y, o->yaw * kDegrees, o->pitch * kDegrees, 0.0f);
        float y16[16];
        toMatrix16(y16, y);
        ptl::rotate(up, y16, up);
    } else {
        ptl::transformPoint(head, m->view, head);
        ptl::transformPoint(tail, m->view, tail);
        // Dropping the view depth leaves only the direction seen on the screen.
        head[2] = tail[2] = 0;
    }
    float d[3] = {head[0] - tail[0], head[1] - tail[1], head[2] - tail[2]};
    float alpha = 0;  // no motion on the screen: no direction to follow
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 0) {
        ptl::normalise(d);
        // Rounding can push the dot product just past 1, where acos would give NaN, hence the
        // clamp.
        alpha = std::acos(std::clamp(ptl::dot(up, d), -1.0f, 1.0f)) / kDegrees;
        // acos gives 0 to 180 without a side, so x supplies it: with up at (0, 1, 0), motion along
        // +x gives -90 and along -x gives 90.
        if (d[0] > 0) alpha = -alpha;
    }
    p->roll = alpha;
    MatrixF z, second;
    math_RotationZF(&z, alpha * kDegrees);
    if (yawPitch) {
        second = y;
    } else {
        std::memcpy(&second.m[0][0], m->camera, sizeof m->camera);
    }
    // The roll is applied first, in the quad's own plane, and then the yaw and pitch or the camera
    // matrix places the quad.
    toMatrix9(out, math_MultiplyF(&z, &second));
}
}  // namespace

void OrientedEmitter::WriteVertices(int32_t pass, const uint32_t* indices, int32_t n) {
    if (!(flags & PTL_YAWANDPITCH)) {
        ParticleEmitter::WriteVertices(pass, indices, n);
        return;
    }
    WriteQuads(pass, indices, n, yawPitchRollCorners);
}

void TopAlignedEmitter::WriteVertices(int32_t pass, const uint32_t* indices, int32_t n) {
    // Needs no flag test here, because topAlignedCorners handles quads both with and without
    // YAWANDPITCH.
    WriteQuads(pass, indices, n, topAlignedCorners);
}
