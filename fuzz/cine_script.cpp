// Cinematic scripts: arbitrary text read as a script, then 200 ticks, every 8th drawn on the null
// device (the 3D entry points and the 2D layer: drawing each costs more than the reading), and the
// blocks written back.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "mission/cine.h"
#include "null_device.h"
#include "platform/sysfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    fuzz_NullDevice();
    // No installed faces: rendering a system font's pages each run would swamp the reading.
    ghw_FontSetSystemBackend(plat_SysFontNull());
    cine_Reset();
    draw2d_State.screen = Canvas2D{64, 48, 0, 0, 63, 47};
    std::vector<char> text(data, data + size);
    text.push_back(0);
    cine_LoadScriptText(text.data(), int32_t(size));
    cine_ComputeFrame();
    cine_State.active = 1;
    for (int32_t tick = 0; tick < 200; ++tick) {
        cine_Update();
        if (tick % 8 != 0) continue;
        cine_State.frameDrawn = 0;
        cine_Render();
        if (ghw_BeginScene() == 0) {
            cine_DrawOverlay();
            ghw_EndScene();
        }
        if (!cine_State.active) cine_State.active = 1;
    }
    const std::string written = cine_WriteScript();
    if (!cine_State.events.empty() && written.size() > size_t(1) << 30) __builtin_trap();
    cine_Clear();
    cine_Reset();
    return 0;
}
