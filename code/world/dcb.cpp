#include "world/dcb.h"

#include <cstdlib>

DcbArrays dcb_Arrays;

int dcb_AllocArrays() {
    // Made before the heaps exist, so the block comes from the C library, zeroed: every slot free.
    DCB* block = static_cast<DCB*>(std::calloc(DCB_TOTAL, sizeof(DCB)));
    if (!block) return 0;
    dcb_Arrays = DcbArrays{};
    dcb_Arrays.people = block;
    dcb_Arrays.items = dcb_Arrays.people + DCB_PEOPLE;
    dcb_Arrays.decorations = dcb_Arrays.items + DCB_ITEMS;
    dcb_Arrays.markers = dcb_Arrays.decorations + DCB_DECORATIONS;
    dcb_Arrays.waypoints = dcb_Arrays.markers + DCB_MARKERS;
    return 1;
}

void dcb_FreeArrays() {
    std::free(dcb_Arrays.people);
    dcb_Arrays = DcbArrays{};
}

int itemdef_Load(const char*, uint32_t) { return 0; }
void itemdef_LoadNames(const void*) {}
int itemdef_LoadHitPointFile(const char*, uint32_t) { return 0; }
void itemdef_BindClasses() {}
void objdraw_InitFixedMatrix1() {}
void objdraw_InitFixedMatrix2() {}
