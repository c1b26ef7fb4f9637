// The sample person's motions as bone sequences (see person_motion.h).
#include "person_motion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model_writer.h"

namespace fixtures {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

// A rotation (x, y, z, w) in model axes: x to the right, y up, z ahead.
struct Rot {
    float x = 0, y = 0, z = 0, w = 1;
};
Rot operator*(const Rot& a, const Rot& b) {  // b first, then a
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Pitch: positive tips an upright part forward (its top toward +z) and swings a hanging one back.
Rot pitch(float degrees) { return {std::sin(degrees * kDeg / 2), 0, 0, std::cos(degrees * kDeg / 2)}; }
// Yaw: positive turns the front toward the right (+x).
Rot yaw(float degrees) { return {0, std::sin(degrees * kDeg / 2), 0, std::cos(degrees * kDeg / 2)}; }
// Roll about the forward axis: positive tips an upright part's top toward -x (the left).
Rot roll(float degrees) { return {0, 0, std::sin(degrees * kDeg / 2), std::cos(degrees * kDeg / 2)}; }

// The same turn in the sequence file's axes (y and z reversed; the reader turns them back).
BadQuat toFile(const Rot& r) { return {r.x, -r.y, -r.z, r.w}; }

float wave(float t) { return std::sin(2 * kPi * t); }
float ramp(float t, float a, float b) { return std::clamp((t - a) / (b - a), 0.0f, 1.0f); }
float smooth(float t, float a, float b) {
    const float s = ramp(t, a, b);
    return s * s * (3 - 2 * s);
}
float mix(float a, float b, float s) { return a + (b - a) * s; }

// Lengths of the leg's bones and the forward angle each has in the model (radians from straight
// down, toward +z).
const float kThigh = std::hypot(kPersonPivots[7][1] - kPersonPivots[11][1], kPersonPivots[11][2] - kPersonPivots[7][2]);
const float kCalf =
    std::hypot(kPersonPivots[11][1] - kPersonPivots[17][1], kPersonPivots[17][2] - kPersonPivots[11][2]);
const float kThighRest =
    std::atan2(kPersonPivots[11][2] - kPersonPivots[7][2], kPersonPivots[7][1] - kPersonPivots[11][1]);
const float kCalfRest =
    std::atan2(kPersonPivots[17][2] - kPersonPivots[11][2], kPersonPivots[11][1] - kPersonPivots[17][1]);

// The arm bones' forward angles in the model (degrees from straight down toward +z), taken off
// where an arm is posed by the angles it should reach.
float armRest(int from, int to) {
    return std::atan2(kPersonPivots[to][2] - kPersonPivots[from][2], kPersonPivots[from][1] - kPersonPivots[to][1]) /
           kDeg;
}
const float kRightUpperRest = -armRest(5, 9), kRightForeRest = armRest(9, 16);
const float kLeftUpperRest = -armRest(6, 10), kLeftForeRest = armRest(10, 15);

// Where the hip joints come to lie (height y, ahead z) when the pelvis turns by `pelvis` degrees
// about its pivot.
void hipJoint(float pelvis, float* y, float* z) {
    const float py = kPersonPivots[0][1], pz = kPersonPivots[0][2];
    const float hy = kPersonPivots[7][1] - py, hz = kPersonPivots[7][2] - pz;
    const float c = std::cos(pelvis * kDeg), s = std::sin(pelvis * kDeg);
    *y = py + hy * c - hz * s;
    *z = pz + hy * s + hz * c;
}

// One pose of the body. Angles in degrees.
struct Body {
    float pelvis = 0;             // pelvis pitch: negative sets the hips back and down
    float lean = 0;               // forward pitch of the lower spine
    float bend = 0;               // forward pitch added at each spine joint above it
    float twist = 0;              // the upper body's turn to the right
    float side = 0;               // the upper body's roll
    float neck = 0, nod = 0;      // neck pitch, head pitch (relative)
    float look = 0;               // head turn (relative)
    float tilt = 0;               // head roll (relative)
    float armsPitch = 0;          // the rifle arms' pitch, not following the spine's
    float armsYaw = 0;            // their turn besides the upper body's
    bool armsFollow = false;      // the arms pitch with the upper body
    Rot rightArm[3], leftArm[3];  // extra turns of upper arm, forearm, hand (after the arms' own)
    bool leftFree = false;        // the left arm takes leftArm as its whole turn (off the rifle)
    // Ankle places per leg (0 right, 1 left): height y and ahead z; the foot's pitch.
    float ankleY[2] = {kPersonPivots[17][1], kPersonPivots[18][1]};
    float ankleZ[2] = {kPersonPivots[17][2], kPersonPivots[18][2]};
    float footPitch[2] = {0, 0};
    float legYaw[2] = {0, 0};
    // Legs given by whole turns instead of ankle places (lying and swimming).
    bool legsByTurn = false;
    float thighTurn[2] = {0, 0}, calfTurn[2] = {0, 0};
};

// Thigh and calf pitches (degrees, Body conventions) that put the ankle at (y, z) from the hip.
void legReach(float hipY, float hipZ, float ankleY, float ankleZ, float* thigh, float* calf) {
    const float dy = ankleY - hipY, dz = ankleZ - hipZ;
    const float d = std::clamp(std::hypot(dy, dz), 0.05f, kThigh + kCalf - 1e-4f);
    const float base = std::atan2(dz, -dy);
    const float a = std::acos(std::clamp((kThigh * kThigh + d * d - kCalf * kCalf) / (2 * kThigh * d), -1.0f, 1.0f));
    const float t = base + a;  // the knee ahead of the line from hip to ankle
    const float kneeY = hipY - kThigh * std::cos(t), kneeZ = hipZ + kThigh * std::sin(t);
    const float c = std::atan2(ankleZ - kneeZ, -(ankleY - kneeY));
    // A forward swing of angle f is a pitch of -f.
    *thigh = -(t - kThighRest) / kDeg;
    *calf = -(c - kCalfRest) / kDeg;
}

// Every part's whole turn for a body pose.
void poseOf(const Body& b, Rot out[kPersonParts]) {
    out[0] = pitch(b.pelvis);
    const Rot lower = yaw(b.twist / 3) * roll(b.side) * pitch(b.lean);
    out[1] = lower;
    out[2] = out[1] * yaw(b.twist / 3) * pitch(b.bend);
    out[3] = out[2] * yaw(b.twist / 3) * pitch(b.bend);
    out[4] = out[3] * pitch(b.bend);
    out[13] = out[4] * pitch(b.neck);
    out[14] = out[13] * yaw(b.look) * pitch(b.nod) * roll(b.tilt);
    const Rot arms = b.armsFollow ? out[4] * yaw(b.armsYaw) * pitch(b.armsPitch)
                                  : yaw(b.twist + b.armsYaw) * roll(b.side) * pitch(b.armsPitch);
    out[5] = arms * b.rightArm[0];
    out[9] = out[5] * b.rightArm[1];
    out[16] = out[9] * b.rightArm[2];
    out[6] = (b.leftFree ? out[4] : arms) * b.leftArm[0];
    out[10] = out[6] * b.leftArm[1];
    out[15] = out[10] * b.leftArm[2];
    for (int leg = 0; leg < 2; ++leg) {
        float thigh = b.thighTurn[leg], calf = b.calfTurn[leg];
        if (!b.legsByTurn) {
            float hy, hz;
            hipJoint(b.pelvis, &hy, &hz);
            legReach(hy, hz, b.ankleY[leg], b.ankleZ[leg], &thigh, &calf);
        }
        const Rot turn = yaw(b.legYaw[leg]);
        out[leg ? 8 : 7] = turn * pitch(thigh);
        out[leg ? 12 : 11] = turn * pitch(calf);
        out[leg ? 18 : 17] = turn * pitch(b.footPitch[leg]);
    }
}

// A step of one foot over a cycle: planted from +stride to -stride for the first half, then lifted
// forward; phase t in 0..1.
void stepFoot(float t, float stride, float lift, float groundY, float* y, float* z) {
    t -= std::floor(t);
    if (t < 0.5f) {
        *z = stride * (1 - 4 * t);
        *y = groundY;
    } else {
        const float s = (t - 0.5f) * 2;
        *z = stride * (2 * s - 1);
        *y = groundY + lift * std::sin(kPi * s);
    }
}

// The crouched stance: hips back and down, knees forward, the upper body over the feet.
Body crouched() {
    Body b;
    b.pelvis = -42;
    b.lean = 32;
    b.nod = -20;
    b.ankleZ[0] = 0.08f;
    b.ankleZ[1] = -0.08f;
    b.ankleY[0] = b.ankleY[1] = 0.1f;
    return b;
}

// Lying face down on the elbows, the rifle ahead.
Body lying() {
    Body b;
    b.pelvis = -97;
    b.lean = 66;
    b.nod = -55;
    b.armsPitch = -6;
    b.legsByTurn = true;
    b.thighTurn[0] = b.thighTurn[1] = 92;
    b.calfTurn[0] = b.calfTurn[1] = 92;
    b.footPitch[0] = b.footPitch[1] = 150;
    b.legYaw[0] = 6;
    b.legYaw[1] = -6;
    return b;
}

Body motionPose(PersonMotion motion, float t) {
    Body b;
    switch (motion) {
    case MOTION_BIND: break;
    case MOTION_IDLE:  // breathing
        b.bend = 1.2f * wave(t);
        b.armsPitch = 1.5f * wave(t);
        b.nod = -wave(t);
        b.ankleZ[0] = 0.06f;
        b.ankleZ[1] = -0.04f;
        break;
    case MOTION_LOOK:  // looking left and right
        b.look = 45 * wave(t);
        b.twist = 10 * wave(t);
        b.ankleZ[0] = 0.06f;
        b.ankleZ[1] = -0.04f;
        break;
    case MOTION_WALK:
    case MOTION_RUN: {
        const bool run = motion == MOTION_RUN;
        b.pelvis = run ? -14 : -7;
        b.lean = run ? 16 : 5;
        b.twist = (run ? 9 : 6) * wave(t);
        b.armsPitch = (run ? 10 : 3) + (run ? 4 : 2) * std::fabs(wave(t));
        b.nod = run ? -12 : -3;
        float hy, hz;
        hipJoint(b.pelvis, &hy, &hz);
        for (int leg = 0; leg < 2; ++leg) {
            stepFoot(t + 0.5f * float(leg), run ? 0.42f : 0.3f, run ? 0.28f : 0.12f, 0.1f, &b.ankleY[leg],
                     &b.ankleZ[leg]);
            b.ankleZ[leg] += hz;
            b.footPitch[leg] = b.ankleY[leg] > 0.11f ? (run ? 25.0f : 10.0f) : 0.0f;
        }
        break;
    }
    case MOTION_CROUCH:
        b = crouched();
        b.bend += 1.0f * wave(t);
        b.look = 12 * wave(t);
        break;
    case MOTION_DUCKWALK: {
        b = crouched();
        float hy, hz;
        hipJoint(b.pelvis, &hy, &hz);
        for (int leg = 0; leg < 2; ++leg) {
            stepFoot(t + 0.5f * float(leg), 0.2f, 0.1f, 0.1f, &b.ankleY[leg], &b.ankleZ[leg]);
            b.ankleZ[leg] += 0.05f;
        }
        b.twist = 5 * wave(t);
        break;
    }
    case MOTION_PRONE:
        b = lying();
        b.nod += 3 * wave(t);
        b.look = 10 * wave(t);
        break;
    case MOTION_CRAWL:  // each leg drawn out and up along the ground in turn, the elbows working
        b = lying();
        for (int leg = 0; leg < 2; ++leg) {
            const float draw = std::max(0.0f, wave(t + 0.5f * float(leg)));
            b.legYaw[leg] = (leg ? -1.0f : 1.0f) * (6 + 40 * draw);
        }
        b.armsPitch = -6 + 6 * wave(t);
        b.twist = 8 * wave(t);
        break;
    case MOTION_JUMP: {  // crouch, spring, tuck
        const float tuck = smooth(t, 0.25f, 0.6f) * (1 - smooth(t, 0.8f, 1.0f)), dip = 1 - smooth(t, 0, 0.25f);
        b.pelvis = -18 * dip;
        b.lean = 12 * dip + 8 * tuck;
        b.armsPitch = -15 * tuck;
        for (int leg = 0; leg < 2; ++leg) {
            b.ankleY[leg] = 0.1f + 0.35f * tuck;
            b.ankleZ[leg] = (leg ? -0.05f : 0.05f) + 0.1f * tuck;
        }
        break;
    }
    case MOTION_JUMPLOOP:  // in the air, legs gathered
        b.lean = 8;
        b.armsPitch = -12 + 3 * wave(t);
        for (int leg = 0; leg < 2; ++leg) {
            b.ankleY[leg] = 0.3f + 0.03f * wave(t);
            b.ankleZ[leg] = leg ? -0.15f : 0.12f;
        }
        b.footPitch[0] = b.footPitch[1] = 20;
        break;
    case MOTION_CLIMB: {  // hands over hands on the rungs, knees up in turn, facing the ladder
        b.lean = -4;
        b.nod = -25;
        b.armsFollow = true;
        // Each upper arm reaches up to an angle from straight down (more for the higher hand), the
        // forearm 20 degrees short of it; the bones' own lean in the model is taken off first.
        const float r = wave(t), l = -r;
        b.rightArm[0] = pitch(-(150 + 25 * r + kRightUpperRest));
        b.rightArm[1] = pitch(20 + kRightUpperRest + kRightForeRest);
        b.rightArm[2] = pitch(-60);  // the rifle held upright along the rails
        b.leftFree = true;
        b.leftArm[0] = pitch(-(150 + 25 * l + kLeftUpperRest));
        b.leftArm[1] = pitch(20 + kLeftUpperRest + kLeftForeRest) * yaw(-40);
        for (int leg = 0; leg < 2; ++leg) {
            const float up = std::max(0.0f, leg ? l : r);
            b.ankleY[leg] = 0.1f + 0.35f * up;
            b.ankleZ[leg] = 0.1f;
            b.footPitch[leg] = -10;
        }
        break;
    }
    case MOTION_SWIM: {  // body along the surface, legs kicking, arms pulling
        b.pelvis = -70;
        b.lean = 72;
        b.nod = -60;
        b.armsFollow = true;
        b.armsPitch = -110 + 45 * wave(t);
        b.armsYaw = 10 * wave(t);
        b.legsByTurn = true;
        for (int leg = 0; leg < 2; ++leg) {
            const float k = wave(t * 2 + 0.5f * float(leg));
            b.thighTurn[leg] = 78 + 15 * k;
            b.calfTurn[leg] = 85 + 25 * k;
            b.footPitch[leg] = 150;
        }
        break;
    }
    case MOTION_TREAD:  // upright in the water, legs cycling, arms sweeping
        b.lean = 8;
        b.nod = -8;
        b.armsPitch = -40 + 15 * wave(t);
        b.armsYaw = 15 * wave(t);
        for (int leg = 0; leg < 2; ++leg) {
            b.ankleY[leg] = 0.2f + 0.12f * wave(t + 0.5f * float(leg));
            b.ankleZ[leg] = 0.05f + 0.12f * wave(t + 0.25f + 0.5f * float(leg));
        }
        break;
    case MOTION_FIRE: {  // the rifle kicks up and settles, the shoulders taking the shove
        const float kick = std::exp(-10.0f * t);
        b.armsPitch = -9 * kick;
        b.lean = -3 * kick;
        b.nod = -3 * kick;
        b.ankleZ[0] = 0.12f;
        b.ankleZ[1] = -0.1f;
        break;
    }
    case MOTION_RELOAD: {  // muzzle down, the left hand to the magazine, to a pouch and back
        const float down = smooth(t, 0, 0.15f) * (1 - smooth(t, 0.85f, 1.0f));
        b.armsPitch = 25 * down;
        b.armsYaw = -20 * down;
        b.nod = 20 * down;
        b.leftFree = true;
        const float toMag = smooth(t, 0.1f, 0.25f) * (1 - smooth(t, 0.35f, 0.45f)) +
                            smooth(t, 0.6f, 0.7f) * (1 - smooth(t, 0.8f, 0.95f));
        const float toPouch = smooth(t, 0.35f, 0.45f) * (1 - smooth(t, 0.55f, 0.65f));
        const Rot onRifle = yaw(-20 * down) * pitch(25 * down);  // where the arms' turn leaves it
        b.leftArm[0] = onRifle * pitch(30 * toMag - 40 * toPouch);
        b.leftArm[1] = pitch(-20 * toMag - 60 * toPouch) * yaw(25 * toPouch);
        b.ankleZ[0] = 0.06f;
        b.ankleZ[1] = -0.06f;
        break;
    }
    case MOTION_THROW: {  // the left arm winds back over the shoulder and throws
        const float wind = smooth(t, 0, 0.35f), release = smooth(t, 0.4f, 0.6f), settle = smooth(t, 0.75f, 1.0f);
        b.twist = -25 * wind * (1 - release) + 20 * release * (1 - settle);
        b.lean = -8 * wind * (1 - release) + 15 * release * (1 - settle);
        b.armsPitch = 20 * (1 - settle);
        b.leftFree = true;
        const float upper = mix(mix(0, 155, wind), -100, release) * (1 - settle);
        const float fore = mix(mix(0, 120, wind), -20, release) * (1 - settle);
        b.leftArm[0] = pitch(upper);
        b.leftArm[1] = pitch(fore);
        b.ankleZ[0] = -0.12f;
        b.ankleZ[1] = 0.18f;
        break;
    }
    case MOTION_DIE: {  // the knees give, the body pitches forward onto its face
        const float buckle = smooth(t, 0, 0.35f), fall = smooth(t, 0.25f, 0.85f);
        Body down = lying();
        down.lean = 90;
        down.nod = -5;
        down.look = 70;
        down.armsFollow = true;
        down.armsPitch = 40;
        down.footPitch[0] = 120;
        down.footPitch[1] = 160;
        b.pelvis = mix(-25 * buckle, down.pelvis, fall);
        b.lean = mix(25 * buckle, down.lean, fall);
        b.nod = mix(-15 * buckle, down.nod, fall);
        b.look = down.look * fall;
        b.armsFollow = true;
        b.armsPitch = mix(-20 * buckle, down.armsPitch, fall);
        b.legsByTurn = true;
        float hy, hz, thigh[2], calf[2];
        hipJoint(b.pelvis, &hy, &hz);
        for (int leg = 0; leg < 2; ++leg) {
            legReach(hy, hz, 0.1f, leg ? -0.05f : 0.1f, &thigh[leg], &calf[leg]);
            b.thighTurn[leg] = mix(thigh[leg], down.thighTurn[leg], fall);
            b.calfTurn[leg] = mix(calf[leg], down.calfTurn[leg], fall);
            b.footPitch[leg] = down.footPitch[leg] * fall;
            b.legYaw[leg] = down.legYaw[leg] * fall;
        }
        break;
    }
    }
    return b;
}

}  // namespace

std::vector<uint8_t> personSequence(PersonMotion motion, uint32_t frames, bool loop, const BadRoot& root,
                                    uint32_t firstEvents, uint32_t fps) {
    BadSpec layout;
    layout.fps = fps;
    layout.frames = frames;
    layout.flags = loop ? 1u : 0u;
    // A key every two frames (every frame for short sequences).
    const uint32_t step = frames >= 8 ? 2 : 1;
    std::vector<uint16_t> durations;
    for (uint32_t f = 0; f < frames; f += step) durations.push_back(uint16_t(std::min(step, frames - f)));
    std::vector<std::vector<Rot>> keys(kPersonParts);
    uint32_t at = 0;
    for (size_t k = 0; k <= durations.size(); ++k) {
        const float t = frames ? float(at) / float(frames) : 0.0f;
        Rot parts[kPersonParts];
        poseOf(motionPose(motion, loop && k == durations.size() ? 0.0f : t), parts);
        for (int j = 0; j < kPersonParts; ++j) {
            Rot r = parts[j];
            // Each key on the same side as the one before, so that blending takes the short way.
            if (!keys[size_t(j)].empty()) {
                const Rot& p = keys[size_t(j)].back();
                if (p.x * r.x + p.y * r.y + p.z * r.z + p.w * r.w < 0) r = {-r.x, -r.y, -r.z, -r.w};
            }
            keys[size_t(j)].push_back(r);
        }
        if (k < durations.size()) at += durations[k];
    }
    for (int j = 0; j < kPersonParts; ++j) {
        BadBone bone;
        bone.name = "bone" + std::to_string(j);
        bone.part_slot = uint8_t(j);
        bone.parent = kPersonParents[j];
        bone.durations = durations;
        for (const Rot& r : keys[size_t(j)]) bone.keys.push_back(toFile(r));
        layout.bones.push_back(bone);
    }
    layout.roots.assign(frames / layout.frames_per_sample + 1, root);
    layout.roots.front().events = firstEvents;
    return badFile(layout);
}

}  // namespace fixtures
