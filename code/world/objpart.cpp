/*
 * Gives the doors of buildings and decorations their entries in the shared animElements table and
 * reads or sets their state by part number from 1. Attaching stores the first slot in the object,
 * and later lookups start from that word. They therefore find nothing until the doors are
 * attached.
 */
#include "world/objpart.h"

#include <algorithm>

#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

// The element of part 1..count of the object, or null.
AnimElement* objpartElement(const DCB* object, int32_t part) {
    if (!object || !object->def || part < 1 || part > object->def->kind.doors.numDoors) return nullptr;
    // With 10 stored, part 3 is slot 12; the 64-bit sum cannot overflow.
    const int64_t slot = int64_t(object->class_state.words[kDoorSlotWord]) + part - 1;
    if (slot < 0 || slot >= world_State.animElementCount || slot >= kAnimElementSlots) return nullptr;
    AnimElement* e = &world_State.animElements[slot];
    // Owner and door must both match, so a stale word cannot reach another object's element.
    return e->object == object && e->door == part ? e : nullptr;
}

}  // namespace

int32_t objpart_Count(const DCB* object) { return objpartElement(object, 1) ? object->def->kind.doors.numDoors : 0; }

int32_t objpart_GetState(const DCB* object, int32_t part) {
    const AnimElement* e = objpart_Count(object) ? objpartElement(object, part) : nullptr;
    return e ? e->state : 0;
}

void objpart_SetState(DCB* object, int32_t part, int32_t state) {
    AnimElement* e = objpart_Count(object) ? objpartElement(object, part) : nullptr;
    if (!e || state < 0 || state > 3) return;
    e->state = state;
    // States 0 and 2 snap the position to an end of its range; 1 and 3 keep it.
    if (state == 0) e->position = 0;
    if (state == 2) e->position = 0x10000;
}

void objpart_ClearAll() {
    // Owner and door number stay, so lookups still work afterwards.
    for (int32_t i = 0; i < world_State.animElementCount; ++i) {
        world_State.animElements[i].state = 0;
        world_State.animElements[i].position = 0;
    }
}

int32_t objpart_AttachDoors(DCB* object, const ItemDef* def) {
    if (!object || !def || !(def->category == ITEM_BUILDING || def->category == ITEM_DECORATION) ||
        !(def->attributes & ITEMATTR_DOOR))
        return 0;
    int32_t taken = 0;
    for (int32_t door = 1; door <= def->kind.doors.numDoors; ++door) {
        const int32_t n = itemdef_AllocElementSlot();
        if (n < 0) continue;
        if (taken++ == 0) object->class_state.words[kDoorSlotWord] = n;
        world_State.animElements[n] =
            AnimElement{0, 0, def->kind.doors.openRate, static_cast<int32_t>(def->kind.doors.maxAngle), object, door};
        // A high-water mark: slot 7 raises it to at least 8.
        world_State.animElementCount = std::max(world_State.animElementCount, n + 1);
    }
    return taken;
}
