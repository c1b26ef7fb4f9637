/*
 * Bends a person's animated parts into a world pose and reads weapon and launch points from it.
 * organic_ComputePose turns the person's angle words into one orientation per body section,
 * multiplies each animated part by its section's matrix and hangs it on its already finished
 * parent. The firing counter set through player_SetAnimTrigger reaches the pose by way of
 * organic_RecoilSway. The launch point and weapon frame compute a fresh pose when they need one.
 * The network step stands apart: it advances the animation and adjusts the person's height.
 */
#include "character/organic_pose.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "character/combat.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/mixer.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "weapons/launch.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/bone.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/move.h"
#include "world/speaker.h"

namespace {

constexpr uint32_t kLockedUpper = 0x20;           // person_flags
constexpr int32_t kSpecialHoldTilt = 0x0FA4FA40;  // 22 degrees
constexpr int32_t kRollLeft = 95, kRollRight = 96;

// Binary-angle arithmetic wraps like the 32-bit words it works on.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// (a - b) >> s with the difference taken as a signed angle first.
int32_t towards(int32_t a, int32_t b, int s) { return wrap(static_cast<int64_t>(a) - b) >> s; }

// The twelve sections the model parts are multiplied by.
enum Section { L, P, Q, T, A, H, Ya, Yb, K, B, W, kSections };

// Part numbers without a case, such as 0 or 19 and up, fall to L and so follow the body yaw and
// lean.
Section sectionOf(int32_t part) {
    switch (part) {
    case 1: return P;
    case 2: return Q;
    case 3:
    case 4: return T;
    case 5:
    case 9:
    case 16: return A;
    case 6:
    case 10:
    case 15: return H;
    case 7:
    case 11:
    case 17: return Ya;
    case 8:
    case 12:
    case 18: return Yb;
    case 13: return K;
    case 14: return B;
    default: return L;
    }
}

struct Angles {
    int32_t yaw, pitch, roll;
};

ModelNode* poseModel(const DCB* person) {
    return (person->flags & DCB_SHOW_DEAD) && person->model_dead ? person->model_dead : person->model;
}

MatrixF objectMatrix(const DCB* person, const Angles& a) {
    const PosRecord at{person->pos[0], person->pos[1], person->pos[2], a.yaw, a.pitch, a.roll};
    MatrixF m;
    math_ObjectMatrixF(&m, &at);
    return m;
}

MatrixF mul(const MatrixF& a, const MatrixF& b) { return math_MultiplyF(&a, &b); }

void through(const MatrixF& m, const float p[3], float out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
}

// The section's rotation placed at a point given in a part's frame.
void placedAt(MatrixF* out, const MatrixF& section, const MatrixF& part, const float pivot[3], const float add[3]) {
    // The offset is added in the part's own frame, so it turns with the part, while the resulting
    // orientation comes from the section alone.
    const float p[3] = {pivot[0] + add[0], pivot[1] + add[1], pivot[2] + add[2]};
    *out = section;
    float at[3];
    through(part, p, at);
    for (int c = 0; c < 3; ++c) out->m[3][c] = at[c];
}

}  // namespace

namespace {
// The person words behind the animation triggers; null for a trigger number that has none.
uint8_t* poseTriggerWord(DCB* character, int32_t which) {
    DCB* people = dcb_Arrays.people;
    // Only entries of the people array have these words, so any other object reads as 0 and
    // ignores writes.
    if (!character || !people || character < people || character >= people + DCB_PEOPLE) return nullptr;
    if (which == 0) return &character->shot_steps;
    if (which == 1 || which == kAnimTriggerReload) return &character->dip_steps;
    return nullptr;
}
}  // namespace

void player_SetAnimTrigger(DCB* character, int32_t which, int32_t value) {
    // The counters are single bytes. Clamping makes 300 store 255, where a plain cast would store
    // 44.
    if (uint8_t* word = poseTriggerWord(character, which)) *word = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

int32_t player_GetAnimTrigger(const DCB* character, int32_t which) {
    const uint8_t* word = poseTriggerWord(const_cast<DCB*>(character), which);
    return word ? *word : 0;
}

void organic_RecoilSway(int32_t armDip, int32_t shotSteps, int32_t* w, int32_t* k) {
    *w = armDip;
    *k = 0;
    // Without a shot the arm dip passes through unchanged; the doubling of negative values below
    // applies only while firing.
    if (!shotSteps) return;
    // Each step adds about 4.5 degrees of phase. With no arm dip, step 20 gives a sine near 1, so
    // k is about -20 degrees, and w is about -15 degrees, doubled to -30. At step 60 k would be
    // +20 degrees and is halved to 10.
    const double a = shotSteps * 0.07853975;
    *w = wrap(static_cast<int64_t>(*w) - std::llabs(static_cast<int64_t>(std::sin(3.0 * a) * 178956960.0)));
    *k = static_cast<int32_t>(std::sin(a) * -238609280.0);
    if (*k > 0) *k >>= 1;
    if (*w < 0) *w = wrap(static_cast<int64_t>(*w) * 2);
}

void organic_ComputePose(MatrixF* out, DCB* person, MatrixF* hand, MatrixF* hand2, MatrixF* head) {
    if (!person) return;
    // A rider without hit points takes the branch for people on foot.
    const bool ridingAlive = person->riding && person->hit_points >= 1 && person->riding->def;
    bool locked = (person->person_flags & kLockedUpper) != 0;
    // Riding or the guard flag overrides the lock, but only for a person that has a person_ext.
    if (locked && person->person_ext && (ridingAlive || (person->person_ext->flags & EXT_GUARD))) locked = false;

    ModelNode* model = poseModel(person);
    const RenderModel* rm = model && model->renderModelCount > 0 ? model->renderModels[0] : nullptr;
    // The part array stays unwritten on this path, so a caller may use only the three optional
    // matrices.
    if (!rm) {
        const MatrixF own = objectMatrix(person, {person->yaw, person->pitch, person->roll});
        for (MatrixF* o : {hand, hand2, head})
            if (o) *o = own;
        return;
    }

    objdraw_SetSkinLighting(person);
    MatrixF parts[kPoseParts];
    const int32_t bones = anim_EvalPartRotations(person->anim, parts);

    const int32_t y0 = person->yaw, p0 = person->pitch, r0 = person->roll;
    const int32_t prevYaw = person->prev_pos[3], prevPitch = person->prev_pos[4], kick = person->prev_pos[5];
    const int32_t tilt = person->floor_word;
    // During the two roll actions the person's own roll is left out, so it does not add to the
    // turn the action plays.
    const int32_t R = (person->goal_id == kRollLeft || person->goal_id == kRollRight) ? 0 : r0;

    Angles s[kSections];
    int32_t nod = 0;
    // The current speaker's head pitches with the loudness of the mix: a level of 100 adds about
    // 1.1 degrees.
    if (wac_CurrentSpeaker() == person) nod = wrap(static_cast<int64_t>(audio_MixLevel()) * 131072);
    s[B] = {y0, wrap(static_cast<int64_t>(p0) + nod), wrap(static_cast<int64_t>(tilt >> 1) + person->tilt_roll)};
    s[L] = {prevYaw, prevPitch, R};
    s[Ya] = {person->lower_yaw, prevPitch, R};
    s[Yb] = {person->upper_yaw, prevPitch, R};

    if (ridingAlive) {
        s[A] = {wrap(static_cast<int64_t>(prevYaw) - towards(y0, prevYaw, 2)),
                wrap(static_cast<int64_t>(prevPitch) + (kick >> 1) - towards(p0, prevPitch, 1)),
                wrap(static_cast<int64_t>(tilt) + R)};
        s[Q] = {wrap(static_cast<int64_t>(prevYaw) - towards(y0, prevYaw, 4)),
                wrap(static_cast<int64_t>(prevPitch) + (kick >> 1)), wrap(static_cast<int64_t>(tilt >> 1) + R)};
        s[P] = s[L];
        s[W] = s[H] = s[T] = s[A];
        s[K] = s[B];
    } else {
        // The difference is taken as a signed angle, so the twist goes the short way round. With
        // the body at 0 and the facing at 40 degrees, this gives 30 and section P below gets 20,
        // which spreads the twist up the spine.
        const int32_t upperYaw = wrap(static_cast<int64_t>(y0) + towards(prevYaw, y0, 2));
        const int32_t upperRoll = wrap(static_cast<int64_t>(tilt) + R);
        s[A] = {upperYaw, wrap(static_cast<int64_t>(p0) + kick), upperRoll};
        if (!locked && !(person->flags & (PERSON_IN_WATER | PERSON_ON_LADDER))) {
            s[P] = {wrap(static_cast<int64_t>(y0) + towards(prevYaw, y0, 1)),
                    wrap(static_cast<int64_t>(prevPitch) + towards(p0, prevPitch, 2) + (kick >> 1)),
                    wrap(static_cast<int64_t>(tilt >> 1) + R)};
            // Copied before the recoil is applied, so these sections keep the steady aim and only
            // A, H and W sway.
            s[Q] = s[T] = s[K] = s[A];
            int32_t w, k;
            organic_RecoilSway(person->arm_dip, person->shot_steps, &w, &k);
            // Past this tiny threshold the pitch starts from half the look pitch instead of all of
            // it. Below it, the yaw sway k is dropped from A and H as well.
            if (std::llabs(static_cast<int64_t>(w)) > 256)
                s[A] = {wrap(static_cast<int64_t>(upperYaw) + k), wrap(static_cast<int64_t>(p0 >> 1) + kick + w),
                        upperRoll};
            s[H] = s[W] = s[A];
            // While firing, W swings further than the arm: twice the yaw sway and four times the
            // pitch sway, whatever the threshold above decided.
            if (person->shot_steps)
                s[W] = {wrap(static_cast<int64_t>(upperYaw) + 2 * static_cast<int64_t>(k)),
                        wrap(static_cast<int64_t>(p0 >> 1) + 4 * static_cast<int64_t>(w) + kick), upperRoll};
            const WeaponDef* weapon = wpn_GetDef(person->weapon_index);
            // This replaces H after the sway, so such a hold keeps H free of recoil while A and W
            // still move.
            if (weapon && weapon->specialHold == 1)
                s[H] = {upperYaw, wrap(static_cast<int64_t>(p0 >> 1) + kick - kSpecialHoldTilt),
                        wrap(static_cast<int64_t>(upperRoll) + kSpecialHoldTilt)};
        } else {
            s[P] = s[Q] = s[T] = s[K] = s[L];
            // W must copy A before the ladder case overwrites it. On a ladder the arms then follow
            // the body, while the hand and head matrices keep the aim.
            s[W] = s[A];
            if (person->flags & PERSON_ON_LADDER) s[A] = s[L];
            s[H] = s[A];
        }
    }
    // Comes last so that it overrides every section, leaving the whole model turning as one piece.
    if (person->def && (person->def->attributes & ITEMATTR_LANDABLE))
        for (Angles& a : s) a = s[L];

    MatrixF section[kSections];
    for (int i = 0; i < kSections; ++i) section[i] = objectMatrix(person, s[i]);

    ModelPartInfo info[kPoseParts];
    const int32_t count = std::min(model_GetParts(rm, info, kPoseParts), kPoseParts);
    // The hand and head lookups at the end read entries 16, 15 and 5 even for a model with fewer
    // parts, so the unused entries need a zero pivot and no parent.
    for (int32_t j = count; j < kPoseParts; ++j) info[j] = {{0, 0, 0}, -1};
    for (int32_t j = 0; j < kPoseParts; ++j) {
        out[j] = parts[j];
        if (j >= count) continue;
        // The broken mask is tested for parts 0 to 31 only, which also keeps the shift below 32.
        const bool broken = j < 32 && ((person->broken_parts >> j) & 1u);
        const bool hidden = broken || (j == 16 && ((ridingAlive && !(person->flags & DCB_PLAYER_SLOT)) ||
                                                   ((person->flags & DCB_DESTROYED) && person->dragger)));
        MatrixF part = parts[j];
        if (hidden) {
            // With zero rotation rows all the part's vertices collapse onto its pivot. The part is
            // still placed, so its children have a parent to hang from.
            part = MatrixF{};
            part.m[3][3] = 1.0f;
        }
        MatrixF m = mul(part, section[sectionOf(j)]);
        // The first part past the animated bones has no rotation of its own and borrows that of
        // part 14, which this ascending loop has already finished. Its position is still worked
        // out below.
        if (j == bones && j > 14) m = out[14];
        // Turn about the pivot and hang the pivot where the parent's pose carries it (the root's
        // where its own section places it).
        const float* pivot = info[j].pivot;
        for (int c = 0; c < 3; ++c) m.m[3][c] = -(pivot[0] * m.m[0][c] + pivot[1] * m.m[1][c] + pivot[2] * m.m[2][c]);
        const int32_t parent = info[j].parent;
        float carried[3];
        // Only a parent with a lower index has its final matrix by now. Adding the carried point
        // to the negated, turned pivot makes the part's pivot land exactly there.
        through(parent >= 0 && parent < j ? out[parent] : section[sectionOf(j)], pivot, carried);
        for (int c = 0; c < 3; ++c) m.m[3][c] += carried[c];
        out[j] = m;
    }

    static const float kHandOffset[3] = {0.05f, -0.05f, 0.051f};
    static const float kNone[3] = {0, 0, 0};
    if (hand) placedAt(hand, section[W], out[16], info[16].pivot, kHandOffset);
    if (hand2) placedAt(hand2, section[W], out[15], info[15].pivot, kHandOffset);
    if (head) placedAt(head, section[W], out[5], info[5].pivot, kNone);
}

int32_t anim_EvalPoseToWorld(MatrixF* out, const MatrixF* world, const RenderModel* rm, const AnimInstance* instance) {
    ModelPartInfo info[kPoseParts];
    AnimModelPart parts[kPoseParts];
    const int32_t count = std::min(model_GetParts(rm, info, kPoseParts), kPoseParts);
    for (int32_t j = 0; j < count; ++j)
        parts[j] = {{info[j].pivot[0], info[j].pivot[1], info[j].pivot[2]}, info[j].parent};
    const int32_t bones = anim_EvalPoseMatrices(instance, out, parts, count);
    // Without a world matrix the parts stay in the frame the animation evaluates them in.
    if (!world) return bones;
    for (int32_t j = bones; j < count; ++j) out[j] = *world;
    for (int32_t j = 0; j < count; ++j) out[j] = mul(out[j], *world);
    return bones;
}

void organic_GetLaunchPoint(PosRecord* out, DCB* person, int32_t point) {
    if (!out) return;
    *out = PosRecord{};
    if (!person) return;
    *out = {person->pos[0], person->pos[1], person->pos[2], person->yaw, person->pitch, person->roll};
    if (person->riding) {
        wpn_GetLaunchPoint(out, 0, nullptr, person->riding, nullptr, nullptr);
        return;
    }
    // Only the low byte selects the point, so 0x103 means point 3.
    const int32_t n = point & 0xFF;
    const ModelNode* model = poseModel(person);
    const ModelPoint* p = n > 0 && model ? model_GetPoint(model, n) : nullptr;
    if (!p || p->part < 0 || p->part >= kPoseParts) return;
    MatrixF parts[kPoseParts];
    organic_ComputePose(parts, person, nullptr, nullptr, nullptr);
    FixMatrix m;
    math_D3DToFixMatrix(&m, &parts[p->part]);
    const FixVec at{p->pos[0], p->pos[1], p->pos[2]};
    FixVec world;
    math_TransformFix(&m, &at, &world);
    // Only the place is replaced; the angles remain the person's own.
    out->x = world.x;
    out->y = world.y;
    out->z = world.z;
}

void organic_GetWeaponFrame(DCB* person, const ModelPoint* point, FixMatrix* outMatrix, PosRecord* outPose,
                            int32_t useViewWeapon) {
    if (!outMatrix || !outPose) return;
    const int32_t n = point ? point->part : 0;
    *outPose = PosRecord{};
    math_IdentityFix(outMatrix);
    if (!person) return;
    const WeaponDef* weapon = person->inventory ? person->inventory->def : nullptr;
    ModelNode* viewModel = weapon ? weapon->viewModel : nullptr;
    // The ridden weapon supplies the frame only when the person's own weapon has no view model;
    // otherwise the choice below applies even while riding.
    if (person->riding && person->riding->def && (person->riding->def->attributes & ITEMATTR_EWEAP) && !viewModel) {
        wpn_GetLaunchPoint(outPose, 0, outMatrix, person->riding, nullptr, nullptr);
        return;
    }
    MatrixF frame;
    if (useViewWeapon || !poseModel(person)) {
        if (viewModel) {
            frame = *player_ComputeViewWeaponMatrix();
            const RenderModel* rm = viewModel->renderModelCount > 0 ? viewModel->renderModels[0] : nullptr;
            MatrixF parts[kPoseParts];
            anim_EvalPoseToWorld(parts, &frame, rm, weapon->animObject);
            const int32_t count = model_GetParts(rm, nullptr, 0);
            // Part 0 or a number outside the model keeps the placed view weapon matrix itself.
            if (n > 0 && n < count && n < kPoseParts) frame = parts[n];
        } else {
            const PosRecord own{person->pos[0], person->pos[1], person->pos[2],
                                person->yaw,    person->pitch,  person->roll};
            math_ObjectMatrixF(&frame, &own);
        }
    } else {
        MatrixF parts[kPoseParts];
        // The part matrices are only scratch space here; the wanted result is the hand matrix.
        organic_ComputePose(parts, person, &frame, nullptr, nullptr);
    }
    math_D3DToFixMatrix(outMatrix, &frame);
    math_AnglesFromMatrix(outPose, outMatrix);
}

void organic_NetAnimStep(DCB* person) {
    if (!person || !person->person_ext || !person->anim) return;
    AnimMotion motion;
    anim_Update(&motion, person->anim, person);
    person->pos[2] = wrap(static_cast<int64_t>(person->pos[2]) + motion.dz);
    person->move_contact = 0;
    // The height is shifted by the body's bottom just for the move and shifted back after it; both
    // shifts must use the same value or the person drifts up or down.
    person->pos[2] = wrap(static_cast<int64_t>(person->pos[2]) - motion.bottom);
    const int32_t c = world_MoveCharacter(person, motion.bottom, motion.top);
    person->pos[2] = wrap(static_cast<int64_t>(person->pos[2]) + motion.bottom);
    person->move_contact = 0;
    // A returned value under 1.0 is taken off the height, so 0x4000 lowers the person by 0.25 and
    // a negative value raises it. From 1.0 up the height is left alone.
    if (c < 0x10000) person->pos[2] = wrap(static_cast<int64_t>(person->pos[2]) - c);
}

// A null person reads as 0, the same as MOVE_NONE.
int32_t organic_GetMoveKind(const DCB* person) { return person ? person->last_move : 0; }
