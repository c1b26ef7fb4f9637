// Dialog files of any content: refused, or loaded and their first dialogs started and played for
// 200 frames, never reading outside the file image or the manager's slots.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/audio.h"
#include "mission/dlg.h"
#include "platform/audio_out.h"

namespace {
int fuzzDlgAccept(DlgLinePlay*) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        audio_SetOutputBackend(plat_AudioOutNull());
        audio_Start();
        dlg_SetPlayFilter(fuzzDlgAccept);
        return true;
    }();
    if (!ready || size > (1u << 20)) return 0;
    std::FILE* f = std::fopen("fuzz_dlg.dlg", "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    if (dlg_Load("fuzz_dlg.dlg")) {
        for (int32_t n = 0; n < 20; ++n) dlg_Start(n, 0);
        int32_t frames = 0;
        dlg_PlayLineVoiced(2, "dlg001", 1, &frames);
        for (int32_t i = 0; i < 200; ++i) dlg_Update(i & 1);
        dlg_Reset();
        dlg_PurgeFinished();
    }
    dlg_Unload();
    return 0;
}
