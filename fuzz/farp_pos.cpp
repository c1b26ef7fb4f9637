// "farppos.def" through its loader, then the menu drawn with every piece "loaded" at sizes from the
// same bytes: out-of-range indexes, long names, extreme numbers and zero picture sizes never
// overrun the layout or overflow a position.
#include <unistd.h>
#include <cstdio>
#include <string>

#include "ai/farp.h"
#include "gunship_flight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/farp_pos_fuzz_" + std::to_string(getpid()) + ".def";
    if (!gsfuzz_Ready()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gunship_Reset();
    farp_Reset();
    gunship_State.log = [](const char*) { return 0; };
    farp_State.posPath = path.c_str();
    farp_LoadPos();
    std::remove(path.c_str());
    dcb_ClearAll();
    gsfuzz_Spawn(0, true);
    for (int32_t i = 0; i < 9; ++i) {
        farp_State.pieces[i].width = size > static_cast<size_t>(i) ? data[i] - 1 : 0;
        farp_State.pieces[i].height = size > static_cast<size_t>(i + 9) ? data[i + 9] : 0;
    }
    farp_State.hooks.drawPicture = [](const HudPicture*, int32_t, int32_t, int32_t, int32_t, uint32_t) {};
    farp_State.hooks.drawText = [](const char*, int32_t, int32_t, uint32_t, int32_t, int32_t) {};
    farp_State.menuOpen = 1;
    farp_DrawMenu();
    return 0;
}
