// Text-bank loader: any file either loads as a consistent bank or is refused.
#include <cstdint>
#include <cstring>

#include "engine/mem.h"
#include "engine/text.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzMemoryFile file("fuzz.bin", data, size);
    TextBank* bank = text_LoadBank(file.name(), 4096);
    if (!bank) return 0;
    for (uint32_t n = 0; n < text_GetCount(bank); ++n) {
        if (std::strlen(text_GetEntry(bank, n)->text) > size) __builtin_trap();  // texts lie inside the file
        const char* key = text_GetKeyName(bank, n);
        for (uint32_t s = 0; key && s < bank->sectionCount && s < 4; ++s) text_Find(bank, bank->sections[s].name, key);
    }
    text_FillTemplate(text_GetCount(bank) ? text_GetEntry(bank, 0)->text : "", "a", nullptr, "c");
    mem_Free(bank);
    return 0;
}
