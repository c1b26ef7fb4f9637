// The lit environment cube of mission start on the null device (our CPU cost, not a device's):
// `GEnvCube::FillLit` of a 256 cube with the five lobes of the environment cube (goal: under
// 50 ms), against a reference doing the same per-texel sums the plain way (std::pow per lobe)
// into the same staging surface and face copies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/target.h"
#include "paired.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"

namespace {

// Edge of a cube face in texels, shared by the measured cube and the reference so that both do the
// same work.
constexpr int kEdge = 256;

// Scales the direction to length 1, which the dot product in plainFill needs to be a true cosine.
// A zero direction would divide by zero.
CubeLobe lobe(float x, float y, float z, uint32_t color, float strength, int32_t exponent) {
    const float len = std::sqrt(x * x + y * y + z * z);
    return CubeLobe{{x / len, y / len, z / len}, color, strength, exponent};
}

// The exponent sets the width: at a cosine of 0.5, exponent 2 still gives 0.25, while 60 gives
// practically nothing.
const CubeLobe kLobes[5] = {lobe(0, -1, 0, 0x4040FF, 0.3f, 2), lobe(0, 1, 0, 0xFFC000, 0.25f, 3),
                            lobe(-0.15f, -1, -0.2f, 0xFFF080, 1.25f, 50), lobe(-0.5f, -1, -0.65f, 0xFFF080, 1.0f, 60),
                            lobe(-0.45f, -1, 0.5f, 0xFFF080, 1.0f, 60)};

// The steps build on each other, from backend choice to video, window and device, and the first
// failure ends the chain with false.
bool Start() {
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    ghw_InstallObjectHooks();
    if (!plat_VideoStart()) return false;
    PlatWindow* window = plat_WindowCreate("bench", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
    return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) == 0;
}

// The same fill written the plain way.
void plainFill(GEnvCube& cube) {
    // The rows follow the cube map's face order, +x, -x, +y, -y, +z, -z, because the row number is
    // also the face number.
    static const float normal[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The two y faces take z as their up axis; an up parallel to the normal would make the cross
    // product below zero.
    static const float up[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    GfxDevice* d = ghw_GetDevice();
    GfxTexture* staging = nullptr;
    d->CreateTexture(kEdge, kEdge, 1, 0, cube.cube->format, GFXPOOL_SYSTEMMEM, &staging);
    GfxSurface* stage = nullptr;
    d->GetSurfaceLevel(staging, 0, &stage);
    std::vector<uint32_t> px(size_t(kEdge) * kEdge);
    const double h = kEdge / 2;
    for (int f = 0; f < 6; ++f) {
        const float* a = normal[f];
        const float* b = up[f];
        const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int r = 0; r < kEdge; ++r)
            for (int col = 0; col < kEdge; ++col) {
                // Samples texel centres, from 0.996 at the first row or column to -0.996 at the
                // last.
                const double v = (h - (r + 0.5)) / h, u = (h - (col + 0.5)) / h;
                double t[3];
                for (int i = 0; i < 3; ++i) t[i] = a[i] + v * b[i] + u * c[i];
                const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                double sum[3] = {0, 0, 0};
                for (const CubeLobe& l : kLobes) {
                    // A lobe's direction is the way its light travels, hence the minus: the lobe
                    // pointing down, (0, -1, 0), is brightest at the centre of the +y face.
                    const double k = -(t[0] * l.dir[0] + t[1] * l.dir[1] + t[2] * l.dir[2]) / len;
                    // Without this, an even exponent would turn a negative cosine positive and
                    // light the far side as well.
                    if (k <= 0) continue;
                    const double w = std::pow(k, l.exponent) * l.strength;
                    for (int i = 0; i < 3; ++i) sum[i] += w * double(l.color >> (16 - 8 * i) & 0xFF);
                }
                uint32_t p = 0xFF000000u;
                // Strong lobes pass the limit: 1.25 times 255 is 318.75 and is held at 255, so it
                // cannot spill into the next channel.
                for (int i = 0; i < 3; ++i) p |= uint32_t(std::min(sum[i], 255.0)) << (16 - 8 * i);
                px[size_t(r) * kEdge + col] = p;
            }
        GfxLockedRect lr{};
        d->LockRect(stage, &lr, nullptr, 0);
        // Copied row by row, since the pitch may be larger than the 1024 bytes of a row.
        for (int r = 0; r < kEdge; ++r)
            std::copy_n(&px[size_t(r) * kEdge], kEdge,
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(r) * lr.pitch));
        // The lock has to end before the surface is copied to the face. The same staging surface
        // then serves the next face.
        d->UnlockRect(stage);
        GfxSurface* face = nullptr;
        d->GetCubeMapSurface(cube.cube, uint32_t(f), 0, &face);
        d->CopyRects(stage, nullptr, 0, face, nullptr);
        d->Release(face);
    }
    d->Release(stage);
    d->Release(staging);
}

void BM_FillLit256(benchmark::State& state) {
    // Static, so the device is started once even if the benchmark function is entered several
    // times.
    static const bool ready = Start();
    if (!ready) {
        state.SkipWithError("no null device");
        return;
    }
    GEnvCube cube(kEdge, 0, 0);
    // Must come before the timing, as plainFill reads the texture format from cube.cube.
    cube.Restore();
    bench::runPaired(
        state, [&] { cube.FillLit(kLobes, 5, 1); }, [&] { plainFill(cube); });
}
BENCHMARK(BM_FillLit256)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
