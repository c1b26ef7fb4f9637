// Label-file readers: the input is read once as it is (text form, or compiled when it happens to
// begin with "CBIN") and once behind a "CBIN" mark; every label and element is then walked.
#include <cstdint>

#include "engine/cfglabel.h"
#include "engine/mem.h"
#include "input_file.h"

static void walk(CfgLabelFile* file) {
    char text[64];
    int32_t integer;
    float number;
    for (int32_t l = 0; l < file->labelCount; ++l) {
        const CfgLabel& label = file->labels[l];
        for (int32_t e = 0; e < label.elementCount; ++e) {
            const char* name = label.elements[e].name;
            if (!name) continue;
            cfglabel_FindLabel(label.name, file);
            cfglabel_GetElement(name, text, sizeof text, &integer, file);
            cfglabel_FindLabel(label.name, file);
            for (int32_t position = 1; position <= 3; ++position) {
                cfglabel_FindValue(name, text, sizeof text, &number, kCfgFloat, position, file);
                cfglabel_GetValue(name, text, 8, &integer, kCfgInteger, position, file);
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mem_InitTemp();
    mem_InitSys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* prefix : {"", "CBIN"}) {
        const FuzzMemoryFile input("fuzz.cfg", data, size, prefix);
        CfgLabelFile file{};
        if (cfglabel_Open(input.name(), &file)) walk(&file);
        cfglabel_Close(&file);
    }
    return 0;
}
