#include "weapons/emplaced.h"

#include "world/dcb.h"

int32_t ord_ReleaseEmplaced(DCB* person, DCB* gun) {
    if (!gun || !gun->def) return 0;
    if (person && person->riding == gun) person->riding = nullptr;
    if (gun->rider == person) gun->rider = nullptr;
    return 1;
}

InventorySlot* ord_FindNearbyEmplaced(DCB*) { return nullptr; }
