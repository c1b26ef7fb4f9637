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
    std::string text(reinterpret_cast<const char*>(data), size);
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), itemdef_ParseKeyword);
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
