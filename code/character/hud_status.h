// The HUD's status record as the player code fills it (organic_FillHudStatus) and the HUD reads it.
#pragma once

#include <cstdint>

struct DCB;
struct WeaponDef;
struct InventorySlot;
// The HUD status record, refilled every frame from the local player (organic_FillHudStatus); the
// shown object is where the HUD draws its aim mark (null for none).
struct HudStatus {
    int32_t aiFlag;     // bit 0 of the person's AI word
    int32_t hasTarget;  // a target is shown from the person's own extension
    int32_t aiBit1;
    int32_t roomOffered;
    int32_t magazines, rounds;  // -1 when not shown
    int32_t weaponMode;
    int32_t speed;
    uint8_t stance;  // 0 standing, 1 crouched, 2 prone, 3 guard, 4 riding an armed object
    int16_t zero;
    int32_t health;  // 0..65536 of the maximum
    DCB* person;
    const WeaponDef* weapon;
    int32_t category;
    DCB* shownObject;
    int32_t shownDistance;  // 16.16
    const char* shownName;
    uint8_t cleared;
    uint8_t markerNumber;  // 1-based in the marker list, 0 none
    uint8_t side;
    uint8_t displayByte;
    int32_t lastSeen[3];
    int32_t markerPos[3];
    int32_t clearedWords[3];
    int32_t fireMissions;
    InventorySlot* slot;
};
