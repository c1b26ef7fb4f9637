// Texture files of any content through the texture loaders that choose how to read them: the file
// path (a ".dds" beside the name first, a prepared ".mdt" beside a TGA for normal maps, else the TGA
// or PCX itself, by name), the file-image path (DDS, PNG, JPEG, else TGA, by contents), and the
// whole-file decoder they share, on the null device. The decoders themselves have their own
// targets; this one reaches them the way the game does.
//
// Input: a selector byte (which name the bytes take, and the load flags), then the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/imagefile.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "input_file.h"
#include "null_device.h"
#include "platform/gfxdev.h"
#include "platform/window.h"

namespace {

constexpr const char* kNames[4] = {"fuzz.tga", "fuzz.dds", "fuzz.pcx", "fuzz.mdt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20) || !fuzz_NullDevice()) return 0;
    const uint8_t selector = data[0];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    DecodedImage decoded;
    image_DecodeFile(&decoded, file, length, selector & 0x10 ? 1 : 0);
    image_FreeDecoded(&decoded);
    const uint32_t flags = selector & 0x20 ? R3D_TEX_DDS : 0;
    ghw_TextureCreateFromFileInMemory("fuzz:image", file, static_cast<int32_t>(length), 0, flags);
    {
        FuzzMemoryFile named(kNames[selector & 3], file, length);
        const char* asked = selector & 4 ? "fuzz.pcx" : "fuzz.tga";
        r3d_LoadTexture(asked, 0, 0);
        r3d_LoadTextureAlpha(asked, 0, 0);
        r3d_LoadBumpTexture("fuzz.tga", 0, 0, 1.0f);
    }
    ghw_TextureFreeAll();
    return 0;
}
