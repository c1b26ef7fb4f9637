#include "world/dcb.h"

#include "engine/mem.h"

DcbArrays dcb_Arrays;

int dcb_AllocArrays() {
    DCB* block = static_cast<DCB*>(mem_AllocNamed(sizeof(DCB) * DCB_TOTAL, 0, 0, "DCB ARRAYS"));
    if (!block) return 0;
    for (int i = 0; i < DCB_TOTAL; ++i) block[i] = DCB{};
    dcb_Arrays = DcbArrays{};
    dcb_Arrays.people = block;
    dcb_Arrays.items = dcb_Arrays.people + DCB_PEOPLE;
    dcb_Arrays.decorations = dcb_Arrays.items + DCB_ITEMS;
    dcb_Arrays.markers = dcb_Arrays.decorations + DCB_DECORATIONS;
    dcb_Arrays.waypoints = dcb_Arrays.markers + DCB_MARKERS;
    return 1;
}

void dcb_FreeArrays() {
    if (dcb_Arrays.people) mem_Free(dcb_Arrays.people);
    dcb_Arrays = DcbArrays{};
}

int itemdef_Load(const char*, uint32_t) { return 0; }
void itemdef_LoadNames(const void*) {}
int itemdef_LoadHitPointFile(const char*, uint32_t) { return 0; }
void itemdef_BindClasses() {}
void objdraw_InitFixedMatrix1() {}
void objdraw_InitFixedMatrix2() {}
