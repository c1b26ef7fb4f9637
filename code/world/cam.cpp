/*
 * Works out the view position and angles from a followed object in one of three modes: through its
 * eyes, from behind on an orbit, or from a standing point it passes. Target, orbit and zoom calls
 * leave their choices in cam_State, cam_SmoothTarget advances the followed point, and cam_Update
 * turns both into the pose that cam_ViewPosition hands out. Chase and fly-by look at the smoothed
 * point, so it must be advanced for the view to keep up with the target. Positions are 16.16;
 * angles are 32-bit words with 2^32 to the turn, so their sums may wrap.
 */
#include "world/cam.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/math.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "mission/cine.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "weapons/rider.h"
#include "world/dcb.h"
#include "world/ground.h"
#include "world/gunship_shake.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

CamState cam_State{};

namespace {
// Kept across cam_Clear like the smoothing of the record: the target yaw at the last smoothing and
// the shake filters (roll, pitch, yaw).
int32_t g_smoothYaw = 0;
int32_t g_shakeFilter[3] = {};

constexpr int32_t kQuarter = 0x4000;
constexpr int32_t kFlyByDistance = 0x60000;    // 6.0
constexpr uint32_t kFlyByBearing = 0x71C71C0;  // 10 degrees to the right
constexpr int32_t kFlyByLeash = 0x140000;      // 20.0
constexpr int32_t kProbeLimit = 0x80000;       // 8.0
// Orbit steps per call: 1/256 of a turn (about 1.4 degrees) sideways, 1/512 up or down. The pitch
// range below runs from -67.5 to 90 degrees.
constexpr int32_t kOrbitTurn = 0x1000000;
constexpr int32_t kOrbitTilt = 0x800000;
constexpr int32_t kOrbitPitchLow = int32_t(0xD0000000u), kOrbitPitchHigh = 0x40000000;
constexpr int32_t kZoomLow = 0x8000, kZoomHigh = 0x2000000;
constexpr int32_t kDeadFastDistance = 0x70000;  // 7.0
constexpr double kTwoPi = 6.283185307179586;

// Keeps the low 32 bits, so sums made in 64 bits wrap round instead of overflowing a signed int.
int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Half a turn, pi, becomes 2^31 and wraps to the most negative word, which is the same angle.
int32_t angleWord(double radians) { return wrap(int64_t(radians * (4294967296.0 / kTwoPi))); }

// Takes a point given in the frame of `m` to world space; x runs along the view axis, so a
// negative x lies behind.
FixVec apply(const FixMatrix& m, int32_t x, int32_t y, int32_t z) {
    FixVec in{x, y, z}, out{};
    math_TransformFix(&m, &in, &out);
    return out;
}

void setMask(int32_t mode) { sndtrig_SetFlagMask(mode != kCamEye ? 4 : 2); }

// The fly-by standing point: 6.0 from the target, 10 degrees right of its heading, 1.0 above the
// ground and never below the target.
void placeFlyBy(const DCB* target) {
    // Sine and cosine carry 22 fraction bits, hence the shifts by 22. With yaw 0 the point lies
    // about 5.91 along +x and 1.04 along -y.
    int32_t s = 0, c = 0;
    math_SinCosFast(uint32_t(target->yaw) - kFlyByBearing, &s, &c);
    const int32_t x = wrap(target->pos[0] + ((int64_t(kFlyByDistance) * c) >> 22));
    const int32_t y = wrap(target->pos[1] + ((int64_t(kFlyByDistance) * s) >> 22));
    const int32_t z = std::max(wrap(int64_t(trn_GetHeightSmooth(x, y)) + kFixOne), target->pos[2]);
    cam_State.flyby[0] = x, cam_State.flyby[1] = y, cam_State.flyby[2] = z;
}

// Chase distance of a dead local player: whole units down to 7.0, then eighths toward 3.0.
void shrinkDeadDistance() {
    int32_t& d = cam_State.distance;
    if (d > kDeadFastDistance) {
        d -= kFixOne;
    } else if (d > kCamDefaultDistance) {
        const int32_t excess = d - kCamDefaultDistance;
        // Below an excess of 8 the division gives 0 and the distance would stall short of its
        // goal, so the last bit is taken at once. From 7.0 the excess is 4.0 and the next distance
        // 6.5.
        d = excess <= 8 ? kCamDefaultDistance : d - excess / 8;
    }
}

// Chase position behind the pivot, pulled in by the first quarter-unit probe that touches one
// of the target's neighbours.
FixVec chasePosition(const FixMatrix& m, const FixVec& pivot, const DCB* target) {
    const int32_t distance = cam_State.distance;
    // With nothing near, or from 8.0 outward, the full distance is used unprobed, which also
    // bounds the loop below to 30 probes.
    if (target->neighbour_count <= 0 || !target->neighbours || distance >= kProbeLimit)
        return apply(m, -distance, 0, 0);
    if (distance < 0x8000) return pivot;
    const int32_t q = distance >> 14;
    FixVec probe = pivot;
    // The last probe lies a quarter unit short of the whole quarters: at distance 3.0, q is 12 and
    // an untouched camera ends at 2.75.
    for (int32_t i = 1; i <= q - 1; ++i) {
        const int32_t c = std::min(i * kQuarter, distance);
        probe = apply(m, -c, 0, 0);
        const int32_t sphere[1][4] = {{probe.x, probe.y, probe.z, 0}};
        const int32_t radius = kQuarter;
        int64_t sum[3] = {0, 0, 0};
        bool contact = false;
        for (int32_t n = 0; n < target->neighbour_count; ++n) {
            DCB* other = target->neighbours[n];
            int32_t push[3] = {0, 0, 0};
            if (other && organic_PushOutOfModel(sphere, &radius, 1, other, push)) {
                contact = true;
                for (int k = 0; k < 3; ++k) sum[k] += push[k];
            }
        }
        if (!contact) continue;
        const double l = std::sqrt(double(sum[0]) * double(sum[0]) + double(sum[1]) * double(sum[1]) +
                                   double(sum[2]) * double(sum[2]));
        // Pushes that cancel out give no direction to correct along, and the division by l below
        // needs a length above 0.
        if (l <= 0.0) return probe;
        // Component of the summed push along the view axis, the first matrix column, with its 22
        // fraction bits divided out.
        const double along = (double(m.m[0][0]) * double(sum[0]) + double(m.m[1][0]) * double(sum[1]) +
                              double(m.m[2][0]) * double(sum[2])) /
                             4194304.0;
        // Sliding along the view axis by l / h clears a push of length l whose direction has
        // cosine h to that axis. A probe at 1.0 pushed 0.25 at cosine 0.5 moves in by 0.5, to 0.5
        // behind. The floor of 0.01 avoids dividing by almost nothing, and the camera stays at
        // least a quarter unit behind.
        const double h = std::max(std::fabs(along / l), 0.01);
        const int64_t offset = std::min<int64_t>(int64_t(l / h) - c, -kQuarter);
        return apply(m, int32_t(std::max<int64_t>(offset, INT32_MIN)), 0, 0);
    }
    return probe;
}

// Turns the camera from its current position toward `look`, so the position must be final before
// the call. Yaw comes first because the horizontal distance is the offset projected on that
// heading; a point 3.0 ahead and 3.0 lower then gives a pitch of -45 degrees.
void aimAt(const int32_t look[3]) {
    const int64_t dx = int64_t(look[0]) - cam_State.position[0];
    const int64_t dy = int64_t(look[1]) - cam_State.position[1];
    const int64_t dz = int64_t(look[2]) - cam_State.position[2];
    cam_State.yaw = angleWord(std::atan2(double(dy), double(dx)));
    int32_t s = 0, c = 0;
    math_SinCosFast(uint32_t(cam_State.yaw), &s, &c);
    const int64_t h = ((dx * c) >> 22) + ((dy * s) >> 22);
    cam_State.pitch = angleWord(std::atan2(double(dz), double(h)));
    cam_State.roll = 0;
}

void zeroView() {
    std::memset(cam_State.position, 0, sizeof cam_State.position);
    cam_State.yaw = cam_State.pitch = cam_State.roll = 0;
}
}  // namespace

// Drops target, mode and orbit but carries the smoothing history over; cam_Reset discards that as
// well.
void cam_Clear() {
    const CamState kept = cam_State;
    cam_State = CamState{};
    std::memcpy(cam_State.smoothPoint, kept.smoothPoint, sizeof kept.smoothPoint);
    std::memcpy(cam_State.lastVelocity, kept.lastVelocity, sizeof kept.lastVelocity);
    std::memcpy(cam_State.bob, kept.bob, sizeof kept.bob);
}

void cam_Reset() {
    cam_State = CamState{};
    g_smoothYaw = 0;
    std::memset(g_shakeFilter, 0, sizeof g_shakeFilter);
}

// A null target changes nothing. A new target resets the orbit and puts the smoothed point
// straight on it, so the view does not glide over from the old one; the same target keeps its
// orbit and distance.
void cam_SetTarget(DCB* target, int32_t mode) {
    if (!target) return;
    if (target != cam_State.target) {
        // Kept as a bare pointer that later updates read through, so the object must outlive its
        // time as target.
        cam_State.target = target;
        cam_State.orbit_yaw = 0;
        cam_State.orbit_pitch = kCamDefaultOrbitPitch;
        cam_State.distance = kCamDefaultDistance;
        std::memcpy(cam_State.smoothPoint, target->pos, sizeof cam_State.smoothPoint);
        g_smoothYaw = target->yaw;
    }
    setMask(mode);
    if (mode == kCamFlyBy) {
        cam_State.mode = kCamFlyBy;
        // Asking for the fly-by again moves the standing point, even with target and mode
        // unchanged.
        placeFlyBy(target);
        return;
    }
    if (mode != cam_State.mode) {
        cam_State.mode = mode;
        // Flag 4 marks the dead local player: a change of mode starts again from the far distance,
        // which chase updates then shrink.
        if (localperson_State.object && (localperson_State.object->flags & 4)) cam_State.distance = kCamDeadDistance;
    }
}

void cam_SmoothTarget() {
    const DCB* target = cam_State.target;
    if (!target) return;
    const DCB* me = localperson_State.object;
    if (me) {
        for (int k = 0; k < 3; ++k) {
            // Movement since the previous position, with 8 more fraction bits so that the filter
            // below keeps small changes.
            const int32_t v = wrap((int64_t(me->pos[k]) - me->prev_pos[k]) * 256);
            int32_t& bob = cam_State.bob[k];
            // Moves bob 1/32 of the way toward the loss of velocity since the last call, so steady
            // motion lets it fade. Going from rest to v = 65536 gives (-65536 + 16) >> 5 = -2048;
            // the next call at the same speed gives -1984. lastVelocity may change only after
            // this.
            bob = wrap(bob + ((int64_t(cam_State.lastVelocity[k]) - bob - v + 16) >> 5));
            cam_State.lastVelocity[k] = v;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int64_t point = int64_t(target->pos[k]) + (me ? me->body_box[k] : 0);
        // Closes a quarter of the gap per call: a gap of 100 moves the point by 26.
        cam_State.smoothPoint[k] = wrap(cam_State.smoothPoint[k] + ((point - cam_State.smoothPoint[k] + 4) >> 2));
    }
    g_smoothYaw = target->yaw;
}

void cam_TurnOrbit(int32_t direction) {
    if (direction == 0) return;
    cam_State.orbit_yaw = wrap(int64_t(cam_State.orbit_yaw) + (direction < 0 ? -kOrbitTurn : kOrbitTurn));
}

void cam_TiltOrbit(int32_t direction) {
    if (direction == 0) return;
    const int64_t pitch = int64_t(cam_State.orbit_pitch) + (direction < 0 ? -kOrbitTilt : kOrbitTilt);
    cam_State.orbit_pitch = int32_t(std::clamp<int64_t>(pitch, kOrbitPitchLow, kOrbitPitchHigh));
}

void cam_Zoom(int32_t direction) {
    if (direction == 0) return;
    // The step is 1/64 of the distance, but at least 1/32 unit, which takes over at 2.0 and
    // nearer. At 3.0 a step is 3/64.
    const int64_t step = cam_State.distance / 64 > 0x800 ? cam_State.distance / 64 : 0x800;
    const int64_t distance = int64_t(cam_State.distance) + (direction < 0 ? -step : step);
    cam_State.distance = int32_t(std::clamp<int64_t>(distance, kZoomLow, kZoomHigh));
}

void cam_SetOrbitYaw(int32_t yaw) { cam_State.orbit_yaw = yaw; }

// False for null, and while a cinematic camera is active, since that replaces this view.
bool cam_SeesThroughEyesOf(const DCB* object) {
    return object && cam_State.target == object && cam_State.mode == kCamEye && !cine_IsCameraActive();
}

void cam_RestoreDefault() {
    DCB* me = localperson_State.object;
    if (!me) return;
    // Resets the orbit only when the target changes, so the lines below repeat it for a player who
    // is already the target.
    cam_SetTarget(me, cam_State.mode);
    cam_State.orbit_yaw = 0;
    cam_State.orbit_pitch = kCamDefaultOrbitPitch;
    cam_State.distance = (me->flags & 4) && cam_State.mode != kCamEye ? kCamDeadDistance : kCamDefaultDistance;
}

// The cinematic camera wins, then the pose of the last cam_Update, then the listener object. With
// none of them it returns false and leaves `position` untouched.
bool cam_ViewPosition(int32_t position[3]) {
    if (cine_IsCameraActive()) {
        cine_GetCameraPose(position, nullptr);
    } else if (cam_State.target) {
        std::memcpy(position, cam_State.position, sizeof cam_State.position);
    } else if (const DCB* camera = dcb_State.listenerObject) {
        std::memcpy(position, camera->pos, sizeof camera->pos);
    } else {
        return false;
    }
    return true;
}

// Rebuilds the pose from scratch, so shake added here does not pile up in the angles. Eye mode
// takes its angles from the object and returns early; the other modes settle a position first and
// then aim from it.
void cam_Update() {
    DCB* target = cam_State.target;
    DCB* me = localperson_State.object;
    if (!target || !me) {
        zeroView();
        return;
    }
    const int32_t shake = gunship_shake;
    const int32_t weather = view_State.weatherShake;
    if (cam_State.mode == kCamEye) {
        std::memcpy(cam_State.position, target->pos, sizeof cam_State.position);
        cam_State.yaw = target->yaw, cam_State.pitch = target->pitch, cam_State.roll = target->roll;
        if (!target->def || target->def->category != 3) {
            cam_State.position[2] = wrap(int64_t(cam_State.position[2]) + kFixOne);
        } else if (me->riding) {
            int32_t pose[6];
            ord_GetRiderViewPose(pose, me);
            std::memcpy(cam_State.position, pose, 3 * sizeof(int32_t));
            cam_State.yaw = pose[3], cam_State.pitch = pose[4], cam_State.roll = pose[5];
        } else {
            for (int k = 0; k < 3; ++k) cam_State.position[k] = wrap(int64_t(cam_State.position[k]) + me->body_box[k]);
            cam_State.pitch = wrap(int64_t(cam_State.pitch) + me->prev_pos[5]);
            cam_State.roll = wrap(int64_t(me->tilt_roll) + (me->floor_word >> 2));
        }
        if (shake != 0) {
            // The shake weighs the filtered offsets by a / 64: 32 applies half of them, 64 or more
            // all.
            const int64_t a = std::min(shake, 64);
            int32_t* f = g_shakeFilter;
            // Each filter keeps 7/8 of its value and takes 1/8 of the new input. The different
            // shifts draw roll, pitch and yaw from different bits of one weather word; wrapping
            // and then shifting by 5 holds each input within 1/64 of a turn.
            f[0] = wrap((7 * int64_t(f[0]) + (wrap(2 * int64_t(weather)) >> 5)) >> 3);
            f[1] = wrap((7 * int64_t(f[1]) + (wrap(int64_t(weather) << 17) >> 5)) >> 3);
            f[2] = wrap((7 * int64_t(f[2]) + (wrap(int64_t(weather) << 9) >> 5)) >> 3);
            cam_State.roll = wrap(cam_State.roll + ((a * f[0]) >> 6));
            cam_State.pitch = wrap(cam_State.pitch + ((a * f[1]) >> 6));
            cam_State.yaw = wrap(cam_State.yaw + ((a * f[2]) >> 6));
        }
        return;
    }
    int32_t look[3];
    std::memcpy(look, cam_State.smoothPoint, sizeof look);
    if (cam_State.mode == kCamChase) {
        if (me->flags & 4) shrinkDeadDistance();
        PosRecord pose{cam_State.smoothPoint[0],
                       cam_State.smoothPoint[1],
                       cam_State.smoothPoint[2],
                       wrap(int64_t(target->yaw) + cam_State.orbit_yaw),
                       wrap(int64_t(target->pitch) + cam_State.orbit_pitch),
                       0};
        FixMatrix m;
        math_MatrixFromPosition(&m, &pose);
        const FixVec pivot = apply(m, 0x2000, 0x2000, 0x2000);
        const FixVec p = chasePosition(m, pivot, target);
        cam_State.position[0] = p.x, cam_State.position[1] = p.y, cam_State.position[2] = p.z;
        look[0] = pivot.x, look[1] = pivot.y, look[2] = pivot.z;
        const int64_t waterFloor = int64_t(env_State.waterHeight) + kQuarter;
        // Keeps the camera a quarter unit above the water only while the player is above that
        // height, so a submerged player can be followed under water.
        if (me->pos[2] > waterFloor && cam_State.position[2] < waterFloor) cam_State.position[2] = int32_t(waterFloor);
        // Checked after the water so that higher ground wins. With flag 0x10 the floor is height 0
        // instead of the terrain.
        const int64_t ground = (me->flags & 0x10) ? 0 : int64_t(trn_GetHeightSmooth(p.x, p.y)) + kQuarter;
        if (cam_State.position[2] < ground) cam_State.position[2] = wrap(ground);
    } else if (cam_State.mode == kCamFlyBy) {
        const int32_t d = math_FastDistance(wrap(int64_t(target->pos[0]) - cam_State.flyby[0]),
                                            wrap(int64_t(target->pos[1]) - cam_State.flyby[1]),
                                            wrap(int64_t(target->pos[2]) - cam_State.flyby[2]));
        if (d > kFlyByLeash) placeFlyBy(target);  // no setting holds the fly-by camera where it stands
        std::memcpy(cam_State.position, cam_State.flyby, sizeof cam_State.position);
    }
    // Runs after the height limits, so a raised camera still looks at its point; it also clears
    // the roll, and shake must therefore follow.
    aimAt(look);
    if (shake != 0) {
        const double a = shake;
        // Strength grows with the shake up to 64 and varies with the low weather byte: shake 10
        // and byte 192 give (40 * 256) >> 8 = 40.
        const double amp = double((int64_t(std::min<int64_t>(4 * int64_t(shake), 255)) * ((weather & 0xFF) + 64)) >> 8);
        const double t = world_State.tickCount;
        // The slower sines take the shake value itself as phase and move as it changes; the
        // tick-driven ones add a wobble of a quarter the strength.
        cam_State.yaw = wrap(cam_State.yaw + int64_t(amp * std::sin(0.4 * a)));
        cam_State.pitch = wrap(cam_State.pitch + int64_t(amp * std::sin(0.2857143 * a)) -
                               (int64_t(amp * std::sin(0.7352941 * t)) >> 2));
        cam_State.roll = wrap(int64_t(amp * std::sin(0.18181819 * a)) - (int64_t(amp * std::cos(0.862069 * t)) >> 2));
    }
}
