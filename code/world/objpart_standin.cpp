/*
 * Keeps part states for objects that have a definition and a valid index, packed into one 32-bit
 * word per object. Readers and writers reach that word through one lookup, so for a null or
 * out-of-range object reads give 0 and writes are ignored.
 */
#include "world/objpart.h"

#include "world/dcb.h"

#include <cstring>

namespace {

constexpr int32_t kObjpartCount = 15;
uint32_t g_objpartStates[DCB_TOTAL];

// The state word of an object with a definition, by its 1-based index; null otherwise.
uint32_t* objpart_Word(const DCB* object) {
    const int32_t index = object && object->def ? dcb_PersonIndex(object) : 0;
    return index > 0 && index <= DCB_TOTAL ? &g_objpartStates[index - 1] : nullptr;
}

}  // namespace

int32_t objpart_Count(const DCB* object) { return objpart_Word(object) ? kObjpartCount : 0; }

int32_t objpart_GetState(const DCB* object, int32_t part) {
    const uint32_t* word = objpart_Word(object);
    if (!word || part < 1 || part > kObjpartCount) return 0;
    return static_cast<int32_t>(*word >> (2 * part) & 3u);
}

void objpart_SetState(DCB* object, int32_t part, int32_t state) {
    uint32_t* word = objpart_Word(object);
    if (!word || part < 1 || part > kObjpartCount || state < 0 || state > 3) return;
    // Part n owns bits 2n and 2n+1: part 3 in state 2 stores 0x80, part 15 ends at bit 31.
    const uint32_t shift = 2u * static_cast<uint32_t>(part);
    *word = (*word & ~(3u << shift)) | static_cast<uint32_t>(state) << shift;
}

void objpart_ClearAll() { std::memset(g_objpartStates, 0, sizeof g_objpartStates); }
