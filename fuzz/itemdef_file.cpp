// Item definition lines from memory through the definition reader's line callback, then class
// binding and enabling of every definition that loaded (models are looked up on the null device)
// and one object of each bound and finished.
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int arrays = dcb_AllocArrays();
    if (!arrays) return 0;
    itemdef_FreeAll();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int32_t number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const TokenLine t = util_Tokenize(line.c_str());
        if (t.count > 0 && t.word[0][0] != '/' && itemdef_ParseKeyword(&t, ++number) != 0) break;
    }
    itemdef_ParseKeyword(nullptr, number + 1);
    itemdef_BindClasses();
    itemdef_Checksum(0);
    for (int32_t i = 0; i < itemdef_Count() && i < 64; ++i) {
        dcb_EnableItemType(i);
        DCB* slot = &dcb_Arrays.items[i];
        *slot = DCB{};
        slot->def_index = i;
        itemdef_BindToObject(slot);
        dcb_SetupModel(slot);
        FixVec point;
        if (slot->def) dcb_GetAimPoint(&point, slot);
        dcb_Delete(slot);
    }
    dcb_ClearAll();
    return 0;
}
