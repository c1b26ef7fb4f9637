// Debris and destruction.
//  - debris_Update with 128 pieces in flight and 128 periodic sound slots: microseconds per step
//    (goal: at most 20) and nanoseconds per piece, against a plain loop doing the same motion,
//    bounce test and countdown on the same records;
//  - destroy_Object of a 40-part model on the host (goal: at most 50 microseconds), against a plain
//    loop filling 40 ring records with the same random draws and part positions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "paired.h"
#include "particles/ptlmgr.h"
#include "parts_model.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"
#include "world/itemdef.h"

namespace {

// 1.0 in the 16.16 fixed point of positions and velocities.
constexpr int32_t U = 0x10000;
// Stands for a sound set by address alone; quietPlay never reads it, which keeps playback out of
// the measured time.
uint8_t g_set[16];
int quietPlay(SndTrigSet*, const int32_t*, const DCB*) { return 0; }

// Puts the pool back to one known state before each measured step. The random seed is reset too,
// so each step starts from the same sequence.
void fill(DCB* owner, ModelNode* model) {
    debris_Clear();
    particle_SeedRandom(1);
    for (int32_t i = 0; i < kDebrisPieceCount; ++i) {
        DebrisPiece* p = debris_AllocPiece();
        p->model = model;
        // Cycles through the classes from 1 upwards and leaves out class 0.
        p->cls = debris_GetClass(1 + i % (kDebrisClassCount - 1));
        p->bouncesLeft = 5;
        p->pos[0] = i * U;
        // Heights run from 50 to 69 units, so the pieces are still in the air during the one step
        // that is timed.
        p->pos[2] = (50 + i % 20) * U;
        p->vel[0] = 2000;
        p->vel[2] = 3000;
        p->spin[0] = 1 << 24;
        p->update = debris_UpdatePiece;
    }
    for (int32_t i = 0; i < kObjSoundSlots; ++i) objsnd_Add(2, 5, reinterpret_cast<SndTrigSet*>(g_set), owner);
}

struct Plain {
    int32_t pos[3], vel[3], angles[3], spin[3];
    int32_t bounces;
};

void BM_DebrisUpdate(benchmark::State& state) {
    dcb_AllocArrays();
    // Far below the pieces, so that water plays no part in the step.
    env_State.waterHeight = -1000 * U;
    debris_State.outputs.playSet = quietPlay;
    DCB* owner = &dcb_Arrays.items[0];
    owner->def_index = 1;
    fixtures::PartsModel model(fixtures::spreadParts(2));
    std::vector<Plain> plain(kDebrisPieceCount);
    std::vector<int32_t> countdown(kObjSoundSlots);
    // Each side returns its own time, so refilling the records stays outside the measurement.
    bench::runPairedTimes(
        state,
        [&] {
            fill(owner, &model.node);
            return bench::timeMs([] { debris_Update(); });
        },
        [&] {
            for (int32_t i = 0; i < kDebrisPieceCount; ++i)
                plain[size_t(i)] = {{i * U, 0, (50 + i % 20) * U}, {2000, 0, 3000}, {}, {1 << 24, 0, 0}, 5};
            std::fill(countdown.begin(), countdown.end(), 30);
            return bench::timeMs([&] {
                for (Plain& p : plain) {
                    // Gravity for one step: the starting 3000 becomes 2666.
                    p.vel[2] -= 334;
                    for (int a = 0; a < 3; ++a) p.pos[a] += p.vel[a], p.angles[a] += p.spin[a];
                    const int32_t ground = 1024;
                    // With the lowest piece starting at 50 units, one step cannot reach the
                    // ground, so this costs the test but not the bounce.
                    if (p.pos[2] < ground && p.bounces) {
                        --p.bounces;
                        p.vel[2] = -p.vel[2] / 2;
                    }
                }
                // Starting at 30, a countdown drops to 29 in the timed step and is not renewed. A
                // renewal would set 124, 186 or 248 steps.
                for (int32_t& c : countdown)
                    if (--c <= 1) c = (2 + particle_Random() % 3) * 62;
                benchmark::DoNotOptimize(plain.data());
            });
        });
    // Reads the median that runPairedTimes has stored, in milliseconds, so it must follow that
    // call. A median of 0.0128 becomes 12.8 microseconds a step and, over 128 pieces, 100
    // nanoseconds a piece.
    state.counters["us_per_step_med"] = state.counters["measured_med"] * 1e3;
    state.counters["ns_per_piece_med"] = state.counters["measured_med"] * 1e6 / kDebrisPieceCount;
    // The sound slots hold a pointer to the owner, so they are cleared before its array is freed.
    debris_Clear();
    debris_Reset();
    dcb_FreeArrays();
}
BENCHMARK(BM_DebrisUpdate)->Iterations(2000);

void BM_DestroyObject(benchmark::State& state) {
    dcb_AllocArrays();
    itemdef_FreeAll();
    // A blank first record, so the definition below has index 1, the def_index given to the
    // object.
    itemdef_Grow();
    ItemDef* def = itemdef_Grow();
    def->unit_type = 4;
    def->category = 1;
    for (uint8_t& t : def->huskSubPartTypes) t = 2;
    fixtures::PartsModel model(fixtures::spreadParts(40));
    DCB* o = &dcb_Arrays.items[0];
    std::vector<DebrisPiece> plain(40);
    bench::runPairedTimes(
        state,
        [&] {
            *o = DCB{};
            // The object is rebuilt from zero before each call and outside the timing, since the
            // call before has already destroyed it.
            o->def_index = 1;
            o->def = def;
            o->model = o->model_dead = &model.node;
            debris_Clear();
            return bench::timeMs([&] { destroy_Object(o, 0); });
        },
        [&] {
            return bench::timeMs([&] {
                for (int32_t i = 1; i < 40; ++i) {
                    DebrisPiece& p = plain[size_t(i)];
                    p = DebrisPiece{};
                    const float h[2] = {particle_Random() / 32767.0f - 0.5f, particle_Random() / 32767.0f - 0.5f};
                    // Scaling by the length gives each piece the same horizontal speed of 0.5,
                    // whatever its direction. The length cannot be zero: a draw would have to be
                    // 16383.5 to give 0, and the draws are whole numbers.
                    const float len = std::hypot(h[0], h[1]);
                    p.vel[0] = static_cast<int32_t>(h[0] / len * 0.5f * U);
                    p.vel[1] = static_cast<int32_t>(h[1] / len * 0.5f * U);
                    p.vel[2] = static_cast<int32_t>(particle_Random() / 32767.0f * 0.6f * U);
                    p.spin[0] = debris_RandAngle(2.5f, 16);
                    p.spin[1] = debris_RandAngle(2.5f, 16);
                    p.pos[0] = i * U;
                    // Between 1 and 12 bounces, so no piece starts with none left.
                    p.bouncesLeft = static_cast<uint8_t>(1 + particle_Random() % 12);
                }
                // Makes the records count as used, so the compiler cannot drop the loop that fills
                // them.
                benchmark::DoNotOptimize(plain.data());
            });
        });
    state.counters["us_med"] = state.counters["measured_med"] * 1e3;
    debris_Clear();
    itemdef_FreeAll();
    dcb_FreeArrays();
}
BENCHMARK(BM_DestroyObject)->Iterations(2000);

}  // namespace
