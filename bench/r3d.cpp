// Texture loading by name, on the null device (our CPU cost, not a rasteriser's):
//   - the bright and bump variants of a 1024x1024 TGA against the plain load of the same file,
//     each load alternating with the reference in the same iteration; the bump conversion's own
//     rate in megapixels per second;
//   - a cached r3d_LoadTexture hit with 2,000 textures registered, against the layer's bare
//     lookup of the same key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "image_fixtures.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "smoke.h"

namespace {

constexpr int kSide = 1024;

struct Setup {
    bool ok = false;
    std::filesystem::path dir;
    Setup() {
        dir = std::filesystem::temp_directory_path() /
              ("r3d_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::vector<uint32_t> px(size_t(kSide) * kSide);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
        const std::vector<uint8_t> tga = fixtures::makeTgaArgb(kSide, kSide, px);
        if (std::FILE* f = std::fopen("big.tga", "wb")) {
            std::fwrite(tga.data(), 1, tga.size(), f);
            std::fclose(f);
        }
        gfx_SetDefaultBackend(GFX_BACKEND_NULL);
        gfxnull_Config().adapters.at(0).caps.maxTextureWidth = 2048;
        gfxnull_Config().adapters.at(0).caps.maxTextureHeight = 2048;
        ghw_InstallObjectHooks();
        if (!plat_VideoStart()) return;
        PlatWindow* window = plat_WindowCreate("bench", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
        ok = window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) == 0;
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
Setup& TheSetup() {
    static Setup s;
    return s;
}

double timeLoad(GTexture* (*load)()) {
    const auto t0 = std::chrono::steady_clock::now();
    GTexture* t = load();
    const auto t1 = std::chrono::steady_clock::now();
    if (t) ghw_TextureFree(t);  // the next load reads the file again
    return std::chrono::duration<double>(t1 - t0).count();
}

GTexture* plain() { return r3d_LoadTexture("big.tga", 0, 0); }
GTexture* bright() { return r3d_LoadTextureBright("big.tga", 0, 0); }
GTexture* bump() { return r3d_LoadBumpTexture("big.tga", 0, 0, 0.02f); }

// Plain, bright and bump loads in turn; the counters are the ratios of their mean times to the
// plain load's, and the bump conversion's rate (its time less the plain load's).
void BM_VariantLoadsAgainstPlainLoad(benchmark::State& state) {
    if (!TheSetup().ok) {
        state.SkipWithError("no device");
        return;
    }
    for (int i = 0; i < 10; ++i) timeLoad(plain), timeLoad(bright), timeLoad(bump);  // warm
    double p = 0, b = 0, n = 0;
    for (auto _ : state) {
        p += timeLoad(plain);
        b += timeLoad(bright);
        n += timeLoad(bump);
    }
    state.counters["bright_ratio"] = b / p;
    state.counters["bump_ratio"] = n / p;
    const double convert = std::max(n - p, 1e-9) / double(state.iterations());
    state.counters["bump_mpix_s"] = double(kSide) * kSide / convert / 1e6;
    state.counters["plain_ms"] = p / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_VariantLoadsAgainstPlainLoad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::fullOr(8, 1))
    ->Repetitions(int(bench::fullOr(5, 1)));

// A cached hit among 2,000 registered textures against the bare lookup of its key.
void BM_CachedLoadAgainstBareLookup(benchmark::State& state) {
    if (!TheSetup().ok) {
        state.SkipWithError("no device");
        return;
    }
    static bool filled = false;
    if (!filled) {
        const uint32_t px = 0xFF808080u;
        char name[64];
        for (int i = 0; i < 2000; ++i) {
            std::snprintf(name, sizeof name, "textures\\mesh%04d.tga:1", i);
            ghw_TextureCreateFromPixels(name, &px, 1, 1, 0, 0);
        }
        filled = true;
    }
    const char* name = "textures\\mesh1000.tga";
    const char* key = "textures\\mesh1000.tga:1";
    constexpr int kBatch = 1000;
    double hit = 0, bare = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(r3d_LoadTexture(name, 0, 0));
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(ghw_TextureFind(key));
        const auto t2 = std::chrono::steady_clock::now();
        hit += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
    }
    const double lookups = double(state.iterations()) * kBatch;
    state.counters["hits_per_s"] = lookups / hit;
    state.counters["ratio_to_bare"] = hit / bare;
}
BENCHMARK(BM_CachedLoadAgainstBareLookup)->Repetitions(int(bench::fullOr(5, 1)));

}  // namespace
