// Playback of sequences on animation instances, and the pose they give.
//
// Sampling and blending write the module's scratch rotations and positions (one slot per bone);
// pose evaluation reads them. Nothing here allocates.
#include "character/bone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/dcb.h"

// Overwritten by each anim_Update that has an instance, so it must be read before the next person
// is updated.
uint32_t anim_LastEvents = 0;

namespace {

// One scratch pose shared by all instances, so a pose must be read out before another one is
// sampled. Bones that a sampling skips keep their former values.
struct BoneModule {
    int32_t capacity = kBoneMaxBones;
    float updatesPerSecond = 62.0f;
    AnimLoopWrapFn wrap = nullptr;
    Matrix3F rotation[kBoneMaxBones];
    QuatF quat[kBoneMaxBones];
    float position[kBoneMaxBones][3];
};
BoneModule g_bone;

// Float to int by truncation toward zero, saturating instead of overflowing; NaN gives 0.
int32_t truncToInt(double value) {
    // A NaN differs from itself; it must be caught first because both range tests below are false
    // for it and the cast would be undefined.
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
    // The share of the sequence played per update: 31 frames a second, 62 updates and 50 frames
    // give 0.01, so 100 updates play it through. The frame count must not be zero.
    return static_cast<float>(bones->fps) / g_bone.updatesPerSecond / static_cast<float>(bones->frames);
}

// The frame the phase falls in, kept inside 0 .. F - 1.
uint32_t frameAt(const BonesData* bones, float phase, double* exact) {
    double f = static_cast<double>(bones->frames) * std::clamp(static_cast<double>(phase), 0.0, 1.0);
    const double last = static_cast<double>(bones->frames) - 1.0;
    if (f > static_cast<double>(bones->frames)) f = static_cast<double>(bones->frames);
    if (exact) *exact = f;
    // At phase 1 with 50 frames exact is 50 but the frame is 49, so the interpolation in
    // sampleBone runs fully to the end of the last frame.
    return static_cast<uint32_t>(std::min(std::floor(f), last));
}

// One bone's rotation (and position when the file has them) at the phase; false when the bone's
// intervals do not cover the frame.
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

bool sampleBone(const BonesData* bones, const FramePos& at, int32_t b, QuatF* q, float pos[3]) {
    const float phase = at.phase;
    const double exact = at.exact;
    const uint32_t f = at.frame;
    const BoneTrack& track = bones->tracks[static_cast<size_t>(b)];
    // Interval i turns from key i to key i + 1, so a bone needs one key more than it has
    // intervals.
    const size_t intervals = std::min(track.spans.size(), track.arcs.size());
    for (size_t i = 0; i < intervals; ++i) {
        const BoneSpan& span = track.spans[i];
        if (f < span.endFrame) {
            // start and length are in phase, unlike endFrame: phase 0.3 in an interval from 0.2 of
            // length 0.4 gives t = 0.25.
            const double t = (static_cast<double>(phase) - span.start) / span.length;
            math_QuatSlerpArc(&track.keys[i], &track.keys[i + 1], &track.arcs[i], static_cast<float>(t), q);
            if (bones->flags & BONEFILE_POSITIONS) {
                const float u = static_cast<float>(exact - f);
                const float* p0 = bones->position(f, b);
                // In the last frame this reads position set F, so a file with positions needs one
                // set more than its frames.
                const float* p1 = bones->position(f + 1, b);
                for (int k = 0; k < 3; ++k) pos[k] = (1.0f - u) * p0[k] + u * p1[k];
            }
            return true;
        }
    }
    // q and pos are untouched here, which the callers use to keep the earlier pose of the bone.
    return false;
}

// Advances one track; the loop-wrap callback runs only for the playing track outside a fade.
void advanceTrack(AnimTrack* track, AnimInstance* instance, bool playing) {
    if (!track->bones || (track->flags & ANIMTRACK_ENDED)) return;
    track->phase += track->rate;
    if (track->phase < 1.0f) return;
    if (!(track->flags & BONEFILE_LOOP)) {
        track->flags |= ANIMTRACK_ENDED;
        // Parked just below 1: with 50 frames this is 49.9995, still inside the last frame.
        track->phase = 0.99999f;
        // A track that ends with a hold pending counts as held at once, which lets the queued
        // action of anim_Update go ahead.
        if (track->flags & ANIMTRACK_HOLD) track->flags |= ANIMTRACK_HELD;
        return;
    }
    // The overshoot is kept so the loop runs evenly, 1.02 becoming 0.02; fmod is needed only when
    // one step passes more than a whole loop.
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
    // Both tracks keep moving during the fade, so the incoming one has already played for the
    // fade's length when it takes over and does not jump.
    advanceTrack(&instance->next_track, instance, false);
    advanceTrack(&instance->track, instance, true);
    --instance->fade_left;
    instance->fade_weight += instance->fade_step;
    // A fade of 8 adds 0.125 per update and swaps on the eighth, when the weight reaches 1.
    if (instance->fade_left <= 0) {
        instance->track = instance->next_track;
        instance->next_track = AnimTrack{};
    }
}

// The actions that anim_Update fades in over 13 updates instead of 9, unless the owner is in a
// player slot.
bool longFade(int32_t action) {
    switch (action) {
    case 1: case 2: case 3: case 13: case 14: case 15: case 16: case 48: case 76: case 82: case 85:
    case 86: case 94: case 108: case 110:
        return true;
    default:
        return (action >= 36 && action <= 44) || (action >= 69 && action <= 74);
    }
}

int32_t actionWord(int32_t value) { return value >= 0 && value < kAnimSlots ? value : -1; }

}  // namespace

void bone_Init(int32_t capacity, float updatesPerSecond, AnimLoopWrapFn wrap) {
    g_bone.capacity = std::clamp(capacity, 0, kBoneMaxBones);
    // A rate of zero or less would break the division in rateOf. Tracks take their rate when they
    // start, so a new value does not reach those already running.
    g_bone.updatesPerSecond = updatesPerSecond > 0.0f ? updatesPerSecond : 62.0f;
    g_bone.wrap = wrap;
    for (int32_t b = 0; b < kBoneMaxBones; ++b) {
        g_bone.rotation[b] = Matrix3F{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        g_bone.quat[b] = QuatF{0, 0, 0, 1};
        g_bone.position[b][0] = g_bone.position[b][1] = g_bone.position[b][2] = 0.0f;
    }
}

void bone_Shutdown() { g_bone.wrap = nullptr; }

// Clears tracks, fade and skeleton but keeps the slots, the action and last_bottom. self is what
// the loop-wrap callback will receive; when it is null the callback gets the instance.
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
    // A fade already running is replaced, and the weight starts again from the current track.
    instance->next_track = AnimTrack{bones, 0.0f, rateOf(bones), trackFlags(bones, flags)};
    instance->fade_left = length;
    instance->fade_weight = 0.0f;
    instance->fade_step = 1.0f / static_cast<float>(length);
}

int32_t anim_RequestedAction(const DCB* owner) { return owner ? actionWord(owner->goal_id) : -1; }
int32_t anim_QueuedAction(const DCB* owner) {
    const int32_t queued = owner ? actionWord(owner->orders) : -1;
    // 0 means nothing is queued, so action 0 itself cannot be queued.
    return queued > 0 ? queued : 0;
}

void anim_SampleTrackRoot(const AnimTrack* track, BoneRootSample* out) {
    *out = BoneRootSample{};
    const BonesData* bones = track ? track->bones : nullptr;
    if (!bones || bones->roots.empty()) return;
    // The position counted in root samples: 50 frames, phase 0.53 and 5 frames a sample give 5.3,
    // a mix of samples 5 and 6 with weight 0.3.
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
    // A parked track still gives the bottom and top, but no motion or events, which would
    // otherwise repeat on each update.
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
    // Forgets the last bottom while one of these actions is requested, so dz comes from the file
    // instead of the change in bottom.
    if ((requested >= 30 && requested <= 33) || (requested >= 238 && requested <= 241)) instance->last_bottom = 0;

    // A request without a sequence leaves the action unchanged and is tried again on the next
    // update. A valid request also proves that owner is not null.
    if (requested >= 0 && requested != instance->action && instance->slots && instance->slots[requested]) {
        const int32_t length = (owner->flags & DCB_PLAYER_SLOT) ? 9 : longFade(requested) ? 13 : 9;
        SequenceRecord* head = instance->slots[requested];
        // Moving the slot on makes the next start of this action take the next variant in the
        // list.
        instance->slots[requested] = head->next;
        anim_CrossFadeTo(instance, head->bones, length, ANIMTRACK_USE_FILE_FLAGS);
        instance->action = requested;
        instance->sequence = head;
        instance->bones = head->bones;
    }

    if (const int32_t queued = anim_QueuedAction(owner)) {
        // During a fade the incoming track is the one that must reach its end before the queued
        // action starts.
        AnimTrack* watched = instance->next_track.bones ? &instance->next_track : &instance->track;
        if (watched->flags & ANIMTRACK_HELD) {
            // The request was already examined above, so the promoted action starts its fade on
            // the next update.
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
        root = {mix(root.dy, in.dy), mix(root.dz, in.dz), mix(root.dx, in.dx), mix(root.bottom, in.bottom),
                mix(root.top, in.top), in.events};
    }
    out->bottom = truncToInt(static_cast<double>(root.bottom) * 65536.0);
    // 65536 units make 1.0, and top gets 8192 more: 1.75 becomes 114688 + 8192 = 122880.
    out->top = truncToInt(8192.0 + static_cast<double>(root.top) * 65536.0);
    out->dx = truncToInt(static_cast<double>(root.dx) * 32768.0);
    out->dy = truncToInt(static_cast<double>(root.dy) * 32768.0);
    out->dz = truncToInt(static_cast<double>(root.dz) * 32768.0);
    // Once a bottom is known, dz is the change in bottom, so the two agree: 65536 to 72000 gives
    // 6464. A last_bottom of 0 means none is known.
    if (instance->last_bottom != 0)
        out->dz = truncToInt(static_cast<double>(out->bottom) - static_cast<double>(instance->last_bottom));
    instance->last_bottom = out->bottom;
    anim_LastEvents = root.events;
}

void anim_Advance(AnimInstance* instance) {
    if (instance) advanceAll(instance);
}

int32_t anim_NextVariantCB(AnimInstance* instance, float) {
    if (!instance || !instance->slots || instance->action < 0 || instance->action >= kAnimSlots) return 0;
    SequenceRecord* head = instance->slots[instance->action];
    if (!head) return 0;
    instance->slots[instance->action] = head->next;
    // When the head is already playing no fade is made and the track simply loops. The slot has
    // moved on by then, so the next call offers the following variant.
    if (head == instance->sequence) return 0;
    anim_CrossFadeTo(instance, head->bones, 8, ANIMTRACK_USE_FILE_FLAGS);
    instance->sequence = head;
    instance->bones = head->bones;
    return 1;
}

void bone_SampleTrack(const BonesData* bones, float phase) {
    if (!bones) return;
    const int32_t count = std::min(bones->boneCount(), g_bone.capacity);
    const FramePos at = framePos(bones, phase);
    for (int32_t b = 0; b < count; ++b)
        if (sampleBone(bones, at, b, &g_bone.quat[b], g_bone.position[b]))
            math_QuatToMatrix(&g_bone.quat[b], &g_bone.rotation[b]);
}

void bone_BlendTracks(const AnimTrack* track, const AnimTrack* next, float weight) {
    if (!track || !next || !track->bones || !next->bones) return;
    const int32_t count =
        std::min({track->bones->boneCount(), next->bones->boneCount(), g_bone.capacity});
    const bool posA = track->bones->flags & BONEFILE_POSITIONS;
    const bool posB = next->bones->flags & BONEFILE_POSITIONS;
    const FramePos atA = framePos(track->bones, track->phase), atB = framePos(next->bones, next->phase);
    for (int32_t b = 0; b < count; ++b) {
        // Both start from the former scratch pose, so a track that does not cover the bone
        // contributes that pose to the blend.
        QuatF qa = g_bone.quat[b], qb = g_bone.quat[b];
        float pa[3] = {g_bone.position[b][0], g_bone.position[b][1], g_bone.position[b][2]};
        float pb[3] = {pa[0], pa[1], pa[2]};
        sampleBone(track->bones, atA, b, &qa, pa);
        sampleBone(next->bones, atB, b, &qb, pb);
        math_QuatSlerp(&qa, &qb, weight, &g_bone.quat[b]);
        math_QuatToMatrix(&g_bone.quat[b], &g_bone.rotation[b]);
        for (int k = 0; k < 3; ++k) {
            // When one file alone has positions they are used at full weight, since there is
            // nothing to mix them with.
            if (posA && posB) g_bone.position[b][k] = (1.0f - weight) * pa[k] + weight * pb[k];
            else if (posA) g_bone.position[b][k] = pa[k];
            else if (posB) g_bone.position[b][k] = pb[k];
        }
    }
}

namespace {

// Samples or blends the instance's tracks into the module's scratch; the skeleton, null when none.
const BonesData* sampleInstance(const AnimInstance* instance) {
    if (instance->next_track.bones) bone_BlendTracks(&instance->track, &instance->next_track, instance->fade_weight);
    else bone_SampleTrack(instance->track.bones, instance->track.phase);
    return instance->skeleton ? instance->skeleton : instance->track.bones;
}

// r = rest^T x the sampled rotation of bone b, written out so the compiler keeps it inline.
void restTimesRotation(const BonesData* skeleton, int32_t b, Matrix3F* r) {
    const float* a = skeleton->bones[static_cast<size_t>(b)].restT.m;
    const float* q = g_bone.rotation[b].m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r->m[i * 3 + j] = a[i * 3] * q[j] + a[i * 3 + 1] * q[3 + j] + a[i * 3 + 2] * q[6 + j];
}

}  // namespace

// The scratch is read straight after it is written. out needs one matrix per bone up to the
// capacity; it stays untouched when there is no instance or skeleton.
void bone_EvalPose(const AnimInstance* instance, MatrixF* out) {
    if (!instance) return;
    const BonesData* skeleton = sampleInstance(instance);
    if (!skeleton) return;
    const bool positions = skeleton->flags & BONEFILE_POSITIONS;
    const int32_t count = std::min(skeleton->boneCount(), g_bone.capacity);
    for (int32_t b = 0; b < count; ++b) {
        Matrix3F r;
        restTimesRotation(skeleton, b, &r);
        MatrixF& m = out[b];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m.m[i][j] = r.m[j * 3 + i];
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
    // Writes every slot whatever the model's size, so out must hold kBoneMaxBones matrices.
    for (int32_t c = 0; c < kBoneMaxBones; ++c) {
        out[c] = kIdentity;
        offset[c][0] = offset[c][1] = offset[c][2] = 0.0f;
    }
    if (!instance) return 0;
    const BonesData* skeleton = sampleInstance(instance);
    const BonesData* bones = instance->bones ? instance->bones : instance->track.bones;
    if (!bones) return 0;
    // A missing skeleton makes the count 0, which keeps the loop from reading it.
    const int32_t count = std::min({bones->boneCount(), skeleton ? skeleton->boneCount() : 0, g_bone.capacity});
    const bool positions = skeleton && (skeleton->flags & BONEFILE_POSITIONS);
    static const float kFlip[3] = {1.0f, -1.0f, -1.0f};
    for (int32_t b = 0; b < count; ++b) {
        // part_slot indexes out unchecked and must lie in 0 to kBoneMaxBones - 1; if two bones
        // share a slot, the later one stands.
        const int32_t c = bones->bones[static_cast<size_t>(b)].part_slot;
        Matrix3F r;
        restTimesRotation(skeleton, b, &r);
        // The sign changes where exactly one of i and j is 0: element 0,1 is negated, element 1,2
        // is kept.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[c].m[i][j] = kFlip[i] * r.m[i * 3 + j] * kFlip[j];
        const float* p = g_bone.position[b];
        offset[c][0] = -(positions ? p[0] : 0.0f);
        offset[c][1] = positions ? p[1] : 0.0f;
        offset[c][2] = positions ? p[2] : 0.0f;
    }
    return bones->boneCount();
}

// out[j] = translation(-pivot) x out[j], plus (for children) the pivot carried by the parent's
// final matrix and the part offset.
void chainPart(MatrixF* out, int32_t j, const float pivot[3], int32_t parent, const float offset[3]) {
    MatrixF& m = out[j];
    // The rotation turns about the pivot: the pivot is moved to the origin first, and for a child
    // the parent carries it back below.
    for (int c = 0; c < 3; ++c)
        m.m[3][c] = -(pivot[0] * m.m[0][c] + pivot[1] * m.m[1][c] + pivot[2] * m.m[2][c]);
    // The parent's matrix must already be final, so a parent that does not come before its child
    // is treated as none.
    if (j == 0 || parent < 0 || parent >= j) return;
    const MatrixF& p = out[parent];
    for (int c = 0; c < 3; ++c)
        m.m[3][c] += pivot[0] * p.m[0][c] + pivot[1] * p.m[1][c] + pivot[2] * p.m[2][c] + p.m[3][c] + offset[c];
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
    for (int32_t j = 0; parts && j < count; ++j) chainPart(out, j, parts[j].pivot, parts[j].parent, offset[j]);
    return bones;
}

int32_t anim_EvalSkinMatrices(const AnimInstance* instance, MatrixF* out, const AnimSkinJoint* joints,
                              int32_t jointCount) {
    float offset[kBoneMaxBones][3];
    const int32_t bones = partPose(instance, out, offset);
    const int32_t count = std::min(jointCount, kBoneMaxBones);
    auto v = [](const AnimSkinJoint& k, float out3[3]) {
        // Joint values are 65536 to the unit and change axes: a 65536, b 32768, c 0 gives -0.5, 0,
        // 1.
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
        // Unlike chainPart, the point moved to the origin is the parent's joint, and the one the
        // parent carries is the joint's own.
        for (int c = 0; c < 3; ++c)
            m.m[3][c] = -(parentV[0] * m.m[0][c] + parentV[1] * m.m[1][c] + parentV[2] * m.m[2][c]);
        if (j == 0 || parent < 0 || parent >= j) continue;
        const MatrixF& p = out[parent];
        for (int c = 0; c < 3; ++c)
            m.m[3][c] += own[0] * p.m[0][c] + own[1] * p.m[1][c] + own[2] * p.m[2][c] + p.m[3][c] + offset[j][c];
    }
    return bones;
}
