// Gunship drawing: 100 gunships seen from outside with all 14 stations loaded (Hydras, Stingers and
// Hellfires, the sample box standing in for every model), drawn by gunship_Draw on the null
// device, against the same model_Draw calls made directly with the same matrices (the goal: within
// 1.2x); the headless GL frame time of the class draws beside it, as a report only.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ai/gunship.h"
#include "box_device.h"
#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "world/dcb.h"

namespace {

constexpr int kGunships = 100;
constexpr int kGsDrawCalls = 15;  // the body and 14 munitions

struct GunshipScene {
    bench::BoxDevice device;
    RenderModel* rm = nullptr;
    std::vector<DCB> gunships;
    std::vector<MatrixF> matrices;  // each gunship's matrix, once for the body and each station
    bool ok = false;

    explicit GunshipScene(GfxBackend backend) : device(backend), rm(device.rm) {
        math_InitSinTable();
        gunship_Reset();
        itemdef_FreeAll();
        ItemDef* def = itemdef_Grow();
        def->hp = 1000;
        for (int32_t id : {4500, 4501, 4503}) {
            ItemDef* munition = itemdef_Grow();
            munition->id = id;
            munition->models[0] = device.node;
        }
        gunships.assign(kGunships, DCB{});
        for (int k = 0; k < kGunships; ++k) {
            DCB& g = gunships[size_t(k)];
            g.def_index = 1;
            g.def = itemdef_Get(0);
            g.model = device.node;
            g.pos[1] = int32_t(float(k % 10 - 5) * -3.0f * 65536.0f);
            g.pos[2] = int32_t(float(k / 10 - 5) * 3.0f * 65536.0f);
            GunshipState* s = gunship_StateOf(&g);
            std::memset(s, 0, sizeof *s);
            s->flags = GS_SPAWN_FLAGS | GS_STORES | GS_BAY_OPEN;
            s->rotorSpeed = kGunshipRotorFull;
            s->gear[0] = s->gear[1] = s->gear[2] = 0xFFFF;
            s->bay = 0;
            for (int32_t i = 0; i < kGunshipStations; ++i)
                s->stations[i] = i % 3 == 0 ? 0x43 : i % 3 == 1 ? 0x21 : 0x15;
            MatrixF m;
            math_ObjectMatrixF(&m, dcb_Placement(&g));
            for (int c = 0; c < kGsDrawCalls; ++c) matrices.push_back(m);
        }
        ok = rm && rm->segmentCount == 1;
    }
    ~GunshipScene() {
        gunship_Reset();
        itemdef_FreeAll();
    }
    void ClassFrame() {
        ghw_BeginScene();
        for (DCB& g : gunships) gunship_Draw(rm, nullptr, &g, 0);
        ghw_EndScene();
    }
};

void BM_GunshipDrawAgainstModelDrawNull(benchmark::State& state) {
    GunshipScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device or model");
    bench::runClassAgainstModelDrawNull(state, s.rm, s.matrices, [&] { s.ClassFrame(); });
}
BENCHMARK(BM_GunshipDrawAgainstModelDrawNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the frame time of the class draws on the headless GL device, read back.
void BM_GunshipDrawGl(benchmark::State& state) {
    GunshipScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device or model");
    bench::runGlFrames(state, [&] { s.ClassFrame(); });
}
BENCHMARK(BM_GunshipDrawGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
