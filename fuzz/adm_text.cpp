// Animation map text from memory (plain or scrambled): lines cut and tokenized as the definition
// reader does, through the map's line callback, then a person bound to the map and played.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "engine/scramble.h"
#include "engine/util.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> fallback =
        fixtures::badFile(fixtures::badSwing(2, 10, 15, true, 30.0f, fixtures::BadRoot{}));
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size >= 4 && std::memcmp(data, kScrambleMark, 4) == 0) {
        text.erase(0, 4);
        util_Descramble(text.data(), static_cast<int32_t>(text.size()), kAnimMapSeed);
    }
    animmap_Init();
    animmap_Registry()->fallback = bonefile_ParseBones(fallback.data(), fallback.size(), "failsafe.bad");
    animmap_Load("fuzz_missing_map", kAnimMapSeed, nullptr);
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), animmap_ParseLine);
    DCB person{};
    if (AnimInstance* instance = animmap_CreateInstance(&person)) {
        AnimMotion motion;
        for (int step = 0; step < 64; ++step) {
            person.goal_id = step * 4;
            anim_Update(&motion, instance, &person);
            anim_Play(instance, step);
        }
        animmap_FreeInstance(&person);
    }
    animmap_Shutdown();
    return 0;
}
