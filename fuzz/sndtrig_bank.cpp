// Sound trigger banks of any content: refused, or loaded and every set played and picked,
// never reading outside the file image or the bank's arrays.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/audio.h"
#include "engine/sndtrig.h"
#include "platform/audio_out.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        audio_SetOutputBackend(plat_AudioOutNull());
        audio_Start();
        return true;
    }();
    if (!ready || size > (1u << 20)) return 0;
    std::FILE* f = std::fopen("fuzz_sndtrig.bnk", "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    SndTrigBank bank{};
    if (sndtrig_Load("fuzz_sndtrig.bnk", &bank)) {
        const SndTrigParams params{0x10000, 64, 200, 0, 3 << 16};
        for (int32_t i = 0; i < bank.setCount; ++i) {
            sndtrig_PlaySet(&bank.sets[i], &params, &bank);
            uint32_t rate;
            int32_t volume, range;
            sndtrig_PickMember(&bank.sets[i], &rate, &volume, &range);
        }
        audio_StopAll();
        sndtrig_Free(&bank);
    }
    return 0;
}
