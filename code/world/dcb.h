// Game objects: the DCB arrays and the item definitions, as start-up and shutdown use them.
// (Placeholder until the object world exists: the arrays are one real block of records.)
#pragma once

#include <cstdint>

// A game object record; a slot is free while its item-definition index is 0.
struct DCB {
    int32_t itemDefIndex;
};

enum : int {
    DCB_PEOPLE = 256,
    DCB_ITEMS = 1200,
    DCB_DECORATIONS = 1200,
    DCB_MARKERS = 768,
    DCB_WAYPOINTS = 128,
    DCB_TOTAL = DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + DCB_MARKERS + DCB_WAYPOINTS,
};

// The five arrays inside the one block, with their high-water counts.
struct DcbArrays {
    DCB* people;
    DCB* items;
    DCB* decorations;
    DCB* markers;
    DCB* waypoints;
    int32_t peopleCount, itemCount, decorationCount, markerCount, waypointCount;
};
extern DcbArrays dcb_Arrays;

// Allocates the block of DCB_TOTAL records and sets the array pointers; 0 when out of memory.
int dcb_AllocArrays();
// Frees the block and clears the pointers; safe when nothing was allocated.
void dcb_FreeArrays();

// Item definitions: loads "items.def" (and "*.nsi" with "/D"); non-zero on success.
int itemdef_Load(const char* fileName, uint32_t seed);
void itemdef_LoadNames(const void* textBank);
int itemdef_LoadHitPointFile(const char* fileName, uint32_t seed);
void itemdef_BindClasses();

// The constant placement matrices of the object drawing code.
void objdraw_InitFixedMatrix1();
void objdraw_InitFixedMatrix2();
