// Shadow ranking and ground grids, and mesh scars.
//
// BM_ShadowGrids: 64 casters within range, moving every frame so each of the 48 chosen ones
// rebuilds its grid; shadow_SelectCasters (ranking and grids) against a reference doing the same
// work plainly: the same priorities sorted with std::sort and the same 48 grids filled from the
// same height function (goal: at most 0.3 ms a frame).
//
// BM_MeshScar/<units>: scar_AddMeshScar (a type-3 pane scar, 3.8 units) on a 5,000-triangle wall
// of that width (40: a building's wall, about 200 triangles under the scar; 10: a dense one, about
// 2,000), against a reference that walks the same triangles with the same box and facing tests
// and copies the kept ones (goal: at most 0.2 ms a scar). Counters in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/model.h"
#include "paired.h"
#include "platform/bytes.h"
#include "render/device_steps.h"
#include "render/objshadow.h"
#include "render/scar.h"
#include "render/shadow.h"
#include "sample_scars.h"
#include "terrain/env.h"
#include "world/dcb.h"

namespace {

constexpr int32_t U = 65536;

int32_t rolling(int32_t x, int32_t y) { return int32_t(std::sin(x / 3.0e6) * 2.0e5 + std::cos(y / 4.0e6) * 1.5e5); }

void BM_ShadowGrids(benchmark::State& state) {
    shadow_MissionInit();
    shadow_SetHeightSource(rolling);
    const int32_t eye[3] = {0, 0, 0};
    shadow_SetCamera(eye, 1.0f, 0.0f);
    std::vector<DCB> objects(64);
    std::vector<int16_t> handles;
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i].pos[0] = int32_t((i % 8) * 9 + 1) * U, objects[i].pos[1] = int32_t(i / 8) * 9 * U - 30 * U;
        handles.push_back(shadow_AddCaster(&objects[i], int32_t(i & 1)));
    }
    int32_t frame = 0;
    auto move = [&] {
        ++frame;
        for (size_t i = 0; i < objects.size(); ++i) {
            objects[i].pos[0] += (frame & 1 ? 3 : -3) * U;
            shadow_UpdateCaster(handles[i], &objects[i]);
        }
    };
    move();
    std::vector<ShadowVertex> plain(size_t(SHADOW_MESH_SLOTS) * SHADOW_SLOT_VERTICES);
    std::vector<std::pair<double, int32_t>> order(objects.size());
    double sink = 0;
    auto measured = [&] {
        move();
        return bench::timeMs([&] { shadow_SelectCasters(); });
    };
    auto reference = [&] {
        move();
        return bench::timeMs([&] {
            for (size_t i = 0; i < objects.size(); ++i) {
                const double dx = objects[i].pos[0], dy = objects[i].pos[1], h = std::sqrt(dx * dx + dy * dy);
                order[i] = {h * (1.5 - (h > 0 ? dx / h : 0)), int32_t(i)};
            }
            std::sort(order.begin(), order.end());
            for (int32_t k = 0; k < SHADOW_MESH_SLOTS; ++k) {
                const DCB& o = objects[size_t(order[size_t(k)].second)];
                const int32_t cells = 8, ox = (o.pos[0] - 4 * U) & ~(2 * U - 1), oy = (o.pos[1] + 4 * U) & ~(2 * U - 1);
                ShadowVertex* v = &plain[size_t(k) * SHADOW_SLOT_VERTICES];
                for (int32_t r = 0; r <= cells; ++r)
                    for (int32_t c = 0; c <= cells; ++c) {
                        const int32_t wx = ox + r * U, wy = oy - c * U;
                        *v++ = {
                            float(-wy) / U, float(rolling(wx, wy)) / U + 0.036f, float(wx) / U, 0, 1, 0, 0, 0, 0, 0};
                    }
            }
            sink += plain[0].y;
        });
    };
    bench::runPairedTimes(state, measured, reference);
    benchmark::DoNotOptimize(sink);
    shadow_SetHeightSource(nullptr);
}
BENCHMARK(BM_ShadowGrids)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_MeshScar(benchmark::State& state) {
    model_State.caps = {1, 1, 1, 1, 1};
    // 50 x 50 cells: 5,000 triangles.
    const float width = float(state.range(0));
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleWall(50, width, "wall.tga"));
    ModelNode model = {};
    if (model_ReadMemory(&model, bytes.data(), bytes.size()) != 0) {
        state.SkipWithError("the wall model did not read");
        return;
    }
    std::vector<DCB> decorations(DCB_DECORATIONS);
    const DcbArrays saved = dcb_Arrays;
    dcb_Arrays.decorations = decorations.data();
    DCB& wall = decorations[0];
    wall.model = &model;
    env_State.waterHeight = -100 * U;
    scar_Init();
    const ScarHit hit = {0, 0, {-U, 0, 0}, 0};
    int32_t n = 0;
    std::vector<float> kept;
    const IndexBatch& batch = model.renderModels[0]->segments[0].groups[0].list[0][0];
    int64_t sink = 0;
    auto measured = [&] {
        ++n;
        const int32_t y = int32_t(((n % 40) - 20) * width / 50 * U), z = int32_t(((n / 40 % 40) - 20) * width / 50 * U);
        return bench::timeMs([&] { sink += scar_AddMeshScar(&wall, &hit, 0, y, z, 3, 1); });
    };
    auto reference = [&] {
        const float hx = -float((n % 40) - 20) * width / 50, hy = float((n / 40 % 40) - 20) * width / 50, half = 3.8f;
        return bench::timeMs([&] {
            kept.clear();
            const float* v = reinterpret_cast<const float*>(model.vertices);
            for (int32_t k = 0; k + 2 < batch.indexCount; k += 3) {
                const float* t[3];
                for (int i = 0; i < 3; ++i) t[i] = v + size_t(get_u16le(batch.indices + 2 * size_t(k + i))) * 10;
                bool out = false;
                for (int a = 0; a < 2 && !out; ++a) {
                    const float c = a == 0 ? hx : hy;
                    out = (t[0][a] < c - half && t[1][a] < c - half && t[2][a] < c - half) ||
                          (t[0][a] > c + half && t[1][a] > c + half && t[2][a] > c + half);
                }
                if (out || (t[0][5] + t[1][5] + t[2][5]) / 3 * -1.0f >= -0.25f) continue;
                for (int i = 0; i < 3; ++i) kept.insert(kept.end(), t[i], t[i] + 10);
            }
            sink += int64_t(kept.size());
        });
    };
    bench::runPairedTimes(state, measured, reference);
    benchmark::DoNotOptimize(sink);
    scar_Clear();
    model_ReleaseNode(&model);
    dcb_Arrays = saved;
    env_State.waterHeight = 0;
}
BENCHMARK(BM_MeshScar)->Arg(40)->Arg(10)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
