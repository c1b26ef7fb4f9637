// Menu scene scripts: the input's lines are the INIT_DATA list of a picture showing a small model
// (count, lengths and items as the file gives them), followed by frames drawn on the null device
// with clicks, mouse-over and the clock moving, and the release. Nothing the script says crashes or
// overflows.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "model_writer.h"
#include "null_device.h"

namespace {

const std::vector<uint8_t>& fuzzSceneModel() {
    static const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
    return bytes;
}
int32_t fuzzSceneRead(ModelNode* node, const char*) {
    return model_ReadMemory(node, fuzzSceneModel().data(), fuzzSceneModel().size());
}
uint32_t g_fuzzSceneMs = 0;
uint32_t fuzzSceneMs() { return g_fuzzSceneMs; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool drawn = [] {
        const bool ok = fuzz_NullDevice();
        model_SetReader(fuzzSceneRead);
        r3d_MissionInit(100.0f);
        model_InitSystem(0x6);
        return ok;
    }();
    if (size > 4096) return 0;
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else lines.back().push_back(static_cast<char>(data[i]));
    }
    std::vector<char*> list;
    for (std::string& l : lines) list.push_back(l.data());
    menu3d_State.msTick = fuzzSceneMs;
    menu3d_State.runTime = fuzzSceneMs;
    menu3d_State.draw = drawn ? 1 : 0;
    MenuImage a{}, b{};
    std::snprintf(a.name, sizeof a.name, "fuzzA");
    std::snprintf(b.name, sizeof b.name, "fuzzB");
    init_3di(&a, "fuzz.3di", static_cast<int32_t>(list.size()), list.data());
    init_3di(&b, "fuzz.3di", static_cast<int32_t>(list.size()), list.data());
    const int32_t rect[4] = {8, 8, 56, 40};
    for (int32_t f = 0; f < 12; ++f) {
        g_fuzzSceneMs = static_cast<uint32_t>(f) * 37u;
        if (f == 3 || f == 7) menu3d_OnMouse(MOUSE_EV_LDOWN, 0);
        if (drawn) ghw_BeginScene();
        render_3di(0, f & 1, 0, &a, rect, 0);
        render_3di(0, 0, 0, &b, rect, 0);
        if (drawn) ghw_EndScene();
    }
    uninit_3di(&a);
    uninit_3di(&b);
    menu3d_Reset();
    light_ResetPool();
    return 0;
}
