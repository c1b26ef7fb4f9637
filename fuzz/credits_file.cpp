// The credits script "nlist.kda" through fe_LoadCredits (text or compiled label form), then a few
// frames of scrolling without a device.
#include <cstdint>

#include "engine/file.h"
#include "engine/mem.h"
#include "frontend/fe.h"
#include "frontend/fe_credits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    if (!mem_State.tempHeap.region && mem_InitTemp() != 0) return 0;
    file_SetMemoryFile("nlist.kda", data, static_cast<int32_t>(size));
    if (fe_LoadCredits("nlist.kda")) {
        char shown[128];
        for (CreditLine* l = credits_State.first; l; l = l->next) credits_ShowText(l->text, shown, sizeof shown);
    }
    credits_Clear();
    file_SetMemoryFile("nlist.kda", nullptr, 0);
    return 0;
}
