/*
 * Turns object pointers into integer handles and back by pairing the slot index with a per-slot
 * generation count, which a bump changes so that earlier handles no longer match.
 */
#include "world/dcb_handle.h"

#include "world/dcb.h"

namespace {

// One generation per object slot; wraps within 15 bits.
uint16_t g_dcbGenerations[DCB_TOTAL];

}  // namespace

int32_t dcb_Handle(const DCB* object) {
    const int32_t index = dcb_PersonIndex(object);
    if (index <= 0) return 0;
    // Index 5 at generation 2 gives 0x20005; the 15-bit mask keeps the generation out of the sign
    // bit.
    return index | (static_cast<int32_t>(g_dcbGenerations[index - 1] & 0x7FFF) << 16);
}

DCB* dcb_FromHandle(int32_t handle) {
    if (handle <= 0) return nullptr;
    const int32_t index = handle & 0xFFFF;
    if (index <= 0 || index > DCB_TOTAL) return nullptr;
    if ((g_dcbGenerations[index - 1] & 0x7FFF) != ((handle >> 16) & 0x7FFF)) return nullptr;
    DCB* object = dcb_PersonFromIndex(index);
    return object && object->def_index ? object : nullptr;
}

void dcb_BumpGeneration(const DCB* object) {
    const int32_t index = dcb_PersonIndex(object);
    if (index > 0) g_dcbGenerations[index - 1] = static_cast<uint16_t>((g_dcbGenerations[index - 1] + 1) & 0x7FFF);
}
