// Animation costs.
//
// Pose: sampling, blending, the bone pose and the part matrices of a 40-bone rig in a cross-fade,
// against a plain loop of one 4 x 4 float matrix product per bone (the ratio is per bone and frame,
// the goal at most 6). Update: anim_Update of 256 people walking, in microseconds a step (the goal
// at most 100), against the same people's fields copied and summed once (a floor, for reference).
#include <benchmark/benchmark.h>

#include <vector>

#include "anim_writer.h"
#include "paired.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

namespace {

// Measures two animation costs on synthetic 40-bone files that makeBones builds in memory.
// PoseInCrossFade keeps one instance between two files and evaluates its matrices for 200 frames,
// paired with 200 * 40 plain matrix products. UpdatePeople advances 256 instances that share one
// walk through 100 steps, paired with a loop that only reads their fields. Both call bone_Init
// first and free their parsed files once the timing is over.
constexpr int kBones = 40;
constexpr int kFrames = 200;
constexpr int kPeople = 256;
constexpr int kSteps = 100;

// Returns parsed bones that the caller must release with bonefile_Free.
BonesData* makeBones(float degrees, bool positions) {
    fixtures::BadSpec layout =
        fixtures::badSwing(kBones, 30, 15, true, degrees, fixtures::BadRoot{0, 0, 0.1f, 0, 1.75f, 0});
    for (auto& bone : layout.bones) {  // three intervals per bone, so sampling walks a little
        // Four keys bound three intervals of 10, which together span the 30 passed to badSwing.
        bone.durations = {10, 10, 10};
        bone.keys = {{0, 0, 0, 1}, {0, 0, 0.2f, 0.98f}, {0.1f, 0, 0.3f, 0.95f}, {0, 0.1f, 0.2f, 0.97f}};
    }
    if (positions) {
        layout.flags |= 2;
        // Holds 31 sets of three floats for each bone, one more than the 30 intervals because both
        // ends count: 31 * 40 * 3 = 3720 values.
        layout.positions.assign(31 * kBones * 3, 0.1f);
    }
    const std::vector<uint8_t> bytes = fixtures::badFile(layout);
    return bonefile_ParseBones(bytes.data(), bytes.size(), "bench.bad");
}

void PoseInCrossFade(benchmark::State& state) {
    bone_Init(kBoneMaxBones, 62.0f, nullptr);
    BonesData* walk = makeBones(30.0f, true);
    BonesData* run = makeBones(-45.0f, false);
    AnimInstance inst{};
    anim_ResetInstance(&inst, &inst);
    inst.skeleton = walk;
    inst.bones = walk;
    anim_StartTrack(&inst, walk, ANIMTRACK_USE_FILE_FLAGS, 0.3f);
    std::vector<AnimModelPart> parts(kBones);
    // The second member links each part to the one before it, with -1 for the first, so the rig is
    // a single chain 40 parts deep.
    for (int j = 0; j < kBones; ++j) parts[static_cast<size_t>(j)] = {{0.1f * j, 0.05f, 0.2f}, j - 1};
    MatrixF out[kBoneMaxBones];
    MatrixF a[kBones], b[kBones], c[kBones];
    for (int j = 0; j < kBones; ++j) {
        math_IdentityF(&a[j]);
        math_IdentityF(&b[j]);
        a[j].m[3][0] = 0.5f * j;
        b[j].m[0][1] = 0.25f;
    }
    bench::runPaired(
        state,
        [&] {
            for (int f = 0; f < kFrames; ++f) {
                // The fade is started again on each frame, so its cost is part of the measured
                // side. The weight and phase are set after the call so that the evaluation sees
                // these values.
                anim_CrossFadeTo(&inst, run, 13, ANIMTRACK_USE_FILE_FLAGS);
                inst.fade_weight = 0.4f;
                // The phase climbs from 0 to 0.89 and starts over every 90 frames, so frame 95
                // uses 0.05 and sampling does not stay at one spot.
                inst.next_track.phase = 0.01f * static_cast<float>(f % 90);
                anim_EvalPoseMatrices(&inst, out, parts.data(), kBones);
                benchmark::DoNotOptimize(out);
            }
        },
        [&] {
            for (int f = 0; f < kFrames; ++f) {
                for (int j = 0; j < kBones; ++j)
                    for (int r = 0; r < 4; ++r)
                        for (int k = 0; k < 4; ++k)
                            c[j].m[r][k] = a[j].m[r][0] * b[j].m[0][k] + a[j].m[r][1] * b[j].m[1][k] +
                                           a[j].m[r][2] * b[j].m[2][k] + a[j].m[r][3] * b[j].m[3][k];
                // Feeds a result back into an input so that the compiler cannot treat each frame's
                // products as the same work and do them once. The factor keeps the drift tiny:
                // frame 0 adds 0.5 * 1e-9 to a[0].
                a[f % kBones].m[3][1] += c[(f + 1) % kBones].m[3][0] * 1e-9f;
                benchmark::DoNotOptimize(c);
            }
        });
    bonefile_Free(walk);
    bonefile_Free(run);
}
BENCHMARK(PoseInCrossFade)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void UpdatePeople(benchmark::State& state) {
    bone_Init(kBoneMaxBones, 62.0f, nullptr);
    BonesData* walk = makeBones(30.0f, false);
    SequenceRecord record{"walk.bad", walk, nullptr};
    // The record links to itself, a ring of one, and every slot points to it, so any slot leads to
    // the same walk.
    record.next = &record;
    std::vector<SequenceRecord*> slots(kAnimSlots, &record);
    std::vector<AnimInstance> people(kPeople);
    std::vector<DCB> owners(kPeople);
    for (int p = 0; p < kPeople; ++p) {
        AnimInstance& inst = people[static_cast<size_t>(p)];
        anim_ResetInstance(&inst, &inst);
        inst.slots = slots.data();
        // Start phases run from 0 to 0.765, so the people are spread over the walk instead of
        // sampling it in step.
        anim_StartTrack(&inst, walk, ANIMTRACK_USE_FILE_FLAGS, 0.003f * p);
        // Every third person gets goal 36, which is 86 of the 256; the other 170 get 44.
        owners[static_cast<size_t>(p)].goal_id = (p % 3 == 0) ? 36 : 44;
    }
    AnimMotion m;
    int64_t sum = 0;
    bench::runPaired(
        state,
        [&] {
            for (int s = 0; s < kSteps; ++s)
                for (int p = 0; p < kPeople; ++p) {
                    anim_Update(&m, &people[static_cast<size_t>(p)], &owners[static_cast<size_t>(p)]);
                    // Using the motion result keeps the update's output live; the reference loop
                    // adds to the same sum.
                    sum += m.dx;
                }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            for (int s = 0; s < kSteps; ++s)
                for (int p = 0; p < kPeople; ++p)
                    sum += people[static_cast<size_t>(p)].last_bottom + owners[static_cast<size_t>(p)].goal_id;
            benchmark::DoNotOptimize(sum);
        });
    // Converts milliseconds for 100 steps to microseconds for one step of all 256 people: 5 ms
    // gives 50, and the goal of 100 corresponds to 10 ms.
    state.counters["us_per_step_med"] = state.counters["measured_med"] * 1000.0 / kSteps;
    state.counters["us_per_step_min"] = state.counters["measured_min"] * 1000.0 / kSteps;
    bonefile_Free(walk);
}
BENCHMARK(UpdatePeople)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
