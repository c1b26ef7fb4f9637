// render_BuildVisibility of one frame over 1,200 decorations (8 portal buildings with two cells,
// 24 walled buildings offering occluders, the rest small crates) and 256 people, all within sight
// of the camera (goal: at most 1 ms a frame on one core). Counters ms_min and ms_med, and the
// occluders kept (14).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/math.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "render/render_state.h"
#include "render/visibility.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/tick.h"

namespace {

// Writes the fixture to bytes and parses them back through the model reader; a failed read aborts
// the run. The caller owns the node and must both release and delete it.
ModelNode* readModel(const fixtures::MdlFile& file) {
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(file);
    ModelNode* node = new ModelNode{};
    if (model_ReadMemory(node, bytes.data(), bytes.size()) != 0) std::abort();
    return node;
}

// Converts to 16.16 fixed point, so x = 2.5 is stored as 163840. Only x and y are set; the height
// stays as the entry had it. The translation goes into column 3 after the identity, which would
// otherwise overwrite it.
void place(DCB* o, ItemDef* def, ModelNode* model, float x, float y, float radius) {
    o->def_index = 1;
    o->def = def;
    o->model = model;
    o->radius = int32_t(radius * 65536);
    o->pos[0] = int32_t(x * 65536);
    o->pos[1] = int32_t(y * 65536);
    math_IdentityFix(&o->matrix);
    for (int k = 0; k < 3; ++k) o->matrix.m[k][3] = o->pos[k];
}

void BM_BuildVisibility(benchmark::State& state) {
    math_InitSinTable();
    dcb_AllocArrays();
    dcb_ClearAll();
    // Static because the placed entries keep pointers to these definitions.
    static ItemDef building{}, crate{}, person{};
    building.category = ITEM_BUILDING;
    crate.category = ITEM_OBJECT;
    person.category = ITEM_PERSON;
    ModelNode* portals = readModel(fixtures::mdl_SampleBuilding("W.TGA"));
    fixtures::MdlFile walled = fixtures::mdl_SampleBox(3.0f, "W.TGA");
    walled.occluders = {fixtures::mdl_BoxOccluder({-2.9f, -2.9f, -2.9f}, {2.9f, 2.9f, 2.9f})};
    ModelNode* wall = readModel(walled);
    ModelNode* box = readModel(fixtures::mdl_SampleBox(0.5f, "C.TGA"));
    for (int32_t i = 0; i < DCB_DECORATIONS; ++i) {
        DCB* o = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
        // Grid of 40 columns for the crates: i = 100 gives x = 115, y = -86. The first 32 entries
        // ignore it.
        const float x = 15.0f + float(i % 40) * 5.0f, y = -100.0f + float(i / 40) * 7.0f;
        if (i < 8) place(o, &building, portals, 30.0f + 12.0f * float(i), -20.0f, 7);
        else if (i < 32) place(o, &building, wall, 20.0f + 4.0f * float(i % 8), -8.0f + 8.0f * float(i / 8 - 1), 5);
        else place(o, &crate, box, x, y, 1);
    }
    // Sixteen people to a row, 6 units apart: i = 37 stands at x = 70, y = -36. They share the
    // crates' model.
    for (int32_t i = 0; i < DCB_PEOPLE; ++i)
        place(&dcb_Arrays.people[dcb_Arrays.peopleCount++], &person, box, 40.0f + float(i % 16) * 6.0f,
              -48.0f + float(i / 16) * 6.0f, 1);
    ViewCamera camera{};
    // The eye is at x = 0, y = 0, one unit up. The right and bottom edges are inclusive, hence 639
    // and 479.
    camera.z = 1 << 16;
    camera.viewport_width = 640, camera.viewport_height = 480, camera.right = 639, camera.bottom = 479;
    camera.fov = 90 << 16;
    view_SetupFrustum(&view_State.current, &camera);
    view_State.currentValid = 1;
    env_State.viewdistance = 600 << 16;
    dcb_State.indoorFlags = 2;
    // Linked once, after the buildings are placed and before timing starts.
    render_LinkPortals();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        render_BuildVisibility();
        for (int32_t i = 0; i < render_State.vis.peopleCount; ++i) {
            // render_TOC gets the address of a copy, so the list entry itself is not overwritten.
            DrawListEntry e = render_State.vis.people[i];
            render_TOC(&e);
        }
        for (int32_t i = 0; i < render_State.vis.otherCount; ++i) {
            DrawListEntry e = render_State.vis.others[i];
            render_TOC(&e);
        }
        // The clock is read before push_back runs, so growth of the vector is not counted in the
        // frame.
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["ms_min"] = ms.front();
    // With 300 samples this is ms[150], the upper of the two middle values; it needs the sort
    // above.
    state.counters["ms_med"] = ms[ms.size() / 2];
    state.counters["occluders"] = render_State.vis.occluderCount;
    state.counters["buildings"] = render_State.vis.buildingCount;
    state.counters["people"] = render_State.vis.peopleCount;
    state.counters["others"] = render_State.vis.otherCount;
    // Links go first, then the entries, and last the models those entries point to. Each model is
    // shared by many entries but released once.
    render_ClearPortalLinks();
    dcb_FreeArrays();
    for (ModelNode* m : {portals, wall, box}) {
        model_ReleaseNode(m);
        delete m;
    }
}
// The fixed count also guarantees that ms is not empty when front() is read.
BENCHMARK(BM_BuildVisibility)->Iterations(300);

}  // namespace
