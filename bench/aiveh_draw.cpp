// AI helicopter drawing: 32 helicopters in flight, rotors turning at full speed (the blurred rotor
// parts shown), turrets aimed and the fast-rope lowered, drawn by aiveh_HeloDraw on the null device,
// against the same device calls made directly (the model drawn with the same part palette, the rope
// strip drawn with the same states from vertices made once); goal within 1.2x. The headless GL frame
// time of the class draws beside it, as a report only.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "ai/aiveh_draw_link.h"
#include "aip_writer.h"
#include "box_device.h"
#include "gfx/draw2d.h"
#include "gfx/material.h"
#include "net/netmode.h"
#include "render/immediate.h"
#include "scratch.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/objdraw.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kAvdHelicopters = 32;
constexpr uint32_t kAvdRotorFull = 214748352u;
constexpr int32_t kAvdRopeVertices = 60;

struct AvdScene {
    bench::BoxDevice device;
    RenderModel* rm = nullptr;
    std::vector<DCB*> helos;
    // What the direct frame draws: each helicopter's part palette and rope strip, made once.
    std::vector<std::vector<MatrixF>> palettes;
    std::vector<std::vector<ImmediateVertex>> ropes;
    bool ok = false;

    explicit AvdScene(GfxBackend backend) : device(backend), rm(device.rm) {
        if (!rm || r3d_CreateSharedBuffers() != 0) return;
        math_InitSinTable();
        if (!dcb_Arrays.people) dcb_AllocArrays();
        dcb_ClearAll();
        aiveh_Reset();
        netmode_Reset();
        server_SetHost(1);
        itemdef_FreeAll();
        itemdef_Grow();
        ItemDef* def = itemdef_Grow();
        def->category = ITEM_VEHICLE;
        def->attributes |= ITEMATTR_FASTROPE;
        def->models[0] = device.node;
        // Still rotor parts 1 and 6, blurred 2 and 7 (the box has one part: every other part's
        // matrix is hidden alike on both sides).
        def->kind.helo = ItemHeloValues{1, 2, 3, 4, 0, 0, 6, 7};
        fixtures::AipFile f;
        f.add("type", "HELO").add("default_state", "HELO_FOLLOWWP");
        const std::string path = bench::scratchPath("avd.aip");
        fixtures::writeAip(path, f);
        world_State.tickCount = 100;
        for (int32_t k = 0; k < kAvdHelicopters; ++k) {
            DCB* v = &dcb_Arrays.items[k];
            *v = DCB{};
            v->def_index = 1;
            v->def = def;
            v->model = device.node;
            v->hit_points = 100;
            v->owner_slot = 255;
            v->pos[0] = int32_t(float(k % 8 - 4) * 4.0f * 65536.0f);
            v->pos[1] = int32_t(float(k / 8 - 2) * 4.0f * 65536.0f);
            v->pos[2] = 6 * 65536;
            v->yaw = static_cast<int32_t>(uint32_t(k) * 0x08000000u);
            dcb_AttachPersonExt(v);
            AIVehicleBlock* b = aiveh_AllocBlock(v, path.c_str());
            if (!b) return;
            b->rotorSpeed = kAvdRotorFull;
            b->rotorAngle = uint32_t(k) * 0x01000000u;
            b->aim[3] = static_cast<int32_t>(uint32_t(k) << 26);
            b->aim[4] = -0x08000000;
            b->ropeExtent[0] = 0xC000;
            helos.push_back(v);
        }
        dcb_Arrays.itemCount = kAvdHelicopters;
        // The direct frame's inputs, taken from one class frame on this device.
        const MatrixF& toWorld = r3d_Camera().viewInverse;
        const float right[3] = {toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
        for (DCB* v : helos) {
            aiveh_HeloDraw(rm, nullptr, v, 0);
            palettes.emplace_back(objdraw_State.drawPalette, objdraw_State.drawPalette + kObjdrawPaletteSlots);
            std::vector<ImmediateVertex> strip(kAvdRopeVertices);
            strip.resize(size_t(aiveh_RopeVertices(v, right, strip.data())));
            ropes.push_back(strip);
        }
        ok = rm->segmentCount == 1 && ropes.front().size() == 58;
    }
    ~AvdScene() {
        aiveh_Reset();
        dcb_ClearAll();
        itemdef_FreeAll();
        netmode_Reset();
        world_State.tickCount = 0;
        r3d_SharedVB().Release();
        r3d_SharedIB().Release();
    }
    AvdScene(const AvdScene&) = delete;
    AvdScene& operator=(const AvdScene&) = delete;

    void ClassFrame() {
        ghw_BeginScene();
        for (DCB* v : helos) aiveh_HeloDraw(rm, nullptr, v, 0);
        ghw_EndScene();
    }
    // The same device calls in the same order: the rope's states and strip, then the model.
    void DirectFrame() {
        GfxDevice* device = ghw_GetDevice();
        ghw_BeginScene();
        for (size_t k = 0; k < helos.size(); ++k) {
            device->SetTransform(GFXTS_WORLD, r3d_ToGfx(r3d_IdentityF()));
            ghw_SetFogMode(8);
            ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
            render_DrawImmediate(5, ropes[k].data(), int32_t(ropes[k].size()));
            ghw_SetFogMode(0);
            model_Draw(rm, palettes[k].data());
        }
        ghw_EndScene();
    }
};

void BM_AivehHeloDrawAgainstDirectNull(benchmark::State& state) {
    AvdScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device, model or rope");
    GfxDevice* d = ghw_GetDevice();
    gfxnull_ClearCalls(d);
    s.ClassFrame();
    state.counters["class_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    s.DirectFrame();
    state.counters["direct_calls"] = double(gfxnull_Calls(d)->size());
    gfxnull_ClearCalls(d);
    bench::runPaired(
        state,
        [&] {
            s.ClassFrame();
            gfxnull_ClearCalls(d);
        },
        [&] {
            s.DirectFrame();
            gfxnull_ClearCalls(d);
        });
}
// What the class frame does beyond the device calls, for the report: building the 32 rope strips
// and the 32 world matrices, microseconds per helicopter.
void BM_AivehHeloDrawOwnWork(benchmark::State& state) {
    AvdScene s(GFX_BACKEND_NULL);
    if (!s.ok) return state.SkipWithError("no null device, model or rope");
    const MatrixF& toWorld = r3d_Camera().viewInverse;
    const float right[3] = {toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    ImmediateVertex strip[kAvdRopeVertices];
    MatrixF m;
    bench::runPaired(
        state,
        [&] {
            for (DCB* v : s.helos) benchmark::DoNotOptimize(aiveh_RopeVertices(v, right, strip));
        },
        [&] {
            for (DCB* v : s.helos) math_ObjectMatrixF(&m, dcb_Placement(v));
            benchmark::DoNotOptimize(m);
        });
    state.counters["rope_us_per_helicopter_min"] = state.counters["measured_min"] * 1000.0 / kAvdHelicopters;
    state.counters["matrix_us_per_helicopter_min"] = state.counters["reference_min"] * 1000.0 / kAvdHelicopters;
}
BENCHMARK(BM_AivehHeloDrawOwnWork)->Unit(benchmark::kMillisecond)->Iterations(60);

BENCHMARK(BM_AivehHeloDrawAgainstDirectNull)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(3);

// A report only: the frame time of the class draws on the headless GL device, read back.
void BM_AivehHeloDrawGl(benchmark::State& state) {
    AvdScene s(GFX_BACKEND_GL);
    if (!s.ok) return state.SkipWithError("no GL device, model or rope");
    bench::runGlFrames(state, [&] { s.ClassFrame(); });
}
BENCHMARK(BM_AivehHeloDrawGl)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
