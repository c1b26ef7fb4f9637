// One terrain view's cull and patch requests over 11 x 11 sectors on the null device: trn_CullMain
// for a camera drifting on a small circle over rolling ground, with the cache warm, so each frame
// runs the main walk, the requests and the seven prefetch walks along the motion. The reference
// is a plain quadtree walk written here over the same tree and sectors, eight times a frame (as
// many walks), with only the distance rule: no frustum, no lists, no cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/mem.h"
#include "gfx/ghw.h"
#include "paired.h"
#include "platform/window.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain_ground.h"
#include "terrain_writer.h"

namespace {

struct Scene {
    PlatWindow* window = nullptr;
    bool ok = false;
    Scene() {
        bench::makeRollingGround();
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) trn_State.map.sectors[r][c] = (r * 7 + c * 3) % 5;  // some without terrain
        trn_State.map.wrapMaskX = trn_State.map.wrapMaskY = -16;
        trn_BuildHeightPyramid();
        trn_BuildQuadtree(1024, 64, 0, 0);
        fixtures::PolyDataFile f;
        f.chunked = false;
        for (int l = 0; l < 5; ++l) {
            fixtures::PolyPatch p = fixtures::gridPatch(8, (1024 >> l) / 8);
            p.shared = true;
            f.levels.push_back({p});
        }
        const std::vector<uint8_t> file = fixtures::buildPolyData(f);
        if (trn_ReadPolyDataMemory(file.data(), file.size()) != 0) return;
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, 64, 64, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, 64, 64, 1, 1, 3, 0) != 0) return;
        trn_SetQuality(1.0f, 1, 0, 2);
        trn_SetPatchDetail(1.0f);
        ok = true;
    }
    ~Scene() {
        trn_ReleasePatchCache();
        if (ok) {
            ghw_DestroyDevice();
            ghw_Shutdown();
        }
        if (window) plat_WindowDestroy(window);
    }
};

TerrainView viewAt(int frame) {
    TerrainView v{};
    const float a = static_cast<float>(frame % 64) * (6.2831853f / 64.0f);
    v.position[0] = 3000.0f + std::cos(a);
    v.position[1] = 120.0f;
    v.position[2] = 2800.0f + std::sin(a);
    v.fov = 90.0f;
    v.lodScale = 1.0f;
    v.farDistance = 2000.0f;
    v.foliage = 1;
    v.maxLevel = 100;
    trn_LookMatrix(v.matrix, v.position, a, -0.2f);
    return v;
}

// The reference walk: subdivide by distance to the box, list the key of each node kept.
void plainWalk(const TerrainNode* n, const float cam[3], float rowBase, float colBase, uint32_t* keys, int* count) {
    const float dx = std::fmax(std::fmax(n->box[0] + rowBase - cam[0], cam[0] - n->box[3] - rowBase), 0.0f);
    const float dz = std::fmax(std::fmax(n->box[2] + colBase - cam[2], cam[2] - n->box[5] - colBase), 0.0f);
    const float dy = cam[1] - n->centre[1];
    const float g = std::sqrt(dx * dx + dy * dy + dz * dz) - 16.0f;
    if (!n->patch && g < n->size * 0.7f) {
        for (const TerrainNode* c : n->children) plainWalk(c, cam, rowBase, colBase, keys, count);
        return;
    }
    if (*count < 224) keys[(*count)++] = uint32_t(n->row) | uint32_t(n->col) << 16;
}

void BM_CullAndRequestsAgainstPlainWalk(benchmark::State& state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("no null device or polygon data");
        return;
    }
    const TerrainNode* root = trn_QuadtreeRoot();
    int frame = 0;
    for (int i = 0; i < 256; ++i) {  // fill the cache along the whole circle
        TerrainView v = viewAt(frame++);
        trn_CullMain(&v);
    }
    uint32_t keys[224];
    int sink = 0, frames = 0, prefetchFrames = 0;
    bench::runPaired(
        state,
        [&] {
            TerrainView v = viewAt(frame++);
            trn_CullMain(&v);
            ++frames;
            prefetchFrames += trn_State.walk.prefetchCount > 0;
        },
        [&] {
            TerrainView v = viewAt(frame);
            for (int w = 0; w < 8; ++w) {
                int count = 0;
                const int32_t sr0 = (static_cast<int32_t>(v.position[0]) >> 9) - 5;
                const int32_t sc0 = (static_cast<int32_t>(v.position[2]) >> 9) - 5;
                for (int32_t sr = sr0; sr < sr0 + 11; ++sr)
                    for (int32_t sc = sc0; sc < sc0 + 11; ++sc) {
                        const int32_t e = trn_State.map.sectors[std::clamp(sr, 0, 15)][std::clamp(sc, 0, 15)];
                        plainWalk(root->children[e ? e - 1 : 0], v.position, sr * 512.0f, sc * 512.0f, keys, &count);
                    }
                sink += count;
            }
        });
    benchmark::DoNotOptimize(sink);
    state.counters["visible"] = trn_State.walk.visibleCount;
    // Share of frames that also ran the prefetch walks along the motion.
    state.counters["prefetch_share"] = frames ? double(prefetchFrames) / frames : 0;
}
BENCHMARK(BM_CullAndRequestsAgainstPlainWalk)->Unit(benchmark::kMillisecond);

}  // namespace
