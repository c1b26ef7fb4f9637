// Music banks of any content, played by a script that picks random segments: refused, or
// streamed chunk by chunk, never reading outside the read buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/audio.h"
#include "engine/music.h"
#include "music_writer.h"
#include "platform/audio_out.h"

namespace {

const MusicStreamOut kDiscard = {
    [](const void*, int32_t, int) {}, [](const void*, int32_t, int, int) {}, [] { return 0; }, [](int) {}, [] {},
};

bool writeFile(const char* path, const void* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Each slice plays segment 0, 1, 2 or 99 at random through a table instruction.
bool writeScript() {
    fixtures::ScriptCode code;
    code.label("l").push(0).push(3).op(64).u8(0).op(8).u8(0).op(15).op(3).u8(0);
    code.op(53).u8(4).u8(0).u8(2).u8(13).op(62).u8(0).op(62).u8(1).op(62).u8(2).op(62).u8(99);
    code.jump(48, "l");
    fixtures::ScriptBlockSpec block;
    block.name = "kqvmusic";
    block.varBytes = 16;
    block.localBytes = 16;
    block.code = code;
    block.states = {"start"};
    const fixtures::Bytes script = fixtures::scriptFile({{block}, {"GGRnd"}});
    return writeFile("fuzz_music.bin", script.data(), script.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        audio_SetOutputBackend(plat_AudioOutNull());
        audio_Start();
        music_SetStreamOut(&kDiscard);
        return writeScript();
    }();
    if (!ready || size > (1u << 20) || !writeFile("fuzz_music.sbf", data, size)) return 0;
    if (music_Start("fuzz_music.sbf", "fuzz_music.bin", "kqvmusic"))
        for (int i = 0; i < 16; ++i) music_Update();
    music_Stop();
    return 0;
}
