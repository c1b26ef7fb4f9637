// Music script images of any content: refused, or run for a few slices and an event, never
// reading or writing outside the script or its data block and never hanging.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/mem.h"
#include "engine/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    void* image = mem_AllocNamed(size ? size : 1, 0, 0, "fuzz");
    if (!image) return 0;
    if (size) std::memcpy(image, data, size);
    music_RegisterNatives(music_Natives(), MUSIC_NATIVE_COUNT);
    if (music_LoadScriptImage(image, static_cast<int32_t>(size))) {
        music_BeginScript("kqvmusic");
        for (int i = 0; i < 4; ++i) music_RunSlice();
        music_RaiseEvent(1);
        uint8_t record[MUSIC_SAVE_BYTES];
        if (music_SaveScriptState(record)) music_RestoreScriptState(record);
        music_RunSlice();
    }
    music_FreeScript();
    return 0;
}
