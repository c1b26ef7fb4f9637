// Playback of sequences on animation instances, and the pose they give.
//
// Sampling and blending write the module's scratch rotations and positions (one slot per bone);
// pose evaluation reads them. Nothing here allocates.
#include "world/bone.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "world/dcb.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

AnimState anim_State;

void anim_Reset() { anim_State = AnimState{}; }
void anim_RestoreLastEvents(uint32_t events) { anim_State.lastEvents = events; }

namespace {

// Bones are sampled four at a time: quaternions and matrices are kept element by element, one
// array of 64 bones per element, and worked on in lanes (the compiler's vector extension: SSE or
// NEON, and plain code elsewhere).
constexpr int32_t kLanes = 4;
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));

struct QuatLanes {
    alignas(16) float x[kBoneMaxBones];
    alignas(16) float y[kBoneMaxBones];
    alignas(16) float z[kBoneMaxBones];
    alignas(16) float w[kBoneMaxBones];
};

struct BoneModule {
    int32_t capacity = kBoneMaxBones;
    float updatesPerSecond = 62.0f;
    AnimLoopWrapFn wrap = nullptr;
    QuatLanes quat;                                // each bone's sampled rotation
    alignas(16) float rotation[9][kBoneMaxBones];  // and as a 3 x 3 matrix, row-major
    float position[kBoneMaxBones][3];
};
BoneModule g_bone;

// Float to int by truncation toward zero, saturating instead of overflowing; NaN gives 0.
int32_t truncToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t trackFlags(const BonesData* bones, uint32_t flags) {
    if (flags & ANIMTRACK_USE_FILE_FLAGS) return bones ? bones->flags & ANIMTRACK_FILE_FLAGS : 0;
    return flags & ANIMTRACK_FILE_FLAGS;
}

float rateOf(const BonesData* bones) {
    if (!bones) return 0.0f;
    return static_cast<float>(bones->fps) / g_bone.updatesPerSecond / static_cast<float>(bones->frames);
}

// The frame the phase falls in, kept inside 0 .. F - 1.
uint32_t frameAt(const BonesData* bones, float phase, double* exact) {
    double f = static_cast<double>(bones->frames) * std::clamp(static_cast<double>(phase), 0.0, 1.0);
    const double last = static_cast<double>(bones->frames) - 1.0;
    if (f > static_cast<double>(bones->frames)) f = static_cast<double>(bones->frames);
    if (exact) *exact = f;
    return static_cast<uint32_t>(std::min(std::floor(f), last));
}

// The frame a phase falls in, worked out once for all bones of a track.
struct FramePos {
    float phase;
    uint32_t frame;
    double exact;
};

FramePos framePos(const BonesData* bones, float phase) {
    FramePos at{phase, 0, 0.0};
    at.frame = frameAt(bones, phase, &at.exact);
    return at;
}

[[gnu::always_inline]] inline Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Lanes < `count` of v into p; the others keep what they hold.
[[gnu::always_inline]] inline void storeFirst(float* p, Lanes v, int32_t count) {
    if (count >= kLanes) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    for (int32_t k = 0; k < count; ++k) p[k] = v[k];
}
// Lane by lane: m ? a : b.
[[gnu::always_inline]] inline Lanes pick(LaneMask m, Lanes a, Lanes b) {
    LaneMask ai, bi;
    std::memcpy(&ai, &a, sizeof a);
    std::memcpy(&bi, &b, sizeof b);
    const LaneMask r = (m & ai) | (~m & bi);
    Lanes out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

// Whether every lane of a comparison's mask is set.
[[gnu::always_inline]] inline bool allLanes(LaneMask m) {
#if defined(__SSE__)
    Lanes bits;
    std::memcpy(&bits, &m, sizeof bits);
    return _mm_movemask_ps(bits) == 0xF;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// math_SinQuarterTurn of each lane: the same polynomial, and the same hand-over outside +-pi/2.
[[gnu::always_inline]] inline Lanes sinLanes(Lanes x) {
    Lanes s = math_SinSeries(x);
    const LaneMask inside = (x >= -1.5707964f) & (x <= 1.5707964f);
    if (!allLanes(inside))
        for (int k = 0; k < kLanes; ++k)
            if (!inside[k]) s[k] = math_SinQuarterTurn(x[k]);
    return s;
}

// The square root of each lane (one instruction where there is one for four).
[[gnu::always_inline]] inline Lanes sqrtLanes(Lanes x) {
#if defined(__SSE__)
    return _mm_sqrt_ps(x);
#else
    for (int k = 0; k < kLanes; ++k) x[k] = std::sqrt(x[k]);
    return x;
#endif
}

// Four quaternions (or four 16-byte records of four floats) turned into their elements' lanes.
[[gnu::always_inline]] inline void transpose(const float* r0, const float* r1, const float* r2, const float* r3,
                                             Lanes out[4]) {
    const Lanes a = load(r0), b = load(r1), c = load(r2), d = load(r3);
    const Lanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// Where each bone of one track samples: the first of the two keys of the interval the phase falls
// in, that interval's slerp constants and where in it the phase lies. A bone whose intervals do
// not cover the frame keeps its rotation: both keys are that rotation, blended linearly at 0.
struct TrackSamples {
    const QuatF* keys[kBoneMaxBones];
    const QuatArc* arcs[kBoneMaxBones];
    alignas(16) float t[kBoneMaxBones];
    QuatF kept[kBoneMaxBones][2];
};
const QuatArc kKeepArc = {1.0f, 0.0f, 0.0f, 1};

void setQuat(QuatLanes* q, int32_t b, const QuatF& v) { q->x[b] = v.x, q->y[b] = v.y, q->z[b] = v.z, q->w[b] = v.w; }
QuatF quatAt(const QuatLanes& q, int32_t b) { return {q.x[b], q.y[b], q.z[b], q.w[b]}; }

// Fills `samples` for bones 0 .. count - 1 (and the spare lanes up to the next multiple of four)
// and, when the file has positions, writes the bones' positions to `pos` (a bone whose intervals
// do not cover the frame keeps its position).
void gatherTrack(const BonesData* bones, const FramePos& at, int32_t count, TrackSamples* samples, float (*pos)[3]) {
    const uint32_t f = at.frame;
    const bool positions = bones->flags & BONEFILE_POSITIONS;
    const int32_t lanes = (count + kLanes - 1) / kLanes * kLanes;
    const BoneInterval* all = bones->intervals.data();
    const uint32_t* firsts = bones->first_interval.data();
    // A sequence not made by the reader has no interval block: its bones keep their rotations.
    const bool sampled = bones->first_interval.size() > static_cast<size_t>(count);
    const float u = static_cast<float>(at.exact - f);
    const float* p0 = positions && count > 0 ? bones->position(f, 0) : nullptr;
    const float* p1 = positions && count > 0 ? bones->position(f + 1, 0) : nullptr;
    for (int32_t b = 0; b < lanes; ++b) {
        const BoneInterval* iv = sampled && b < count ? all + firsts[b] : nullptr;
        const BoneInterval* end = sampled && b < count ? all + firsts[b + 1] : nullptr;
        while (iv != end && !(f < iv->span.endFrame)) ++iv;
        if (iv == end) {
            samples->kept[b][0] = samples->kept[b][1] = quatAt(g_bone.quat, b);
            samples->keys[b] = samples->kept[b];
            samples->arcs[b] = &kKeepArc;
            samples->t[b] = 0.0f;
            if (positions && b < count)
                for (int k = 0; k < 3; ++k) pos[b][k] = g_bone.position[b][k];
            continue;
        }
        samples->keys[b] = iv->keys;
        samples->arcs[b] = &iv->arc;
        samples->t[b] = static_cast<float>((static_cast<double>(at.phase) - iv->span.start) * iv->span.perLength);
        if (positions)
            for (int k = 0; k < 3; ++k) pos[b][k] = (1.0f - u) * p0[3 * b + k] + u * p1[3 * b + k];
    }
}

// Each bone's slerp of one track, as math_QuatSlerpArc works it, into `out`.
void slerpTrack(const TrackSamples& samples, int32_t count, QuatLanes* out) {
    static_assert(sizeof(QuatF) == 16 && sizeof(QuatArc) == 16, "keys and arcs are read as four lanes");
    const QuatF* const* keys = samples.keys;
    for (int32_t i = 0; i < count; i += kLanes) {
        Lanes from[4], to[4], arc[4];
        transpose(&keys[i]->x, &keys[i + 1]->x, &keys[i + 2]->x, &keys[i + 3]->x, from);
        transpose(&keys[i][1].x, &keys[i + 1][1].x, &keys[i + 2][1].x, &keys[i + 3][1].x, to);
        const QuatArc* const* arcs = samples.arcs + i;
        transpose(&arcs[0]->sign, &arcs[1]->sign, &arcs[2]->sign, &arcs[3]->sign, arc);
        LaneMask linearWord;
        std::memcpy(&linearWord, &arc[3], sizeof linearWord);
        const LaneMask linear = linearWord != 0;
        const Lanes t = load(samples.t + i), theta = arc[1], inv = 1.0f / arc[2];
        const Lanes k0 = pick(linear, 1.0f - t, sinLanes((1.0f - t) * theta) * inv);
        const Lanes k1 = pick(linear, t, sinLanes(t * theta) * inv) * arc[0];
        const int32_t n = count - i;
        storeFirst(out->x + i, k0 * from[0] + k1 * to[0], n);
        storeFirst(out->y + i, k0 * from[1] + k1 * to[1], n);
        storeFirst(out->z + i, k0 * from[2] + k1 * to[2], n);
        storeFirst(out->w + i, k0 * from[3] + k1 * to[3], n);
    }
}

// g_bone.quat = the slerp from a to b at `weight` for bones 0 .. count - 1, as math_QuatSlerp
// works it (its arc found per bone).
void blendQuats(const QuatLanes& a, const QuatLanes& b, float weight, int32_t count) {
    for (int32_t i = 0; i < count; i += kLanes) {
        const Lanes ax = load(a.x + i), ay = load(a.y + i), az = load(a.z + i), aw = load(a.w + i);
        Lanes c = ax * load(b.x + i) + ay * load(b.y + i) + az * load(b.z + i) + aw * load(b.w + i);
        const LaneMask negative = c < 0.0f;
        c = pick(negative, -c, c);
        const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
        const Lanes sign = pick(negative, -one, one);
        const LaneMask linear = ~((1.0f - c) > 0.01f);
        // As math_QuatArcOf: the lanes it would blend linearly are discarded, whatever they hold.
        const Lanes zero = {};
        const Lanes root = sqrtLanes(pick(c < 1.0f, 1.0f - c, zero));
        const Lanes theta = pick(linear, zero, root * math_AcosFactor(c));
        const Lanes inv = 1.0f / (root * sqrtLanes(1.0f + c));
        const Lanes k0 = pick(linear, (1.0f - weight) * one, sinLanes((1.0f - weight) * theta) * inv);
        const Lanes k1 = pick(linear, weight * one, sinLanes(weight * theta) * inv) * sign;
        const int32_t n = count - i;
        storeFirst(g_bone.quat.x + i, k0 * ax + k1 * load(b.x + i), n);
        storeFirst(g_bone.quat.y + i, k0 * ay + k1 * load(b.y + i), n);
        storeFirst(g_bone.quat.z + i, k0 * az + k1 * load(b.z + i), n);
        storeFirst(g_bone.quat.w + i, k0 * aw + k1 * load(b.w + i), n);
    }
}

// g_bone.rotation from g_bone.quat for bones 0 .. count - 1 (math_QuatToMatrix's sums).
void quatsToRotations(int32_t count) {
    for (int32_t i = 0; i < count; i += kLanes) {
        const Lanes x = load(g_bone.quat.x + i), y = load(g_bone.quat.y + i);
        const Lanes z = load(g_bone.quat.z + i), w = load(g_bone.quat.w + i);
        const Lanes r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
                            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
        for (int e = 0; e < 9; ++e) storeFirst(g_bone.rotation[e] + i, r[e], count - i);
    }
}

// Advances one track; the loop-wrap callback runs only for the playing track outside a fade.
void advanceTrack(AnimTrack* track, AnimInstance* instance, bool playing) {
    if (!track->bones || (track->flags & ANIMTRACK_ENDED)) return;
    track->phase += track->rate;
    if (track->phase < 1.0f) return;
    if (!(track->flags & BONEFILE_LOOP)) {
        track->flags |= ANIMTRACK_ENDED;
        track->phase = 0.99999f;
        if (track->flags & ANIMTRACK_HOLD) track->flags |= ANIMTRACK_HELD;
        return;
    }
    track->phase -= 1.0f;
    if (track->phase >= 1.0f) track->phase = std::fmod(track->phase, 1.0f);
    if (track->flags & ANIMTRACK_HOLD) {
        track->flags |= ANIMTRACK_HELD;
        track->phase = 0.99999f;
    } else if (playing && !instance->next_track.bones && g_bone.wrap) {
        g_bone.wrap(instance->self ? instance->self : instance, track->phase);
    }
}

void advanceAll(AnimInstance* instance) {
    if (!instance->next_track.bones) {
        advanceTrack(&instance->track, instance, true);
        return;
    }
    advanceTrack(&instance->next_track, instance, false);
    advanceTrack(&instance->track, instance, true);
    --instance->fade_left;
    instance->fade_weight += instance->fade_step;
    if (instance->fade_left <= 0) {
        instance->track = instance->next_track;
        instance->next_track = AnimTrack{};
    }
}

bool longFade(int32_t action) {
    switch (action) {
    case 1:
    case 2:
    case 3:
    case 13:
    case 14:
    case 15:
    case 16:
    case 48:
    case 76:
    case 82:
    case 85:
    case 86:
    case 94:
    case 108:
    case 110: return true;
    default: return (action >= 36 && action <= 44) || (action >= 69 && action <= 74);
    }
}

int32_t actionWord(int32_t value) { return value >= 0 && value < kAnimSlots ? value : -1; }

}  // namespace

void bone_Init(int32_t capacity, float updatesPerSecond, AnimLoopWrapFn wrap) {
    g_bone.capacity = std::clamp(capacity, 0, kBoneMaxBones);
    g_bone.updatesPerSecond = updatesPerSecond > 0.0f ? updatesPerSecond : 62.0f;
    g_bone.wrap = wrap;
    for (int32_t b = 0; b < kBoneMaxBones; ++b) {
        for (int e = 0; e < 9; ++e) g_bone.rotation[e][b] = e % 4 == 0 ? 1.0f : 0.0f;
        setQuat(&g_bone.quat, b, QuatF{0, 0, 0, 1});
        g_bone.position[b][0] = g_bone.position[b][1] = g_bone.position[b][2] = 0.0f;
    }
}

void bone_Shutdown() { g_bone.wrap = nullptr; }

void anim_ResetInstance(AnimInstance* instance, AnimInstance* self) {
    if (!instance) return;
    instance->track = AnimTrack{};
    instance->next_track = AnimTrack{};
    instance->fade_left = 0;
    instance->fade_weight = 0.0f;
    instance->fade_step = 0.0f;
    instance->skeleton = nullptr;
    instance->self = self;
}

void anim_StartTrack(AnimInstance* instance, const BonesData* bones, uint32_t flags, float phase) {
    if (!instance) return;
    instance->track = AnimTrack{bones, phase, rateOf(bones), trackFlags(bones, flags)};
}

void anim_CrossFadeTo(AnimInstance* instance, const BonesData* bones, int32_t length, uint32_t flags) {
    if (!instance || !bones) return;
    length = std::max(length, 1);
    instance->next_track = AnimTrack{bones, 0.0f, rateOf(bones), trackFlags(bones, flags)};
    instance->fade_left = length;
    instance->fade_weight = 0.0f;
    instance->fade_step = 1.0f / static_cast<float>(length);
}

int32_t anim_RequestedAction(const DCB* owner) { return owner ? actionWord(owner->goal_id) : -1; }
int32_t anim_QueuedAction(const DCB* owner) {
    const int32_t queued = owner ? actionWord(owner->orders) : -1;
    return queued > 0 ? queued : 0;
}

void anim_SampleTrackRoot(const AnimTrack* track, BoneRootSample* out) {
    *out = BoneRootSample{};
    const BonesData* bones = track ? track->bones : nullptr;
    if (!bones || bones->roots.empty()) return;
    const double x = static_cast<double>(bones->frames) * std::clamp(static_cast<double>(track->phase), 0.0, 1.0) /
                     static_cast<double>(bones->frames_per_sample);
    const size_t last = bones->roots.size() - 1;
    const size_t i = std::min(static_cast<size_t>(x), last);
    const size_t j = std::min(i + 1, last);
    const float t = static_cast<float>(x - static_cast<double>(i));
    const BoneRootSample& a = bones->roots[i];
    const BoneRootSample& b = bones->roots[j];
    auto mix = [t](float p, float q) { return (1.0f - t) * p + t * q; };
    out->bottom = mix(a.bottom, b.bottom);
    out->top = mix(a.top, b.top);
    if (track->flags & ANIMTRACK_ENDED) return;
    out->dx = mix(a.dx, b.dx);
    out->dy = mix(a.dy, b.dy);
    out->dz = mix(a.dz, b.dz);
    out->events = a.events;
}

void anim_Update(AnimMotion* out, AnimInstance* instance, DCB* owner) {
    *out = AnimMotion{};
    if (!instance) return;
    const int32_t requested = anim_RequestedAction(owner);
    if ((requested >= 30 && requested <= 33) || (requested >= 238 && requested <= 241)) instance->last_bottom = 0;

    if (requested >= 0 && requested != instance->action && instance->slots && instance->slots[requested]) {
        const int32_t length = (owner->flags & DCB_PLAYER_SLOT) ? 9 : longFade(requested) ? 13 : 9;
        SequenceRecord* head = instance->slots[requested];
        instance->slots[requested] = head->next;
        anim_CrossFadeTo(instance, head->bones, length, ANIMTRACK_USE_FILE_FLAGS);
        instance->action = requested;
        instance->sequence = head;
        instance->bones = head->bones;
    }

    if (const int32_t queued = anim_QueuedAction(owner)) {
        AnimTrack* watched = instance->next_track.bones ? &instance->next_track : &instance->track;
        if (watched->flags & ANIMTRACK_HELD) {
            owner->goal_id = queued;
            owner->orders = 0;
            watched->flags = trackFlags(watched->bones, ANIMTRACK_USE_FILE_FLAGS);
        } else {
            watched->flags |= ANIMTRACK_HOLD;
        }
    }

    advanceAll(instance);

    BoneRootSample root;
    anim_SampleTrackRoot(&instance->track, &root);
    if (instance->next_track.bones) {
        BoneRootSample in;
        anim_SampleTrackRoot(&instance->next_track, &in);
        const float w = instance->fade_weight;
        auto mix = [w](float p, float q) { return (1.0f - w) * p + w * q; };
        root = {mix(root.dy, in.dy),         mix(root.dz, in.dz),   mix(root.dx, in.dx),
                mix(root.bottom, in.bottom), mix(root.top, in.top), in.events};
    }
    out->bottom = truncToInt(static_cast<double>(root.bottom) * 65536.0);
    out->top = truncToInt(8192.0 + static_cast<double>(root.top) * 65536.0);
    out->dx = truncToInt(static_cast<double>(root.dx) * 32768.0);
    out->dy = truncToInt(static_cast<double>(root.dy) * 32768.0);
    out->dz = truncToInt(static_cast<double>(root.dz) * 32768.0);
    if (instance->last_bottom != 0)
        out->dz = truncToInt(static_cast<double>(out->bottom) - static_cast<double>(instance->last_bottom));
    instance->last_bottom = out->bottom;
    anim_State.lastEvents = root.events;
}

void anim_Advance(AnimInstance* instance) {
    if (instance) advanceAll(instance);
}

int32_t anim_NextVariantCB(AnimInstance* instance, float) {
    if (!instance || !instance->slots || instance->action < 0 || instance->action >= kAnimSlots) return 0;
    SequenceRecord* head = instance->slots[instance->action];
    if (!head) return 0;
    instance->slots[instance->action] = head->next;
    if (head == instance->sequence) return 0;
    anim_CrossFadeTo(instance, head->bones, 8, ANIMTRACK_USE_FILE_FLAGS);
    instance->sequence = head;
    instance->bones = head->bones;
    return 1;
}

void bone_SampleTrack(const BonesData* bones, float phase) {
    if (!bones) return;
    const int32_t count = std::min(bones->boneCount(), g_bone.capacity);
    static TrackSamples samples;
    gatherTrack(bones, framePos(bones, phase), count, &samples, g_bone.position);
    slerpTrack(samples, count, &g_bone.quat);
    quatsToRotations(count);
}

void bone_BlendTracks(const AnimTrack* track, const AnimTrack* next, float weight) {
    if (!track || !next || !track->bones || !next->bones) return;
    const int32_t count = std::min({track->bones->boneCount(), next->bones->boneCount(), g_bone.capacity});
    const bool posA = track->bones->flags & BONEFILE_POSITIONS;
    const bool posB = next->bones->flags & BONEFILE_POSITIONS;
    static TrackSamples arcsA, arcsB;
    static QuatLanes qa, qb;
    // Positions of both tracks, element by element; a track without them leaves the other's.
    alignas(16) float pa[kBoneMaxBones][3], pb[kBoneMaxBones][3];
    gatherTrack(track->bones, framePos(track->bones, track->phase), count, &arcsA, posA ? pa : g_bone.position);
    gatherTrack(next->bones, framePos(next->bones, next->phase), count, &arcsB, posB ? pb : g_bone.position);
    slerpTrack(arcsA, count, &qa);
    slerpTrack(arcsB, count, &qb);
    blendQuats(qa, qb, weight, count);
    quatsToRotations(count);
    if (posA && posB) {
        float* to = &g_bone.position[0][0];
        const int32_t floats = 3 * count;
        int32_t i = 0;
        for (; i + kLanes <= floats; i += kLanes)
            storeFirst(to + i, (1.0f - weight) * load(&pa[0][0] + i) + weight * load(&pb[0][0] + i), kLanes);
        for (; i < floats; ++i) to[i] = (1.0f - weight) * (&pa[0][0])[i] + weight * (&pb[0][0])[i];
    }
}

namespace {

// Samples or blends the instance's tracks into the module's scratch; the skeleton, null when none.
const BonesData* sampleInstance(const AnimInstance* instance) {
    if (instance->next_track.bones) bone_BlendTracks(&instance->track, &instance->next_track, instance->fade_weight);
    else bone_SampleTrack(instance->track.bones, instance->track.phase);
    return instance->skeleton ? instance->skeleton : instance->track.bones;
}

// r = rest^T x the sampled rotation, for bones 0 .. count - 1, element by element like the rotation.
void restTimesRotations(const BonesData* skeleton, int32_t count, float r[9][kBoneMaxBones]) {
    const size_t lanes = (static_cast<size_t>(skeleton->boneCount()) + kLanes - 1) / kLanes * kLanes;
    if (skeleton->restT_lanes.size() < 9 * lanes) {  // a sequence not made by the reader: bone by bone
        for (int32_t b = 0; b < count; ++b) {
            const float* a = skeleton->bones[static_cast<size_t>(b)].restT.m;
            for (int e = 0; e < 9; ++e)
                r[e][b] = a[e / 3 * 3] * g_bone.rotation[e % 3][b] + a[e / 3 * 3 + 1] * g_bone.rotation[3 + e % 3][b] +
                          a[e / 3 * 3 + 2] * g_bone.rotation[6 + e % 3][b];
        }
        return;
    }
    const float* rest = skeleton->restT_lanes.data();
    for (int32_t i = 0; i < count; i += kLanes) {
        Lanes a[9], q[9];
        for (int e = 0; e < 9; ++e)
            a[e] = load(rest + e * lanes + static_cast<size_t>(i)), q[e] = load(g_bone.rotation[e] + i);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const Lanes v = a[row * 3] * q[col] + a[row * 3 + 1] * q[3 + col] + a[row * 3 + 2] * q[6 + col];
                std::memcpy(r[row * 3 + col] + i, &v, sizeof v);
            }
    }
}

}  // namespace

void bone_EvalPose(const AnimInstance* instance, MatrixF* out) {
    if (!instance) return;
    const BonesData* skeleton = sampleInstance(instance);
    if (!skeleton) return;
    const bool positions = skeleton->flags & BONEFILE_POSITIONS;
    const int32_t count = std::min(skeleton->boneCount(), g_bone.capacity);
    alignas(16) float r[9][kBoneMaxBones];
    restTimesRotations(skeleton, count, r);
    for (int32_t b = 0; b < count; ++b) {
        MatrixF& m = out[b];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m.m[i][j] = r[j * 3 + i][b];
            m.m[i][3] = 0.0f;
            m.m[3][i] = positions ? g_bone.position[b][i] : 0.0f;
        }
        m.m[3][3] = 1.0f;
    }
}

namespace {

// The bone pose turned into part space (S L^T S, S = diag(1, -1, -1)) in the part slots each bone
// drives, with the part offsets; undriven parts are the identity with no offset.
int32_t partPose(const AnimInstance* instance, MatrixF* out, float offset[kBoneMaxBones][3]) {
    static const MatrixF kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // Slots a bone drives are written whole below; the others start as the identity.
    auto clearUndriven = [&](uint64_t driven) {
        static_assert(kBoneMaxBones == 64, "one bit a part slot");
        for (uint64_t undriven = ~driven; undriven; undriven &= undriven - 1) {
            const int c = std::countr_zero(undriven);
            out[c] = kIdentity;
            offset[c][0] = offset[c][1] = offset[c][2] = 0.0f;
        }
    };
    const BonesData* skeleton = instance ? sampleInstance(instance) : nullptr;
    const BonesData* bones = !instance ? nullptr : instance->bones ? instance->bones : instance->track.bones;
    if (!bones) {
        clearUndriven(0);
        return 0;
    }
    const int32_t count = std::min({bones->boneCount(), skeleton ? skeleton->boneCount() : 0, g_bone.capacity});
    uint64_t driven = 0;
    for (int32_t b = 0; b < count; ++b) driven |= uint64_t{1} << (bones->bones[static_cast<size_t>(b)].part_slot & 63);
    clearUndriven(driven);
    const bool positions = skeleton && (skeleton->flags & BONEFILE_POSITIONS);
    alignas(16) float r[9][kBoneMaxBones];
    restTimesRotations(skeleton, count, r);
    for (int32_t b = 0; b < count; ++b) {
        const int32_t c = bones->bones[static_cast<size_t>(b)].part_slot;
        // S r S with S = diag(1, -1, -1): the elements of row 0 or column 0 (not both) change sign.
        out[c] = MatrixF{{{r[0][b], -r[1][b], -r[2][b], 0.0f},
                          {-r[3][b], r[4][b], r[5][b], 0.0f},
                          {-r[6][b], r[7][b], r[8][b], 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}}};
        const float* p = g_bone.position[b];
        offset[c][0] = -(positions ? p[0] : 0.0f);
        offset[c][1] = positions ? p[1] : 0.0f;
        offset[c][2] = positions ? p[2] : 0.0f;
    }
    return bones->boneCount();
}

// out[j] = translation(-pivot) x out[j], plus (for children) the pivot carried by the parent's
// final matrix and the part offset. Rows are worked as lanes; the fourth column keeps 1.
// `previous` holds the last part's translation row: a chain of parts reads its parent's from
// there instead of from memory just written.
void chainPart(MatrixF* out, int32_t j, const float pivot[3], int32_t parent, const float offset[3], Lanes* previous) {
    MatrixF& m = out[j];
    Lanes row3 = -(pivot[0] * load(m.m[0]) + pivot[1] * load(m.m[1]) + pivot[2] * load(m.m[2]));
    if (j > 0 && parent >= 0 && parent < j) {
        const MatrixF& p = out[parent];
        const Lanes shift = {offset[0], offset[1], offset[2], 0.0f};
        const Lanes parentRow3 = parent == j - 1 ? *previous : load(p.m[3]);
        row3 += pivot[0] * load(p.m[0]) + pivot[1] * load(p.m[1]) + pivot[2] * load(p.m[2]) + parentRow3 + shift;
    }
    row3[3] = m.m[3][3];
    std::memcpy(m.m[3], &row3, sizeof row3);
    *previous = row3;
}

}  // namespace

int32_t anim_EvalPartRotations(const AnimInstance* instance, MatrixF* out) {
    float offset[kBoneMaxBones][3];
    return partPose(instance, out, offset);
}

int32_t anim_EvalPoseMatrices(const AnimInstance* instance, MatrixF* out, const AnimModelPart* parts,
                              int32_t partCount) {
    float offset[kBoneMaxBones][3];
    const int32_t bones = partPose(instance, out, offset);
    const int32_t count = std::min(partCount, kBoneMaxBones);
    Lanes previous = {};
    for (int32_t j = 0; parts && j < count; ++j)
        chainPart(out, j, parts[j].pivot, parts[j].parent, offset[j], &previous);
    return bones;
}

int32_t anim_EvalSkinMatrices(const AnimInstance* instance, MatrixF* out, const AnimSkinJoint* joints,
                              int32_t jointCount) {
    float offset[kBoneMaxBones][3];
    const int32_t bones = partPose(instance, out, offset);
    const int32_t count = std::min(jointCount, kBoneMaxBones);
    auto v = [](const AnimSkinJoint& k, float out3[3]) {
        out3[0] = static_cast<float>(-k.b) / 65536.0f;
        out3[1] = static_cast<float>(k.c) / 65536.0f;
        out3[2] = static_cast<float>(k.a) / 65536.0f;
    };
    for (int32_t j = 0; joints && j < count; ++j) {
        // translation(-v(parent)) first, then the child's own joint carried by the parent
        float own[3], parentV[3] = {0, 0, 0};
        v(joints[j], own);
        const int32_t parent = joints[j].parent;
        if (parent >= 0 && parent < count) v(joints[parent], parentV);
        MatrixF& m = out[j];
        for (int c = 0; c < 3; ++c)
            m.m[3][c] = -(parentV[0] * m.m[0][c] + parentV[1] * m.m[1][c] + parentV[2] * m.m[2][c]);
        if (j == 0 || parent < 0 || parent >= j) continue;
        const MatrixF& p = out[parent];
        for (int c = 0; c < 3; ++c)
            m.m[3][c] += own[0] * p.m[0][c] + own[1] * p.m[1][c] + own[2] * p.m[2][c] + p.m[3][c] + offset[j][c];
    }
    return bones;
}
