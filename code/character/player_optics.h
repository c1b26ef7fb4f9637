// Whether the local player looks through optics (a scoped or sighted weapon): the test the
// controls, the aim and the view all ask, drawn by render/optics.h.
#pragma once

#include <cstdint>

struct InventorySlot;

// What the active test reads of the player, gathered so that the rules can be checked alone.
struct OpticsInputs {
    bool player;                // a local player exists
    const InventorySlot* slot;  // its current weapon slot, null none
    uint32_t flags;             // the player's object flags
    int32_t cameraMode;
    int32_t anyCamera;            // the profile allows optics in other camera modes
    uint32_t motion;              // the motion-state word
    int32_t scoped, sighted;      // scope states of the current weapon
    int32_t height, waterHeight;  // 16.16
};
bool optics_Decide(const OpticsInputs& in);
// True while the local player looks through optics.
bool optics_IsActive();
