// Animated elements: one record per animated part of an object (doors are the ones made at
// mission load). Slot numbers come from itemdef_AllocElementSlot; the world tick steps every
// record in table order.
#pragma once

#include <cstdint>

struct DCB;

struct AnimElement {
    int32_t state;     // 0 closed, 1 opening, 2 open, 3 closing
    int32_t position;  // 16.16 fraction open: 0 closed, 0x10000 fully open
    int32_t rate;      // opening step per world step (16.16 of a full opening)
    int32_t maxAngle;
    DCB* object;   // null: unused slot
    int32_t door;  // 1-based door number
};

constexpr int32_t kAnimElementSlots = 38400;
// Word of an object's class state holding its first animated-element slot.
constexpr int32_t kDoorSlotWord = 2;

// The table and its count are world_State's (world/world_state.h).
void world_ClearAnimElements();
// Puts `element` in slot `slot` and counts the slots up to it as in use; a slot outside the table
// is ignored.
void world_PutAnimElement(int32_t slot, const AnimElement& element);
// Slot `slot`'s state and opening; a slot outside the table is ignored.
void world_SetAnimElementState(int32_t slot, int32_t state, int32_t position);
// One world step of one element: an opening or closing door moves by its rate and, at either end,
// stops (world/door.cpp).
void world_StepAnimElement(AnimElement* element);
