// Character attribute files: the input is read as "charattr.def" as it is and once behind a
// "CBIN" mark; every accessor is then asked about every slot.
#include <cstdint>

#include "character/charattr.h"
#include "engine/mem.h"
#include "input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mem_InitTemp();
    mem_InitSys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* prefix : {"", "CBIN"}) {
        const FuzzMemoryFile input("charattr.def", data, size, prefix);
        charattr_Load();
        uint32_t sum = 0;
        for (int32_t character = 0; character <= 17; ++character) {
            int32_t value = 0;
            sum += charattr_Checksum(character, 0x1234) + static_cast<uint32_t>(charattr_HasFlag(character, 0x3F));
            for (int32_t code = 0; code < kCharAttrCodes; ++code)
                sum += static_cast<uint32_t>(charattr_GetCammo(character, code)) +
                       static_cast<uint32_t>(charattr_GetValue(character, code, &value)) + static_cast<uint32_t>(value);
        }
        if (sum == 0xFFFFFFFFu) return 0;  // keeps the reads
    }
    return 0;
}
